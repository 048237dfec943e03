#include "HttpConnection.h"

#include "HttpConnectionDelegate.h"
#include "HttpFormRequest.h"
#include "HttpReply.h"

#include <QHostAddress>
#include <QSslSocket>

namespace {

constexpr qsizetype kMaxHeaderBytes = 64 * 1024;
constexpr qsizetype kMaxChunkLineBytes = 1024;
// What is read from the socket at a time, so that the reply buffer never holds much more than the reply.
constexpr qint64 kReadPieceBytes = 1024 * 1024;

enum class SizeOutcome { Valid, Invalid, TooLarge };
struct ParsedSize
{
    quint64 value = 0;
    SizeOutcome outcome = SizeOutcome::Invalid;
};

// A length as digits of the base and nothing else (no sign, no "0x"), at most `maximum`; checked digit by
// digit, so no text, however long, can overflow it.
ParsedSize parseSize(QByteArrayView text, int base, quint64 maximum)
{
    if (text.isEmpty())
        return {};
    quint64 value = 0;
    for (const char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return {};
        if (value > (maximum - quint64(digit)) / quint64(base))
            return {0, SizeOutcome::TooLarge};
        value = value * quint64(base) + quint64(digit);
    }
    return {value, SizeOutcome::Valid};
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

QString HttpConnection::endpointRefusal(const QUrl &endpoint)
{
    const QString scheme = endpoint.scheme().toLower();
    QString reason;
    if (!endpoint.isValid() || endpoint.host().isEmpty())
        reason = QStringLiteral("the service endpoint names no host");
    else if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        reason = QStringLiteral("the service endpoint's scheme must be https");
    else if (scheme == QLatin1String("http") && !isLoopbackHost(endpoint.host()))
        reason = QStringLiteral("plain http is only used for this machine; the service endpoint must be https");
    return reason;
}

std::shared_ptr<HttpConnection> HttpConnection::create(const QUrl &endpoint, QString *error)
{
    const QString reason = endpointRefusal(endpoint);
    if (!reason.isEmpty()) {
        if (error)
            *error = reason;
        return nullptr;
    }
    const bool secure = endpoint.scheme().toLower() == QLatin1String("https");
    const quint16 port = quint16(endpoint.port(secure ? 443 : 80));
    return std::shared_ptr<HttpConnection>(new HttpConnection(endpoint, port, secure));
}

HttpConnection::HttpConnection(const QUrl &url, quint16 port, bool secure)
    : m_url(url)
    , m_port(port)
    , m_secure(secure)
    , m_sslConfiguration(QSslConfiguration::defaultConfiguration())
{ }

HttpConnection::~HttpConnection()
{
    stopTimer();
    releaseSocket();
}

void HttpConnection::releaseSocket()
{
    if (!m_socket)
        return;
    QSslSocket *socket = m_socket;
    m_socket = nullptr;
    QObject::disconnect(socket, nullptr, nullptr, nullptr);
    socket->abort();
    socket->deleteLater();
}

void HttpConnection::connect()
{
    if (m_state == State::Open || m_state == State::Connecting)
        return;
    releaseSocket();
    m_state = State::Connecting;
    m_closing = false;
    m_unsent.clear();
    clearBuffer();
    m_socket = new QSslSocket();
    std::weak_ptr<HttpConnection> weak = weak_from_this();
    auto guarded = [weak](auto member) {
        return [weak, member](auto &&...args) {
            if (auto self = weak.lock())
                ((*self).*member)(args...);
        };
    };
    QSslSocket *socket = m_socket;
    if (m_secure) {
        QObject::connect(socket, &QSslSocket::encrypted, socket, guarded(&HttpConnection::socketConnected));
        QObject::connect(socket, &QSslSocket::sslErrors, socket, [weak](const QList<QSslError> &errors) {
            auto self = weak.lock();
            if (!self || errors.isEmpty())
                return;
            // Not ignored: the handshake fails and errorOccurred follows; keep the clearer reason.
            QStringList texts;
            for (const QSslError &e : errors)
                texts << e.errorString();
            self->socketError(QStringLiteral("certificate check failed: %1").arg(texts.join(QStringLiteral("; "))));
        });
    } else {
        QObject::connect(socket, &QSslSocket::connected, socket, guarded(&HttpConnection::socketConnected));
    }
    QObject::connect(socket, &QSslSocket::readyRead, socket, guarded(&HttpConnection::readReply));
    QObject::connect(socket, &QSslSocket::disconnected, socket, guarded(&HttpConnection::socketDisconnected));
    QObject::connect(socket, &QAbstractSocket::errorOccurred, socket,
                     [weak, socket](QAbstractSocket::SocketError code) {
                         auto self = weak.lock();
                         if (!self || code == QAbstractSocket::RemoteHostClosedError)
                             return; // an orderly close from the server is reported by disconnected()
                         self->socketError(socket->errorString());
                     });
    startTimer(QStringLiteral("could not connect to %1 within %2 s").arg(m_url.host()).arg(m_timeoutSeconds));
    if (m_secure) {
        socket->setSslConfiguration(m_sslConfiguration);
        socket->setPeerVerifyMode(QSslSocket::VerifyPeer);
        socket->connectToHostEncrypted(m_url.host(), m_port);
    } else {
        socket->connectToHost(m_url.host(), m_port);
    }
}

void HttpConnection::socketConnected()
{
    if (m_state != State::Connecting)
        return;
    auto self = shared_from_this();
    stopTimer();
    m_state = State::Open;
    if (m_delegate)
        m_delegate->connectionDidConnectToHostError(this, host(), QString());
    writeNext();
}

void HttpConnection::socketError(const QString &message)
{
    auto self = shared_from_this();
    if (m_state == State::Connecting) {
        stopTimer();
        m_state = State::Closed;
        releaseSocket();
        if (m_delegate)
            m_delegate->connectionDidConnectToHostError(this, host(),
                                                        message.isEmpty() ? QStringLiteral("unknown error") : message);
    } else if (m_state == State::Open) {
        closeWithError(message);
    }
}

void HttpConnection::closeWithError(const QString &error)
{
    stopTimer();
    if (m_delegate)
        m_delegate->connectionDidReceiveError(this, error);
    // A delegate that did not close the connection leaves it in a state that no reply can follow.
    if (m_state == State::Open)
        forceDisconnect();
}

void HttpConnection::socketDisconnected()
{
    auto self = shared_from_this();
    const State previous = m_state;
    if (previous == State::Connecting) {
        socketError(QStringLiteral("the connection was closed while connecting"));
        return;
    }
    if (previous != State::Open)
        return;
    if (m_headersDone && !m_chunked && m_contentLength < 0 && !m_queue.isEmpty()) {
        // A body that ends with the connection.
        auto reply = std::make_shared<HttpReply>(HttpReply {m_queue.takeFirst(), m_code, m_body});
        m_headersDone = false;
        if (m_delegate)
            m_delegate->connectionDidReceiveResponse(this, reply);
    }
    stopTimer();
    m_state = State::Closed;
    dropQueue();
    releaseSocket();
    if (m_delegate)
        m_delegate->connectionDidDisconnectFromHost(this, host());
}

QList<std::shared_ptr<HttpFormRequest>> HttpConnection::takeQueuedRequests()
{
    const qsizetype written = m_writing ? 1 : 0;
    QList<std::shared_ptr<HttpFormRequest>> queued = m_queue.mid(written);
    m_queue.resize(std::min(m_queue.size(), written));
    return queued;
}

void HttpConnection::dropQueue()
{
    // The request being written may have reached the server; those behind it have not.
    m_unsent = m_queue.mid(m_writing ? 1 : 0);
    m_queue.clear();
    m_writing = false;
}

void HttpConnection::disconnect()
{
    if (m_socket && m_state == State::Open)
        m_socket->disconnectFromHost();
    else if (m_state == State::Connecting)
        forceDisconnect();
}

void HttpConnection::forceDisconnect()
{
    if (m_state != State::Open && m_state != State::Connecting)
        return;
    auto self = shared_from_this();
    const bool wasOpen = m_state == State::Open;
    stopTimer();
    m_state = State::Closed;
    dropQueue();
    m_headersDone = false;
    clearBuffer();
    m_body.clear();
    releaseSocket();
    if (wasOpen && m_delegate)
        m_delegate->connectionDidDisconnectFromHost(this, host());
}

void HttpConnection::sendRequest(const std::shared_ptr<HttpFormRequest> &request)
{
    if (!request)
        return;
    m_queue.append(request);
    if (m_state == State::Open)
        writeNext();
}

void HttpConnection::writeNext()
{
    if (m_writing || m_closing || m_queue.isEmpty() || m_state != State::Open || !m_socket)
        return;
    m_writing = true;
    clearBuffer();
    m_headersDone = false;
    const bool defaultPort = m_port == (m_secure ? 443 : 80);
    QByteArray hostHeader = QUrl::toAce(m_url.host());
    if (!defaultPort)
        hostHeader += ':' + QByteArray::number(m_port);
    m_socket->write(m_queue.first()->serialized(hostHeader));
    startTimer(QStringLiteral("the service did not answer within %1 s").arg(m_timeoutSeconds));
}

void HttpConnection::readReply()
{
    if (!m_socket)
        return;
    auto self = shared_from_this();
    while (m_state == State::Open && m_socket && m_socket->bytesAvailable() > 0) {
        m_buffer += m_socket->read(kReadPieceBytes);
        if (!takeReplies())
            return;
    }
}

// Hands each whole reply in the buffer to the delegate; false once the connection closed or failed.
bool HttpConnection::takeReplies()
{
    while (m_state == State::Open) {
        if (!m_writing) {
            if (m_buffer.isEmpty())
                return true;
            closeWithError(QStringLiteral("the service sent data that answers no request"));
            return false;
        }
        bool complete = false;
        QString error;
        if (!parseReply(&complete, &error)) {
            closeWithError(error);
            return false;
        }
        if (!complete)
            return true;
        stopTimer();
        auto reply = std::make_shared<HttpReply>(HttpReply {m_queue.takeFirst(), m_code, m_body});
        m_writing = false;
        m_headersDone = false;
        m_body.clear();
        const bool close = m_closeAfterReply;
        // Said before the reply is handed on: what its handler sends next goes to a new connection.
        m_closing = m_closing || close;
        if (m_delegate)
            m_delegate->connectionDidReceiveResponse(this, reply);
        if (m_state != State::Open)
            return false;
        if (close) {
            m_socket->disconnectFromHost();
            return false;
        }
        writeNext();
    }
    return false;
}

// The reader works through m_buffer with a cursor and drops what it read once, at the end: a reply of many
// small chunks costs no more than its size, and every step either consumes bytes or waits for more.
bool HttpConnection::parseReply(bool *complete, QString *error)
{
    *complete = false;
    qsizetype at = 0;
    bool ok = true;
    while (ok && !m_headersDone) {
        bool waiting = false;
        ok = parseHeaders(at, &waiting, error);
        if (waiting)
            break;
    }
    if (ok && m_headersDone)
        ok = parseBody(at, complete, error);
    m_buffer.remove(0, at);
    return ok;
}

bool HttpConnection::parseHeaders(qsizetype &at, bool *waiting, QString *error)
{
    // The bytes already searched are not searched again (less the three that may begin the blank line).
    const qsizetype end = m_buffer.indexOf("\r\n\r\n", std::max(at, at + m_headerScanned - 3));
    if (end < 0 || end - at > kMaxHeaderBytes) {
        if (m_buffer.size() - at > kMaxHeaderBytes)
            return *error = QStringLiteral("the reply's headers are too large"), false;
        m_headerScanned = m_buffer.size() - at;
        *waiting = true;
        return true;
    }
    const QList<QByteArray> lines = m_buffer.sliced(at, end - at).split('\n');
    at = end + 4;
    m_headerScanned = 0;
    const QList<QByteArray> status = lines.first().trimmed().split(' ');
    bool ok = false;
    m_code = status.size() >= 2 && status[0].startsWith("HTTP/1.") ? status[1].toInt(&ok) : 0;
    if (!ok || m_code < 100 || m_code > 999)
        return *error = QStringLiteral("the service's reply is not HTTP"), false;
    if (m_code < 200)
        return true; // an interim reply; the real one follows
    m_chunked = false;
    m_contentLength = -1;
    m_closeAfterReply = status[0] == "HTTP/1.0";
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed().toLower();
        if (name == "content-length") {
            switch (const auto [size, outcome] = parseSize(value, 10, quint64(m_maxReplyBytes)); outcome) {
            case SizeOutcome::Invalid:
                return *error = QStringLiteral("the reply's length is not a number"), false;
            case SizeOutcome::TooLarge:
                return *error = QStringLiteral("the reply is too large (%1 bytes)").arg(QLatin1String(value)), false;
            case SizeOutcome::Valid:
                m_contentLength = qint64(size);
            }
        } else if (name == "transfer-encoding") {
            m_chunked = value.contains("chunked");
        } else if (name == "connection") {
            m_closeAfterReply
                = value.contains("close") ? true : (value.contains("keep-alive") ? false : m_closeAfterReply);
        }
    }
    m_headersDone = true;
    m_inTrailers = false;
    m_body.clear();
    return true;
}

bool HttpConnection::parseBody(qsizetype &at, bool *complete, QString *error)
{
    if (m_chunked)
        return parseChunks(at, complete, error);
    if (m_contentLength >= 0) {
        if (m_buffer.size() - at < m_contentLength)
            return true;
        m_body = m_buffer.sliced(at, m_contentLength);
        at += m_contentLength;
        *complete = true;
        return true;
    }
    // The body ends when the connection closes.
    if (m_body.size() + (m_buffer.size() - at) > m_maxReplyBytes)
        return *error = QStringLiteral("the reply is too large"), false;
    m_body += QByteArrayView(m_buffer).sliced(at);
    at = m_buffer.size();
    m_closeAfterReply = true;
    return true;
}

bool HttpConnection::parseChunks(qsizetype &at, bool *complete, QString *error)
{
    for (;;) {
        const qsizetype lineLimit = m_inTrailers ? kMaxHeaderBytes : kMaxChunkLineBytes;
        const qsizetype lineEnd = m_buffer.indexOf("\r\n", at);
        if (lineEnd < 0 || lineEnd - at > lineLimit) {
            if (m_buffer.size() - at > lineLimit)
                return *error = QStringLiteral("a chunk header is too long"), false;
            return true;
        }
        const QByteArrayView line = QByteArrayView(m_buffer).sliced(at, lineEnd - at);
        if (m_inTrailers) {
            // Trailer lines end with an empty line; together they are held to the limit of the headers.
            m_trailerBytes += line.size() + 2;
            if (m_trailerBytes > kMaxHeaderBytes)
                return *error = QStringLiteral("the reply's trailers are too large"), false;
            at = lineEnd + 2;
            if (line.isEmpty()) {
                m_inTrailers = false;
                *complete = true;
                return true;
            }
            continue;
        }
        const qsizetype semicolon = line.indexOf(';');
        const auto [size, outcome]
            = parseSize((semicolon < 0 ? line : line.first(semicolon)).trimmed(), 16, m_maxReplyBytes - m_body.size());
        if (outcome == SizeOutcome::Invalid)
            return *error = QStringLiteral("a chunk of the reply has no valid size"), false;
        if (outcome == SizeOutcome::TooLarge)
            return *error = QStringLiteral("the reply is too large"), false;
        if (size == 0) {
            at = lineEnd + 2;
            m_inTrailers = true;
            m_trailerBytes = 0;
            continue;
        }
        const qsizetype dataStart = lineEnd + 2;
        const qsizetype dataSize = qsizetype(size); // at most the reply limit, so the sums below cannot overflow
        if (m_buffer.size() - dataStart < dataSize + 2)
            return true;
        if (QByteArrayView(m_buffer).sliced(dataStart + dataSize, 2) != "\r\n")
            return *error = QStringLiteral("a chunk of the reply does not end where its size says"), false;
        m_body += QByteArrayView(m_buffer).sliced(dataStart, dataSize);
        at = dataStart + dataSize + 2;
    }
}

void HttpConnection::clearBuffer()
{
    m_buffer.clear();
    m_headerScanned = 0;
    m_inTrailers = false;
}

void HttpConnection::startTimer(const QString &message)
{
    stopTimer();
    std::weak_ptr<HttpConnection> weak = weak_from_this();
    m_timer = platform::Clock::current().schedule(m_timeoutSeconds, [weak, message] {
        auto self = weak.lock();
        if (!self)
            return;
        self->m_timer = 0;
        if (self->m_state == State::Connecting)
            self->socketError(message);
        else if (self->m_state == State::Open)
            self->closeWithError(message);
    });
}

void HttpConnection::stopTimer()
{
    if (m_timer)
        platform::Clock::current().cancel(m_timer);
    m_timer = 0;
}
