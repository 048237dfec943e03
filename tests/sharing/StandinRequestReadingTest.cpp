// How the service stand-in reads requests: hostile lengths and endless headers close the connection
// that sent them and leave the stand-in answering others; requests split anywhere, or sent back to back,
// are read whole.
#include "PhotoServiceStandin.h"
#include "StandinRequestReader.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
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
