/*
 * Lays out, draws and tracks a scroll bar. axis() and usableParts() decide where the slot lies and
 * which parts exist, and rectForPart() turns that into rectangles that drawing, hit testing and
 * dragging share. A press goes through testPart() to knob tracking or to a single step, and
 * mouseUp() clears the tracking state. User changes go through changeValue(), which calls the
 * action, while setDoubleValue() called directly does not.
 */
#include "Scroller.h"

#include "Event.h"

#include <QPainter>

#include <algorithm>

namespace platform {

Scroller::Scroller(const QRectF &frame)
    : View(frame)
{ }

void Scroller::setDoubleValue(double value)
{
    value = std::clamp(value, 0.0, 1.0);
    if (value == m_value)
        return;
    // The old knob rectangle has to be taken before the value changes, or there would be nothing
    // to compare with.
    const QRectF knob = rectForPart(Knob);
    m_value = value;
    redrawIfKnobMoved(knob);
}

void Scroller::setKnobProportion(double proportion)
{
    // The knob's length and its position both depend on the proportion, so it gets the same
    // before-and-after check as the value.
    proportion = std::clamp(proportion, 0.0, 1.0);
    if (proportion == m_proportion)
        return;
    const QRectF knob = rectForPart(Knob);
    m_proportion = proportion;
    redrawIfKnobMoved(knob);
}

// A long document that grows or shrinks by a little leaves the knob where it was (at its least length, at
// the top): nothing of the scroller's look changed then.
void Scroller::redrawIfKnobMoved(const QRectF &knobBefore)
{
    if (rectForPart(Knob) != knobBefore)
        setNeedsDisplay(true);
}

void Scroller::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    setNeedsDisplay(true);
}

void Scroller::setArrowsPosition(ArrowsPosition position)
{
    m_arrows = position;
    setNeedsDisplay(true);
}

void Scroller::setArrowLengths(double decrement, double increment)
{
    // A negative length would push the slot past the scroller's ends, so it counts as 0.
    m_decrementLength = std::max(decrement, 0.0);
    m_incrementLength = std::max(increment, 0.0);
    setNeedsDisplay(true);
}

// --- Parts

Scroller::Axis Scroller::axis() const
{
    // Positions are distances from the top or left end. With a length of 100 and two arrows of 14,
    // the slot runs from 0 to 72 when the arrows are together and from 14 to 86 when they are
    // apart.
    const double length = isVertical() ? bounds().height() : bounds().width();
    switch (m_arrows) {
    case ArrowsTogether:
        return {length, 0.0, length - m_decrementLength - m_incrementLength};
    case ArrowsApart:
        return {length, m_decrementLength, length - m_incrementLength};
    case ArrowsNone:
        break;
    }
    return {length, 0.0, length};
}

QRectF Scroller::spanRect(double start, double end) const
{
    const QRectF b = bounds();
    if (isVertical())
        return QRectF(b.x(), b.y() + start, b.width(), end - start);
    return QRectF(b.x() + start, b.y(), end - start, b.height());
}

double Scroller::along(const QPointF &point) const
{
    return isVertical() ? point.y() - bounds().y() : point.x() - bounds().x();
}

Scroller::UsableParts Scroller::usableParts() const
{
    const Axis a = axis();
    // The arrows together are longer than the scroller: a length of 20 with two arrows of 14 puts
    // the slot's end at -8.
    if (a.slotEnd < a.slotStart)
        return NoScrollerParts;
    // No knob when the scroller is disabled, the whole document is visible or the slot is too
    // short. A length of 45 with two arrows of 14 leaves 17, less than the minimum of 18.
    if (!m_enabled || m_proportion >= 1.0 || a.slotEnd - a.slotStart < MinimumKnobLength)
        return OnlyScrollerArrows;
    return AllScrollerParts;
}

QRectF Scroller::rectForPart(Part part) const
{
    const Axis a = axis();
    const UsableParts usable = usableParts();
    switch (part) {
    case NoPart:
        return QRectF();
    case KnobSlot:
        // With no room for the parts, the slot covers the whole scroller instead of having a
        // negative length.
        return usable == NoScrollerParts ? spanRect(0, a.length) : spanRect(a.slotStart, a.slotEnd);
    case DecrementLine:
        if (usable == NoScrollerParts || m_arrows == ArrowsNone)
            return QRectF();
        return m_arrows == ArrowsApart ? spanRect(0, m_decrementLength)
                                       : spanRect(a.slotEnd, a.slotEnd + m_decrementLength);
    case IncrementLine:
        if (usable == NoScrollerParts || m_arrows == ArrowsNone)
            return QRectF();
        return spanRect(a.length - m_incrementLength, a.length);
    case Knob:
    case DecrementPage:
    case IncrementPage:
        break;
    }
    if (usable != AllScrollerParts)
        return QRectF();
    const double slot = a.slotEnd - a.slotStart;
    // The value places the knob within the room it leaves free. In a slot of 72 starting at 0, a
    // proportion of 0.1 would give 7.2, so the knob gets 18. The free room is 54, and a value of
    // 0.5 starts the knob at 27.
    const double knob = std::min(slot, std::max(MinimumKnobLength, slot * m_proportion));
    const double knobStart = a.slotStart + (slot - knob) * m_value;
    if (part == Knob)
        return spanRect(knobStart, knobStart + knob);
    if (part == DecrementPage)
        return spanRect(a.slotStart, knobStart);
    return spanRect(knobStart + knob, a.slotEnd);
}

Scroller::Part Scroller::testPart(const QPointF &point) const
{
    if (!bounds().contains(point))
        return NoPart;
    // QRectF::contains() includes the edges, so neighbouring parts share a border. The knob is
    // asked first and wins there.
    for (Part part : {Knob, DecrementLine, IncrementLine, DecrementPage, IncrementPage}) {
        const QRectF r = rectForPart(part);
        if (!r.isEmpty() && r.contains(point))
            return part;
    }
    // Reached inside the slot when there are no knob and pages to hit. mouseDown() ignores such a
    // press.
    return rectForPart(KnobSlot).contains(point) ? KnobSlot : NoPart;
}

// --- Tracking

void Scroller::mouseDown(const Event &event)
{
    const QPointF p = convertPointFromView(event.locationInWindow(), nullptr);
    switch (testPart(p)) {
    case Knob:
        m_hitPart = Knob;
        trackKnob(event);
        break;
    case DecrementLine:
    case IncrementLine:
    case DecrementPage:
    case IncrementPage:
        trackScrollButtons(event);
        break;
    case NoPart:
    case KnobSlot:
        break;
    }
}

void Scroller::trackKnob(const Event &event)
{
    const QPointF p = convertPointFromView(event.locationInWindow(), nullptr);
    m_trackingKnob = true;
    // Remembers how far into the knob the press was, so that the knob doesn't jump to the mouse on
    // the first drag.
    m_grabOffset = along(p) - along(rectForPart(Knob).topLeft());
}

void Scroller::mouseDragged(const Event &event)
{
    // A drag that began on an arrow or a page doesn't move the knob.
    if (!m_trackingKnob)
        return;
    const QPointF p = convertPointFromView(event.locationInWindow(), nullptr);
    const Axis a = axis();
    const double knob = isVertical() ? rectForPart(Knob).height() : rectForPart(Knob).width();
    // The reverse of the knob placement in rectForPart(). With a slot of 72 from 0, a knob of 18
    // and a grab offset of 5, the mouse at 32 gives (32 - 5) / 54 = 0.5. Positions beyond the ends
    // are clamped later.
    const double travel = a.slotEnd - a.slotStart - knob;
    // A knob that fills its slot, such as 18 in 18, has nowhere to go, and the division below
    // would be by zero.
    if (travel <= 0)
        return;
    changeValue((along(p) - m_grabOffset - a.slotStart) / travel);
}

void Scroller::mouseUp(const Event &)
{
    // The state is reset before endTrackingKnob(), so an override already sees the scroller as
    // released.
    const bool wasTrackingKnob = m_trackingKnob;
    m_trackingKnob = false;
    m_hitPart = NoPart;
    setNeedsDisplay(true);
    if (wasTrackingKnob)
        endTrackingKnob();
}

void Scroller::endTrackingKnob() { }

void Scroller::trackScrollButtons(const Event &event)
{
    // Stays set until mouseUp(), so the action can ask which part was used and the arrow is drawn
    // as pressed.
    m_hitPart = testPart(convertPointFromView(event.locationInWindow(), nullptr));
    // A page is the visible share of the document, in units of the scrollable rest.
    const double page = m_proportion < 1.0 ? m_proportion / (1.0 - m_proportion) : 1.0;
    switch (m_hitPart) {
    case DecrementLine:
        changeValue(m_value - m_lineStep);
        break;
    case IncrementLine:
        changeValue(m_value + m_lineStep);
        break;
    // At a proportion of 0.25 a page is 0.25 / 0.75, a third. For a document of 400 with 100
    // visible, that is 100 of the 300 that can be scrolled.
    case DecrementPage:
        changeValue(m_value - page);
        break;
    case IncrementPage:
        changeValue(m_value + page);
        break;
    default:
        break;
    }
    setNeedsDisplay(true);
}

void Scroller::changeValue(double value)
{
    // Compared after clamping, so an increment at value 1 changes nothing and the action is not
    // called.
    const double old = m_value;
    setDoubleValue(value);
    if (m_value != old && m_action)
        m_action(this);
}

// --- The standard look

void Scroller::drawRect(const QRectF &)
{
    QPainter *p = currentPainter();
    p->fillRect(bounds(), QColor(230, 230, 230));
    for (Part part : {DecrementLine, IncrementLine}) {
        // Arrows that don't exist have an empty rectangle and are skipped. The others are inset by
        // 1, so the background shows as a border.
        const QRectF r = rectForPart(part);
        if (!r.isEmpty())
            p->fillRect(r.adjusted(1, 1, -1, -1), m_hitPart == part ? QColor(120, 120, 120) : QColor(190, 190, 190));
    }
    const QRectF knob = rectForPart(Knob);
    if (!knob.isEmpty())
        p->fillRect(knob.adjusted(2, 1, -2, -1), QColor(140, 140, 140));
}

} // namespace platform
