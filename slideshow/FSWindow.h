#pragma once

#include <Window.h>

#include <functional>

// The borderless window of the full-screen browser that covers the display and shows the photo. It never
// takes the keys, which go to the control windows above it; mouse movement over it is handed on to them,
// so moving the mouse anywhere brings the controls back. Keys that reach it all the same (the window system
// gives them to the window under the pointer while no window has the keyboard, as when a show's window
// takes over from the browser's) are handed on to the control window too.
class FSWindow : public platform::Window
{
    Q_OBJECT

public:
    explicit FSWindow(const QRectF &contentRect);

    bool canBecomeKeyWindow() const override { return false; }
    bool canBecomeMainWindow() const override { return false; }
    void sendEvent(const platform::Event &event) override;

    // Where mouse movement over the photo goes.
    void setMouseMovedHandler(std::function<void(const platform::Event &)> handler)
    {
        m_mouseMoved = std::move(handler);
    }

    // Where keys pressed and released over the photo go.
    void setKeyHandler(std::function<void(const platform::Event &)> handler) { m_keys = std::move(handler); }

private:
    std::function<void(const platform::Event &)> m_mouseMoved;
    std::function<void(const platform::Event &)> m_keys;
};
