#pragma once

#include <SliderCell.h>

// The cell of KXSlider: its track is the image "slider_track" cut into a left cap, a one-point middle
// column stretched across the bar and a right cap; its knob is the left third of "slider_knob". Both
// images are looked up each time they are drawn.
class KXSliderCell : public platform::SliderCell
{
public:
    // A rectangle of the given size centred in another one, without rounding.
    static QRectF rectCenteredInRect(const QRectF &rect, const QSizeF &size);

    void drawBarInside(const QRectF &rect, bool flipped) override;
    using SliderCell::drawKnob;
    void drawKnob(const QRectF &knobRect) override;
};
