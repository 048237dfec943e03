// How the service stand-in reads requests: hostile lengths and endless headers close the connection
// that sent them and leave the stand-in answering others; requests split anywhere, or sent back to back,
// are read whole; a client that sends requests without end costs the running stand-in a bounded memory
// whether it reads the answers or not, is closed when it reads none, and others are answered meanwhile.
#include "PhotoServiceStandin.h"
#include "StandinRequestReader.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>

#include <QThread>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool waitFor(const std::function<bool()> &done, int limitMs = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

QByteArray request(const QByteArray &lengthLine, const QByteArray &body)
{
    return "POST /services/rest/ HTTP/1.1\r\nHost: 127.0.0.1\r\n" + lengthLine
        + "Content-Type: application/x-www-form-urlencoded\r\n\r\n" + body;
}

#ifdef STANDIN_PROGRAM
// The most memory the process has held at once, in MiB (-1 when it cannot be read).
qint64 peakMemoryMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() / 1024;
    return -1;
}

// Starts the stand-in program on a free port; answers the port, 0 when it did not start.
quint16 startStandin(QProcess &program)
{
    program.start(QStringLiteral(STANDIN_PROGRAM),
                  {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--print-port")});
    if (!program.waitForStarted(10000) || !waitFor([&] { return program.canReadLine(); }, 60000))
        return 0;
    return program.readLine().trimmed().toUShort();
}

// The processor time the process has used, in seconds.
double processorSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = stat.readAll().split(')').value(1).trimmed().split(' ');
    return double(fields.value(11).toLongLong() + fields.value(12).toLongLong()) / double(::sysconf(_SC_CLK_TCK));
}

// A connection to the port that sends nothing, made without waiting; -1 when none can be made.
int idleConnection(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    return fd;
}
#endif

} // namespace

TEST(StandinRequestReading, HostileRequestsCloseTheirConnectionOnly)
{
    PhotoServiceStandin standin(QStringLiteral("key"), QStringLiteral("secret"));
    ASSERT_TRUE(standin.listen());
    const QByteArray lots(70 * 1024, 'x');
    const std::pair<const char *, QByteArray> cases[] = {
        {"a negative length", request("Content-Length: -40\r\n", "method=x")},
        {"a length that overflows", request("Content-Length: 9223372036854775807\r\n", "method=x")},
        {"a length past the body limit", request("Content-Length: 999999999999\r\n", "method=x")},
        {"a length that is no number", request("Content-Length: 8x\r\n", "method=x")},
        {"two lengths that differ", request("Content-Length: 8\r\nContent-Length: 2\r\n", "method=x")},
        {"endless headers", "POST / HTTP/1.1\r\nX-Long: " + lots},
    };
    for (const auto &[what, bytes] : cases) {
        QTcpSocket hostile;
        hostile.connectToHost(QHostAddress::LocalHost, standin.port());
        ASSERT_TRUE(waitFor([&] { return hostile.state() == QAbstractSocket::ConnectedState; })) << what;
        hostile.write(bytes);
        EXPECT_TRUE(waitFor([&] { return hostile.state() == QAbstractSocket::UnconnectedState; }))
            << what << ": the stand-in kept the connection";

        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, standin.port());
        client.write(request("Content-Length: 8\r\n", "method=x"));
        EXPECT_TRUE(waitFor([&] { return client.bytesAvailable() > 0; })) << what << ": no answer to another client";
        EXPECT_TRUE(client.readAll().startsWith("HTTP/1.1 ")) << what;
    }
}

TEST(StandinRequestReading, RequestsSplitAnywhereOrBackToBackAreReadWhole)
{
    const QByteArray two = request("Content-Length: 14\r\n", "method=a&n=%31") + request("", "")
        + request("Content-Length: 8\r\n", "method=b");
    StandinRequestReader reader;
    QStringList methods;
    StandinHttpMessage message;
    QString error;
    for (const char byte : two) {
        reader.append(QByteArray(1, byte));
        while (reader.next(&message, &error))
            methods.append(message.field(QStringLiteral("method")) + message.field(QStringLiteral("n")));
        reader.dropRead();
        ASSERT_EQ(error, QString());
    }
    EXPECT_EQ(methods, (QStringList {QStringLiteral("a1"), QString(), QStringLiteral("b")}));
}

#ifdef STANDIN_PROGRAM
// A client sends a million requests back to back (158 MB) to the running stand-in and reads either none of
// the answers or every one of them. Meanwhile another client is answered, and the stand-in's memory stays
// bounded: by what it holds for the connection in the first case, by what it keeps of the requests
// answered in the second.
TEST(StandinRequestReading, AMillionRequestsCostBoundedMemoryWhetherTheirAnswersAreReadOrNot)
{
    const QByteArray one = request("Content-Length: 44\r\n", "command=media.get_info&api_key=k&media_id=M1")
                               .replace("/services/rest/", "/api/rest/");
    const int count = 1000000;
    for (const bool reads : {false, true}) {
        const char *what = reads ? "a client that reads its answers" : "a client that reads none";
        QProcess program;
#if defined(__SANITIZE_ADDRESS__)
        // The address sanitizer holds on to what is freed (256 MiB of it unless told otherwise); the stand-in's
        // own memory is what is measured.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString options = environment.value(QStringLiteral("ASAN_OPTIONS"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           options + (options.isEmpty() ? "" : ":") + QStringLiteral("quarantine_size_mb=0"));
        program.setProcessEnvironment(environment);
#endif
        const quint16 port = startStandin(program);
        ASSERT_NE(port, 0);

        QTcpSocket client;
        // A client that reads nothing takes in no more than a byte.
        if (!reads)
            client.setReadBufferSize(1);
        client.connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(waitFor([&] { return client.state() == QAbstractSocket::ConnectedState; }, 60000)) << what;
        QByteArray requests;
        requests.reserve(one.size() * count);
        for (int i = 0; i < count; ++i)
            requests += one;
        client.write(requests);
        requests.clear();
        qint64 received = 0;
        QObject::connect(&client, &QTcpSocket::readyRead, [&] {
            if (reads)
                received += client.readAll().size();
        });

        QTcpSocket other;
        other.connectToHost(QHostAddress::LocalHost, port);
        other.write(one);
        QByteArray answer;
        EXPECT_TRUE(waitFor(
            [&] {
                answer += other.readAll();
                return answer.endsWith("</rsp>\n");
            },
            60000))
            << what << ": no answer to another";
        ASSERT_TRUE(answer.startsWith("HTTP/1.1 200 OK\r\n")) << what << answer.constData();
        EXPECT_EQ(client.state(), QAbstractSocket::ConnectedState) << what << ": the other was answered only after";

        if (reads) {
            EXPECT_TRUE(waitFor([&] { return received >= count * answer.size(); }, 600000))
                << what << ": " << received / answer.size() << " answers";
        } else {
            EXPECT_TRUE(waitFor([&] { return client.state() == QAbstractSocket::UnconnectedState; }, 120000))
                << what << ": the stand-in kept its connection";
        }
        const qint64 peak = peakMemoryMiB(program.processId());
        EXPECT_GT(peak, 0) << what;
        EXPECT_LT(peak, 300) << what << ": MiB at the most";
        program.kill();
        program.waitForFinished(10000);
    }
}
#endif

#ifdef STANDIN_PROGRAM
// The running stand-in with 256 open files: two thousand idle connections make it close the idlest ones, neither
// spinning nor leaving a new client unanswered; of three uploads of 100 MiB sent halfway at once, the one that
// would take unfinished bodies past their bound is answered 503 without its body being read, and the others wait.
TEST(StandinRequestReading, IdleConnectionsPastItsFilesAndHalfSentUploadsLeaveItServing)
{
    rlimit own {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &own), 0);
    const rlimit before = own;
    own.rlim_cur = std::min<rlim_t>(own.rlim_max, 4096);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &own), 0);
    const int idleCount = std::min(2000, int(own.rlim_cur) - 200);

    QProcess program;
    program.setChildProcessModifier([] {
        const rlimit files {256, 256};
        ::setrlimit(RLIMIT_NOFILE, &files);
    });
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const quint16 port = startStandin(program);
    ASSERT_NE(port, 0);

    std::vector<int> idle;
    for (int i = 0; i < idleCount; ++i) {
        const int fd = idleConnection(port);
        ASSERT_GE(fd, 0) << "connection " << i;
        idle.push_back(fd);
        if (i % 100 == 99)
            QThread::msleep(20); // the stand-in takes them as they come
    }
    QThread::msleep(1000);
    const double used = processorSeconds(program.processId());
    QThread::msleep(2000);
    EXPECT_LT(processorSeconds(program.processId()) - used, 0.3) << "the stand-in spins";

    const QByteArray body = "command=auth.request_ticket&api_key=standin-api-key";
    const QByteArray ticket = request("Content-Length: " + QByteArray::number(body.size()) + "\r\n", body)
                                  .replace("/services/rest/", "/api/rest/");
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    client.write(ticket);
    EXPECT_TRUE(waitFor([&] { return client.bytesAvailable() > 0; }, 30000)) << "no answer to a new client";
    EXPECT_TRUE(client.readAll().startsWith("HTTP/1.1 200 OK")) << "a new client";
    for (const int fd : idle)
        ::close(fd);
    // The stand-in has let the idle connections go once its open files are few again.
    const QDir openFiles(QStringLiteral("/proc/%1/fd").arg(program.processId()));
    waitFor([&] { return openFiles.entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size() < 64; }, 30000);

    const QByteArray header = "POST /api/rest/ HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 104857600\r\n"
                              "Content-Type: application/x-www-form-urlencoded\r\n\r\n";
    // What each upload is answered is kept as it comes: the stand-in closes a refused upload after its answer,
    // and a socket closed by its peer reads nothing more.
    QByteArray answers[3];
    std::vector<std::unique_ptr<QTcpSocket>> uploads;
    for (int i = 0; i < 3; ++i) {
        uploads.push_back(std::make_unique<QTcpSocket>());
        QTcpSocket *upload = uploads.back().get();
        QObject::connect(upload, &QTcpSocket::readyRead, upload,
                         [upload, &answer = answers[i]] { answer += upload->readAll(); });
        upload->connectToHost(QHostAddress::LocalHost, port);
        upload->write(header + QByteArray(1 << 20, 'x'));
    }
    const auto refused = [&] {
        int count = 0;
        for (const QByteArray &answer : answers)
            count += answer.startsWith("HTTP/1.1 503 ") ? 1 : 0;
        return count;
    };
    EXPECT_TRUE(waitFor([&] { return refused() > 0; }, 30000)) << "no upload was refused";
    waitFor([] { return false; }, 500);
    EXPECT_EQ(refused(), 1);
    EXPECT_EQ(program.state(), QProcess::Running);
    program.kill();
    program.waitForFinished(10000);
    ::setrlimit(RLIMIT_NOFILE, &before);
}
#endif
