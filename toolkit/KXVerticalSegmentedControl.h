#pragma once

#include "KXSegmentedControl.h"

// The image-drawn segmented control turned on its side: segments stacked from the top, each as high
// as its width, all 15 points wide. Unlike the horizontal control it answers the selection from its
// cell, so it shows the selection it was set up with before any setSelectedSegment.
class KXVerticalSegmentedControl : public KXSegmentedControl
{
    Q_OBJECT

public:
    // Takes the width 15 and, as its height, the given frame's width.
    explicit KXVerticalSegmentedControl(const QRectF &frame = QRectF());

    bool isFlipped() const override { return true; }
    bool isSelectedForSegment(int segment) const override;

    using SegmentedControl::setWidth;
    void setWidth(int width) { setFrameSize(QSizeF(width, frame().height())); }
};
