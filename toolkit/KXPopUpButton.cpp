#include "KXPopUpButton.h"

#include <Menu.h>
#include <MenuItem.h>

KXPopUpButton::KXPopUpButton(const QRectF &frame, const platform::Image &strip)
    : PopUpButton(frame, true, std::make_unique<KXPopUpButtonCell>(QString(), true))
    , m_buttonImage(strip)
{
    setBordered(false);
    setImage(platform::Image());
}

void KXPopUpButton::setButtonImage(const platform::Image &image)
{
    m_buttonImage = image;
    setNeedsDisplay(true);
}

void KXPopUpButton::awakeFromNib()
{
    setImagePosition(platform::ImageOnly);
    setPullsDown(true);
    if (numberOfItems() > 0)
        itemAtIndex(0)->setImage(platform::Image());
    kxCell()->setButtonImageState(KXPopUpButtonCell::Normal);
}
