#pragma once

#include "Control.h"
#include "SegmentedCell.h"

#include <memory>

namespace platform {

// A row of segments, each a small button, drawn and laid out by a SegmentedCell. A click selects the
// segment by the tracking mode and sends the action; in momentary mode the clicked segment is the
// selected one while the action runs.
class SegmentedControl : public Control
{
    Q_OBJECT

public:
    explicit SegmentedControl(const QRectF &frame = QRectF(), std::unique_ptr<SegmentedCell> cell = nullptr);

    SegmentedCell *segmentedCell() const { return static_cast<SegmentedCell *>(cell()); }

    int segmentCount() const { return segmentedCell()->segmentCount(); }
    void setSegmentCount(int count) { segmentedCell()->setSegmentCount(count); }
    SegmentSwitchTracking trackingMode() const { return segmentedCell()->trackingMode(); }
    void setTrackingMode(SegmentSwitchTracking mode) { segmentedCell()->setTrackingMode(mode); }

    double widthForSegment(int segment) const { return segmentedCell()->widthForSegment(segment); }
    void setWidth(double width, int segment) { segmentedCell()->setWidth(width, segment); }
    Image imageForSegment(int segment) const { return segmentedCell()->imageForSegment(segment); }
    void setImage(const Image &image, int segment) { segmentedCell()->setImage(image, segment); }
    QString labelForSegment(int segment) const { return segmentedCell()->labelForSegment(segment); }
    void setLabel(const QString &label, int segment) { segmentedCell()->setLabel(label, segment); }
    std::shared_ptr<Menu> menuForSegment(int segment) const { return segmentedCell()->menuForSegment(segment); }
    void setMenu(std::shared_ptr<Menu> menu, int segment) { segmentedCell()->setMenu(std::move(menu), segment); }
    QString toolTipForSegment(int segment) const { return segmentedCell()->toolTipForSegment(segment); }
    void setToolTip(const QString &toolTip, int segment) { segmentedCell()->setToolTip(toolTip, segment); }
    bool isEnabledForSegment(int segment) const { return segmentedCell()->isEnabledForSegment(segment); }
    void setEnabled(bool enabled, int segment) { segmentedCell()->setEnabled(enabled, segment); }
    using Control::setEnabled;

    // The selection; subclasses may keep their own idea of it.
    virtual int selectedSegment() const;
    virtual void setSelectedSegment(int segment);
    virtual void setSelected(bool selected, int segment);
    virtual bool isSelectedForSegment(int segment) const;

    // The segment under a point of the control, -1 for none.
    virtual int segmentAtPoint(const QPointF &point) const;

    void mouseDown(const Event &event) override;
    void mouseDragged(const Event &event) override;
    void mouseUp(const Event &event) override;

private:
    void clickSegment(int segment);

    int m_pressed = -1;
    int m_clicked = -1;
};

} // namespace platform
