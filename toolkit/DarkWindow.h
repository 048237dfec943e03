#pragma once

#include <Window.h>

#include <QMetaObject>
#include <QPointer>

// The black window that sits right behind a darkened window, follows its frame and lets every click fall
// through to what lies beneath.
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
    QPointer<platform::Window> m_parent;
    QList<QMetaObject::Connection> m_connections;
};
