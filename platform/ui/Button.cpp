#include "Button.h"

#include "Event.h"
#include "Menu.h"

namespace platform {

Button::Button(const QRectF &frame, std::unique_ptr<ButtonCell> cell)
    : Control(frame, cell ? std::move(cell) : std::make_unique<ButtonCell>())
{ }

void Button::performClick()
{
    if (!isEnabled())
        return;
    setHighlighted(true);
    display();
    setNextState();
    setHighlighted(false);
    display();
    sendAction();
}

bool Button::performKeyEquivalent(const Event &event)
{
    if (event.type() != Event::KeyDown || !isEnabled() || isHiddenOrHasHiddenAncestor())
        return false;
    if (!buttonCell()->matchesKeyEquivalent(event.characters(), event.modifierFlags()))
        return false;
    performClick();
    return true;
}

void Button::mouseUpInside(const QPointF &point)
{
    setNextState();
    Control::mouseUpInside(point);
}

} // namespace platform
