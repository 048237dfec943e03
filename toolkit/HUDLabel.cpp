/*
 * Sets up the field with a label cell and turns editing off.
 */
#include "HUDLabel.h"

HUDLabel::HUDLabel(const QRectF &frame, const QString &text)
    : HUDTextField(frame, std::make_unique<HUDLabelCell>(text))
{
    setEditable(false);
}
