#pragma once

#include <Window.h>

class KXPopupWindow;

// A window over which popups can be shown. While one is open it ignores clicks, closing, zooming and
// miniaturising, and hands key and main status to the popup.
class KXPopupWindowParentWindow : public platform::Window, public platform::WindowDelegate
{
    Q_OBJECT

public:
    explicit KXPopupWindowParentWindow(const QRectF &contentRect, unsigned styleMask = TitledWindowMask);

    KXPopupWindow *currentPopupWindow() const { return m_currentPopupWindow; }
    void setCurrentPopupWindow(KXPopupWindow *popup);

    void sendEvent(const platform::Event &event) override;
    bool canBecomeKeyWindow() const override;
    bool canBecomeMainWindow() const override;
    void makeKeyWindow() override;
    void makeMainWindow() override;
    void closeWindow() override;
    void zoom() override;
    void miniaturize() override;

private:
    bool blockedByPopup() const;

    KXPopupWindow *m_currentPopupWindow = nullptr; // cleared by the popup when it closes or goes
};
