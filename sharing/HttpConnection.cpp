#include "HttpConnection.h"

#include "HttpConnectionDelegate.h"
#include "HttpFormRequest.h"
#include "HttpReply.h"

#include <QHostAddress>
#include <QSslSocket>

namespace {

constexpr qsizetype kMaxHeaderBytes = 64 * 1024;

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

std::shared_ptr<HttpConnection> HttpConnection::create(const QUrl &endpoint, QString *error)
{
    const QString scheme = endpoint.scheme().toLower();
    QString reason;
    if (!endpoint.isValid() || endpoint.host().isEmpty())
        reason = QStringLiteral("the service endpoint names no host");
    else if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        reason = QStringLiteral("the service endpoint's scheme must be https");
    else if (scheme == QLatin1String("http") && !isLoopbackHost(endpoint.host()))
        reason = QStringLiteral("plain http is only used for this machine; the service endpoint must be https");
    if (!reason.isEmpty()) {
        if (error)
            *error = reason;
        return nullptr;
    }
    const bool secure = scheme == QLatin1String("https");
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
    m_buffer.clear();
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
    m_queue.clear();
    m_writing = false;
    releaseSocket();
    if (m_delegate)
        m_delegate->connectionDidDisconnectFromHost(this, host());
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
    m_queue.clear();
    m_writing = false;
    m_headersDone = false;
    m_buffer.clear();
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
    if (m_writing || m_queue.isEmpty() || m_state != State::Open || !m_socket)
        return;
    m_writing = true;
    m_buffer.clear();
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
    m_buffer += m_socket->readAll();
    while (m_state == State::Open) {
        if (!m_writing) {
            if (!m_buffer.isEmpty())
                closeWithError(QStringLiteral("the service sent data that answers no request"));
            return;
        }
        bool complete = false;
        QString error;
        if (!parseReply(&complete, &error)) {
            closeWithError(error);
            return;
        }
        if (!complete)
            return;
        stopTimer();
        auto reply = std::make_shared<HttpReply>(HttpReply {m_queue.takeFirst(), m_code, m_body});
        m_writing = false;
        m_headersDone = false;
        m_body.clear();
        const bool close = m_closeAfterReply;
        if (m_delegate)
            m_delegate->connectionDidReceiveResponse(this, reply);
        if (m_state != State::Open)
            return;
        if (close) {
            m_socket->disconnectFromHost();
            return;
        }
        writeNext();
    }
}

bool HttpConnection::parseReply(bool *complete, QString *error)
{
    *complete = false;
    while (!m_headersDone) {
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_buffer.size() > kMaxHeaderBytes)
                return *error = QStringLiteral("the reply's headers are too large"), false;
            return true;
        }
        if (end > kMaxHeaderBytes)
            return *error = QStringLiteral("the reply's headers are too large"), false;
        const QList<QByteArray> lines = m_buffer.left(end).split('\n');
        m_buffer.remove(0, end + 4);
        const QList<QByteArray> status = lines.first().trimmed().split(' ');
        bool ok = false;
        m_code = status.size() >= 2 && status[0].startsWith("HTTP/1.") ? status[1].toInt(&ok) : 0;
        if (!ok || m_code < 100 || m_code > 999)
            return *error = QStringLiteral("the service's reply is not HTTP"), false;
        if (m_code < 200)
            continue; // an interim reply; the real one follows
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
                m_contentLength = value.toLongLong(&ok);
                if (!ok || m_contentLength < 0)
                    return *error = QStringLiteral("the reply's length is not a number"), false;
                if (m_contentLength > m_maxReplyBytes)
                    return *error = QStringLiteral("the reply is too large (%1 bytes)").arg(m_contentLength), false;
            } else if (name == "transfer-encoding") {
                m_chunked = value.contains("chunked");
            } else if (name == "connection") {
                m_closeAfterReply
                    = value.contains("close") ? true : (value.contains("keep-alive") ? false : m_closeAfterReply);
            }
        }
        m_headersDone = true;
        m_body.clear();
    }
    if (m_chunked) {
        for (;;) {
            const qsizetype lineEnd = m_buffer.indexOf("\r\n");
            if (lineEnd < 0)
                return m_buffer.size() > 1024 ? (*error = QStringLiteral("a chunk header is too long"), false) : true;
            bool ok = false;
            const QByteArray sizeText = m_buffer.left(lineEnd).split(';').first().trimmed();
            const qint64 size = sizeText.toLongLong(&ok, 16);
            if (!ok || size < 0)
                return *error = QStringLiteral("a chunk of the reply has no valid size"), false;
            if (size == 0) {
                // Trailers end with an empty line.
                const qsizetype trailerEnd = m_buffer.indexOf("\r\n", lineEnd + 2);
                if (trailerEnd < 0)
                    return true;
                if (trailerEnd == lineEnd + 2) {
                    m_buffer.remove(0, trailerEnd + 2);
                    *complete = true;
                    return true;
                }
                m_buffer.remove(lineEnd + 2, trailerEnd - lineEnd);
                continue;
            }
            if (m_body.size() + size > m_maxReplyBytes)
                return *error = QStringLiteral("the reply is too large"), false;
            if (m_buffer.size() < lineEnd + 2 + size + 2)
                return true;
            m_body += m_buffer.mid(lineEnd + 2, size);
            m_buffer.remove(0, lineEnd + 2 + size + 2);
        }
    }
    if (m_contentLength >= 0) {
        if (m_buffer.size() < m_contentLength)
            return true;
        m_body = m_buffer.left(m_contentLength);
        m_buffer.remove(0, m_contentLength);
        *complete = true;
        return true;
    }
    // The body ends when the connection closes.
    m_body += m_buffer;
    m_buffer.clear();
    if (m_body.size() > m_maxReplyBytes)
        return *error = QStringLiteral("the reply is too large"), false;
    m_closeAfterReply = true;
    return true;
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
