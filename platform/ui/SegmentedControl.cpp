/*
 * Turns mouse events into clicks on segments. A press remembers the segment under the pointer,
 * dragging only switches its pressed look on and off, and a release over that same segment changes
 * the selection by the tracking mode and then sends the action. The cell holds the selection and
 * the geometry; the control adds just the pressed segment and the one whose action is running.
 */
#include "SegmentedControl.h"

#include "Event.h"

namespace platform {

SegmentedControl::SegmentedControl(const QRectF &frame, std::unique_ptr<SegmentedCell> cell)
    : Control(frame, cell ? std::move(cell) : std::make_unique<SegmentedCell>())
{ }

int SegmentedControl::selectedSegment() const
{
    // m_clicked is set only while sendAction runs, so a momentary control reports -1 at other
    // times.
    if (trackingMode() == SegmentSwitchTrackingMomentary)
        return m_clicked;
    return segmentedCell()->selectedSegment();
}

void SegmentedControl::setSelectedSegment(int segment)
{
    segmentedCell()->setSelectedSegment(segment);
}

void SegmentedControl::setSelected(bool selected, int segment)
{
    segmentedCell()->setSelected(selected, segment);
}

bool SegmentedControl::isSelectedForSegment(int segment) const
{
    return segmentedCell()->isSelectedForSegment(segment);
}

int SegmentedControl::segmentAtPoint(const QPointF &point) const
{
    for (int i = 0; i < segmentCount(); ++i) {
        if (mouseInRect(point, segmentedCell()->rectForSegment(i, cellFrame()), isFlipped()))
            return i;
    }
    return -1;
}

void SegmentedControl::mouseDown(const Event &event)
{
    m_pressed = -1;
    if (!isEnabled())
        return;
    const int segment = segmentAtPoint(locationInControl(event));
    // m_pressed stays -1 here, so the drag and release that follow cannot click anything.
    if (segment < 0 || !isEnabledForSegment(segment))
        return;
    m_pressed = segment;
    segmentedCell()->setHighlightedSegment(segment);
    display();
}

void SegmentedControl::mouseDragged(const Event &event)
{
    if (m_pressed < 0)
        return;
    const bool over = segmentAtPoint(locationInControl(event)) == m_pressed;
    segmentedCell()->setHighlightedSegment(over ? m_pressed : -1);
    displayIfNeeded();
}

void SegmentedControl::mouseUp(const Event &event)
{
    // The press is copied and cleared before the click, so the action starts with no press
    // pending.
    const int pressed = m_pressed;
    m_pressed = -1;
    segmentedCell()->setHighlightedSegment(-1);
    if (pressed >= 0 && segmentAtPoint(locationInControl(event)) == pressed)
        clickSegment(pressed);
    display();
}

void SegmentedControl::clickSegment(int segment)
{
    switch (trackingMode()) {
    case SegmentSwitchTrackingSelectOne:
        setSelectedSegment(segment);
        break;
    case SegmentSwitchTrackingSelectAny:
        setSelected(!isSelectedForSegment(segment), segment);
        break;
    case SegmentSwitchTrackingMomentary:
        break;
    }
    // Set after the selection has changed, so an action handler sees the new state in each mode.
    m_clicked = segment;
    sendAction();
    m_clicked = -1;
}

} // namespace platform
