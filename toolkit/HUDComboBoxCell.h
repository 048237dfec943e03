#pragma once

#include <ComboBoxCell.h>

// The cell of a HUD combo box: three pieces standing on the frame's bottom and the value in white.
class HUDComboBoxCell : public platform::ComboBoxCell
{
public:
    using ComboBoxCell::ComboBoxCell;

    void drawWithFrame(const QRectF &frame, platform::View *controlView) override;
    void drawInteriorWithFrame(const QRectF &frame, platform::View *controlView) override;
    QRectF titleRectForBounds(const QRectF &bounds) const override;
};
