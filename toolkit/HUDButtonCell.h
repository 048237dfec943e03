#pragma once

#include <ButtonCell.h>

// The cell of a HUD button: a push button drawn from a left cap, a stretched fill and a right cap that
// turn to their pressed forms while highlighted, one point above centre, with a white title. A cell that
// shows its state (a check box) draws the HUD check box picture in place of the standard one.
class HUDButtonCell : public platform::ButtonCell
{
public:
    explicit HUDButtonCell(const QString &title = QString());

    // Loads the two fills.
    void awakeFromNib();
    platform::Image fillP() const { return m_fillP; }
    platform::Image fillN() const { return m_fillN; }

    void drawWithFrame(const QRectF &frame, platform::View *controlView) override;
    void drawImage(const platform::Image &image, const QRectF &frame, platform::View *controlView) override;
    void drawTitle(const QString &title, const QRectF &frame, platform::View *controlView) override;

private:
    void drawCheckBox(const QRectF &frame, platform::View *controlView);

    platform::Image m_fillP;
    platform::Image m_fillN;
};
