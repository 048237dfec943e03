#pragma once

#include <TextFieldCell.h>

// The cell of a HUD text field: three pieces and the value (or else the placeholder) in white.
class HUDTextFieldCell : public platform::TextFieldCell
{
public:
    using TextFieldCell::TextFieldCell;

    void drawWithFrame(const QRectF &frame, platform::View *controlView) override;
    void drawInteriorWithFrame(const QRectF &frame, platform::View *controlView) override;
    QRectF titleRectForBounds(const QRectF &bounds) const override;
};
