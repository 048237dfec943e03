#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>

#include <functional>
#include <optional>

namespace platform {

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

signals:
    void didBecomeActive();
    void didResignActive();
    void keyWindowChanged(platform::Window *window);
    void mainWindowChanged(platform::Window *window);

private:
    friend class Window;
    Application();
    void setKeyWindow(Window *window);
    void setMainWindow(Window *window);
    void windowGoesAway(Window *window);

    QPointer<Window> m_keyWindow;
    QPointer<Window> m_mainWindow;
    std::optional<bool> m_activeOverride;
    std::function<QPointF()> m_mouseProvider;
};

} // namespace platform
