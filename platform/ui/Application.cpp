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
    if (m_mainWindow == window)
        setMainWindow(nullptr);
}

} // namespace platform
