#include "Application.h"

#include "Screen.h"
#include "Window.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QWindow>

namespace platform {

Application &Application::shared()
{
    static Application *instance = new Application;
    return *instance;
}

Application::Application()
{
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (m_activeOverride)
            return;
        if (state == Qt::ApplicationActive)
            emit didBecomeActive();
        else
            emit didResignActive();
    });
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focused) {
        Window *window = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (focused && widget->windowHandle() == focused)
                window = qobject_cast<Window *>(widget);
        emit windowSystemFocusChanged(window);
    });
}

bool Application::isActive() const
{
    if (m_activeOverride)
        return *m_activeOverride;
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void Application::setActiveForTesting(std::optional<bool> active)
{
    const bool was = isActive();
    m_activeOverride = active;
    if (was != isActive())
        isActive() ? emit didBecomeActive() : emit didResignActive();
}

QPointF Application::mouseLocation() const
{
    if (m_mouseProvider)
        return m_mouseProvider();
    return Screen::fromQtGlobal(QPointF(QCursor::pos()));
}

void Application::setMouseLocationProviderForTesting(std::function<QPointF()> provider)
{
    m_mouseProvider = std::move(provider);
}

void Application::setKeyWindow(Window *window)
{
    if (m_keyWindow == window)
        return;
    Window *old = m_keyWindow;
    m_keyWindow = window;
    if (old && old->delegate())
        old->delegate()->windowDidResignKey(old);
    if (window && window->delegate())
        window->delegate()->windowDidBecomeKey(window);
    emit keyWindowChanged(window);
}

void Application::setMainWindow(Window *window)
{
    if (m_mainWindow == window)
        return;
    m_formerMainWindows.removeIf([window](const QPointer<Window> &former) { return !former || former == window; });
    if (m_mainWindow)
        m_formerMainWindows.prepend(m_mainWindow);
    m_mainWindow = window;
    emit mainWindowChanged(window);
}

void Application::windowGoesAway(Window *window)
{
    // The window is being destroyed and hears nothing more: its delegate is often the window itself,
    // whose own parts are already gone by the time the base class tells us.
    if (m_keyWindow == window) {
        m_keyWindow = nullptr;
        emit keyWindowChanged(nullptr);
    }
    m_formerMainWindows.removeIf([window](const QPointer<Window> &former) { return !former || former == window; });
    if (m_mainWindow != window)
        return;
    // Main again is the window that was main before it and is still on the screen (the library's window after
    // Preferences, About or a guide step), as it is again once they are gone.
    Window *next = nullptr;
    for (const QPointer<Window> &former : std::as_const(m_formerMainWindows))
        if (former && former->canBecomeMainWindow()) {
            next = former;
            break;
        }
    m_mainWindow = next;
    emit mainWindowChanged(next);
}

} // namespace platform
