#pragma once

#include <QMetaObject>
#include <QPointer>

#include <functional>

#include "KXPopupWindowParentWindow.h"

// A borderless window shown centred over a parent as a modal sheet of its own: the parent is darkened and
// blocked until the popup closes. Opening and closing fade both windows.
class KXPopupWindow : public platform::Window
{
    Q_OBJECT

public:
    static constexpr double FadeDuration = 0.15;

    explicit KXPopupWindow(const QRectF &contentRect, unsigned styleMask = BorderlessWindowMask);
    ~KXPopupWindow() override;

    KXPopupWindowParentWindow *popupParentWindow() const { return m_parent; }
    bool canBecomeKeyWindow() const override { return true; }
    bool canBecomeMainWindow() const override { return true; }

    bool openWithParentWindow(KXPopupWindowParentWindow *parent, bool animate);
    bool closeWithAnimation(bool animate);
    void setWindowAlphaValues(int phase, bool animate);
    void updatePositionAndSize();
    void updateWindowPositionsAndSizes();

    // Called after every step of an animated fade (tests advance their clock here).
    static void setFadeStepHookForTesting(std::function<void()> hook);

private:
    QPointer<KXPopupWindowParentWindow> m_parent;
    QList<QMetaObject::Connection> m_connections;
};
