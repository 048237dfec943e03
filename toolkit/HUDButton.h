#pragma once

#include "HUDButtonCell.h"

#include <Button.h>

// A button of the HUD panels: pieces in the dark look and a white title.
class HUDButton : public platform::Button
{
    Q_OBJECT

public:
    explicit HUDButton(const QRectF &frame = QRectF(), const QString &title = QString());

    HUDButtonCell *hudCell() const { return static_cast<HUDButtonCell *>(cell()); }
};
