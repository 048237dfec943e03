#pragma once

#include "Clock.h"

#include <QByteArray>
#include <QList>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <utility>

class HttpConnectionDelegate;
class HttpFormRequest;
class QSslSocket;

// One persistent HTTP/1.1 connection to one host and port, TLS with certificate checks when the scheme
// is https. Requests are written one at a time in the order they were given; each waits at most the
// request time-out for its reply. Replies may carry a Content-Length or a chunked body and are limited in
// size. Events reach the delegate on the thread that owns the connection.
class HttpConnection : public std::enable_shared_from_this<HttpConnection>
{
public:
    enum class State { Idle, Connecting, Open, Closed };

    // A connection for the endpoint's scheme, host and port, not yet connected; null with the reason in
    // `error` when the endpoint cannot be served (no host, a scheme other than http and https, or plain
    // http to a host that is not this machine).
    static std::shared_ptr<HttpConnection> create(const QUrl &endpoint, QString *error);
    // Why no connection can be made for the endpoint; empty when one can.
    static QString endpointRefusal(const QUrl &endpoint);
    ~HttpConnection();
    HttpConnection(const HttpConnection &) = delete;
    HttpConnection &operator=(const HttpConnection &) = delete;

    void setDelegate(HttpConnectionDelegate *delegate) { m_delegate = delegate; }
    // The trust settings for https (tests add their own authority); the system's by default.
    void setSslConfiguration(const QSslConfiguration &configuration) { m_sslConfiguration = configuration; }
    void setRequestTimeout(double seconds) { m_timeoutSeconds = seconds; }
    void setMaximumReplyBytes(qsizetype bytes) { m_maxReplyBytes = std::max<qsizetype>(bytes, 0); }

    QString host() const { return m_url.host(); }
    quint16 port() const { return m_port; }
    bool isSecure() const { return m_secure; }
    State state() const { return m_state; }
    // Open and taking requests: a connection whose server announced that it closes after the reply it sent
    // takes no more, and a new connection serves the requests that follow.
    bool isConnected() const { return m_state == State::Open && !m_closing; }
    bool isClosing() const { return m_state == State::Open && m_closing; }
    // Whether the last fault was in what the server sent (a reply that cannot be read), rather than in reaching it.
    bool replyRefused() const { return m_replyRefused; }

    // Starts connecting unless the connection is open or already connecting.
    void connect();
    // Closes after what was written; reports the close.
    void disconnect();
    // Closes at once; reports the close when the connection was open.
    void forceDisconnect();
    // Queues the request; it is written once the connection is open and the replies before it are in.
    void sendRequest(const std::shared_ptr<HttpFormRequest> &request);
    // Requests written or queued and not yet answered.
    int outstandingRequests() const { return int(m_queue.size()); }
    // The requests that were queued and never written when the connection closed; the server cannot have
    // seen them, so another connection may send them. Empty after the call.
    QList<std::shared_ptr<HttpFormRequest>> takeUnsentRequests() { return std::exchange(m_unsent, {}); }
    // The requests queued and not written on a connection that is closing; it will write none of them.
    QList<std::shared_ptr<HttpFormRequest>> takeQueuedRequests();

private:
    HttpConnection(const QUrl &url, quint16 port, bool secure);

    void socketConnected();
    void socketError(const QString &message);
    void socketDisconnected();
    void readReply();
    bool takeReplies();
    bool parseReply(bool *complete, QString *error);
    bool parseHeaders(qsizetype &at, bool *waiting, QString *error);
    bool parseHeaderFields(const QList<QByteArray> &lines, QString *error);
    bool parseChunkSize(qsizetype &at, bool *waiting, QString *error);
    bool parseChunkEnd(qsizetype &at, bool *waiting, QString *error);
    bool parseTrailer(qsizetype &at, bool *waiting, bool *complete, QString *error);
    // Moves what the buffer holds of the body, at most `m_bodyLeft` bytes, into the body.
    void takeBody(qsizetype &at);
    qsizetype findEnd(QByteArrayView terminator, qsizetype at, qsizetype limit, qsizetype &scanned) const;
    // The bytes the body may still take: the reply limit less what it holds.
    qsizetype bodyRoom() const { return m_body.size() < m_maxReplyBytes ? m_maxReplyBytes - m_body.size() : 0; }
    QString tooLargeText() const;
    // Forgets the reply being read; resetReader() forgets the buffer as well.
    void startReply();
    void resetReader();
    void writeNext();
    void startTimer(const QString &message);
    void stopTimer();
    void timeOut(const QString &message);
    void closeWithError(const QString &error);
    // Lets go of the socket. One whose signal is being delivered (a handler of a reply may close the
    // connection, or turn a nested event loop in which the socket's close is reported) is only cut off from
    // this connection then, and deleted once the delivery has returned.
    void releaseSocket();
    void retireSockets();
    // Empties the queue when the connection closes, keeping aside what was never written.
    void dropQueue();

    QUrl m_url;
    quint16 m_port = 0;
    bool m_secure = false;
    State m_state = State::Idle;
    HttpConnectionDelegate *m_delegate = nullptr;
    QSslConfiguration m_sslConfiguration;
    QSslSocket *m_socket = nullptr;
    int m_signalDepth = 0; // signals of this connection's sockets being delivered now
    QList<QSslSocket *> m_retiredSockets;
    double m_timeoutSeconds = 120.0;
    qsizetype m_maxReplyBytes = 32 * 1024 * 1024;
    platform::Clock::TimerId m_timer = 0;

    QList<std::shared_ptr<HttpFormRequest>> m_queue; // the first is written when m_writing is set
    bool m_writing = false;
    bool m_closing = false; // the server closes after the reply being read, or has closed
    bool m_replyRefused = false;
    QList<std::shared_ptr<HttpFormRequest>> m_unsent;

    // The reply being read. Every step of the reader consumes bytes of m_buffer or waits for more, and none
    // searches again what it searched before, so a reply costs time in proportion to its bytes.
    enum class Part { Headers, LengthBody, BodyUntilClose, ChunkSize, ChunkData, ChunkEnd, Trailers };
    QByteArray m_buffer;
    Part m_part = Part::Headers;
    int m_code = 0;
    bool m_closeAfterReply = false;
    qsizetype m_bodyLeft = 0; // of the body with a length, or of the chunk being read
    QByteArray m_body;
    qsizetype m_scanned = 0; // bytes of an unfinished header section or line already searched for its end
    qsizetype m_headerBytes = 0; // of the header sections read for this request, interim replies included
    qsizetype m_trailerBytes = 0;
    double m_deadline = 0; // when the running timer falls due, on the clock's monotonic scale
    QString m_timeoutMessage;
};
