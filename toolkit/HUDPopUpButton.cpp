/*
 * Gives the pop-up button its HUD look by supplying the cell.
 */
#include "HUDPopUpButton.h"

HUDPopUpButton::HUDPopUpButton(const QRectF &frame, bool pullsDown)
    : PopUpButton(frame, pullsDown, std::make_unique<HUDPopUpButtonCell>(QString(), pullsDown))
{ }
