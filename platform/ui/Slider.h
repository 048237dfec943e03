#pragma once

#include "Control.h"
#include "SliderCell.h"

#include <memory>

namespace platform {

// A slider control: a SliderCell tracked in the control's cell frame. The action goes out while the
// knob moves when the slider is continuous (the default), and always when it is released.
class Slider : public Control
{
    Q_OBJECT

public:
    explicit Slider(const QRectF &frame = QRectF(), std::unique_ptr<SliderCell> cell = nullptr);

    SliderCell *sliderCell() const { return static_cast<SliderCell *>(cell()); }

    double minValue() const { return sliderCell()->minValue(); }
    void setMinValue(double value) { sliderCell()->setMinValue(value); }
    double maxValue() const { return sliderCell()->maxValue(); }
    void setMaxValue(double value) { sliderCell()->setMaxValue(value); }
    double altIncrementValue() const { return sliderCell()->altIncrementValue(); }
    void setAltIncrementValue(double increment) { sliderCell()->setAltIncrementValue(increment); }
    double knobThickness() const { return sliderCell()->knobThickness(); }
    bool isVertical() const { return bounds().height() > bounds().width(); }

    void mouseUp(const Event &event) override;
};

} // namespace platform
