#pragma once

#include "ImageView.h"

// An image view that can draw its image at an opacity of its own, at once, outside the display pass
// (display()); through the normal display pass it draws as a plain image view.
class MGImageView : public platform::ImageView
{
    Q_OBJECT

public:
    explicit MGImageView(const QRectF &frame = QRectF());

    float alpha() const { return m_alpha; }
    void setAlphaValue(float alpha) { m_alpha = alpha; }
    // Draws the whole image scaled into the bounds at `alpha`, now.
    void display();

protected:
    void drawRect(const QRectF &dirtyRect) override;

private:
    float m_alpha = 0.0f;
    bool m_drawingDirectly = false;
};
