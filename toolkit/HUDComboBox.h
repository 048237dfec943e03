#pragma once

#include "HUDComboBoxCell.h"

#include <ComboBox.h>

// A combo box of the HUD panels.
class HUDComboBox : public platform::ComboBox
{
    Q_OBJECT

public:
    explicit HUDComboBox(const QRectF &frame = QRectF());
    void mouseDown(const platform::Event &event) override;
};
