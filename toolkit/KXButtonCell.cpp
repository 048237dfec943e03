/*
 * Turns the button's flags into a frame number and draws that part of the strip.
 * drawInteriorWithFrame passes the image to drawImage, which asks stripFrame afresh at each
 * drawing, so the flags must be set before the redraw.
 */
#include "KXButtonCell.h"

#include "KXButton.h"

using namespace platform;

namespace {

// Push-on/push-off buttons show their state by changing grey and background.
constexpr int PushOnPushOffMask = ChangeGrayCellMask | ChangeBackgroundCellMask;

} // namespace

int KXButtonCell::stripFrame() const
{
    auto *button = qobject_cast<KXButton *>(controlView());
    if (!button)
        return 0;
    if (!button->isEnabled())
        return 4;
    const bool pressed = button->mouseDownForButton();
    const bool pushOnPushOff = showsStateBy() == PushOnPushOffMask;
    int frame = 0;
    // When pressed, the on state gives 3 for push-on push-off buttons and 1 for others; a state
    // neither on nor off gives 0.
    if (pressed)
        frame = state() == OnState ? (pushOnPushOff ? 3 : 1) : (state() == OffState ? 1 : 0);
    else
        frame = (state() == OnState && pushOnPushOff) ? 2 : 0;
    // Hovering moves 0 to 1 and 2 to 3.
    if (!pressed && button->mouseOverForButton() && (frame == 0 || frame == 2))
        ++frame;
    return frame;
}

void KXButtonCell::drawInteriorWithFrame(const QRectF &frame, View *controlView)
{
    if (!qobject_cast<KXButton *>(controlView)) {
        ButtonCell::drawInteriorWithFrame(frame, controlView);
        return;
    }
    drawImage(image(), frame, controlView);
}

void KXButtonCell::drawImage(const Image &image, const QRectF &frame, View *controlView)
{
    if (!qobject_cast<KXButton *>(controlView)) {
        ButtonCell::drawImage(image, frame, controlView);
        return;
    }
    if (image.isNull())
        return;
    Image strip = image;
    strip.setFlipped(controlView->isFlipped());
    const QSizeF size = strip.size();
    // With a strip 500 wide, frame 3 is the part from x 300 to 400.
    const QRectF source(stripFrame() * size.width() * 0.2, 0, size.width() * 0.2, size.height());
    strip.drawInRect(frame, source, CompositingOperation::SourceOver, 1.0);
}
