#pragma once

#include "HUDLabelCell.h"
#include "HUDTextField.h"

// A label of the HUD panels: white text, no pieces.
class HUDLabel : public HUDTextField
{
    Q_OBJECT

public:
    explicit HUDLabel(const QRectF &frame = QRectF(), const QString &text = QString());
};
