#pragma once

#include <SegmentedCell.h>

// The cell of the image-drawn segmented controls. Each segment's image is a strip of four frames of
// equal width: 0 normal, 1 pressed, 2 selected, 3 disabled. The cell draws no label, bezel or divider,
// and leaves all mouse tracking to its control.
class KXSegmentedCell : public platform::SegmentedCell
{
public:
    // The frame of the segment's strip for the control as it is now.
    int stripFrameForSegment(int segment) const;

    void drawSegment(int segment, const QRectF &frame, platform::View *controlView) override;

    bool startTrackingAt(const QPointF &, platform::View *) override { return false; }
    bool continueTracking(const QPointF &, const QPointF &, platform::View *) override { return false; }
};

// The same cell for the vertical control.
class KXVerticalSegmentedCell : public KXSegmentedCell
{
};
