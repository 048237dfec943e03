#include "HttpConnection.h"

#include "HttpConnectionDelegate.h"
#include "HttpFormRequest.h"
#include "HttpReply.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QSslError>
#include <QSslSocket>

#include <algorithm>
#include <initializer_list>

#include <optional>

namespace {

// Of the header sections of one reply (interim replies included), and of its trailers.
constexpr qsizetype kMaxHeaderBytes = 64 * 1024;
constexpr qsizetype kMaxChunkLineBytes = 1024;
// What is read from the socket at a time. The socket holds no more than a few pieces, so one call of the
// reader reads a bounded amount and the event loop, with the request's timer, runs between calls.
constexpr qint64 kReadPieceBytes = 1024 * 1024;
constexpr qint64 kSocketBufferBytes = 4 * kReadPieceBytes;

QString connectionTr(const char *text)
{
    return QCoreApplication::translate("HttpConnection", text);
}

// Why a certificate was refused, in words a person can act on. The doubt about who the service is comes
// first: a certificate nobody vouches for says nothing about its name or its dates.
QString certificateProblem(const QList<QSslError> &errors)
{
    auto has = [&errors](std::initializer_list<QSslError::SslError> kinds) {
        return std::any_of(errors.begin(), errors.end(), [&kinds](const QSslError &error) {
            return std::find(kinds.begin(), kinds.end(), error.error()) != kinds.end();
        });
    };
    if (has({QSslError::SelfSignedCertificate, QSslError::SelfSignedCertificateInChain,
             QSslError::UnableToGetIssuerCertificate, QSslError::UnableToGetLocalIssuerCertificate,
             QSslError::UnableToVerifyFirstCertificate, QSslError::CertificateUntrusted, QSslError::CertificateRejected,
             QSslError::InvalidCaCertificate, QSslError::InvalidNotAfterField, QSslError::InvalidNotBeforeField,
             QSslError::CertificateSignatureFailed, QSslError::UnableToDecryptCertificateSignature,
             QSslError::UnableToDecodeIssuerPublicKey}))
        return connectionTr("the service's certificate is not trusted by this computer");
    if (has({QSslError::CertificateRevoked}))
        return connectionTr("the service's certificate has been revoked");
    if (has({QSslError::HostNameMismatch}))
        return connectionTr("the service's certificate is made out to another address");
    if (has({QSslError::CertificateExpired}))
        return connectionTr("the service's certificate has expired (or this computer's clock is wrong)");
    if (has({QSslError::CertificateNotYetValid}))
        return connectionTr("the service's certificate is not valid yet (or this computer's clock is wrong)");
    if (has({QSslError::NoPeerCertificate}))
        return connectionTr("the service sent no certificate");
    return connectionTr("the service's certificate could not be checked");
}

enum class SizeOutcome { Valid, Invalid, TooLarge };
struct ParsedSize
{
    quint64 value = 0;
    SizeOutcome outcome = SizeOutcome::Invalid;
};

// A length as digits of the base and nothing else (no sign, no "0x"), at most `maximum`, which may be
// anything from 0 up. Each digit is checked against the maximum before it is added and no difference is
// formed that could wrap, so no text, however long, gets past it.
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
        if (quint64(digit) > maximum || value > (maximum - quint64(digit)) / quint64(base))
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
    retireSockets();
}

void HttpConnection::releaseSocket()
{
    if (!m_socket)
        return;
    QSslSocket *socket = m_socket;
    m_socket = nullptr;
    QObject::disconnect(socket, nullptr, nullptr, nullptr);
    if (m_signalDepth > 0) {
        m_retiredSockets.append(socket);
        return;
    }
    socket->abort();
    socket->deleteLater();
}

void HttpConnection::retireSockets()
{
    // Called as the outermost delivery returns, still inside the socket's own signal: the socket is deleted
    // when control is back in the event loop that delivered it, and closes then.
    for (QSslSocket *socket : std::exchange(m_retiredSockets, {}))
        socket->deleteLater();
}

void HttpConnection::connect()
{
    if (m_state == State::Open || m_state == State::Connecting)
        return;
    releaseSocket();
    m_state = State::Connecting;
    m_closing = false;
    m_replyRefused = false;
    m_unsent.clear();
    resetReader();
    m_socket = new QSslSocket();
    m_socket->setReadBufferSize(kSocketBufferBytes);
    std::weak_ptr<HttpConnection> weak = weak_from_this();
    // Every handler of a socket signal runs inside a delivery that keeps the connection alive and the
    // sockets it lets go of undeleted until the delivery has returned.
    struct Delivery
    {
        std::shared_ptr<HttpConnection> self;
        explicit Delivery(std::shared_ptr<HttpConnection> connection)
            : self(std::move(connection))
        {
            if (self)
                ++self->m_signalDepth;
        }
        ~Delivery()
        {
            if (self && --self->m_signalDepth == 0)
                self->retireSockets();
        }
        Delivery(const Delivery &) = delete;
        Delivery &operator=(const Delivery &) = delete;
    };
    auto guarded = [weak](auto member) {
        return [weak, member](auto &&...args) {
            if (Delivery delivery(weak.lock()); delivery.self)
                ((*delivery.self).*member)(args...);
        };
    };
    QSslSocket *socket = m_socket;
    if (m_secure) {
        QObject::connect(socket, &QSslSocket::encrypted, socket, guarded(&HttpConnection::socketConnected));
        QObject::connect(socket, &QSslSocket::sslErrors, socket, [weak](const QList<QSslError> &errors) {
            Delivery delivery(weak.lock());
            const auto &self = delivery.self;
            if (!self || errors.isEmpty())
                return;
            // Not ignored: the handshake fails and errorOccurred follows; keep the clearer reason. The person
            // reads a sentence; the library's own wording, with the certificate's details, goes to the log.
            QStringList texts;
            for (const QSslError &e : errors)
                texts << e.errorString();
            qWarning("Web service: the certificate of %s was refused: %s", qPrintable(self->host()),
                     qPrintable(texts.join(QStringLiteral("; "))));
            self->socketError(certificateProblem(errors));
        });
    } else {
        QObject::connect(socket, &QSslSocket::connected, socket, guarded(&HttpConnection::socketConnected));
    }
    QObject::connect(socket, &QSslSocket::readyRead, socket, guarded(&HttpConnection::readReply));
    QObject::connect(socket, &QSslSocket::disconnected, socket, guarded(&HttpConnection::socketDisconnected));
    QObject::connect(socket, &QAbstractSocket::errorOccurred, socket,
                     [weak, socket](QAbstractSocket::SocketError code) {
                         Delivery delivery(weak.lock());
                         const auto &self = delivery.self;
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
    // What came before the close is read first: it may end a reply, or be refused.
    readReply();
    if (m_state != State::Open)
        return;
    if (m_writing && m_part == Part::BodyUntilClose) {
        // A body that ends with the connection: a whole reply, since it gave neither a length nor chunks.
        auto reply = std::make_shared<HttpReply>(HttpReply {m_queue.takeFirst(), m_code, std::exchange(m_body, {})});
        m_writing = false;
        resetReader();
        // What its handler sends next goes to a new connection: this one has closed.
        m_closing = true;
        if (m_delegate)
            m_delegate->connectionDidReceiveResponse(this, reply);
        if (m_state != State::Open)
            return;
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
    resetReader();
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
    resetReader();
    const bool defaultPort = m_port == (m_secure ? 443 : 80);
    // The host as in the URL: in ASCII, and an IPv6 address in brackets.
    QByteArray hostHeader = m_url.host(QUrl::FullyEncoded).toLatin1();
    if (hostHeader.contains(':'))
        hostHeader = '[' + hostHeader + ']';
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
        // The timer cannot fire while the loop is busy with the socket; the deadline holds all the same.
        if (m_timer && platform::Clock::current().monotonicSeconds() >= m_deadline) {
            timeOut(m_timeoutMessage);
            return;
        }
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
            m_replyRefused = true;
            closeWithError(QStringLiteral("the service sent data that answers no request"));
            return false;
        }
        bool complete = false;
        QString error;
        if (!parseReply(&complete, &error)) {
            m_replyRefused = true;
            closeWithError(error);
            return false;
        }
        if (!complete)
            return true;
        stopTimer();
        auto reply = std::make_shared<HttpReply>(HttpReply {m_queue.takeFirst(), m_code, std::exchange(m_body, {})});
        m_writing = false;
        startReply();
        const bool close = m_closeAfterReply;
        // Said before the reply is handed on: what its handler sends next goes to a new connection.
        m_closing = m_closing || close;
        if (m_delegate)
            m_delegate->connectionDidReceiveResponse(this, reply);
        if (m_state != State::Open)
            return false;
        if (close) {
            if (m_socket)
                m_socket->disconnectFromHost();
            return false;
        }
        writeNext();
    }
    return false;
}

// The reader works through m_buffer with a cursor and drops what it read once, at the end. Each step
// consumes bytes or waits for more; body bytes go to the body as they come, so the buffer holds no more
// than an unfinished header section or line and the piece just read.
bool HttpConnection::parseReply(bool *complete, QString *error)
{
    *complete = false;
    qsizetype at = 0;
    bool ok = true;
    bool waiting = false;
    while (ok && !waiting && !*complete) {
        switch (m_part) {
        case Part::Headers:
            ok = parseHeaders(at, &waiting, error);
            break;
        case Part::LengthBody:
            takeBody(at);
            *complete = m_bodyLeft == 0;
            waiting = !*complete;
            break;
        case Part::BodyUntilClose:
            m_bodyLeft = bodyRoom();
            if (m_buffer.size() - at > m_bodyLeft)
                ok = false, *error = tooLargeText();
            else
                takeBody(at);
            waiting = true;
            break;
        case Part::ChunkSize:
            ok = parseChunkSize(at, &waiting, error);
            break;
        case Part::ChunkData:
            takeBody(at);
            if (m_bodyLeft == 0)
                m_part = Part::ChunkEnd;
            else
                waiting = true;
            break;
        case Part::ChunkEnd:
            ok = parseChunkEnd(at, &waiting, error);
            break;
        case Part::Trailers:
            ok = parseTrailer(at, &waiting, complete, error);
            break;
        }
    }
    m_buffer.remove(0, at);
    return ok;
}

// Where `terminator` begins after `at` when at most `limit` bytes come before it; -1 while it has not
// come, -2 when it can no longer come within the limit. Only the bytes within the limit are searched, and
// none that an earlier call searched (`scanned`, counted from `at`), so a section that trickles in costs
// no more than its length.
qsizetype HttpConnection::findEnd(QByteArrayView terminator, qsizetype at, qsizetype limit, qsizetype &scanned) const
{
    const qsizetype fullWindow = std::max<qsizetype>(limit, 0) + terminator.size();
    const qsizetype window = std::min(m_buffer.size() - at, fullWindow);
    const qsizetype from = std::clamp<qsizetype>(scanned - (terminator.size() - 1), 0, window);
    const qsizetype found = QByteArrayView(m_buffer).sliced(at + from, window - from).indexOf(terminator);
    if (found >= 0) {
        scanned = 0;
        return at + from + found;
    }
    if (window == fullWindow)
        return -2;
    scanned = window;
    return -1;
}

bool HttpConnection::parseHeaders(qsizetype &at, bool *waiting, QString *error)
{
    const qsizetype end = findEnd("\r\n\r\n", at, kMaxHeaderBytes - m_headerBytes, m_scanned);
    if (end == -2)
        return *error = QStringLiteral("the reply's headers are too large"), false;
    if (end < 0)
        return *waiting = true, true;
    const QList<QByteArray> lines = m_buffer.sliced(at, end - at).split('\n');
    // Interim replies count towards the limit of the headers of the reply that follows them.
    m_headerBytes += end + 4 - at;
    at = end + 4;
    const QList<QByteArray> status = lines.first().trimmed().split(' ');
    bool ok = false;
    m_code = status.size() >= 2 && status[0].startsWith("HTTP/1.") ? status[1].toInt(&ok) : 0;
    if (!ok || m_code < 100 || m_code > 999)
        return *error = QStringLiteral("the service's reply is not HTTP"), false;
    if (m_code < 200)
        return true; // an interim reply; the real one follows
    m_closeAfterReply = status[0] == "HTTP/1.0";
    return parseHeaderFields(lines, error);
}

bool HttpConnection::parseHeaderFields(const QList<QByteArray> &lines, QString *error)
{
    bool chunked = false;
    std::optional<quint64> length;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed().toLower();
        if (name == "content-length") {
            const auto [size, outcome] = parseSize(value, 10, quint64(m_maxReplyBytes));
            if (outcome == SizeOutcome::Invalid)
                return *error = QStringLiteral("the reply's length is not a number"), false;
            if (outcome == SizeOutcome::TooLarge)
                return *error = tooLargeText(), false;
            // Two lengths leave the end of the reply in doubt: a reply read by one of them would leave the
            // rest to be read as the next reply.
            if (length && *length != size)
                return *error = QStringLiteral("the reply gives two different lengths"), false;
            length = size;
        } else if (name == "transfer-encoding") {
            chunked = value.contains("chunked");
        } else if (name == "connection") {
            m_closeAfterReply
                = value.contains("close") ? true : (value.contains("keep-alive") ? false : m_closeAfterReply);
        }
    }
    m_body.clear();
    m_trailerBytes = 0;
    if (chunked) {
        m_part = Part::ChunkSize;
    } else if (length) {
        m_part = Part::LengthBody;
        m_bodyLeft = qsizetype(*length); // at most the reply limit
        m_body.reserve(m_bodyLeft);
    } else {
        m_part = Part::BodyUntilClose;
        m_closeAfterReply = true;
    }
    return true;
}

void HttpConnection::takeBody(qsizetype &at)
{
    const qsizetype taken = std::min(m_bodyLeft, m_buffer.size() - at);
    m_body += QByteArrayView(m_buffer).sliced(at, taken);
    at += taken;
    m_bodyLeft -= taken;
}

bool HttpConnection::parseChunkSize(qsizetype &at, bool *waiting, QString *error)
{
    const qsizetype end = findEnd("\r\n", at, kMaxChunkLineBytes, m_scanned);
    if (end == -2)
        return *error = QStringLiteral("a chunk header is too long"), false;
    if (end < 0)
        return *waiting = true, true;
    const QByteArrayView line = QByteArrayView(m_buffer).sliced(at, end - at);
    const qsizetype semicolon = line.indexOf(';');
    const QByteArrayView digits = (semicolon < 0 ? line : line.first(semicolon)).trimmed();
    // A chunk may take no more than the room the body has left.
    const auto [size, outcome] = parseSize(digits, 16, quint64(bodyRoom()));
    if (outcome == SizeOutcome::Invalid)
        return *error = QStringLiteral("a chunk of the reply has no valid size"), false;
    if (outcome == SizeOutcome::TooLarge)
        return *error = tooLargeText(), false;
    at = end + 2;
    m_bodyLeft = qsizetype(size);
    m_part = size == 0 ? Part::Trailers : Part::ChunkData;
    return true;
}

bool HttpConnection::parseChunkEnd(qsizetype &at, bool *waiting, QString *error)
{
    if (m_buffer.size() - at < 2)
        return *waiting = true, true;
    if (QByteArrayView(m_buffer).sliced(at, 2) != "\r\n")
        return *error = QStringLiteral("a chunk of the reply does not end where its size says"), false;
    at += 2;
    m_part = Part::ChunkSize;
    return true;
}

bool HttpConnection::parseTrailer(qsizetype &at, bool *waiting, bool *complete, QString *error)
{
    // Trailer lines end with an empty line; together they are held to the limit of the headers.
    const qsizetype end = findEnd("\r\n", at, kMaxHeaderBytes - m_trailerBytes, m_scanned);
    if (end == -2)
        return *error = QStringLiteral("the reply's trailers are too large"), false;
    if (end < 0)
        return *waiting = true, true;
    m_trailerBytes += end + 2 - at;
    *complete = end == at;
    at = end + 2;
    return true;
}

QString HttpConnection::tooLargeText() const
{
    return QStringLiteral("the reply is too large: its body may hold at most %1 bytes").arg(m_maxReplyBytes);
}

void HttpConnection::startReply()
{
    m_part = Part::Headers;
    m_scanned = 0;
    m_headerBytes = 0;
    m_trailerBytes = 0;
    m_bodyLeft = 0;
    m_body.clear();
}

void HttpConnection::resetReader()
{
    m_buffer.clear();
    startReply();
}

void HttpConnection::startTimer(const QString &message)
{
    stopTimer();
    std::weak_ptr<HttpConnection> weak = weak_from_this();
    platform::Clock &clock = platform::Clock::current();
    m_deadline = clock.monotonicSeconds() + m_timeoutSeconds;
    m_timeoutMessage = message;
    m_timer = clock.schedule(m_timeoutSeconds, [weak, message] {
        if (auto self = weak.lock()) {
            self->m_timer = 0;
            self->timeOut(message);
        }
    });
}

void HttpConnection::timeOut(const QString &message)
{
    stopTimer();
    if (m_state == State::Connecting)
        socketError(message);
    else if (m_state == State::Open)
        closeWithError(message);
}

void HttpConnection::stopTimer()
{
    if (m_timer)
        platform::Clock::current().cancel(m_timer);
    m_timer = 0;
}
