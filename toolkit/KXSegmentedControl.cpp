/*
 * Turns mouse events into segment selection and action messages, and lays out, draws and labels
 * the segments along one axis. The mouse methods record where the pointer was pressed, dragged and
 * released, and redraw, during which the cell reads that state back to choose each picture. Widths
 * run through along() and across(), so the same layout code serves both orientations.
 */
#include "KXSegmentedControl.h"

#include <platform/ui/Event.h>

using namespace platform;

KXSegmentedControl::KXSegmentedControl(const QRectF &frame)
    : KXSegmentedControl(QRectF(frame.x(), frame.y(), frame.width(), 31), false, std::make_unique<KXSegmentedCell>())
{ }

KXSegmentedControl::KXSegmentedControl(const QRectF &frame, bool vertical, std::unique_ptr<KXSegmentedCell> cell)
    : SegmentedControl(frame, std::move(cell))
    , m_vertical(vertical)
{
    // The tool-tip rectangles are computed from the bounds, so they are rebuilt whenever the frame
    // changes.
    connect(this, &View::frameDidChange, this, [this] { setupTooptips(); });
}

// --- Selection

void KXSegmentedControl::setSelectedSegment(int segment)
{
    SegmentedControl::setSelectedSegment(segment);
    // Kept next to the base class's own selection, because selectedSegment() and
    // isSelectedForSegment() answer from this field.
    m_selectedSegment = segment;
}

void KXSegmentedControl::setSelected(bool selected, int segment)
{
    SegmentedControl::setSelected(selected, segment);
    if (segment == m_selectedSegment && isMomentaryExceptionForSegment(segment))
        m_selectedSegment = -1;
}

bool KXSegmentedControl::isSelectedForSegment(int segment) const
{
    return segment == m_selectedSegment;
}

bool KXSegmentedControl::isMouseDownForSegment(int segment) const
{
    // A dragged value of -1 means no drag yet, so the press shows at once. Leaving all segments
    // gives -2, which matches neither test and drops the pressed look until the pointer returns.
    return segment == m_mouseDownSegment
        && (m_mouseDraggedSegment == -1 || m_mouseDraggedSegment == m_mouseDownSegment);
}

bool KXSegmentedControl::isMomentaryExceptionForSegment(int segment) const
{
    return m_momentaryExceptions.count(segment) > 0;
}

// --- Layout and hit testing

QRectF KXSegmentedControl::rectForSegment(int segment) const
{
    const QRectF b = bounds();
    // With widths 30 and 40 and bounds at 0, segment 1 starts at 30 and is 40 long.
    double start = along(b.topLeft());
    for (int i = 0; i < segment; ++i)
        start += widthForSegment(i);
    const double length = widthForSegment(segment);
    return m_vertical ? QRectF(b.x(), start, b.width(), length) : QRectF(start, b.y(), length, b.height());
}

int KXSegmentedControl::segmentAtPoint(const QPointF &point) const
{
    // The running start begins at 0, not at the bounds origin; both ends of a segment count.
    const double extent = m_vertical ? frame().width() : frame().height();
    if (across(point) < 0 || across(point) > extent)
        return NoSegment;
    double start = 0.0;
    for (int i = 0; i < segmentCount(); ++i) {
        const double end = start + widthForSegment(i);
        // Neighbours share their border and the first match wins: with widths 30 and 40, a point
        // at 30 belongs to segment 0.
        if (start <= along(point) && along(point) <= end)
            return i;
        start = end;
    }
    return NoSegment;
}

void KXSegmentedControl::drawRect(const QRectF &)
{
    for (int i = 0; i < segmentCount(); ++i)
        segmentedCell()->drawSegment(i, rectForSegment(i), this);
}

// --- Tool tips

void KXSegmentedControl::setupTooptips()
{
    if (!toolTip().isEmpty())
        return;
    removeAllToolTips();
    const QRectF b = bounds();
    double position = along(b.topLeft());
    const int count = segmentCount();
    for (int i = 0; i < count; ++i) {
        // The allowances add up in position: three segments 30 wide get extents of 33, 31 and 33,
        // starting at 0, 33 and 64.
        const double allowance = count == 1 ? 5.0 : (i == 0 || i == count - 1 ? 3.0 : 1.0);
        const double extent = widthForSegment(i) + allowance;
        const QRectF rect
            = m_vertical ? QRectF(b.x(), position, b.width(), extent) : QRectF(position, b.y(), extent, b.height());
        position += extent;
        const QString text = toolTipForSegment(i);
        // The lambda holds its own copy of the text, so a changed tool tip shows only after this
        // method runs again.
        if (!text.isEmpty())
            addToolTipRect(rect, [text] { return text; });
    }
}

// --- Mouse

void KXSegmentedControl::resetMouse()
{
    m_mouseDownSegment = -1;
    m_mouseDraggedSegment = -1;
    m_mouseUpSegment = -1;
}

void KXSegmentedControl::mouseDown(const Event &event)
{
    m_mouseDownSegment = segmentAtPoint(locationInControl(event));
    display();
}

void KXSegmentedControl::mouseDragged(const Event &event)
{
    const int previous = m_mouseDraggedSegment;
    m_mouseDraggedSegment = segmentAtPoint(locationInControl(event));
    // Redraws on the first drag event and then only when the pointer crosses to another segment or
    // off them.
    if (previous == -1 || previous != m_mouseDraggedSegment)
        display();
}

void KXSegmentedControl::mouseUp(const Event &event)
{
    m_mouseUpSegment = segmentAtPoint(locationInControl(event));
    const int segment = m_mouseUpSegment;
    // The test for segment >= 0 matters: a press and a release that both miss give -2 twice and
    // would otherwise count as a click.
    const bool click = segment == m_mouseDownSegment && segment >= 0 && isEnabled() && isEnabledForSegment(segment);
    if (click) {
        if (isMomentaryExceptionForSegment(segment) && segment == selectedSegment()) {
            // The action goes out before the deselection, so its receiver still finds this segment
            // selected; in the other branch the new selection is in place first.
            sendAction();
            setSelected(false, segment);
        } else {
            setSelectedSegment(segment);
            sendAction();
        }
    }
    // Cleared only after the action, so that its receiver can still read the mouse segments, but
    // before display(), so that the pressed picture goes away.
    resetMouse();
    display();
}
