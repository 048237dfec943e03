#pragma once

#include "HUDTextFieldCell.h"

// The cell of a HUD label: no pieces, the value in white one point smaller than a text field's.
class HUDLabelCell : public HUDTextFieldCell
{
public:
    using HUDTextFieldCell::HUDTextFieldCell;

    void drawWithFrame(const QRectF &frame, platform::View *controlView) override;
    void drawInteriorWithFrame(const QRectF &frame, platform::View *controlView) override;
};
