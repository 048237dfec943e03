#include "KXMenuButton.h"

#include <Menu.h>
#include <platform/ui/Event.h>

using namespace platform;

KXMenuButton::KXMenuButton(const QRectF &frame)
    : Button(frame)
{
    setBordered(false);
    setImagePosition(ImageOnly);
}

int KXMenuButton::stripFrame() const
{
    if (!isEnabled())
        return 3;
    return m_mouseDown ? 2 : 0;
}

bool KXMenuButton::isInside(const Event &event) const
{
    const QRectF own(0, 0, frame().width(), frame().height());
    return mouseInRect(locationInControl(event), own, isFlipped());
}

void KXMenuButton::setPressed(bool pressed)
{
    m_mouseDown = pressed;
    display();
}

void KXMenuButton::mouseDown(const Event &event)
{
    m_releaseTakenByMenu = false;
    setPressed(isInside(event));
    if (!m_mouseDown)
        return;
    if (const std::shared_ptr<Menu> shown = menu()) {
        Menu::popUpContextMenu(*shown, event, this);
        m_releaseTakenByMenu = true;
        setPressed(false);
    }
}

void KXMenuButton::mouseDragged(const Event &event)
{
    if (m_releaseTakenByMenu)
        return;
    setPressed(isInside(event));
}

void KXMenuButton::mouseUp(const Event &event)
{
    if (m_releaseTakenByMenu) {
        m_releaseTakenByMenu = false;
        return;
    }
    if (isInside(event))
        performClick();
    setPressed(false);
}

void KXMenuButton::drawRect(const QRectF &)
{
    Image strip = image();
    if (strip.isNull())
        return;
    strip.setFlipped(isFlipped());
    const QSizeF size = strip.size();
    const QRectF source(stripFrame() * size.width() * 0.25, 0, size.width() * 0.25, size.height());
    strip.drawInRect(QRectF(0, 0, frame().width(), frame().height()), source, CompositingOperation::SourceOver, 1.0);
}
