#pragma once

#include "ActionCell.h"

namespace platform {

// A slider's cell: a value between a minimum and a maximum, a bar and a knob that moves along it.
// Horizontal unless its frame is taller than wide. The knob's centre runs from half a knob in from
// one end of the bar to half a knob in from the other.
class SliderCell : public ActionCell
{
public:
    SliderCell();

    double minValue() const { return m_min; }
    void setMinValue(double value);
    double maxValue() const { return m_max; }
    void setMaxValue(double value);
    // The value is kept within the range.
    void setObjectValue(const QVariant &value) override;
    double altIncrementValue() const { return m_altIncrement; }
    void setAltIncrementValue(double increment) { m_altIncrement = increment; }

    // Whether the last frame drawn or tracked was vertical.
    bool isVertical() const { return m_vertical; }
    // The knob's length along the bar and its thickness across it.
    virtual QSizeF knobSize() const;
    double knobThickness() const { return knobSize().width(); }

    // The frame the cell was last drawn or tracked in.
    QRectF trackRect() const { return m_trackRect; }
    // The bar within a frame, and the knob at the current value within the last frame.
    virtual QRectF barRectForFrame(const QRectF &frame) const;
    QRectF knobRectFlipped(bool flipped) const;
    // The value that puts the knob's centre at a point of the last frame.
    double valueForPoint(const QPointF &point) const;

    void drawWithFrame(const QRectF &frame, View *controlView) override;
    virtual void drawBarInside(const QRectF &rect, bool flipped);
    // Draws the knob at the current value; the other form draws it in a given rectangle.
    void drawKnob();
    virtual void drawKnob(const QRectF &knobRect);

    bool startTrackingAt(const QPointF &point, View *controlView) override;
    bool continueTracking(const QPointF &lastPoint, const QPointF &currentPoint, View *controlView) override;

    QSizeF cellSize() const override;

private:
    void setFrame(const QRectF &frame);
    double clamp(double value) const;

    double m_min = 0.0;
    double m_max = 1.0;
    double m_altIncrement = 0.0;
    bool m_vertical = false;
    bool m_flipped = false;
    QRectF m_trackRect;
    // Where on the knob it was grabbed, so the knob does not jump under the pointer.
    double m_grabOffset = 0.0;
};

} // namespace platform
