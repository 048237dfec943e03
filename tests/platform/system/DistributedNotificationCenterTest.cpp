#include <DistributedNotificationCenter.h>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <unistd.h>

using platform::DistributedNotification;
using platform::DistributedNotificationCenter;

namespace {

// Test processes share the session bus: each talks on a channel of its own.
QString busScope()
{
    return QStringLiteral("centre%1").arg(QCoreApplication::applicationPid());
}

bool waitFor(const std::function<bool()> &condition, int limitMs = 20000)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition()) {
        if (elapsed.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Turns the event loop for a moment, for what should not arrive.
void settle()
{
    waitFor([] { return false; }, 300);
}

// A user info of `paths` picture paths of 264 bytes each (a movie job's size at 8,000 of them: 2.3 MB).
QVariantMap manyPaths(int paths)
{
    const QString folder = QStringLiteral("/home/u/") + QString(240, u'p');
    QStringList list;
    for (int i = 0; i < paths; ++i)
        list << folder + QStringLiteral("/photo-%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
    return {{QStringLiteral("PhotoFilenames"), list}, {QStringLiteral("Device"), 2}};
}

} // namespace

class DistributedCentre : public ::testing::Test
{
protected:
    void SetUp() override
    {
        receiver.addObserver(QStringLiteral("Corvane"),
                             [this](const DistributedNotification &notice) { heard.push_back(notice); });
    }

    DistributedNotificationCenter sender {
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("centre-sender")), busScope()};
    DistributedNotificationCenter receiver {
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("centre-receiver")), busScope()};
    std::vector<DistributedNotification> heard;
};

// A notice larger than one signal carries arrives whole, with its types, between small ones sent before and after;
// one larger than a notice may carry is refused at the sender with the reason.
TEST_F(DistributedCentre, LargeNoticesArriveWholeInTheirPlace)
{
    const QVariantMap job = manyPaths(8000);
    QString error;
    ASSERT_TRUE(sender.postNotification(QStringLiteral("KXAreYouAlive"), QStringLiteral("Corvane")));
    ASSERT_TRUE(sender.postNotification(QStringLiteral("KXProcessImages"), QStringLiteral("Corvane"), job, &error))
        << qPrintable(error);
    ASSERT_TRUE(sender.postNotification(QStringLiteral("KXCancel"), QStringLiteral("Corvane")));
    ASSERT_TRUE(waitFor([&] { return heard.size() == 3; }));
    EXPECT_EQ(heard[0].name, QStringLiteral("KXAreYouAlive"));
    EXPECT_EQ(heard[1].name, QStringLiteral("KXProcessImages"));
    EXPECT_EQ(heard[1].userInfo.value(QStringLiteral("PhotoFilenames")).toStringList(),
              job.value(QStringLiteral("PhotoFilenames")).toStringList());
    EXPECT_EQ(heard[1].userInfo.value(QStringLiteral("Device")).typeId(), QMetaType::LongLong);
    EXPECT_EQ(heard[1].senderPid, uint(QCoreApplication::applicationPid()));
    EXPECT_EQ(heard[2].name, QStringLiteral("KXCancel"));

    sender.setMaximumTransferBytesForTesting(2 << 20);
    EXPECT_FALSE(sender.postNotification(QStringLiteral("KXProcessImages"), QStringLiteral("Corvane"), job, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("it is 2."))
                && error.endsWith(", more than the 2.0 MB a notice carries"))
        << qPrintable(error);
    settle();
    EXPECT_EQ(heard.size(), 3u);
}

// Parts are joined only as they were sent, from one sender of this user: a part out of its place, a part of
// another shape, a sender that is another user, or a notice larger than the receiver takes is dropped, and the
// next whole notice arrives.
TEST_F(DistributedCentre, PartsOutOfPlaceOrFromAnotherUserAreDropped)
{
    QDBusConnection raw = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("centre-raw"));
    const auto part = [&](uint index, uint count, const QByteArray &bytes, const QString &name = "KXProcessImages") {
        QDBusMessage signal = QDBusMessage::createSignal(DistributedNotificationCenter::ObjectPath + u'/' + busScope(),
                                                         DistributedNotificationCenter::Interface,
                                                         DistributedNotificationCenter::PartSignalName);
        signal << name << QStringLiteral("Corvane") << index << count << bytes;
        raw.send(signal);
    };
    const QByteArray whole = "<?xml version=\"1.0\"?><plist "
                             "version=\"1.0\"><dict><key>Filename</key><string>/m.mov</string></dict></plist>";
    const QByteArray first = whole.left(40), second = whole.mid(40);
    const struct
    {
        const char *what;
        std::function<void()> send;
    } rows[] = {
        {"the second part alone", [&] { part(1, 2, second); }},
        {"a part missing",
         [&] {
             part(0, 3, first);
             part(2, 3, second);
         }},
        {"parts of two names",
         [&] {
             part(0, 2, first);
             part(1, 2, second, QStringLiteral("KXCancel"));
         }},
        {"a count of one", [&] { part(0, 1, whole); }},
        {"parts that are no property list",
         [&] {
             part(0, 2, second);
             part(1, 2, first);
         }},
        {"another user",
         [&] {
             receiver.setExpectedUserForTesting(::getuid() + 1);
             part(0, 2, first);
             part(1, 2, second);
             settle();
             receiver.setExpectedUserForTesting(::getuid());
         }},
        {"more than the receiver takes",
         [&] {
             receiver.setMaximumTransferBytesForTesting(64);
             part(0, 2, first);
             part(1, 2, second);
         }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        heard.clear();
        receiver.setMaximumTransferBytesForTesting(DistributedNotificationCenter::kMaximumTransferBytes);
        row.send();
        settle();
        EXPECT_TRUE(heard.empty());
        // The receiver is ready for the sender's next notice.
        receiver.setMaximumTransferBytesForTesting(DistributedNotificationCenter::kMaximumTransferBytes);
        part(0, 2, first);
        part(1, 2, second);
        ASSERT_TRUE(waitFor([&] { return heard.size() == 1; }));
        EXPECT_EQ(heard[0].userInfo.value(QStringLiteral("Filename")).toString(), QStringLiteral("/m.mov"));
    }
}
