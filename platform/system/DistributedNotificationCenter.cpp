#include "DistributedNotificationCenter.h"

#include <PropertyList.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QRegularExpression>

#include <algorithm>

#include <unistd.h>

namespace platform {

DistributedNotificationCenter &DistributedNotificationCenter::defaultCenter()
{
    static DistributedNotificationCenter *center = new DistributedNotificationCenter(QDBusConnection::sessionBus());
    return *center;
}

namespace {

QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / double(1 << 20), 'f', 1);
}

} // namespace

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
        && m_connection.connect(QString(), m_path, Interface, SignalName, this, SLOT(signalReceived(QDBusMessage)))
        && m_connection.connect(QString(), m_path, Interface, PartSignalName, this, SLOT(partReceived(QDBusMessage)));
}

DistributedNotificationCenter::~DistributedNotificationCenter()
{
    if (m_connected) {
        m_connection.disconnect(QString(), m_path, Interface, SignalName, this, SLOT(signalReceived(QDBusMessage)));
        m_connection.disconnect(QString(), m_path, Interface, PartSignalName, this, SLOT(partReceived(QDBusMessage)));
    }
}

bool DistributedNotificationCenter::postNotification(const QString &name, const QString &object,
                                                     const QVariantMap &userInfo, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (!m_connected)
        return fail(tr("there is no session bus"));
    if (name.isEmpty() || name.size() > kMaximumNameLength || object.size() > kMaximumNameLength)
        return fail(tr("the notice's name or sender is empty or too long"));
    QByteArray payload;
    if (!userInfo.isEmpty()) {
        QString why;
        payload = PropertyList::toXml(userInfo, &why);
        if (payload.isEmpty())
            return fail(tr("what it carries is no property list (%1)").arg(why));
    }
    if (payload.size() > m_maximumTransferBytes)
        return fail(tr("it is %1 MB, more than the %2 MB a notice carries")
                        .arg(megabytes(payload.size()), megabytes(m_maximumTransferBytes)));
    if (payload.size() > kMaximumUserInfoBytes) {
        if (!sendParts(name, object, payload))
            return fail(tr("the session bus did not take it"));
        return true;
    }
    QDBusMessage signal = QDBusMessage::createSignal(m_path, Interface, SignalName);
    signal << name << object << QString::fromUtf8(payload);
    if (!m_connection.send(signal))
        return fail(tr("the session bus did not take it"));
    return true;
}

bool DistributedNotificationCenter::sendParts(const QString &name, const QString &object, const QByteArray &payload)
{
    const uint count = uint((payload.size() + kPartBytes - 1) / kPartBytes);
    for (uint index = 0; index < count; ++index) {
        QDBusMessage part = QDBusMessage::createSignal(m_path, Interface, PartSignalName);
        part << name << object << index << count << payload.mid(qsizetype(index) * kPartBytes, kPartBytes);
        if (!m_connection.send(part))
            return false;
    }
    return true;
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

bool DistributedNotificationCenter::observes(const QString &object) const
{
    return std::any_of(m_observers.begin(), m_observers.end(),
                       [&](const auto &observer) { return observer.second.first == object; });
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
    if (!observes(notice.object))
        return;
    if (!payload.isEmpty() && !readUserInfo(payload.toUtf8(), kMaximumUserInfoBytes, &notice.userInfo))
        return;
    // The user is asked of the bus once the notice is known to be one an observer would see.
    if (!senderIsSameUser(message.service(), &notice.senderPid))
        return;
    notice.senderService = message.service();
    deliver(notice);
}

void DistributedNotificationCenter::partReceived(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    if (message.signature() != QLatin1String("ssuuay") || arguments.size() != 5)
        return;
    const QString name = arguments[0].toString();
    const QString object = arguments[1].toString();
    const uint index = arguments[2].toUInt();
    const uint count = arguments[3].toUInt();
    const QByteArray piece = arguments[4].toByteArray();
    const QString sender = message.service();
    const qint64 mostParts = (m_maximumTransferBytes + kPartBytes - 1) / kPartBytes;
    if (name.isEmpty() || name.size() > kMaximumNameLength || object.size() > kMaximumNameLength || count < 2
        || qint64(count) > mostParts || index >= count || piece.isEmpty() || piece.size() > kPartBytes
        || sender.isEmpty() || !observes(object))
        return;
    if (index == 0) {
        // A sender's parts come in the order sent, so a first part begins that sender's next notice; nothing is
        // kept from a connection of another user.
        Transfer transfer;
        if (!senderIsSameUser(sender, &transfer.senderPid))
            return;
        m_transferOrder.removeAll(sender);
        while (m_transferOrder.size() >= kMaximumPendingTransfers)
            m_transfers.erase(m_transferOrder.takeFirst());
        transfer.name = name;
        transfer.object = object;
        transfer.count = count;
        transfer.next = 1;
        transfer.payload = piece;
        m_transfers[sender] = std::move(transfer);
        m_transferOrder.append(sender);
        return;
    }
    const auto it = m_transfers.find(sender);
    if (it == m_transfers.end())
        return;
    Transfer &transfer = it->second;
    const bool fits = transfer.name == name && transfer.object == object && transfer.count == count
        && transfer.next == index && transfer.payload.size() + piece.size() <= m_maximumTransferBytes;
    if (fits) {
        transfer.payload += piece;
        ++transfer.next;
    }
    if (fits && transfer.next < transfer.count)
        return;
    // Whole, or a part lost or out of its place: either way the transfer ends here.
    Transfer done = std::move(transfer);
    m_transfers.erase(it);
    m_transferOrder.removeAll(sender);
    if (!fits)
        return;
    DistributedNotification notice;
    if (!readUserInfo(done.payload, m_maximumTransferBytes, &notice.userInfo))
        return;
    notice.name = done.name;
    notice.object = done.object;
    notice.senderPid = done.senderPid;
    notice.senderService = sender;
    deliver(notice);
}

bool DistributedNotificationCenter::readUserInfo(const QByteArray &payload, qint64 maximumBytes, QVariantMap *userInfo)
{
    PropertyList::Limits limits;
    limits.maxDepth = 16;
    limits.maxBytes = maximumBytes;
    const QVariant info = PropertyList::fromData(payload, nullptr, nullptr, limits);
    if (info.typeId() != QMetaType::QVariantMap)
        return false;
    *userInfo = info.toMap();
    return true;
}

void DistributedNotificationCenter::deliver(const DistributedNotification &notice)
{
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
