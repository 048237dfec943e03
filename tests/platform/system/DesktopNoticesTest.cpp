// Desktop notices against a notification service of our own on the test run's session bus.
#include "DesktopNotices.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QObject>

namespace {

const QString Interface = QStringLiteral("org.freedesktop.Notifications");

// Answers Notify with increasing numbers and remembers what it was asked to show.
class FakeNotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QStringList summaries;
    QStringList bodies;
    uint lastId = 0;

public slots:
    // QtDBus matches an incoming call to a slot by its argument types, so this parameter list has
    // to keep the shape of the Notify call even though only the summary and body are used. The
    // increment comes before the return, so the first notice gets id 1, the number the signals
    // below refer to.
    uint Notify(const QString &, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &, const QVariantMap &, int)
    {
        summaries << summary;
        bodies << body;
        return ++lastId;
    }
};

// Gives up after five seconds without reporting it, so callers check the result themselves. The
// fake server lives in this same thread: its Notify slot can run only while events are processed
// here.
void spinUntil(const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The signal's sender is whichever connection is passed in, which lets one helper speak both as
// the service and as a stranger.
void emitSignal(QDBusConnection &bus, const QString &name, const QVariantList &arguments)
{
    QDBusMessage signal = QDBusMessage::createSignal(platform::DesktopNotices::ObjectPath, Interface, name);
    signal.setArguments(arguments);
    bus.send(signal);
}

} // namespace

TEST(DesktopNotices, ClickOnANoticeReturnsItsContextAndBadSignalsAreIgnored)
{
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus";
    // A connection opened under its own name is separate from sessionBus() and has its own unique
    // bus name.
    QDBusConnection server = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-notices"));
    FakeNotificationServer fake;
    // The object is registered before the service name, so whoever sees the name appear finds an
    // object that answers.
    ASSERT_TRUE(server.registerObject(platform::DesktopNotices::ObjectPath, &fake, QDBusConnection::ExportAllSlots));
    if (!server.registerService(platform::DesktopNotices::ServiceName))
        GTEST_SKIP() << "another notification service owns the name";

    platform::DesktopNotices &notices = platform::DesktopNotices::shared();
    QVariantList clicked;
    notices.setClickHandler([&](const QVariant &context) { clicked << context; });
    notices.notify(QStringLiteral("Import finished"), QStringLiteral("12 photos from <b>Holiday</b>"),
                   QStringLiteral("import"));
    spinUntil([&] { return notices.pendingNotices() == 1; });
    ASSERT_EQ(fake.summaries, QStringList {QStringLiteral("Import finished")});
    EXPECT_EQ(fake.bodies.first(), QStringLiteral("12 photos from &lt;b&gt;Holiday&lt;/b&gt;"));

    // Wrong argument types, an unknown notice, and a sender that does not own the service: all ignored.
    emitSignal(server, QStringLiteral("ActionInvoked"), {QStringLiteral("1"), QStringLiteral("default")});
    // Only id 1 was handed out, so 99 belongs to no notice.
    emitSignal(server, QStringLiteral("ActionInvoked"), {uint(99), QStringLiteral("default")});
    QDBusConnection stranger = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("stranger"));
    // Id and argument types are the valid ones here; only the sending connection differs.
    emitSignal(stranger, QStringLiteral("ActionInvoked"), {uint(1), QStringLiteral("default")});
    emitSignal(server, QStringLiteral("ActionInvoked"), {uint(1), QStringLiteral("default")});
    // Signals from one connection arrive in the order sent, so the server's two bad ones have been
    // delivered before the valid one produces the click.
    spinUntil([&] { return !clicked.isEmpty(); });
    EXPECT_EQ(clicked, QVariantList {QStringLiteral("import")});
    EXPECT_EQ(notices.pendingNotices(), 0);

    server.unregisterService(platform::DesktopNotices::ServiceName);
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-notices"));
    QDBusConnection::disconnectFromBus(QStringLiteral("stranger"));
}

#include "DesktopNoticesTest.moc"
