#pragma once

#include <PopUpButtonCell.h>

// The cell of a HUD pop-up button: three pieces that turn to their pressed forms while highlighted and
// the title in white; the right cap carries the arrows.
class HUDPopUpButtonCell : public platform::PopUpButtonCell
{
public:
    using PopUpButtonCell::PopUpButtonCell;

    void drawWithFrame(const QRectF &frame, platform::View *controlView) override;
    void drawInteriorWithFrame(const QRectF &frame, platform::View *controlView) override;
    QRectF titleRectForBounds(const QRectF &bounds) const override;
    void drawTitle(const QString &title, const QRectF &frame, platform::View *controlView) override;
};
