#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <map>

class QDBusMessage;

namespace platform {

// One notice between programs of the same user: a name, the sender string that the posting program
// gives itself, and a dictionary of property-list values.
struct DistributedNotification
{
    QString name;
    QString object;
    QVariantMap userInfo;
    // The process that sent it, as the bus daemon reports it (0 when unknown).
    uint senderPid = 0;
    // The sending connection's unique name on the bus (":1.42"), which goes when that program goes.
    QString senderService;
};

// The centre for notices that cross programs (the program and its movie renderer): a broadcast signal on
// the session bus carrying the name, the sender string and the user info as an XML property list in one
// string, which keeps the property-list types (integers, reals, booleans) exactly.
//
// Everything that arrives is checked before an observer sees it: the signal's shape, the sizes, the
// property list (it must parse into a dictionary), and the sending connection's user, which must be the
// user of this process (asked of the bus daemon, never taken from the message). Whatever fails a check is
// dropped quietly. The fields of the user info are the observers' to validate.
class DistributedNotificationCenter : public QObject
{
    Q_OBJECT

public:
    inline static const QString ObjectPath = QStringLiteral("/org/corvane/DistributedNotifications");
    inline static const QString Interface = QStringLiteral("org.corvane.DistributedNotifications");
    inline static const QString SignalName = QStringLiteral("Notification");
    static constexpr int kMaximumNameLength = 256;
    static constexpr int kMaximumUserInfoBytes = 1 << 20;

    using Handler = std::function<void(const DistributedNotification &)>;
    using ObserverId = int;

    // The centre on the session bus, made on first use (main thread).
    static DistributedNotificationCenter &defaultCenter();

    // A centre on a connection of the caller's (tests use a second connection as a peer). A scope (letters,
    // digits and "_") gives a channel of its own beside the user's one, so that test processes sharing a
    // bus never hear each other.
    explicit DistributedNotificationCenter(const QDBusConnection &connection, const QString &scope = QString(),
                                           QObject *parent = nullptr);
    ~DistributedNotificationCenter() override;

    bool isConnected() const { return m_connected; }
    const QDBusConnection &connection() const { return m_connection; }

    // Posts the notice; false when there is no bus or the user info is not a property list.
    bool postNotification(const QString &name, const QString &object, const QVariantMap &userInfo = {});

    // Observes every notice whose sender string is `object` (any name); the handler runs on the thread
    // of the centre. Answers an id for removeObserver.
    ObserverId addObserver(const QString &object, Handler handler);
    void removeObserver(ObserverId id);

    // Tests: the user that senders must run as (this process's user by default), to see that notices of
    // another user are dropped.
    void setExpectedUserForTesting(uint uid) { m_expectedUid = uid; }

private slots:
    void signalReceived(const QDBusMessage &message);

private:
    bool senderIsSameUser(const QString &service, uint *pid);

    QDBusConnection m_connection;
    QString m_path;
    bool m_connected = false;
    uint m_expectedUid = 0;
    ObserverId m_lastId = 0;
    std::map<ObserverId, std::pair<QString, Handler>> m_observers;
};

} // namespace platform
