#include "DistributedNotificationCenter.h"

#include <PropertyList.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QRegularExpression>

#include <unistd.h>

namespace platform {

DistributedNotificationCenter &DistributedNotificationCenter::defaultCenter()
{
    static DistributedNotificationCenter *center = new DistributedNotificationCenter(QDBusConnection::sessionBus());
    return *center;
}

DistributedNotificationCenter::DistributedNotificationCenter(const QDBusConnection &connection, const QString &scope,
                                                             QObject *parent)
    : QObject(parent)
    , m_connection(connection)
    , m_path(ObjectPath)
    , m_expectedUid(::getuid())
{
    static const QRegularExpression kScope(QStringLiteral("^[A-Za-z0-9_]{1,64}$"));
    if (!scope.isEmpty()) {
        if (!kScope.match(scope).hasMatch())
            return;
        m_path += QLatin1Char('/') + scope;
    }
    m_connected = m_connection.isConnected()
        && m_connection.connect(QString(), m_path, Interface, SignalName, this, SLOT(signalReceived(QDBusMessage)));
}

DistributedNotificationCenter::~DistributedNotificationCenter()
{
    if (m_connected)
        m_connection.disconnect(QString(), m_path, Interface, SignalName, this, SLOT(signalReceived(QDBusMessage)));
}

bool DistributedNotificationCenter::postNotification(const QString &name, const QString &object,
                                                     const QVariantMap &userInfo)
{
    if (!m_connected || name.isEmpty() || name.size() > kMaximumNameLength || object.size() > kMaximumNameLength)
        return false;
    QByteArray payload;
    if (!userInfo.isEmpty()) {
        payload = PropertyList::toXml(userInfo);
        if (payload.isEmpty() || payload.size() > kMaximumUserInfoBytes)
            return false;
    }
    QDBusMessage signal = QDBusMessage::createSignal(m_path, Interface, SignalName);
    signal << name << object << QString::fromUtf8(payload);
    return m_connection.send(signal);
}

DistributedNotificationCenter::ObserverId DistributedNotificationCenter::addObserver(const QString &object,
                                                                                     Handler handler)
{
    const ObserverId id = ++m_lastId;
    m_observers.emplace(id, std::make_pair(object, std::move(handler)));
    return id;
}

void DistributedNotificationCenter::removeObserver(ObserverId id)
{
    m_observers.erase(id);
}

bool DistributedNotificationCenter::senderIsSameUser(const QString &service, uint *pid)
{
    QDBusConnectionInterface *bus = m_connection.interface();
    if (!bus || service.isEmpty())
        return false;
    const QDBusReply<uint> uid = bus->serviceUid(service);
    if (!uid.isValid() || uid.value() != m_expectedUid)
        return false;
    const QDBusReply<uint> processId = bus->servicePid(service);
    *pid = processId.isValid() ? processId.value() : 0;
    return true;
}

void DistributedNotificationCenter::signalReceived(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    if (message.signature() != QLatin1String("sss") || arguments.size() != 3)
        return;
    DistributedNotification notice;
    notice.name = arguments[0].toString();
    notice.object = arguments[1].toString();
    const QString payload = arguments[2].toString();
    if (notice.name.isEmpty() || notice.name.size() > kMaximumNameLength || notice.object.size() > kMaximumNameLength
        || payload.size() > kMaximumUserInfoBytes)
        return;
    bool observed = false;
    for (const auto &[id, observer] : m_observers)
        observed = observed || observer.first == notice.object;
    if (!observed)
        return;
    if (!payload.isEmpty()) {
        PropertyList::Limits limits;
        limits.maxDepth = 16;
        limits.maxBytes = kMaximumUserInfoBytes;
        const QVariant info = PropertyList::fromData(payload.toUtf8(), nullptr, nullptr, limits);
        if (info.typeId() != QMetaType::QVariantMap)
            return;
        notice.userInfo = info.toMap();
    }
    if (!senderIsSameUser(message.service(), &notice.senderPid))
        return;
    notice.senderService = message.service();
    // A handler may add or remove observers: look each one up again before calling it.
    std::vector<ObserverId> ids;
    for (const auto &[id, observer] : m_observers)
        if (observer.first == notice.object)
            ids.push_back(id);
    for (const ObserverId id : ids) {
        const auto it = m_observers.find(id);
        if (it != m_observers.end()) {
            const Handler handler = it->second.second;
            handler(notice);
        }
    }
}

} // namespace platform
