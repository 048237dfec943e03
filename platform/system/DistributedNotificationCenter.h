#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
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
// A user info too large for one signal (a movie of thousands of pictures) travels in parts: signals of their
// own, each with a piece of the property list's bytes, that the receiver joins in order before it reads the
// whole as it reads a small one. The bus keeps one sender's signals in the order sent, and its unique name
// tells one sender's parts from another's.
//
// Everything that arrives is checked before an observer sees it: the signal's shape, the sizes, the
// property list (it must parse into a dictionary), and the sending connection's user, which must be the
// user of this process (asked of the bus daemon, never taken from the message; for parts, before the first
// part is kept). Whatever fails a check is dropped quietly. The fields of the user info are the observers'
// to validate.
class DistributedNotificationCenter : public QObject
{
    Q_OBJECT

public:
    inline static const QString ObjectPath = QStringLiteral("/org/corvane/DistributedNotifications");
    inline static const QString Interface = QStringLiteral("org.corvane.DistributedNotifications");
    inline static const QString SignalName = QStringLiteral("Notification");
    // One part of a large notice: name, sender string, the part's number, the number of parts, its bytes.
    inline static const QString PartSignalName = QStringLiteral("NotificationPart");
    static constexpr int kMaximumNameLength = 256;
    // The most a notice carries in one signal; a larger one goes in parts of kPartBytes.
    static constexpr int kMaximumUserInfoBytes = 1 << 20;
    static constexpr int kPartBytes = 1 << 19;
    // The most a notice carries in all (a movie job of 100,000 pictures at long paths fits).
    static constexpr qint64 kMaximumTransferBytes = qint64(64) << 20;
    // Senders whose parts are being joined at one time; a further one drops the one that began first.
    static constexpr int kMaximumPendingTransfers = 4;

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

    // Posts the notice; false, with the reason in `error`, when there is no bus, the user info is not a property
    // list or is larger than a notice carries, or the bus did not take it.
    bool postNotification(const QString &name, const QString &object, const QVariantMap &userInfo = {},
                          QString *error = nullptr);

    // Observes every notice whose sender string is `object` (any name); the handler runs on the thread
    // of the centre. Answers an id for removeObserver.
    ObserverId addObserver(const QString &object, Handler handler);
    void removeObserver(ObserverId id);

    // Tests: the user that senders must run as (this process's user by default), to see that notices of
    // another user are dropped.
    void setExpectedUserForTesting(uint uid) { m_expectedUid = uid; }
    // Tests: a lower bound on what a notice may carry in all (sender and receiver), to see what a larger one does.
    void setMaximumTransferBytesForTesting(qint64 bytes) { m_maximumTransferBytes = bytes; }

private slots:
    void signalReceived(const QDBusMessage &message);
    void partReceived(const QDBusMessage &message);

private:
    // A large notice's parts as they arrive from one sender.
    struct Transfer
    {
        QString name;
        QString object;
        uint count = 0;
        uint next = 0;
        uint senderPid = 0;
        QByteArray payload;
    };

    bool senderIsSameUser(const QString &service, uint *pid);
    bool observes(const QString &object) const;
    // The user info a notice carries: a dictionary, read within the limits.
    static bool readUserInfo(const QByteArray &payload, qint64 maximumBytes, QVariantMap *userInfo);
    void deliver(const DistributedNotification &notice);
    bool sendParts(const QString &name, const QString &object, const QByteArray &payload);

    QDBusConnection m_connection;
    QString m_path;
    bool m_connected = false;
    uint m_expectedUid = 0;
    ObserverId m_lastId = 0;
    std::map<ObserverId, std::pair<QString, Handler>> m_observers;
    qint64 m_maximumTransferBytes = kMaximumTransferBytes;
    // By the sender's unique name, and the order they began in.
    std::map<QString, Transfer> m_transfers;
    QStringList m_transferOrder;
};

} // namespace platform
