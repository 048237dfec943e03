// Sharing with the real program where real servers and desktops differ from the stand-in: a real HTTP server in
// front of the service that closes connections, a session bus without a keyring or with a locked one, and a share
// asked for while signing in fails. The stand-in's log shows what reached the service.
#include "ApacheProxy.h"
#include "EndToEndFixture.h"
#include "SharingDesktop.h"

#include <UserDefaults.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#ifdef STANDIN_PROGRAM
namespace sharingservers {

using e2e::Keyboard;
using e2e::PrivateKeyring;
using e2e::ReverseProxy;
using e2e::Standin;

const QString Email = QStringLiteral("ann@example.org");
const QString Password = QStringLiteral("secret1");
const QString Friend = QStringLiteral("bob@example.org");

class SharingServersEndToEndTest : public e2e::EndToEndTest
{
protected:
    void SetUp() override
    {
        EndToEndTest::SetUp();
        if (IsSkipped())
            return;
        standin = std::make_unique<Standin>(root + QStringLiteral("/standin.log"), Email + u':' + Password);
        ASSERT_GT(standin->port(), 0) << "the stand-in did not start";
        ASSERT_NO_FATAL_FAILURE(writeManagedLibrary(true));
    }

    // The settings as a user writes them, naming the service at the endpoint.
    void writeSettings(const QString &endpoint)
    {
        platform::UserDefaults settings(root + QStringLiteral("/config/Corvane/Corvane.plist"));
        settings.setObject(endpoint, QStringLiteral("VRKServiceEndpoint"));
        settings.setObject(QStringLiteral("standin-api-key"), QStringLiteral("VRKServiceAPIKey"));
        settings.setObject(QStringLiteral("standin-signing-secret"), QStringLiteral("VRKServiceSigningSecret"));
        ASSERT_TRUE(settings.synchronize());
    }

    int signIn(const QString &password, const QStringList &more = {})
    {
        return runWithInput(QStringList {QStringLiteral("--sign-in"), Email} + more, (password + u'\n').toUtf8());
    }

    // Where the share tray's Share button shows on the screen: the rightmost of the light buttons, each some
    // 80 pixels wide, in the photos' column (the tray's Cancel and Share). Asked twice, so that a bar that
    // comes or goes meanwhile does not move it under the pointer.
    std::optional<QPoint> shareButton() const
    {
        std::optional<QPoint> found[2];
        for (auto &place : found) {
            const QImage screen = grabScreen();
            for (int y = screen.height() / 2; y < screen.height() && !place; ++y) {
                int run = 0;
                for (int x = 0; x < screen.width() / 2; ++x) {
                    const QColor c = screen.pixelColor(x, y);
                    run = c.red() > 200 && c.green() > 200 && c.blue() > 200 ? run + 1 : 0;
                    const bool ends = x + 1 == screen.width() / 2 || screen.pixelColor(x + 1, y).red() <= 200;
                    if (ends && run >= 60 && run <= 100)
                        place = QPoint(x - run / 2, y + 10);
                }
            }
            QThread::msleep(200);
        }
        return found[0] && found[0] == found[1] ? found[0] : std::nullopt;
    }

    // Dismisses the keyring's unlock prompt when it shows, as a user who does not want to unlock it does.
    void dismissPrompt(const Keyboard &keyboard)
    {
        const QString prompt = keyboard
                                   .send({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                          QStringLiteral("--name"), QStringLiteral("^Unlock .*Keyring$")})
                                   .section(u'\n', 0, 0);
        if (prompt.isEmpty())
            return;
        keyboard.send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), prompt});
        keyboard.send({QStringLiteral("key"), QStringLiteral("Escape")});
        ++promptsDismissed;
    }

    std::unique_ptr<Standin> standin;
    int promptsDismissed = 0;
};

// Behind a real HTTP server that closes idle connections after a second, and behind one that closes each
// connection after its reply: the user signs in, shares a photo a few seconds later through the tray, and every
// command reaches the service once.
TEST_F(SharingServersEndToEndTest, ASignInAndAShareAMomentLaterGoThroughServersThatCloseConnections)
{
    const auto keyboard = keyboardOfOwnDisplay();
    if (!keyboard)
        GTEST_SKIP() << "needs Xvfb and xdotool (scripts/setup installs them)";
    sessionBus = QStringLiteral("disabled:"); // no keyring: the password lasts for the run
    for (const char *keepAlive : {"1s", "0"}) {
        SCOPED_TRACE(keepAlive);
        ReverseProxy proxy(root + QStringLiteral("/nginx-") + QLatin1String(keepAlive), standin->port(),
                           QLatin1String(keepAlive));
        if (!proxy.port())
            GTEST_SKIP() << "needs nginx (scripts/setup installs it)";
        ASSERT_NO_FATAL_FAILURE(writeSettings(proxy.endpoint()));
        // The first sign-in, through the server.
        const qsizetype start = standin->commands().size();
        ASSERT_EQ(signIn(Password), 0) << qPrintable(output) << qPrintable(standin->commands().join(u' '));
        EXPECT_TRUE(output.startsWith(QStringLiteral("sharing: signed in as ") + Email)) << qPrintable(output);

        // Signed in again in a run that stays open with the share tray filled in; the Share button is pressed
        // once the connections have been idle for longer than the server keeps them.
        const qsizetype before = standin->commands().size();
        QProcess program;
        program.setProcessEnvironment(environment());
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(
            QStringLiteral(CORVANE_PROGRAM),
            {QStringLiteral("--sign-in"), Email, QStringLiteral("--show"), QStringLiteral("share-tray:") + Friend});
        program.write((Password + u'\n').toUtf8());
        program.waitForBytesWritten(5000);
        program.closeWriteChannel();
        const bool signedIn = Keyboard::waitFor(
            [&] { return standin->commands().mid(before).contains(QStringLiteral("auth.redeem_ticket")); });
        if (!signedIn) {
            program.kill();
            program.waitForFinished();
        }
        ASSERT_TRUE(signedIn) << qPrintable(standin->commands().mid(before).join(u' '))
                              << qPrintable(QString::fromLocal8Bit(program.readAllStandardOutput()));
        QThread::msleep(3000); // the idle gap: longer than the server keeps a connection
        std::optional<QPoint> button;
        ASSERT_TRUE(Keyboard::waitFor([&] { return (button = shareButton()).has_value(); }))
            << "the tray's Share button did not show";
        keyboard->movePointer(button->x(), button->y());
        keyboard->send({QStringLiteral("click"), QStringLiteral("1")});
        ASSERT_TRUE(Keyboard::waitFor([&] {
            return standin->commands().mid(before).contains(QStringLiteral("media.share_with_emails"));
        })) << qPrintable(standin->commands().mid(before).join(u' '));
        const QString window = keyboard->findWindow(QStringLiteral("^Corvane$"));
        keyboard->send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        keyboard->send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+q")});
        ASSERT_TRUE(program.waitForFinished(60000));
        const QString printed = QString::fromLocal8Bit(program.readAllStandardOutput());
        EXPECT_TRUE(printed.startsWith(QStringLiteral("sharing: signed in as ") + Email)) << qPrintable(printed);

        const QStringList sent = standin->commands().mid(start);
        // The photo goes up in the first round and is looked up in the second.
        EXPECT_EQ(sent.count(QStringLiteral("media.upload")) + sent.count(QStringLiteral("media.get_info")), 1)
            << qPrintable(sent.join(u' '));
        EXPECT_EQ(sent.count(QStringLiteral("media.share_with_emails")), 1) << qPrintable(sent.join(u' '));
        EXPECT_EQ(sent.count(QStringLiteral("auth.request_ticket")), 2) << "one ticket for each run's sign-in";
        EXPECT_EQ(sent.count(QStringLiteral("auth.authenticate_user")), 2) << qPrintable(sent.join(u' '));
        EXPECT_EQ(sent.count(QStringLiteral("auth.redeem_ticket")), 2) << qPrintable(sent.join(u' '));
    }
}

// Signed in and sharing at once after it, in one start of the program, through servers that close the connection
// after every reply: nginx closing after each connection's first request, nginx with no keep-alive at all, and an
// HTTP/1.0 Apache whose bodies end where the connection ends. Each start is a first start (a new library, the
// photo imported by the same run) and ends with the photo sent: no crash, and one share on the service per start.
// CORVANE_E2E_ROUNDS raises the number of starts behind nginx (a few by default).
TEST_F(SharingServersEndToEndTest, ASignInAndAShareAtOnceGoThroughServersThatCloseEveryConnection)
{
    sessionBus = QStringLiteral("disabled:"); // no keyring: the password lasts for the run
    const QString pictures = root + QStringLiteral("/import");
    QDir().mkpath(pictures);
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    ASSERT_TRUE(picture.save(pictures + QStringLiteral("/blue.jpg"), "JPEG"));
    const int rounds = std::max(qEnvironmentVariableIntValue("CORVANE_E2E_ROUNDS"), 3);
    struct Server
    {
        const char *what;
        std::function<std::unique_ptr<testsupport::ServerProcess>(const QString &folder)> start;
        int rounds;
    };
    const quint16 service = standin->port();
    const QList<Server> servers {
        {"nginx closing after each first request",
         [service](const QString &folder) {
             return std::make_unique<ReverseProxy>(folder, service, QStringLiteral("75s"),
                                                   QHostAddress(QHostAddress::LocalHost), 1);
         },
         rounds},
        {"nginx without keep-alive",
         [service](const QString &folder) {
             return std::make_unique<ReverseProxy>(folder, service, QStringLiteral("0"));
         },
         rounds},
        {"Apache answering in HTTP/1.0",
         [service](const QString &folder) { return std::make_unique<testsupport::ApacheProxy>(folder, service); }, 2},
    };
    for (const Server &server : servers) {
        SCOPED_TRACE(server.what);
        const auto proxy = server.start(root + QStringLiteral("/server-%1").arg(&server - servers.data()));
        if (!proxy->port())
            GTEST_SKIP() << "needs nginx and Apache (scripts/setup installs them)";
        ASSERT_NO_FATAL_FAILURE(writeSettings(proxy->endpoint()));
        for (int round = 0; round < server.rounds; ++round) {
            SCOPED_TRACE(round);
            ASSERT_TRUE(QDir(package).removeRecursively());
            const qsizetype before = standin->commands().size();
            const int status = signIn(
                Password,
                {QStringLiteral("--import"), pictures, QStringLiteral("--share"), QStringLiteral("1:") + Friend});
            const QStringList sent = standin->commands().mid(before);
            ASSERT_EQ(status, 0) << "crashed or failed: " << qPrintable(output) << qPrintable(sent.join(u' '));
            EXPECT_TRUE(output.contains(QStringLiteral("sharing: 1 photo sent to ") + Friend)) << qPrintable(output);
            EXPECT_EQ(sent.count(QStringLiteral("media.share_with_emails")), 1) << qPrintable(sent.join(u' '));
            EXPECT_EQ(sent.count(QStringLiteral("media.upload")), 1) << qPrintable(sent.join(u' '));
        }
    }
    EXPECT_TRUE(QDir(root + QStringLiteral("/state/Corvane/CrashReports")).isEmpty());
}

// A share asked for from the command line with nobody signed in and no password kept would wait for a person at
// the guide's login step: it ends at once with its line instead, and queues nothing for the next sign-in.
TEST_F(SharingServersEndToEndTest, AShareWithoutASignInOrAKeptPasswordEndsAndQueuesNothing)
{
    sessionBus = QStringLiteral("disabled:"); // no keyring: no password kept
    ASSERT_NO_FATAL_FAILURE(writeSettings(standin->endpoint()));
    {
        // The account of an earlier run, signed in for that run only.
        platform::UserDefaults settings(root + QStringLiteral("/config/Corvane/Corvane.plist"));
        settings.setObject(Email, QStringLiteral("KXCSEmailTextField"));
        settings.setBool(true, QStringLiteral("KXCSEnableSharingCheckBox"));
        ASSERT_TRUE(settings.synchronize());
    }
    const int status = runWithInput({QStringLiteral("--share"), QStringLiteral("1:") + Friend}, {}, 30000);
    ASSERT_NE(status, -1) << "no end within 30 s";
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(output.contains(QStringLiteral("sharing: share failed: not signed in (sign in first with --sign-in or "
                                               "in the Sharing preferences)\n")))
        << qPrintable(output);
    EXPECT_TRUE(standin->commands().isEmpty()) << qPrintable(standin->commands().join(u' '));
    // The next sign-in finds nothing queued.
    ASSERT_EQ(signIn(Password), 0) << qPrintable(output);
    EXPECT_FALSE(standin->commands().contains(QStringLiteral("media.upload")))
        << qPrintable(standin->commands().join(u' '));
}

// A keyring that is not there, or locked with nobody to unlock it: the library opens at once, and a sign-in from
// the command line ends with its outcome line within half a minute, signed in for the run.
TEST_F(SharingServersEndToEndTest, AMissingOrLockedKeyringHoldsUpNeitherTheLibraryNorTheSignIn)
{
    const auto keyboard = keyboardOfOwnDisplay();
    if (!keyboard)
        GTEST_SKIP() << "needs Xvfb and xdotool (scripts/setup installs them)";
    for (const auto mode : {PrivateKeyring::Mode::None, PrivateKeyring::Mode::Locked}) {
        const bool locked = mode == PrivateKeyring::Mode::Locked;
        SCOPED_TRACE(locked ? "a locked keyring" : "no keyring");
        PrivateKeyring keyring(environment(), mode, root);
        if (keyring.address().isEmpty())
            GTEST_SKIP() << "needs gnome-keyring, libsecret-tools and dbus (scripts/setup installs them)";
        sessionBus = keyring.address();
        ASSERT_NO_FATAL_FAILURE(writeSettings(standin->endpoint()));
        // The account of an earlier run: its address and sharing on; the password would be in the keyring.
        {
            platform::UserDefaults settings(root + QStringLiteral("/config/Corvane/Corvane.plist"));
            settings.setObject(Email, QStringLiteral("KXCSEmailTextField"));
            settings.setBool(true, QStringLiteral("KXCSEnableSharingCheckBox"));
            ASSERT_TRUE(settings.synchronize());
        }
        const QString shot = root + QStringLiteral("/opened.png");
        QFile::remove(shot);
        QElapsedTimer elapsed;
        elapsed.start();
        EXPECT_EQ(run({QStringLiteral("--screenshot"), shot}), 0);
        EXPECT_LT(elapsed.elapsed(), 60000) << "the library waited for the keyring";
        EXPECT_TRUE(QFileInfo(shot).isFile());

        // The user dismisses the keyring's prompt, or there is none.
        elapsed.restart();
        const int status = runWithInput({QStringLiteral("--sign-in"), Email}, (Password + u'\n').toUtf8(), 30000,
                                        [&] { dismissPrompt(*keyboard); });
        ASSERT_NE(status, -1) << "no outcome within 30 s";
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(output.startsWith(QStringLiteral("sharing: signed in as ") + Email + " for this run only"))
            << qPrintable(output);
        EXPECT_TRUE(output.contains(QStringLiteral("password was not kept"))) << qPrintable(output);
        EXPECT_EQ(standin->commands().count(QStringLiteral("auth.redeem_ticket")), locked ? 2 : 1)
            << qPrintable(standin->commands().join(u' '));
        if (locked) {
            EXPECT_GT(promptsDismissed, 0) << "the locked keyring asked nothing";
        }
    }
}

// A share asked for while signing in fails stays queued: the printed line says so, the service has seen no
// upload, and asking again adds nothing. The next sign-in sends it, once.
TEST_F(SharingServersEndToEndTest, AShareAfterAFailedSignInIsQueuedOnceAndGoesOutAtTheNextSignIn)
{
    sessionBus = QStringLiteral("disabled:");
    ASSERT_NO_FATAL_FAILURE(writeSettings(standin->endpoint()));
    ASSERT_EQ(signIn(Password), 0) << qPrintable(output);
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        const int status = signIn(QStringLiteral("wrong"), {QStringLiteral("--share"), QStringLiteral("1:") + Friend});
        EXPECT_EQ(status, 1);
        EXPECT_TRUE(output.contains(QStringLiteral("sharing: sign-in failed: invalid password\n")))
            << qPrintable(output);
        EXPECT_TRUE(output.contains(QStringLiteral("sharing: 1 photo queued for ") + Friend
                                    + QStringLiteral(": it will be sent at the next sign-in")))
            << qPrintable(output);
        EXPECT_FALSE(standin->commands().contains(QStringLiteral("media.upload")))
            << qPrintable(standin->commands().join(u' '));
    }
    ASSERT_EQ(signIn(Password), 0) << qPrintable(output);
    const QStringList sent = standin->commands();
    EXPECT_EQ(sent.count(QStringLiteral("media.upload")), 1) << qPrintable(sent.join(u' '));
    EXPECT_EQ(sent.count(QStringLiteral("media.share_with_emails")), 1) << qPrintable(sent.join(u' '));
}

} // namespace sharingservers
#endif
