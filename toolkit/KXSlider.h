#pragma once

#include "KXSliderCell.h"

#include <Slider.h>

// A horizontal slider, 21 points high, drawn from images: an end image at each side (for example a
// small and a large zoom symbol) and, between them with 5 points of space on each side, the image
// track and knob of KXSliderCell. The knob tracks within that track frame.
class KXSlider : public platform::Slider
{
    Q_OBJECT

public:
    // Keeps the frame's width and takes the height 21.
    explicit KXSlider(const QRectF &frame = QRectF());

    bool isFlipped() const override { return true; }

    platform::Image minImage() const { return m_minImage; }
    void setMinImage(const platform::Image &image);
    platform::Image maxImage() const { return m_maxImage; }
    void setMaxImage(const platform::Image &image);

    // Between the end images, 5 points from each; its x leaves out the bounds origin.
    QRectF cellFrame() const override;

protected:
    void drawRect(const QRectF &dirtyRect) override;

private:
    platform::Image m_minImage;
    platform::Image m_maxImage;
};
