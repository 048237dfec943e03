#include "DesktopNotices.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QVariantMap>

namespace platform {

namespace {

const QString Interface = QStringLiteral("org.freedesktop.Notifications");

} // namespace

DesktopNotices &DesktopNotices::shared()
{
    static DesktopNotices *notices = new DesktopNotices;
    return *notices;
}

DesktopNotices::DesktopNotices() = default;

bool DesktopNotices::connectToService()
{
    if (m_connected)
        return true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    bus.connect(ServiceName, ObjectPath, Interface, QStringLiteral("ActionInvoked"), this,
                SLOT(actionInvoked(QDBusMessage)));
    bus.connect(ServiceName, ObjectPath, Interface, QStringLiteral("NotificationClosed"), this,
                SLOT(notificationClosed(QDBusMessage)));
    m_connected = true;
    return true;
}

void DesktopNotices::notify(const QString &summary, const QString &body, const QVariant &context)
{
    if (!connectToService())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(ServiceName, ObjectPath, Interface, QStringLiteral("Notify"));
    // Plain text: the body may quote file and tag names, which must never be read as markup.
    QString plainBody = body.toHtmlEscaped();
    call << QStringLiteral("Corvane") << uint(0) << QStringLiteral("corvane") << summary << plainBody
         << QStringList {QStringLiteral("default"), tr("Show")} << QVariantMap() << int(-1);
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, context](QDBusPendingCallWatcher *w) {
        const QDBusPendingReply<uint> reply = *w;
        if (!reply.isError())
            m_contexts.insert(reply.value(), context);
        w->deleteLater();
    });
}

bool DesktopNotices::fromService(const QDBusMessage &message) const
{
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    if (!bus)
        return false;
    const QString owner = bus->serviceOwner(ServiceName).value();
    return !owner.isEmpty() && message.service() == owner;
}

void DesktopNotices::actionInvoked(const QDBusMessage &message)
{
    if (message.signature() != QLatin1String("us") || !fromService(message))
        return;
    const uint id = message.arguments().at(0).toUInt();
    const auto found = m_contexts.constFind(id);
    if (found == m_contexts.constEnd())
        return; // someone else's notice
    const QVariant context = found.value();
    m_contexts.erase(found);
    if (m_clickHandler)
        m_clickHandler(context);
}

void DesktopNotices::notificationClosed(const QDBusMessage &message)
{
    if (message.signature() != QLatin1String("uu") || !fromService(message))
        return;
    m_contexts.remove(message.arguments().at(0).toUInt());
}

} // namespace platform
