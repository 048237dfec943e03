/*
 * Converts between a value and a knob position, and draws and tracks the knob with the result.
 * knobRectFlipped goes from value to position and valueForPoint goes back, so a change to the
 * geometry of one needs the same change in the other. Both measure against the frame stored by
 * setFrame, which drawing and the start of tracking call first.
 */
#include "SliderCell.h"

#include "Control.h"
#include "GraphicsContext.h"
#include "View.h"

#include <QPainterPath>

#include <algorithm>

namespace platform {

namespace {

constexpr double BarThickness = 4.0;

} // namespace

SliderCell::SliderCell()
{
    setContinuous(true);
    // Stored through the base class without clamping; 0.0 lies in the default range of 0 to 1.
    ActionCell::setObjectValue(0.0);
}

void SliderCell::setMinValue(double value)
{
    m_min = value;
    // The value is set again because the range it must fit has changed.
    setDoubleValue(doubleValue());
}

void SliderCell::setMaxValue(double value)
{
    m_max = value;
    setDoubleValue(doubleValue());
}

double SliderCell::clamp(double value) const
{
    // std::clamp needs its limits in order, and they can be reversed, for instance when the
    // minimum is set to 10 while the maximum is still 1.
    const double lo = std::min(m_min, m_max), hi = std::max(m_min, m_max);
    return std::clamp(value, lo, hi);
}

void SliderCell::setObjectValue(const QVariant &value)
{
    bool ok = false;
    const double d = value.toDouble(&ok);
    // A value that does not convert to a number becomes the minimum.
    ActionCell::setObjectValue(clamp(ok ? d : m_min));
}

QSizeF SliderCell::knobSize() const
{
    // The knob gets thinner with a narrow track: a horizontal frame 10 high gives 15 by 10. With
    // no frame yet it has its full size.
    const double across
        = m_trackRect.isEmpty() ? 15.0 : std::min(15.0, m_vertical ? m_trackRect.width() : m_trackRect.height());
    return QSizeF(15.0, across);
}

void SliderCell::setFrame(const QRectF &frame)
{
    m_trackRect = frame;
    m_vertical = frame.height() > frame.width();
    // Without a view the last known orientation stays in use.
    if (View *view = controlView())
        m_flipped = view->isFlipped();
}

QRectF SliderCell::barRectForFrame(const QRectF &frame) const
{
    return frame;
}

QRectF SliderCell::knobRectFlipped(bool flipped) const
{
    const QRectF bar = barRectForFrame(m_trackRect);
    const QSizeF knob = knobSize();
    const double span = m_max - m_min;
    // Equal limits would divide by zero, so the knob then rests at the minimum end. Reversed
    // limits work, as the signs cancel: from 10 to 0, the value 7.5 gives 0.25.
    const double fraction = span == 0.0 ? 0.0 : (doubleValue() - m_min) / span;
    if (!m_vertical) {
        // The knob's edge travels the bar's length less its own. On a bar from 0 to 115 the travel
        // is 100, so a fraction of 0.25 puts the edge at 25 and the centre at 32.5.
        const double x = bar.x() + fraction * std::max(0.0, bar.width() - knob.width());
        return QRectF(x, bar.center().y() - knob.height() / 2, knob.width(), knob.height());
    }
    // Vertical: the minimum is at the bottom of the screen, which is the top of a flipped view.
    const double travel = std::max(0.0, bar.height() - knob.width());
    // QRectF's bottom is the largest y. In a flipped view that is the lower end on screen, so the
    // fraction is taken away from it.
    const double y = flipped ? bar.bottom() - knob.width() - fraction * travel : bar.y() + fraction * travel;
    return QRectF(bar.center().x() - knob.height() / 2, y, knob.height(), knob.width());
}

double SliderCell::valueForPoint(const QPointF &point) const
{
    const QRectF bar = barRectForFrame(m_trackRect);
    const double knob = knobSize().width();
    double fraction = 0.0;
    if (!m_vertical) {
        const double travel = bar.width() - knob;
        // Undoes the horizontal case of knobRectFlipped: with the bar from 0 to 115 and no grab
        // offset, x 32.5 gives (32.5 - 7.5) / 100 = 0.25. A bar no longer than the knob leaves no
        // travel and yields the minimum.
        fraction = travel > 0 ? (point.x() - m_grabOffset - bar.x() - knob / 2) / travel : 0.0;
    } else {
        const double travel = bar.height() - knob;
        const double along = point.y() - m_grabOffset - bar.y() - knob / 2;
        fraction = travel > 0 ? (m_flipped ? 1.0 - along / travel : along / travel) : 0.0;
    }
    // Limiting the fraction holds the value at an end while the pointer is dragged beyond the bar.
    return clamp(m_min + std::clamp(fraction, 0.0, 1.0) * (m_max - m_min));
}

// --- Drawing

void SliderCell::drawWithFrame(const QRectF &frame, View *controlView)
{
    setFrame(frame);
    const bool flipped = controlView && controlView->isFlipped();
    drawBarInside(barRectForFrame(frame), flipped);
    drawKnob();
}

void SliderCell::drawBarInside(const QRectF &rect, bool)
{
    GraphicsContext *context = GraphicsContext::currentContext();
    if (!context)
        return;
    const QRectF bar = m_vertical ? QRectF(rect.center().x() - BarThickness / 2, rect.y(), BarThickness, rect.height())
                                  : QRectF(rect.x(), rect.center().y() - BarThickness / 2, rect.width(), BarThickness);
    QPainterPath path;
    path.addRoundedRect(bar, BarThickness / 2, BarThickness / 2);
    context->saveState();
    context->setFillColor(isEnabled() ? QColor(150, 150, 150) : QColor(200, 200, 200));
    context->fillPath(path);
    context->restoreState();
}

void SliderCell::drawKnob()
{
    drawKnob(knobRectFlipped(m_flipped));
}

void SliderCell::drawKnob(const QRectF &knobRect)
{
    GraphicsContext *context = GraphicsContext::currentContext();
    if (!context)
        return;
    QPainterPath path;
    // The stroke is centred on the path, so the inset of half its width keeps it inside knobRect.
    path.addEllipse(knobRect.adjusted(0.5, 0.5, -0.5, -0.5));
    context->saveState();
    context->setFillColor(isHighlighted() ? QColor(215, 215, 215) : QColor(250, 250, 250));
    context->fillPath(path);
    context->setStrokeColor(QColor(110, 110, 110));
    context->strokePath(path, 1.0);
    context->restoreState();
}

// --- Tracking

bool SliderCell::startTrackingAt(const QPointF &point, View *controlView)
{
    // Tracking may come before the first drawing: take the frame from the control.
    if (auto *control = qobject_cast<Control *>(controlView))
        setFrame(control->cellFrame());
    const QRectF knob = knobRectFlipped(m_flipped);
    // Grabbing the knob keeps it where it was taken; a click on the bar centres it under the pointer.
    if (knob.contains(point))
        m_grabOffset = m_vertical ? point.y() - knob.center().y() : point.x() - knob.center().x();
    else
        m_grabOffset = 0.0;
    // With the centre at 32.5 and a grab at 36, the offset of 3.5 is subtracted again, so taking
    // hold of the knob leaves the value as it was.
    setDoubleValue(valueForPoint(point));
    return true;
}

bool SliderCell::continueTracking(const QPointF &, const QPointF &currentPoint, View *)
{
    // Works from the pointer's absolute position and the offset taken at the start, so no error
    // builds up over many moves.
    setDoubleValue(valueForPoint(currentPoint));
    return true;
}

QSizeF SliderCell::cellSize() const
{
    return QSizeF(100.0, 21.0);
}

} // namespace platform
