#pragma once

#include <PopUpButtonCell.h>

// The cell of an image pull-down: it draws one frame of its button's three-frame strip (normal, menu
// open, disabled) and neither a title nor arrows.
class KXPopUpButtonCell : public platform::PopUpButtonCell
{
public:
    enum ImageState { Normal = 0, MenuOpen = 1, Disabled = 2 };

    using PopUpButtonCell::PopUpButtonCell;

    // 1 while the menu is open, else the state set.
    int buttonImageState() const { return isMenuOpen() ? MenuOpen : m_buttonImageState; }
    void setButtonImageState(int state) { m_buttonImageState = state; }

    void drawInteriorWithFrame(const QRectF &frame, platform::View *controlView) override;
    void drawTitle(const QString &, const QRectF &, platform::View *) override { }
    void drawArrowsWithFrame(const QRectF &, platform::View *) override { }

private:
    int m_buttonImageState = Normal;
};
