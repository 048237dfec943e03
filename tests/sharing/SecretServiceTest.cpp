// The password through a real Secret Service: gnome-keyring on a session bus of the test's own, so the
// program's path to the keyring is tried and not only the store in memory.
#include "SecretStore.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

namespace {

// Set in the environment of the second run only; it tells the test which of its two roles it
// plays.
const char *kChildMarker = "CORVANE_SECRET_SERVICE_CHILD";

// Inside the private bus: start an unlocked keyring, then store, read and remove a password through it.
void runAgainstKeyring()
{
    QProcess daemon;
    // The daemon's messages go out through this process, so they end up in the output the outer
    // run collects and prints on failure.
    daemon.setProcessChannelMode(QProcess::ForwardedChannels);
    daemon.start(QStringLiteral("gnome-keyring-daemon"),
                 {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    ASSERT_TRUE(daemon.waitForStarted(5000));
    // The daemon takes the unlocking password from its standard input and reads up to the end, so
    // the text is written, flushed and the channel closed, in that order.
    daemon.write("keyring-password-for-the-test\n");
    daemon.waitForBytesWritten(5000);
    daemon.closeWriteChannel();
    QElapsedTimer timer;
    timer.start();
    auto *bus = QDBusConnection::sessionBus().interface();
    // A started process is not yet a service on the bus, so its name is polled for at most 10
    // seconds.
    while (!bus->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")) && timer.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    ASSERT_TRUE(bus->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")));

    platform::KeychainSecretStore store;
    const QString service = QStringLiteral("Corvane photo sharing (test)");
    const QString account = QStringLiteral("ann@example.org");
    QString password;
    QString error;
    // An entry that does not exist has its own status, so callers can tell it from a keyring that
    // failed.
    EXPECT_EQ(store.readPassword(service, account, &password, &error), platform::SecretStore::Status::NotFound)
        << qPrintable(error);
    // The accented letter shows that text outside ASCII comes back unchanged.
    ASSERT_EQ(store.writePassword(service, account, QStringLiteral("sécret 1"), &error),
              platform::SecretStore::Status::Ok)
        << qPrintable(error);
    EXPECT_EQ(store.readPassword(service, account, &password, &error), platform::SecretStore::Status::Ok);
    EXPECT_EQ(password, QStringLiteral("sécret 1"));
    // Same service and account as before: the write must replace the entry, not fail or add a
    // second one.
    EXPECT_EQ(store.writePassword(service, account, QStringLiteral("second"), &error),
              platform::SecretStore::Status::Ok);
    EXPECT_EQ(store.readPassword(service, account, &password, &error), platform::SecretStore::Status::Ok);
    EXPECT_EQ(password, QLatin1String("second")) << "a new password replaces the old one";
    EXPECT_EQ(store.deletePassword(service, account, &error), platform::SecretStore::Status::Ok);
    // Reading once more proves the removal took effect, beyond the status it returned.
    EXPECT_EQ(store.readPassword(service, account, &password, &error), platform::SecretStore::Status::NotFound);

    daemon.terminate();
    daemon.waitForFinished(5000);
}

} // namespace

TEST(SecretServiceTest, PasswordIsStoredReadAndRemovedThroughTheKeyring)
{
    // The second run does the real work and returns here. Without this branch each run would start
    // another one without end.
    if (qEnvironmentVariableIsSet(kChildMarker)) {
        runAgainstKeyring();
        return;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("dbus-run-session")).isEmpty())
        GTEST_SKIP() << "gnome-keyring-daemon or dbus-run-session is missing (scripts/setup installs them)";
    // The test runs itself again on a session bus of its own, where the keyring lives and dies with it.
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildMarker), QStringLiteral("1"));
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    child.setProcessEnvironment(environment);
    // Both channels are merged so that the test report and the daemon's messages can be shown as
    // one text.
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The bus lasts as long as the program run on it, and the filter keeps the other tests out of
    // the second run.
    child.start(QStringLiteral("dbus-run-session"),
                {QStringLiteral("--"), QCoreApplication::applicationFilePath(),
                 QStringLiteral("--gtest_filter=SecretServiceTest.PasswordIsStoredReadAndRemovedThroughTheKeyring")});
    // The waits inside the second run add up to 25 seconds at most (5, 5, 10 and 5), so a minute
    // leaves room for the rest.
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    // The exit code is also 0 when the test was skipped or the filter matched nothing, so the
    // report must say that one test passed. Renaming the test without changing the filter fails
    // here.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
}
