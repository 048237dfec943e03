#pragma once

#include "ActionCell.h"

#include <QList>

#include <memory>

namespace platform {

class Menu;

// How a segmented control selects: one segment at a time, any number, or none (a click only acts).
enum SegmentSwitchTracking {
    SegmentSwitchTrackingSelectOne = 0,
    SegmentSwitchTrackingSelectAny = 1,
    SegmentSwitchTrackingMomentary = 2
};

// The cell of a segmented control: the segments with their width, image, label, menu, tool tip,
// enabled flag, tag and selection, laid out side by side.
class SegmentedCell : public ActionCell
{
public:
    SegmentedCell();
    using ActionCell::setEnabled;
    using ActionCell::setImage;
    using ActionCell::setTag;

    int segmentCount() const { return int(m_segments.size()); }
    void setSegmentCount(int count);
    SegmentSwitchTracking trackingMode() const { return m_mode; }
    void setTrackingMode(SegmentSwitchTracking mode);

    // A width of 0 lets the cell size the segment to its contents.
    double widthForSegment(int segment) const;
    void setWidth(double width, int segment);
    Image imageForSegment(int segment) const;
    void setImage(const Image &image, int segment);
    QString labelForSegment(int segment) const;
    void setLabel(const QString &label, int segment);
    std::shared_ptr<Menu> menuForSegment(int segment) const;
    void setMenu(std::shared_ptr<Menu> menu, int segment);
    QString toolTipForSegment(int segment) const;
    void setToolTip(const QString &toolTip, int segment);
    bool isEnabledForSegment(int segment) const;
    void setEnabled(bool enabled, int segment);
    int tagForSegment(int segment) const;
    void setTag(int tag, int segment);

    // The selection. In select-one mode selecting a segment deselects the others; selectedSegment is
    // the lowest selected segment, -1 for none.
    bool isSelectedForSegment(int segment) const;
    void setSelected(bool selected, int segment);
    int selectedSegment() const;
    void setSelectedSegment(int segment);

    // The segment drawn pressed, -1 for none (set by the control while it tracks).
    int highlightedSegment() const { return m_highlighted; }
    void setHighlightedSegment(int segment);

    // Where each segment lies in a frame: side by side from the frame's left edge.
    QRectF rectForSegment(int segment, const QRectF &frame) const;
    QSizeF cellSize() const override;

    void drawWithFrame(const QRectF &frame, View *controlView) override;
    virtual void drawSegment(int segment, const QRectF &frame, View *controlView);

private:
    struct Segment
    {
        double width = 0.0;
        Image image;
        QString label;
        std::shared_ptr<Menu> menu;
        QString toolTip;
        bool enabled = true;
        bool selected = false;
        int tag = 0;
    };
    bool valid(int segment) const { return segment >= 0 && segment < m_segments.size(); }
    double layoutWidth(int segment) const;

    QList<Segment> m_segments;
    SegmentSwitchTracking m_mode = SegmentSwitchTrackingSelectOne;
    int m_highlighted = -1;
};

} // namespace platform
