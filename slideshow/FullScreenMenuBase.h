#pragma once

#include <Clock.h>
#include <ObserverToken.h>
#include <Window.h>

#include <QColor>
#include <QImage>

#include <functional>
#include <vector>

// The base of the full-screen browser's two control windows (the button bar and the thumbnail strip): a
// borderless, translucent dark panel with rounded corners. It asks for the controls to be shown when the
// mouse enters or moves, and hidden again 3 s after the last movement outside its tracking rectangles;
// released keys become the browser's notices (Esc leaves, the arrows step, Space starts a show). The
// fading itself belongs to the full-screen view.
class FullScreenMenuBase : public platform::Window
{
    Q_OBJECT

public:
    static constexpr double kHideDelay = 3.0;
    static constexpr double kCornerRadius = 10.0;

    explicit FullScreenMenuBase(const QRectF &contentRect);
    ~FullScreenMenuBase() override;

    bool canBecomeKeyWindow() const override { return true; }
    void keyDown(const platform::Event &event) override;
    void keyUp(const platform::Event &event) override;
    void mouseEntered(const platform::Event &event) override;
    void mouseExited(const platform::Event &event) override;
    void mouseMoved(const platform::Event &event) override;
    void sendEvent(const platform::Event &event) override;

    using platform::Window::setFrame;
    void setFrame(const QRectF &frame, bool display, bool animate) override;
    void setTitle(const QString &title);
    // A closed control window hears no more notices and asks for nothing.
    void closeWindow() override;

    // Space: the windows that can start a show override it.
    virtual void spacebarPressed() { }
    // Offered every released key first: it answers whether a show playing over the browser took the key.
    void setShowKeyReceiver(std::function<bool(unsigned short keyCode)> receiver) { m_showKeys = std::move(receiver); }
    // Forgets the hide timer and asks for the controls to be hidden.
    void hideControls();
    // Adds a tracking rectangle (content-view coordinates) that assumes the pointer inside at first.
    void setTrackingRect(const QRectF &rect);
    bool isMouseInTrackingRect() const { return m_mouseInTrackingRect; }
    int trackingRectTag() const { return m_trackingRectTag; }
    bool hideTimerPending() const { return m_oneShot != 0; }

    // Rebuilds the panel for the current frame.
    void windowDidResize();
    // The panel picture for the current frame.
    QImage sizedHUDBackground() const;

    QColor panelColor() const { return m_panelColor; }
    QColor titlebarColor() const { return m_titlebarColor; }
    QColor outlineColor() const { return m_outlineColor; }

    // Keys are dropped while the display is being faded (the fade may let queued input through); an Escape
    // released meanwhile acts on the turn after the keys are taken again.
    static void setKeysIgnored(bool ignored);
    static bool keysIgnored();

protected:
    std::vector<platform::ObserverToken> m_observers;

    void post(const QString &name, const QVariantMap &userInfo = {});

private:
    void keyReleased(unsigned short keyCode);
    void startHideTimer();
    void cancelHideTimer();

    std::function<bool(unsigned short)> m_showKeys;
    bool m_closed = false;
    int m_trackingRectTag = 0;
    platform::Clock::TimerId m_oneShot = 0;
    bool m_forceDisplay = false;
    bool m_mouseInTrackingRect = false;
    QColor m_panelColor {0, 0, 0, 153};
    QColor m_titlebarColor {153, 153, 153, 153};
    QColor m_outlineColor {255, 255, 255, 64};
};
