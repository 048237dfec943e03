#pragma once

#include "KXPopUpButtonCell.h"

#include <PopUpButton.h>

// A pull-down menu button drawn entirely from one image strip of three states: the main window's tag
// gear and share quick-add buttons.
class KXPopUpButton : public platform::PopUpButton
{
    Q_OBJECT

public:
    // The button's image becomes the strip; the button itself shows no image, title or arrows.
    explicit KXPopUpButton(const QRectF &frame = QRectF(), const platform::Image &strip = platform::Image());

    KXPopUpButtonCell *kxCell() const { return static_cast<KXPopUpButtonCell *>(cell()); }
    platform::Image buttonImage() const { return m_buttonImage; }
    void setButtonImage(const platform::Image &image);
    // Once the menu is set: pull-down, image only, and no image on the first item.
    void awakeFromNib();

private:
    platform::Image m_buttonImage;
};
