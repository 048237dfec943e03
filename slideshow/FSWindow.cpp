#include "FSWindow.h"

#include <Sheet.h>
#include <platform/ui/Event.h>

FSWindow::FSWindow(const QRectF &contentRect)
    : platform::Window(contentRect, BorderlessWindowMask)
{
    setWindowKind(PanelWindowKind);
    setHasShadow(false);
    setBackgroundColor(Qt::black);
    setMouseTracking(true);
}

void FSWindow::sendEvent(const platform::Event &event)
{
    if ((event.type() == platform::Event::KeyDown || event.type() == platform::Event::KeyUp) && m_keys) {
        m_keys(event);
        return;
    }
    platform::Window::sendEvent(event);
    if (event.type() == platform::Event::MouseMoved && m_mouseMoved)
        m_mouseMoved(event);
}

void FSWindow::makeKeyWindow()
{
    // A sheet on the photo window takes the keyboard itself.
    if (platform::Window *sheet = platform::Sheet::attachedSheet(this); sheet && sheet->isVisible()) {
        sheet->makeKeyWindow();
        return;
    }
    takeWindowSystemKeyboard();
}

bool FSWindow::takesKeysOf(const platform::Window *keyWindow) const
{
    return keyWindow == this
        || (keyWindow && keyWindow->parentWindow() == this
            && keyWindow->windowKind() == platform::Window::DecorationWindowKind);
}
