/*
 * Sets up the shared segmented control for vertical use.
 */
#include "KXVerticalSegmentedControl.h"

// A frame 120 wide becomes 15 wide and 120 high.
KXVerticalSegmentedControl::KXVerticalSegmentedControl(const QRectF &frame)
    : KXSegmentedControl(QRectF(frame.x(), frame.y(), 15, frame.width()), true,
                         std::make_unique<KXVerticalSegmentedCell>())
{ }

bool KXVerticalSegmentedControl::isSelectedForSegment(int segment) const
{
    return segmentedCell()->isSelectedForSegment(segment);
}
