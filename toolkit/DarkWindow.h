#pragma once

#include <Window.h>

#include <QMetaObject>
#include <QPointer>

// The black window that sits right behind a darkened window, follows its frame and lets every click fall
// through to what lies beneath. It is safe whichever of the two goes first: a dark window destroyed
// first leaves its window's child windows, and a window destroyed first is let go of without being
// touched again.
class DarkWindow : public platform::Window
{
    Q_OBJECT

public:
    explicit DarkWindow(unsigned styleMask);
    ~DarkWindow() override;

    platform::Window *attachedWindow() const { return m_parent; }
    void attachToWindow(platform::Window *window);
    void detachFromWindow();
    void updatePositionAndSize();

private:
    void stopObserving();
    void forgetDestroyedWindow();

    QPointer<platform::Window> m_parent;
    QList<QMetaObject::Connection> m_connections;
};
