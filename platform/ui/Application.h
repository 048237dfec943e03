#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>

#include <functional>
#include <optional>

namespace platform {

class Event;
class Window;

// The application's windowing state: the key and main windows, whether the application is active, and
// where the pointer is. Tests replace the pointer position and the active state.
class Application : public QObject
{
    Q_OBJECT

public:
    static Application &shared();

    Window *keyWindow() const { return m_keyWindow; }
    Window *mainWindow() const { return m_mainWindow; }

    bool isActive() const;
    // Forces the active state (tests, and the offscreen platform, which never activates).
    void setActiveForTesting(std::optional<bool> active);

    // The pointer in screen coordinates (y up), outside the event stream.
    QPointF mouseLocation() const;
    void setMouseLocationProviderForTesting(std::function<QPointF()> provider);

    // The event a window is delivering now (none outside a delivery): an action sent by a click reads where the
    // click was, which the pointer may have left by the time the action runs.
    const Event *currentEvent() const { return m_currentEvent; }

signals:
    void didBecomeActive();
    void didResignActive();
    void keyWindowChanged(platform::Window *window);
    void mainWindowChanged(platform::Window *window);
    // The window system gave the keyboard to one of the program's windows (none: to no window of the program). The
    // window manager decides this, which may differ from the key window the program chose.
    void windowSystemFocusChanged(platform::Window *window);

private:
    friend class Window;
    Application();
    void setKeyWindow(Window *window);
    void setMainWindow(Window *window);
    void windowGoesAway(Window *window);

    QPointer<Window> m_keyWindow;
    QPointer<Window> m_mainWindow;
    // The windows that were main before the present one, the latest first: when the main window goes, the latest of
    // them still on the screen is main again.
    QList<QPointer<Window>> m_formerMainWindows;
    std::optional<bool> m_activeOverride;
    std::function<QPointF()> m_mouseProvider;
    const Event *m_currentEvent = nullptr;
};

} // namespace platform
