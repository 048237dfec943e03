// How a connection reads what a broken or hostile service sends: every reply ends, as a reply or as an
// error, and none makes the reader spin, hold more than the reply limit or wait for ever.
#include "HttpConnection.h"
#include "HttpConnectionDelegate.h"
#include "HttpFormRequest.h"
#include "HttpReply.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// Answers the first bytes of every request on a connection with the canned reply, and keeps the
// connection open.
class CannedService
{
public:
    explicit CannedService(const QByteArray &reply)
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this, reply] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, reply] {
                    socket->readAll();
                    socket->write(reply);
                });
        });
        m_server.listen(QHostAddress::LocalHost);
    }
    QUrl endpoint() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort())); }

private:
    QTcpServer m_server;
};

struct Outcome : HttpConnectionDelegate
{
    void connectionDidReceiveResponse(HttpConnection *, const std::shared_ptr<HttpReply> &reply) override
    {
        body = reply->body;
        ended = true;
    }
    void connectionDidReceiveError(HttpConnection *, const QString &text) override
    {
        error = text;
        ended = true;
    }
    void connectionDidConnectToHostError(HttpConnection *, const QString &, const QString &text) override
    {
        if (!text.isEmpty())
            error = text, ended = true;
    }

    bool ended = false;
    QByteArray body;
    QString error;
};

// Sends one request to a service that answers with `reply`; the outcome once the connection reports one.
Outcome exchange(const QByteArray &reply, qsizetype maximumReplyBytes = 1 << 20)
{
    CannedService service(reply);
    Outcome outcome;
    QString error;
    const auto connection = HttpConnection::create(service.endpoint(), &error);
    EXPECT_TRUE(connection) << qPrintable(error);
    if (!connection)
        return outcome;
    connection->setDelegate(&outcome);
    connection->setMaximumReplyBytes(maximumReplyBytes);
    connection->connect();
    auto request = std::make_shared<HttpFormRequest>(QStringLiteral("POST"), service.endpoint().toString());
    request->setPostValue(QStringLiteral("1"), QStringLiteral("n"));
    connection->sendRequest(request);
    QElapsedTimer clock;
    clock.start();
    while (!outcome.ended && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(outcome.ended) << "the connection neither answered nor failed";
    connection->setDelegate(nullptr);
    connection->forceDisconnect();
    return outcome;
}

QByteArray chunked(const QByteArray &chunks)
{
    return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunks;
}

QByteArray withLength(const QByteArray &length, const QByteArray &body)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + length + "\r\n\r\n" + body;
}

} // namespace

TEST(HttpConnection, ReadsWellFormedReplies)
{
    QByteArray manyChunks;
    for (int i = 0; i < 100000; ++i)
        manyChunks += "1\r\nx\r\n";
    const std::tuple<const char *, QByteArray, QByteArray> cases[] = {
        {"a length", withLength("5", "hello"), "hello"},
        {"a length with leading zeros", withLength("0005", "hello"), "hello"},
        {"chunks with an extension and a trailer",
         chunked("5;name=x\r\nhello\r\nA\r\n, world!!!\r\n0\r\nExpires: never\r\n\r\n"), "hello, world!!!"},
        {"a hundred thousand chunks of one byte", chunked(manyChunks + "0\r\n\r\n"), QByteArray(100000, 'x')},
        {"an interim reply first", "HTTP/1.1 100 Continue\r\n\r\n" + withLength("2", "ok"), "ok"},
    };
    for (const auto &[what, reply, body] : cases) {
        const Outcome outcome = exchange(reply);
        EXPECT_EQ(outcome.error, QString()) << what;
        EXPECT_EQ(outcome.body, body) << what;
    }
}

TEST(HttpConnection, RefusesHostileSizesAndEndlessParts)
{
    const QByteArray lots(70 * 1024, 'x');
    const std::pair<const char *, QByteArray> cases[] = {
        {"a chunk size near 2^63 after a first chunk", chunked("5\r\nhello\r\n7ffffffffffffffd\r\nabc\r\n")},
        {"a chunk size beyond 64 bits", chunked("1ffffffffffffffffff\r\nabc\r\n")},
        {"a negative chunk size", chunked("-5\r\nhello\r\n0\r\n\r\n")},
        {"a chunk size with 0x", chunked("0x5\r\nhello\r\n0\r\n\r\n")},
        {"a chunk longer than its size", chunked("3\r\nhello\r\n0\r\n\r\n")},
        {"chunks past the reply limit", chunked("80000\r\n" + QByteArray(0x80000, 'x') + "\r\n80001\r\n")},
        {"an endless chunk header", chunked(lots)},
        {"endless trailers", chunked("1\r\nx\r\n0\r\n" + lots)},
        {"trailer lines past the header limit", chunked("0\r\n" + QByteArray("a: b\r\n").repeated(20000))},
        {"endless headers", "HTTP/1.1 200 OK\r\nX: " + lots},
        {"a negative length", withLength("-1", "")},
        {"a signed length", withLength("+5", "hello")},
        {"a length beyond 64 bits", withLength("99999999999999999999999", "x")},
        {"a length past the reply limit", withLength("9223372036854775807", "x")},
    };
    for (const auto &[what, reply] : cases) {
        const Outcome outcome = exchange(reply);
        EXPECT_FALSE(outcome.error.isEmpty()) << what;
        EXPECT_TRUE(outcome.body.isEmpty()) << what;
    }
}
