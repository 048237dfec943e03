#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

class QDBusMessage;

namespace platform {

// Desktop notices through the session's notification service (org.freedesktop.Notifications). A notice
// carries a context of the caller's; when the user clicks it, the click handler gets that context back.
// Without a session bus or a notification service, notices are dropped quietly.
//
// Signals from the bus are checked before use: they must come from the service's current owner and carry
// exactly a notice number and an action name; anything else is ignored.
class DesktopNotices : public QObject
{
    Q_OBJECT

public:
    inline static const QString ServiceName = QStringLiteral("org.freedesktop.Notifications");
    inline static const QString ObjectPath = QStringLiteral("/org/freedesktop/Notifications");

    static DesktopNotices &shared();

    // Shows a notice; the summary and body are plain text.
    void notify(const QString &summary, const QString &body, const QVariant &context = QVariant());

    // Called on the main thread with the context of the clicked notice.
    void setClickHandler(std::function<void(const QVariant &context)> handler) { m_clickHandler = std::move(handler); }

    // Notices sent and not yet clicked or closed (for tests).
    int pendingNotices() const { return int(m_contexts.size()); }

private slots:
    void actionInvoked(const QDBusMessage &message);
    void notificationClosed(const QDBusMessage &message);

private:
    DesktopNotices();
    bool connectToService();
    bool fromService(const QDBusMessage &message) const;

    bool m_connected = false;
    QHash<uint, QVariant> m_contexts;
    std::function<void(const QVariant &)> m_clickHandler;
};

} // namespace platform
