// How a connection reads what a broken or hostile service sends: every reply ends, as a reply or as an
// error, and none makes the reader spin, hold more than the reply limit or wait for ever.
#include "HttpConnection.h"
#include "HttpConnectionDelegate.h"
#include "HttpFormRequest.h"
#include "HttpReply.h"
#include "ManualClock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// The most a reply's body may hold on every connection the program makes.
constexpr qsizetype kReplyLimit = 32 * 1024 * 1024;

// Answers the first bytes of every request on a connection with the canned reply, written in its parts;
// keeps the connection open, or closes it once the reply is written.
class CannedService
{
public:
    explicit CannedService(const QByteArrayList &reply, bool closeAfterReply = false)
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this, reply, closeAfterReply] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, reply, closeAfterReply] {
                    socket->readAll();
                    for (const QByteArray &part : reply)
                        socket->write(part);
                    if (closeAfterReply)
                        socket->disconnectFromHost();
                });
        });
        m_server.listen(QHostAddress::LocalHost);
    }
    QUrl endpoint() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort())); }

private:
    QTcpServer m_server;
};

// Answers a request with `prefix`, then, once that is handed to the network, sends `trickle` one byte per
// turn of the event loop, over and over, for as long as it lives.
class TrickleService
{
public:
    TrickleService(const QByteArray &prefix, const QByteArray &trickle)
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this, prefix, trickle] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, prefix, trickle] {
                    socket->readAll();
                    socket->write(prefix);
                    auto *timer = new QTimer(socket);
                    QObject::connect(timer, &QTimer::timeout, socket, [this, socket, trickle] {
                        if (socket->bytesToWrite() == 0)
                            socket->write(trickle.mid(m_trickled++ % trickle.size(), 1));
                    });
                    timer->start(0);
                });
        });
        m_server.listen(QHostAddress::LocalHost);
    }
    QUrl endpoint() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort())); }
    qsizetype trickled() const { return m_trickled; }

private:
    QTcpServer m_server;
    qsizetype m_trickled = 0;
};

// Ends the test program with a message when a read keeps the thread from its event loop for minutes: a
// reader that spins never returns to the loop in which the test would see it.
class Watchdog
{
public:
    explicit Watchdog(const QByteArray &what)
        : m_thread([this, what] {
            std::unique_lock lock(m_mutex);
            if (!m_released.wait_for(lock, std::chrono::minutes(2), [this] { return m_done; })) {
                std::fprintf(stderr, "The reader never returned to the event loop: %s\n", what.constData());
                std::abort();
            }
        })
    { }
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_released.notify_one();
        m_thread.join();
    }
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_done = false;
    std::thread m_thread;
};

bool waitFor(const std::function<bool()> &done, int limitMs = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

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

// A connection to the endpoint with one request sent, reporting to `outcome`; the limit is the
// connection's own unless one is given.
std::shared_ptr<HttpConnection> sendOne(const QUrl &endpoint, Outcome &outcome,
                                        std::optional<qsizetype> maximumReplyBytes = std::nullopt)
{
    QString error;
    const auto connection = HttpConnection::create(endpoint, &error);
    EXPECT_TRUE(connection) << qPrintable(error);
    if (!connection)
        return nullptr;
    connection->setDelegate(&outcome);
    if (maximumReplyBytes)
        connection->setMaximumReplyBytes(*maximumReplyBytes);
    connection->connect();
    auto request = std::make_shared<HttpFormRequest>(QStringLiteral("POST"), endpoint.toString());
    request->setPostValue(QStringLiteral("1"), QStringLiteral("n"));
    connection->sendRequest(request);
    return connection;
}

// Sends one request to a service that answers with `reply`; the outcome once the connection reports one.
Outcome exchange(const QByteArrayList &reply, std::optional<qsizetype> maximumReplyBytes = 1 << 20,
                 bool closeAfterReply = false, const QByteArray &what = {})
{
    CannedService service(reply, closeAfterReply);
    Outcome outcome;
    const auto connection = sendOne(service.endpoint(), outcome, maximumReplyBytes);
    if (!connection)
        return outcome;
    {
        Watchdog watchdog(what);
        EXPECT_TRUE(waitFor([&] { return outcome.ended; })) << "the connection neither answered nor failed";
    }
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

// The start of a chunked reply whose body is `bytes` long, in chunks of a mebibyte.
QByteArray chunkedFill(qsizetype bytes)
{
    const QByteArray piece(1 << 20, 'x');
    QByteArray reply = chunked({});
    reply.reserve(reply.size() + bytes + bytes / piece.size() * 16 + 16);
    for (qsizetype left = bytes; left > 0;) {
        const qsizetype size = std::min(left, piece.size());
        reply += QByteArray::number(size, 16) + "\r\n";
        reply += QByteArrayView(piece).first(size);
        reply += "\r\n";
        left -= size;
    }
    return reply;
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
        {"the same length twice", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\ncontent-length: 02\r\n\r\nok", "ok"},
    };
    for (const auto &[what, reply, body] : cases) {
        const Outcome outcome = exchange({reply}, 1 << 20, false, what);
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
        {"two different lengths", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 3\r\n\r\nhello"},
        {"interim replies past the header limit", QByteArray("HTTP/1.1 100 Continue\r\n\r\n").repeated(3000)},
    };
    for (const auto &[what, reply] : cases) {
        const Outcome outcome = exchange({reply}, 1 << 20, false, what);
        EXPECT_FALSE(outcome.error.isEmpty()) << what;
        EXPECT_TRUE(outcome.body.isEmpty()) << what;
    }
}

// Replies at and around the reply limit of every connection, in each framing: a body of exactly the limit
// is read, one byte more is refused, and no size field of any length or value gets a chunk past it.
TEST(HttpConnection, ReadsRepliesUpToTheLimitAndRefusesOneByteMore)
{
    enum class Framing { Length, Chunks, UntilClose };
    struct Case
    {
        QByteArray what;
        Framing framing;
        qsizetype fill; // body bytes before `rest`
        QByteArray rest; // the length text, or the chunks after the fill
        qsizetype body; // the body read, or -1 when the reply is refused
    };
    const QByteArray limit = QByteArray::number(kReplyLimit);
    const QByteArray over = QByteArray::number(kReplyLimit + 1);
    QList<Case> cases = {
        {"a length of the limit", Framing::Length, kReplyLimit, limit, kReplyLimit},
        {"a length of the limit with leading zeros", Framing::Length, kReplyLimit, "0000000000" + limit, kReplyLimit},
        {"a length one over", Framing::Length, kReplyLimit + 1, over, -1},
        {"a length one over with leading zeros", Framing::Length, kReplyLimit + 1, "0000000000" + over, -1},
        {"chunks up to the limit", Framing::Chunks, kReplyLimit, "0\r\n\r\n", kReplyLimit},
        {"a last chunk of one byte up to the limit", Framing::Chunks, kReplyLimit - 1, "1\r\nx\r\n0\r\n\r\n",
         kReplyLimit},
        {"a last chunk with leading zeros, an extension and a trailer up to the limit", Framing::Chunks,
         kReplyLimit - 3, "0003;a=b\r\nxyz\r\n0;c=d\r\nT: v\r\n\r\n", kReplyLimit},
        {"a size of a thousand characters up to the limit", Framing::Chunks, kReplyLimit - 3,
         QByteArray(1000, '0') + "3\r\nxyz\r\n0\r\n\r\n", kReplyLimit},
        {"a chunk of one byte at the limit", Framing::Chunks, kReplyLimit, "1\r\nx\r\n0\r\n\r\n", -1},
        {"a chunk of four bytes three before the limit", Framing::Chunks, kReplyLimit - 3,
         "00004;a=b\r\nxxxx\r\n0\r\n\r\n", -1},
        {"a chunk near 2^63 after a chunk at the limit", Framing::Chunks, kReplyLimit,
         "1\r\nx\r\n7fffffffffffffff\r\nabc\r\n", -1},
        {"a body ended by the close at the limit", Framing::UntilClose, kReplyLimit, {}, kReplyLimit},
        {"a body ended by the close one over", Framing::UntilClose, kReplyLimit + 1, {}, -1},
    };
    // Every length of size field, each three bytes before the limit: none may let its chunk through.
    const std::pair<int, char> sizeFields[]
        = {{1, 'f'}, {2, 'F'}, {8, 'f'}, {15, 'F'}, {16, 'f'}, {17, 'F'}, {64, 'f'}};
    for (const auto &[digits, digit] : sizeFields)
        cases.append({"a size of " + QByteArray::number(digits) + " digits " + digit, Framing::Chunks, kReplyLimit - 3,
                      QByteArray(digits, digit) + "\r\nabc\r\n0\r\n\r\n", -1});

    // Replies of 32 MiB are costly to make: the fill is made once for the cases in a row that share it.
    std::pair<bool, qsizetype> madeFor {false, -1};
    QByteArray fill;
    for (const Case &c : std::as_const(cases)) {
        const bool chunks = c.framing == Framing::Chunks;
        if (madeFor != std::pair {chunks, c.fill}) {
            fill = chunks ? chunkedFill(c.fill) : QByteArray(c.fill, 'x');
            madeFor = {chunks, c.fill};
        }
        QByteArrayList reply;
        if (c.framing == Framing::Length)
            reply = {withLength(c.rest, {}), fill};
        else if (chunks)
            reply = {fill, c.rest};
        else
            reply = {"HTTP/1.1 200 OK\r\n\r\n", fill};
        const Outcome outcome = exchange(reply, std::nullopt, c.framing == Framing::UntilClose, c.what);
        if (c.body < 0) {
            EXPECT_TRUE(outcome.error.contains(QLatin1String("too large")))
                << c.what.data() << ": " << qPrintable(outcome.error);
            EXPECT_TRUE(outcome.body.isEmpty()) << c.what.data() << ": a body of " << outcome.body.size();
        } else {
            EXPECT_EQ(outcome.error, QString()) << c.what.data();
            EXPECT_EQ(outcome.body.size(), c.body) << c.what.data();
        }
    }
}

// A reply that trickles in for ever ends: by its size when that runs past the limit, else by the request's
// time-out, which counts from the request and not from the last byte.
TEST(HttpConnection, ATrickleEndsByItsSizeOrTheTimeOut)
{
    platform::ManualClock clock;
    platform::ManualClock::Installer installed(clock);
    const std::tuple<QByteArray, QByteArray, QByteArray, QLatin1String> cases[] = {
        {"a chunk that never ends", chunked("100000\r\n"), "x", QLatin1String("did not answer")},
        {"chunks of one byte without end", chunked({}), "1\r\nx\r\n", QLatin1String("did not answer")},
        {"a size that takes the reader back to its own line, after a chunk at the limit",
         chunkedFill(kReplyLimit) + "1\r\nx\r\nffffffffffffffec\r\n", "x", QLatin1String("too large")},
    };
    for (const auto &[what, prefix, trickle, ending] : cases) {
        TrickleService service(prefix, trickle);
        Outcome outcome;
        const auto connection = sendOne(service.endpoint(), outcome);
        ASSERT_TRUE(connection);
        {
            Watchdog watchdog(what);
            ASSERT_TRUE(waitFor([&] { return outcome.ended || service.trickled() >= 2000; })) << what.data();
        }
        if (!outcome.ended) {
            clock.advance(119);
            EXPECT_FALSE(outcome.ended) << what.data() << ": " << qPrintable(outcome.error);
            clock.advance(2);
        }
        EXPECT_TRUE(outcome.error.contains(ending)) << what.data() << ": " << qPrintable(outcome.error);
        EXPECT_TRUE(outcome.body.isEmpty()) << what.data();
        connection->setDelegate(nullptr);
        connection->forceDisconnect();
    }
}
