#pragma once

#include <Window.h>

#include <functional>

// The borderless window of the full-screen browser that covers the display and shows the photo. It is never the
// key window: the keys are the control windows' above it. But it is the browser's window that the window system
// gives the keyboard to, because a window manager lifts a full-screen window over its task bars and panels only
// while that window has the keyboard; the control windows, which belong to it, never take the keyboard, and every
// key that reaches the photo window is handed on to them. Mouse movement over it is handed on to them too, so
// moving the mouse anywhere brings the controls back.
class FSWindow : public platform::Window
{
    Q_OBJECT

public:
    explicit FSWindow(const QRectF &contentRect);

    bool canBecomeKeyWindow() const override { return false; }
    bool canBecomeMainWindow() const override { return false; }
    // Gives this window the window system's keyboard; the key window stays what it was.
    void makeKeyWindow() override;
    // The keys of the control windows above it, which never take the window system's keyboard, come through it (a
    // sheet on it takes its own).
    bool takesKeysOf(const platform::Window *keyWindow) const override;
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
