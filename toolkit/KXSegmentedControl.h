#pragma once

#include "KXSegmentedCell.h"

#include <Menu.h>
#include <SegmentedControl.h>

#include <memory>
#include <set>

// A segmented control drawn entirely from image strips (see KXSegmentedCell), with its own mouse
// tracking: a click is a press and a release on the same enabled segment, with the pointer allowed to
// wander off and come back. A momentary control may keep some segments selected (its momentary
// exceptions); clicking a selected exception again sends the action and deselects it. Each segment
// gets a tool-tip rectangle of its own unless the control has a tool tip.
//
// The horizontal control lays its segments out left to right and is 31 points high; the vertical one
// (KXVerticalSegmentedControl) stacks them top down and is 15 points wide.
class KXSegmentedControl : public platform::SegmentedControl
{
    Q_OBJECT

public:
    // The answer of segmentAtPoint for a point on no segment (the mouse fields use -1 for "none").
    static constexpr int NoSegment = -2;

    // Keeps the frame's width and takes the height 31.
    explicit KXSegmentedControl(const QRectF &frame = QRectF());

    // Runs once the control and its segments are set up, as after loading a window.
    void awakeFromNib() { setupTooptips(); }
    // Rebuilds the per-segment tool-tip rectangles.
    void setupTooptips();

    int mouseDownSegment() const { return m_mouseDownSegment; }
    int mouseDraggedSegment() const { return m_mouseDraggedSegment; }
    int mouseUpSegment() const { return m_mouseUpSegment; }

    int selectedSegment() const override { return m_selectedSegment; }
    void setSelectedSegment(int segment) override;
    void setSelected(bool selected, int segment) override;
    bool isSelectedForSegment(int segment) const override;
    bool isMouseDownForSegment(int segment) const;
    bool isMomentaryExceptionForSegment(int segment) const;
    void setMomentaryExceptions(std::set<int> segments) { m_momentaryExceptions = std::move(segments); }

    int segmentAtPoint(const QPointF &point) const override;
    // Where segment i is drawn: edge to edge from the bounds origin, as long as its width.
    QRectF rectForSegment(int segment) const;

    void setHeight(int height) { setFrameSize(QSizeF(frame().width(), height)); }

    void mouseDown(const platform::Event &event) override;
    void mouseDragged(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;

#define KX_SEGMENT_ACCESSORS(Name, index)                                                                              \
    platform::Image segment##Name##Image() const                                                                       \
    {                                                                                                                  \
        return imageForSegment(index);                                                                                 \
    }                                                                                                                  \
    void setSegment##Name##Image(const platform::Image &image)                                                         \
    {                                                                                                                  \
        setImage(image, index);                                                                                        \
    }                                                                                                                  \
    QString segment##Name##Label() const                                                                               \
    {                                                                                                                  \
        return labelForSegment(index);                                                                                 \
    }                                                                                                                  \
    void setSegment##Name##Label(const QString &label)                                                                 \
    {                                                                                                                  \
        setLabel(label, index);                                                                                        \
    }                                                                                                                  \
    std::shared_ptr<platform::Menu> segment##Name##Menu() const                                                        \
    {                                                                                                                  \
        return menuForSegment(index);                                                                                  \
    }                                                                                                                  \
    void setSegment##Name##Menu(std::shared_ptr<platform::Menu> menu)                                                  \
    {                                                                                                                  \
        setMenu(std::move(menu), index);                                                                               \
    }
    KX_SEGMENT_ACCESSORS(One, 0)
    KX_SEGMENT_ACCESSORS(Two, 1)
    KX_SEGMENT_ACCESSORS(Three, 2)
    KX_SEGMENT_ACCESSORS(Four, 3)
    KX_SEGMENT_ACCESSORS(Five, 4)
    KX_SEGMENT_ACCESSORS(Six, 5)
#undef KX_SEGMENT_ACCESSORS

protected:
    KXSegmentedControl(const QRectF &frame, bool vertical, std::unique_ptr<KXSegmentedCell> cell);
    void drawRect(const QRectF &dirtyRect) override;
    bool isVertical() const
    {
        return m_vertical;
    }

private:
    void resetMouse();
    // Along the segments' axis and across it.
    double along(const QPointF &p) const
    {
        return m_vertical ? p.y() : p.x();
    }
    double across(const QPointF &p) const
    {
        return m_vertical ? p.x() : p.y();
    }

    bool m_vertical = false;
    int m_mouseDownSegment = -1;
    int m_mouseDraggedSegment = -1;
    int m_mouseUpSegment = -1;
    int m_selectedSegment = -1;
    std::set<int> m_momentaryExceptions;
};
