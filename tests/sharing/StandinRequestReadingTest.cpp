// How the service stand-in reads requests: hostile lengths and endless headers close the connection
// that sent them and leave the stand-in answering others; requests split anywhere, or sent back to back,
// are read whole; a client that sends requests without end costs the running stand-in a bounded memory
// whether it reads the answers or not, is closed when it reads none, and others are answered meanwhile.
#include "PhotoServiceStandin.h"
#include "StandinRequestReader.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>

#include <functional>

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
        program.start(QStringLiteral(STANDIN_PROGRAM),
                      {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--print-port")});
        ASSERT_TRUE(program.waitForStarted(10000));
        ASSERT_TRUE(waitFor([&] { return program.canReadLine(); }, 60000));
        const quint16 port = program.readLine().trimmed().toUShort();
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
