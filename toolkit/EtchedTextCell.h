#pragma once

#include <TextFieldCell.h>

// A text cell whose text stands over a hard one-point shadow below it.
class EtchedTextCell : public platform::TextFieldCell
{
public:
    using TextFieldCell::TextFieldCell;

    QColor shadowColor() const { return m_shadowColor; }
    void setShadowColor(const QColor &color) { m_shadowColor = color; }
    void drawInteriorWithFrame(const QRectF &frame, platform::View *controlView) override;

private:
    QColor m_shadowColor;
};
