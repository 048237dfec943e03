/*
 * Listens to key events of the whole application through an event filter and passes the media keys
 * among them to the delegate as button codes. Nothing arrives until startListening has succeeded,
 * and the destructor stops listening.
 */
#include "RemoteControl.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace platform {

RemoteControl::RemoteControl(RemoteControlDelegate *delegate)
    : m_delegate(delegate)
{ }

RemoteControl::~RemoteControl()
{
    stopListening();
}

void RemoteControl::startListening()
{
    // A second filter is never installed. Without an application object the flag stays false, so a
    // later call can still succeed.
    if (m_listening || !QCoreApplication::instance())
        return;
    QCoreApplication::instance()->installEventFilter(this);
    m_listening = true;
}

void RemoteControl::stopListening()
{
    if (!m_listening)
        return;
    // The application object may already be gone when this runs from the destructor.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    m_listening = false;
}

int RemoteControl::buttonForKey(int qtKey, bool autoRepeat)
{
    switch (qtKey) {
    case Qt::Key_VolumeUp:
        return ButtonPlus;
    case Qt::Key_VolumeDown:
        return ButtonMinus;
    case Qt::Key_MediaStop:
        return ButtonMenu;
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaPause:
    case Qt::Key_MediaTogglePlayPause:
        // Holding play gives 16 for the first press and 1024 for each repeat.
        return autoRepeat ? ButtonPlaySleep : ButtonPlay;
    case Qt::Key_MediaNext:
        return ButtonRight;
    case Qt::Key_MediaPrevious:
        return ButtonLeft;
    default:
        return 0;
    }
}

bool RemoteControl::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QObject::eventFilter(watched, event);
    // Key events reach the filter once for the window and once for the widget: take them at the window.
    if (!watched->isWidgetType() || !static_cast<QWidget *>(watched)->isWindow())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const int button = buttonForKey(key->key(), key->isAutoRepeat());
    // Unmapped keys, and all keys when there is no delegate, go on to their widget.
    if (button == 0 || !m_delegate)
        return false;
    // Returning true ends the event's delivery, so the widget does not see it.
    return m_delegate->sendRemoteButtonEvent(button, event->type() == QEvent::KeyPress, this);
}

} // namespace platform
