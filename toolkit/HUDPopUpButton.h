#pragma once

#include "HUDPopUpButtonCell.h"

#include <PopUpButton.h>

// A pop-up button of the HUD panels.
class HUDPopUpButton : public platform::PopUpButton
{
    Q_OBJECT

public:
    explicit HUDPopUpButton(const QRectF &frame = QRectF(), bool pullsDown = false);
};
