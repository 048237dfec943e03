/*
 * Gives twelve event methods one default body that hands the event to the next responder.
 */
#include "Responder.h"

#include "Event.h"

namespace platform {

// The same method is called on the next responder, so an override that doesn't call its base ends
// the journey. Where nextResponder() is null the event is dropped.
#define PASS_ON(method)                                                                                                \
    void Responder::method(const Event &event)                                                                         \
    {                                                                                                                  \
        if (Responder *next = nextResponder())                                                                         \
            next->method(event);                                                                                       \
    }

PASS_ON(mouseDown)
PASS_ON(mouseUp)
PASS_ON(mouseDragged)
PASS_ON(mouseMoved)
PASS_ON(mouseEntered)
PASS_ON(mouseExited)
PASS_ON(rightMouseDown)
PASS_ON(rightMouseUp)
PASS_ON(scrollWheel)
PASS_ON(keyDown)
PASS_ON(keyUp)
PASS_ON(flagsChanged)

#undef PASS_ON

} // namespace platform
