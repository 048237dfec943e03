// Signing in to the photo web service with the real program on an X server of the test's own, the service
// settings written to the defaults file only: from the command line and from the Sharing pane by keys and
// clicks, against the stand-in program, whose log shows what reached it.
#include "EndToEndFixture.h"

#include <UserDefaults.h>

#include <gtest/gtest.h>

#include <QMap>
#include <QProcess>

#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#ifdef STANDIN_PROGRAM
namespace {

using e2e::Keyboard;
using e2e::Standin;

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

} // namespace

class SignInEndToEndTest : public e2e::OwnDisplayTest
{
protected:
    void SetUp() override
    {
        OwnDisplayTest::SetUp();
        if (IsSkipped())
            return;
        // A desktop without a session bus, hence without a keyring: the password is kept for the run only,
        // and no keyring prompt can wait on a display for an answer that never comes.
        sessionBus = QStringLiteral("disabled:");
        standin = std::make_unique<Standin>(
            root + QStringLiteral("/standin.log"), Email + u':' + Password,
            QStringList {QStringLiteral("--api-key"), ApiKey, QStringLiteral("--secret"), Secret});
        ASSERT_GT(standin->port(), 0) << "the stand-in did not start";
    }

    // The user's settings, as a user writes them: the defaults file and nothing else.
    void writeSettings(const QString &endpoint, const QString &apiKey = ApiKey)
    {
        platform::UserDefaults settings(root + QStringLiteral("/config/Corvane/Corvane.plist"));
        settings.setObject(endpoint, QStringLiteral("VRKServiceEndpoint"));
        settings.setObject(apiKey, QStringLiteral("VRKServiceAPIKey"));
        settings.setObject(Secret, QStringLiteral("VRKServiceSigningSecret"));
        ASSERT_TRUE(settings.synchronize());
    }

    std::unique_ptr<Standin> standin;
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
        QString apiKey = ApiKey;
    };
    const QList<Row> rows {
        {"the right password", standin->endpoint(), Password, 0, QStringLiteral("sharing: signed in as ") + Email},
        {"a wrong password", standin->endpoint(), QStringLiteral("nope"), 1,
         QStringLiteral("sharing: sign-in failed: invalid password")},
        {"no service set up", QString(), Password, 1,
         QStringLiteral("sharing: sign-in failed: No sharing service is set up")},
        {"plain http to another machine", QStringLiteral("http://photos.example.org"), Password, 1,
         QStringLiteral("sharing: sign-in failed: The sharing service is not set up correctly")},
        // The service refuses the ticket request: what it said is told at once.
        {"a wrong API key", standin->endpoint(), Password, 1,
         QStringLiteral("sharing: sign-in failed: invalid API key"), QStringLiteral("another-key")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_NO_FATAL_FAILURE(writeSettings(row.endpoint, row.apiKey));
        const qsizetype before = standin->requests().size();
        const int status = runWithInput({QStringLiteral("--sign-in"), Email}, (row.password + u'\n').toUtf8(), 60000);
        ASSERT_NE(status, -1) << "the program crashed or did not quit by itself";
        EXPECT_EQ(status, row.status);
        EXPECT_TRUE(output.startsWith(row.printed)) << qPrintable(output);
        const QStringList sent = standin->requests().mid(before);
        if (row.status == 0) {
            EXPECT_EQ(sent,
                      (QStringList {QStringLiteral("auth.request_ticket -"),
                                    QStringLiteral("auth.authenticate_user ") + Email,
                                    QStringLiteral("auth.redeem_ticket ") + Email}));
        } else if (row.endpoint != standin->endpoint()) {
            EXPECT_TRUE(sent.isEmpty()) << "nothing goes to a service that is not set up";
        } else if (row.apiKey != ApiKey) {
            EXPECT_EQ(sent, QStringList {QStringLiteral("auth.request_ticket -")});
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
    const int status = runWithInput({QStringLiteral("--sign-in"), Email}, (Password + u'\n').toUtf8(), 60000);
    ASSERT_NE(status, -1) << "the program hung on the broken reply";
    EXPECT_EQ(status, 1);
    // The reply came: the message says it could not be read, not that the service was out of reach.
    EXPECT_TRUE(
        output.startsWith(QStringLiteral("sharing: sign-in failed: the reply from 127.0.0.1 could not be read: ")))
        << qPrintable(output);
}

namespace {

// The rows of `area` where `after` differs from `before`, in runs (rows a few apart count as one run); for each run
// the rectangle of the pixels that differ.
QList<QRect> changedRuns(const QImage &before, const QImage &after, const QRect &area)
{
    QList<QRect> runs;
    int lastChangedRow = -100;
    const QRect inside = area & before.rect() & after.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        int left = -1, right = -1;
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y)) {
                left = left < 0 ? x : left;
                right = x;
            }
        if (left < 0)
            continue;
        const QRect row(left, y, right - left + 1, 1);
        if (y - lastChangedRow <= 3 && !runs.isEmpty())
            runs.last() |= row;
        else
            runs.append(row);
        lastChangedRow = y;
    }
    return runs;
}

// How many pixels of `area` differ between the two pictures.
int differingPixels(const QImage &a, const QImage &b, const QRect &area)
{
    int differing = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            differing += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return differing;
}

} // namespace

// The Sharing pane as a person fills it in: Return in the password field presses Enable Sharing; a wrong password
// brings its message under the button, which stays where it was, so that a click where it was, with the right
// password, signs in.
TEST_F(SignInEndToEndTest, SignInFromTheSharingPaneByKeysAndClicks)
{
    ASSERT_NO_FATAL_FAILURE(writeSettings(standin->endpoint()));
    QProcess program;
    program.setProcessEnvironment(environment());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(CORVANE_PROGRAM), {QStringLiteral("--show"), QStringLiteral("preferences:sharing")});
    const auto xdo = [&](const QStringList &arguments) { return keyboard->send(arguments); };
    const QString pane = keyboard->findWindow(QStringLiteral("^Sharing$"));
    ASSERT_FALSE(pane.isEmpty()) << "the Sharing pane did not show";
    xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), pane});
    // The form opens on its New Account tab with the tab bar focused: Right shows Existing Account, Tab goes to its
    // fields. The pointer stays off the pane, so that no button is drawn under it.
    xdo({QStringLiteral("key"), QStringLiteral("Right"), QStringLiteral("Tab")});
    xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), Email});
    xdo({QStringLiteral("key"), QStringLiteral("Tab")});
    keyboard->movePointer(0, 0);
    const QRect area = keyboard->windowGeometry(pane);
    ASSERT_TRUE(area.isValid());

    // The button's place: the lowest part of the pane that the password's first letter changes, when the form is
    // filled and the button can be pressed.
    const QImage empty = grabScreen(root + QStringLiteral("/empty.png"));
    xdo({QStringLiteral("type"), QStringLiteral("w")});
    QImage filled;
    QRect button;
    // Read twice alike, so that no half-drawn pane is taken.
    ASSERT_TRUE(Keyboard::waitFor([&] {
        const QRect before = button;
        filled = grabScreen(root + QStringLiteral("/filled.png"));
        const QList<QRect> runs = changedRuns(empty, filled, area);
        button = runs.size() >= 2 ? runs.last() : QRect();
        return button.isValid() && button == before;
    })) << "the button did not change when the form was filled";
    e2e::keepShot(filled, QStringLiteral("sharing-pane-filled"));

    // A wrong password, sent with Return: the service is asked, says no, and the pane says why under the button,
    // which is where it was and can be pressed again.
    xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("rong")});
    xdo({QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(Keyboard::waitFor([&] {
        return standin->requests().contains(QStringLiteral("auth.authenticate_user ") + Email);
    })) << "Return in the password field sent nothing: " << qPrintable(standin->requests().join(u'\n'));
    QImage failed;
    const bool backInPlace = Keyboard::waitFor([&] {
        failed = grabScreen(root + QStringLiteral("/failed.png"));
        return differingPixels(filled, failed, button) == 0;
    });
    e2e::keepShot(failed, QStringLiteral("sharing-pane-failed"));
    ASSERT_TRUE(backInPlace) << "after the failure the button is not where it was (" << button.x() << ","
                             << button.y() << " " << button.width() << "x" << button.height() << ")";
    EXPECT_FALSE(standin->requests().contains(QStringLiteral("auth.redeem_ticket ") + Email));

    // The right password (the keys are back in the e-mail field: Tab to the password), then a click where the
    // button was.
    xdo({QStringLiteral("key"), QStringLiteral("Tab"), QStringLiteral("ctrl+a")});
    xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), Password});
    keyboard->movePointer(button.center().x(), button.center().y());
    xdo({QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(Keyboard::waitFor([&] {
        return standin->requests().contains(QStringLiteral("auth.redeem_ticket ") + Email);
    })) << qPrintable(standin->requests().join(u'\n'));
    e2e::keepShot(grabScreen(), QStringLiteral("sharing-pane-signed-in"));

    // Escape closes the preferences; Ctrl+Q in the main window quits as usual.
    xdo({QStringLiteral("key"), QStringLiteral("Escape")});
    const QString main = keyboard->findWindow(QStringLiteral("^Corvane$"));
    xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), main});
    xdo({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+q")});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0);
}
#endif
