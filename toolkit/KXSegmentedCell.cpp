/*
 * Draws a segment by cutting one quarter out of its image strip, picked from the control's
 * enabled, selected and pressed state at that moment.
 */
#include "KXSegmentedCell.h"

#include "KXSegmentedControl.h"

using namespace platform;

int KXSegmentedCell::stripFrameForSegment(int segment) const
{
    auto *control = qobject_cast<KXSegmentedControl *>(controlView());
    if (!control)
        return 0;
    if (!control->isEnabled() || !isEnabledForSegment(segment))
        return 3;
    // In a momentary control only the exceptions keep the selected look; other segments fall
    // through to the pressed test.
    if (control->isSelectedForSegment(segment)
        && (control->isMomentaryExceptionForSegment(segment) || trackingMode() != SegmentSwitchTrackingMomentary))
        return 2;
    return control->isMouseDownForSegment(segment) ? 1 : 0;
}

void KXSegmentedCell::drawSegment(int segment, const QRectF &frame, View *controlView)
{
    Image strip = imageForSegment(segment);
    if (strip.isNull() || !controlView)
        return;
    strip.setFlipped(controlView->isFlipped());
    const QSizeF size = strip.size();
    // Frame 2 of a strip 80 wide starts at 40 and is 20 wide.
    const QRectF source(stripFrameForSegment(segment) * size.width() * 0.25, 0, size.width() * 0.25, size.height());
    strip.drawInRect(frame, source, CompositingOperation::SourceOver, 1.0);
}
