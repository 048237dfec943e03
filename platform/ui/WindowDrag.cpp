#include "WindowDrag.h"

#include "Control.h"
#include "View.h"
#include "Window.h"

#include <QGuiApplication>
#include <QWindow>

namespace platform {

bool WindowDrag::startsOn(const Window *window, const View *hit)
{
    // Controls take their own clicks, whatever their opacity.
    return window && window->isMovableByWindowBackground()
        && (!hit || (hit->mouseDownCanMoveWindow() && !qobject_cast<const Control *>(hit)));
}

WindowDrag::WindowDrag(Window *window, const QPointF &screenPoint)
    : m_window(window)
    , m_startPointer(screenPoint)
    , m_startOrigin(window->frame().topLeft())
{
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")) && window->windowHandle())
        m_movedBySystem = window->windowHandle()->startSystemMove();
}

void WindowDrag::moveTo(const QPointF &screenPoint)
{
    if (!m_window || m_movedBySystem)
        return;
    m_window->setFrameOrigin(m_startOrigin + (screenPoint - m_startPointer));
}

} // namespace platform
