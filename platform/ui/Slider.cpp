#include "Slider.h"

namespace platform {

Slider::Slider(const QRectF &frame, std::unique_ptr<SliderCell> cell)
    : Control(frame, cell ? std::move(cell) : std::make_unique<SliderCell>())
{ }

void Slider::mouseUp(const Event &event)
{
    if (!isTracking())
        return;
    Control::mouseUp(event);
    // The release ends a change wherever the pointer is, so the last value always goes out; a release
    // inside has sent it already.
    if (!cellFrameContains(locationInControl(event)))
        sendAction();
}

} // namespace platform
