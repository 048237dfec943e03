#pragma once

namespace platform {

class Event;

// The responder chain: an event that a responder does not handle goes to its next responder
// (a view's superview, the content view's window). Every method's default body passes it on.
class Responder
{
public:
    virtual ~Responder() = default;

    virtual Responder *nextResponder() const { return nullptr; }

    virtual bool acceptsFirstResponder() const { return false; }
    virtual bool becomeFirstResponder() { return true; }
    virtual bool resignFirstResponder() { return true; }

    virtual void mouseDown(const Event &event);
    virtual void mouseUp(const Event &event);
    virtual void mouseDragged(const Event &event);
    virtual void mouseMoved(const Event &event);
    virtual void mouseEntered(const Event &event);
    virtual void mouseExited(const Event &event);
    virtual void rightMouseDown(const Event &event);
    virtual void rightMouseUp(const Event &event);
    virtual void scrollWheel(const Event &event);
    virtual void keyDown(const Event &event);
    virtual void keyUp(const Event &event);
    virtual void flagsChanged(const Event &event);
};

} // namespace platform
