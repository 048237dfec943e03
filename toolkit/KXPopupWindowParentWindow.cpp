/*
 * Keeps a window out of use while a popup stands over it, with each override checking one stored
 * pointer. Events and the right to become key or main are held back only while the application is
 * also active; closing, zooming and miniaturising are refused for as long as the pointer is set.
 * Requests to make this window key or main go on to the popup.
 */
#include "KXPopupWindowParentWindow.h"

#include "KXPopupWindow.h"

#include <Application.h>
#include <View.h>
#include <platform/ui/Event.h>

KXPopupWindowParentWindow::KXPopupWindowParentWindow(const QRectF &contentRect, unsigned styleMask)
    : platform::Window(contentRect, styleMask)
{
    // The window answers its own delegate messages (subclasses override them).
    setDelegate(this);
}

// Only stores the pointer and takes no ownership. The popup sets it on opening and clears it in
// closeWithAnimation, which its destructor also calls.
void KXPopupWindowParentWindow::setCurrentPopupWindow(KXPopupWindow *popup)
{
    m_currentPopupWindow = popup;
}

bool KXPopupWindowParentWindow::blockedByPopup() const
{
    return m_currentPopupWindow && platform::Application::shared().isActive();
}

void KXPopupWindowParentWindow::sendEvent(const platform::Event &event)
{
    // The click that activates an inactive application still arrives.
    if (blockedByPopup() && contentView()) {
        // The content view's hit test takes points in its superview's space, which is the window's.
        if (contentView()->hitTest(event.locationInWindow()))
            return;
    }
    // Reached during a popup too, for points where the content view's hit test finds nothing.
    platform::Window::sendEvent(event);
}

bool KXPopupWindowParentWindow::canBecomeKeyWindow() const
{
    return !blockedByPopup() && platform::Window::canBecomeKeyWindow();
}

bool KXPopupWindowParentWindow::canBecomeMainWindow() const
{
    return !blockedByPopup() && platform::Window::canBecomeMainWindow();
}

void KXPopupWindowParentWindow::makeKeyWindow()
{
    if (m_currentPopupWindow)
        m_currentPopupWindow->makeKeyWindow();
    else
        platform::Window::makeKeyWindow();
}

void KXPopupWindowParentWindow::makeMainWindow()
{
    if (m_currentPopupWindow)
        m_currentPopupWindow->makeMainWindow();
    else
        platform::Window::makeMainWindow();
}

void KXPopupWindowParentWindow::closeWindow()
{
    if (!m_currentPopupWindow)
        platform::Window::closeWindow();
}

void KXPopupWindowParentWindow::zoom()
{
    if (!m_currentPopupWindow)
        platform::Window::zoom();
}

void KXPopupWindowParentWindow::miniaturize()
{
    if (!m_currentPopupWindow)
        platform::Window::miniaturize();
}
