/*
 * Creates the button around a HUD cell and loads its fills, which the cell's constructor leaves
 * empty.
 */
#include "HUDButton.h"

HUDButton::HUDButton(const QRectF &frame, const QString &title)
    : Button(frame, std::make_unique<HUDButtonCell>(title))
{
    hudCell()->awakeFromNib();
}
