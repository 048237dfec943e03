// Signing in to the photo web service with the real program on an X server of the test's own, the service
// settings written to the defaults file only: from the command line and from the Sharing pane by keys and
// clicks, against the stand-in program, whose log shows what reached it.
#include "TestSupport.h"

#include <UserDefaults.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <functional>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString ApiKey = QStringLiteral("e2e-api-key");
const QString Secret = QStringLiteral("e2e-signing-secret");
const QString Email = QStringLiteral("ann@example.org");
const QString Password = QStringLiteral("secret1");

// A service on this machine that answers whatever comes first on each connection with one canned reply,
// then says nothing more; it serves from a thread of its own while the test waits for the program.
class CannedService
{
public:
    explicit CannedService(const QByteArray &reply)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(m_listener, 4) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this, reply] {
            for (;;) {
                const int client = ::accept(m_listener, nullptr, nullptr);
                if (client < 0)
                    return;
                m_clients.push_back(client);
                char request[65536];
                if (::recv(client, request, sizeof request, 0) > 0)
                    ::send(client, reply.constData(), size_t(reply.size()), MSG_NOSIGNAL);
            }
        });
    }
    ~CannedService()
    {
        ::shutdown(m_listener, SHUT_RDWR); // ends the accept
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listener);
        for (const int client : m_clients)
            ::close(client);
    }
    int port() const { return m_port; }

private:
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
    std::vector<int> m_clients;
};

bool waitFor(const std::function<bool()> &done, int limitMs = 60000)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() > limitMs)
            return false;
        QThread::msleep(50);
    }
    return true;
}

} // namespace

class SignInEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xvfb.isEmpty() || xdotool.isEmpty())
            GTEST_SKIP() << "needs Xvfb and xdotool (scripts/setup installs them)";
        root = testsupport::makeTempDir(QStringLiteral("signin"));
        for (const char *sub : {"home/Pictures", "config", "data", "state", "cache"})
            QDir().mkpath(root + u'/' + QLatin1String(sub));
        // A display of the test's own, so that the keys it types reach only this program.
        server.start(xvfb,
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                      QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        ASSERT_TRUE(server.waitForStarted());
        QByteArray written;
        while (!written.contains('\n') && server.waitForReadyRead(10000))
            written += server.readAllStandardOutput();
        display = u':' + QString::fromLatin1(written.trimmed());

        logPath = root + QStringLiteral("/standin.log");
        standin.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        standin.start(QStringLiteral(STANDIN_PROGRAM),
                      {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--print-port"),
                       QStringLiteral("--api-key"), ApiKey, QStringLiteral("--secret"), Secret,
                       QStringLiteral("--account"), Email + u':' + Password, QStringLiteral("--log"), logPath});
        ASSERT_TRUE(standin.waitForStarted());
        ASSERT_TRUE(standin.waitForReadyRead(10000));
        port = standin.readLine().trimmed().toInt();
        ASSERT_GT(port, 0);
    }

    void TearDown() override
    {
        for (QProcess *process : {&standin, &server}) {
            if (process->state() == QProcess::NotRunning)
                continue;
            process->terminate();
            if (!process->waitForFinished(5000))
                process->kill();
            process->waitForFinished();
        }
    }

    // The user's settings, as a user writes them: the defaults file and nothing else.
    void writeSettings(const QString &endpoint)
    {
        platform::UserDefaults settings(root + QStringLiteral("/config/Corvane/Corvane.plist"));
        settings.setObject(endpoint, QStringLiteral("VRKServiceEndpoint"));
        settings.setObject(ApiKey, QStringLiteral("VRKServiceAPIKey"));
        settings.setObject(Secret, QStringLiteral("VRKServiceSigningSecret"));
        settings.setBool(false, QStringLiteral("EnableHandHolding")); // its steps would take the keys typed
        ASSERT_TRUE(settings.synchronize());
    }
    QString standinEndpoint() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const auto &[name, sub] :
             {std::pair {"HOME", "home"}, std::pair {"XDG_CONFIG_HOME", "config"}, std::pair {"XDG_DATA_HOME", "data"},
              std::pair {"XDG_STATE_HOME", "state"}, std::pair {"XDG_CACHE_HOME", "cache"}})
            env.insert(QLatin1String(name), root + u'/' + QLatin1String(sub));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), display);
        // A desktop without a session bus, hence without a keyring: the password is kept for the run only,
        // and no keyring prompt can wait on a display for an answer that never comes.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        return env;
    }

    void startProgram(QProcess &program, const QStringList &arguments) const
    {
        program.setProcessEnvironment(environment());
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(CORVANE_PROGRAM), arguments);
    }

    QString xdo(const QStringList &arguments) const
    {
        QProcess tool;
        tool.setProcessEnvironment(environment());
        tool.start(xdotool, arguments);
        tool.waitForFinished(10000);
        return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
    }

    QString findWindow(const QString &title) const
    {
        QString window;
        waitFor([&] {
            window = xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), title})
                         .section(u'\n', 0, 0);
            return !window.isEmpty();
        });
        return window;
    }

    QStringList logLines() const
    {
        QFile file(logPath);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                              : QStringList();
    }

    QString xvfb, xdotool, root, display, logPath;
    QProcess server, standin;
    int port = 0;
};

TEST_F(SignInEndToEndTest, SignInFromTheCommandLineTellsTheOutcome)
{
    struct Row
    {
        const char *what;
        QString endpoint;
        QString password;
        int status;
        QString printed;
    };
    const QList<Row> rows {
        {"the right password", standinEndpoint(), Password, 0, QStringLiteral("sharing: signed in as ") + Email},
        {"a wrong password", standinEndpoint(), QStringLiteral("nope"), 1,
         QStringLiteral("sharing: sign-in failed: invalid password")},
        {"no service set up", QString(), Password, 1,
         QStringLiteral("sharing: sign-in failed: No sharing service is set up")},
        {"plain http to another machine", QStringLiteral("http://photos.example.org"), Password, 1,
         QStringLiteral("sharing: sign-in failed: The sharing service is not set up correctly")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_NO_FATAL_FAILURE(writeSettings(row.endpoint));
        const qsizetype before = logLines().size();
        QProcess program;
        startProgram(program, {QStringLiteral("--sign-in"), Email});
        program.write((row.password + u'\n').toUtf8());
        program.closeWriteChannel();
        ASSERT_TRUE(program.waitForFinished(120000)) << "the program did not quit by itself";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), row.status);
        const QString output = QString::fromLocal8Bit(program.readAllStandardOutput());
        EXPECT_TRUE(output.startsWith(row.printed)) << qPrintable(output);
        const QStringList sent = logLines().mid(before);
        if (row.status == 0) {
            EXPECT_EQ(sent,
                      (QStringList {QStringLiteral("auth.request_ticket -"),
                                    QStringLiteral("auth.authenticate_user ") + Email,
                                    QStringLiteral("auth.redeem_ticket ") + Email}));
        } else if (row.endpoint != standinEndpoint()) {
            EXPECT_TRUE(sent.isEmpty()) << "nothing goes to a service that is not set up";
        } else {
            EXPECT_TRUE(sent.contains(QStringLiteral("auth.authenticate_user ") + Email));
        }
    }
}

// A service whose reply never ends where it says (a chunk size near 2^63 after a first chunk) makes the
// sign-in fail with a message; the program neither spins nor waits for the request time-out.
TEST_F(SignInEndToEndTest, SignInAgainstABrokenServiceEndsWithAMessage)
{
    CannedService service("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n<rsp>\r\n"
                          "7ffffffffffffffd\r\nstatus\r\n");
    ASSERT_GT(service.port(), 0);
    ASSERT_NO_FATAL_FAILURE(writeSettings(QStringLiteral("http://127.0.0.1:%1").arg(service.port())));
    QProcess program;
    startProgram(program, {QStringLiteral("--sign-in"), Email});
    program.write((Password + u'\n').toUtf8());
    program.closeWriteChannel();
    ASSERT_TRUE(program.waitForFinished(60000)) << "the program hung on the broken reply";
    EXPECT_EQ(program.exitCode(), 1);
    const QString output = QString::fromLocal8Bit(program.readAllStandardOutput());
    EXPECT_TRUE(output.startsWith(QStringLiteral("sharing: sign-in failed: "))) << qPrintable(output);
}

TEST_F(SignInEndToEndTest, SignInFromTheSharingPaneByKeysAndClicks)
{
    ASSERT_NO_FATAL_FAILURE(writeSettings(standinEndpoint()));
    QProcess program;
    startProgram(program, {QStringLiteral("--show"), QStringLiteral("preferences:sharing")});
    const QString pane = findWindow(QStringLiteral("^Sharing$"));
    ASSERT_FALSE(pane.isEmpty()) << "the Sharing pane did not show";
    xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), pane});
    // The form opens on its New Account tab with the tab bar focused: Right shows Existing Account, Tab goes
    // to its fields; then a click on Enable Sharing, the button across the bottom of the pane.
    xdo({QStringLiteral("key"), QStringLiteral("Right"), QStringLiteral("Tab")});
    xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), Email});
    xdo({QStringLiteral("key"), QStringLiteral("Tab")});
    xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), Password});
    QMap<QString, int> geometry;
    for (const QString &line : xdo({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), pane}).split(u'\n'))
        geometry.insert(line.section(u'=', 0, 0), line.section(u'=', 1).toInt());
    xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), pane, QString::number(geometry.value("WIDTH") / 2),
         QString::number(geometry.value("HEIGHT") - 30), QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(waitFor([&] { return logLines().contains(QStringLiteral("auth.redeem_ticket ") + Email); }))
        << qPrintable(logLines().join(u'\n'));
    EXPECT_EQ(logLines(),
              (QStringList {QStringLiteral("auth.request_ticket -"), QStringLiteral("auth.authenticate_user ") + Email,
                            QStringLiteral("auth.redeem_ticket ") + Email}));

    // Escape closes the preferences; Ctrl+Q in the main window quits as usual.
    xdo({QStringLiteral("key"), QStringLiteral("Escape")});
    const QString main = findWindow(QStringLiteral("^Corvane$"));
    xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), main});
    xdo({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+q")});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0);
}
