#pragma once

#include "HUDTextFieldCell.h"

#include <TextField.h>

// A text field of the HUD panels: pieces, white text, and the panel's white-on-grey editor.
class HUDTextField : public platform::TextField
{
    Q_OBJECT

public:
    explicit HUDTextField(const QRectF &frame = QRectF());
    void mouseDown(const platform::Event &event) override;

protected:
    HUDTextField(const QRectF &frame, std::unique_ptr<HUDTextFieldCell> cell);
};
