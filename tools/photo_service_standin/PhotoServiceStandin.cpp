/*
 * Answers the photo service's HTTP API on the local machine, from accounts, tickets, media and
 * tags held in memory, and can be told to fail in chosen ways for chosen commands. An accepted
 * socket gets a Connection in m_open; readFrom feeds its bytes to that connection's reader, handle
 * logs each finished request and send writes the Reply that answer made for it. Reading stops
 * while a client leaves its replies unread, and the bodies still arriving share one memory budget
 * across connections. A TLS identity has to be set before listen, which picks the kind of server.
 * A client gets through most commands only after a ticket was requested, authenticated and
 * redeemed for a user key.
 */
#include "PhotoServiceStandin.h"

#include "VRKRequest.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPointer>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cstdio>
#include <utility>

#include <sys/resource.h>

namespace {

// Both are dynamic properties on the socket itself: its running number, copied into log entries,
// and the count of replies sent on it, which send compares with m_closeAfter.
const char *kConnectionProperty = "standinConnection";
const char *kAnsweredProperty = "standinAnswered";

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// Asks the image reader for the size without decoding the whole picture. Data that is no readable
// picture gives an invalid QSize, whose width and height are both -1.
QSize pictureSize(const QByteArray &data)
{
    // The reader works through a pointer to this buffer, so the buffer is declared first and
    // outlives it.
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return reader.canRead() ? reader.size() : QSize();
}

// About what a log entry takes in memory: its texts, and a little for each of them.
qsizetype approximateBytes(const PhotoServiceStandin::LogEntry &entry)
{
    constexpr qsizetype kPerText = 32;
    qsizetype bytes = qsizetype(sizeof entry) + 2 * entry.command.size();
    for (const auto &[name, value] : entry.fields)
        bytes += 2 * (name.size() + value.size()) + 2 * kPerText;
    for (const auto &file : entry.files)
        bytes += qsizetype(sizeof file) + 2 * (file.fieldName.size() + file.fileName.size()) + file.contentType.size()
            + 3 * kPerText;
    return bytes;
}

} // namespace

PhotoServiceStandin::PhotoServiceStandin(const QString &apiKey, const QString &signingSecret, QObject *parent)
    : QObject(parent)
    , m_apiKey(apiKey)
    , m_secret(signingSecret)
{
    // lastActive stamps are read from this clock, so it has to run before the first connection is
    // taken.
    m_clock.start();
}

PhotoServiceStandin::~PhotoServiceStandin() = default;

// May be called again, as setRefuseConnections does: the old server is replaced, while connections
// already taken live on because they were given another parent. Returns false if the port can't be
// had, and m_port then keeps its former value.
bool PhotoServiceStandin::listen(quint16 port)
{
    delete m_server;
    if (!m_certificate.isNull()) {
        auto *server = new QSslServer(this);
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(m_certificate);
        configuration.setPrivateKey(m_key);
        // The client is not asked for a certificate of its own.
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        server->setSslConfiguration(configuration);
        m_server = server;
    } else {
        m_server = new QTcpServer(this);
    }
    // With TLS a socket joins the pending queue only once its handshake is done, and this signal
    // marks that moment; newConnection would come too early to fetch it.
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &PhotoServiceStandin::acceptConnections);
    // Connections accepted while the stand-in is at its limit wait here, a few at most; then the server takes
    // no more from the system until they are taken.
    m_server->setMaxPendingConnections(8);
    connect(m_server, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        std::fprintf(stderr,
                     "photo_service_standin: no connection can be accepted now (%s); trying again in a second\n",
                     qPrintable(m_server->errorString()));
        // Qt pauses a server after an accept error, so without this call it would take no further
        // connections. The delay keeps a lasting error, such as no free descriptors, from
        // repeating at full speed. With m_server as the context, the timer is dropped if that
        // server is deleted first.
        QTimer::singleShot(1000, m_server, &QTcpServer::resumeAccepting);
    });
    // Each connection uses a file descriptor, so the soft limit on open files, less a reserve,
    // sets how many may be open. An unknown or unlimited value counts as 1024, and the result is
    // kept between 8 and 100000.
    rlimit files {};
    const qint64 openFiles = ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY
        ? qint64(files.rlim_cur)
        : qint64(1024);
    m_maximumConnections = int(std::clamp<qint64>(openFiles - kReservedFiles, 8, 100000));
    if (!m_server->listen(QHostAddress::LocalHost, port))
        return false;
    // Port 0 lets the system choose, so the real port is noted here; listening again after a
    // refusal then returns to the same one.
    m_port = m_server->serverPort();
    return true;
}

// Only stores the pair; it takes effect at the next listen. With a null certificate the server
// speaks plain HTTP.
void PhotoServiceStandin::setTlsIdentity(const QSslCertificate &certificate, const QSslKey &key)
{
    m_certificate = certificate;
    m_key = key;
}

// Adding a known email again changes its password but keeps its user id, so user keys handed out
// earlier still lead to the same user.
void PhotoServiceStandin::addAccount(const QString &email, const QString &password)
{
    m_passwords.insert(email, password);
    if (!m_userIds.contains(email))
        m_userIds.insert(email, newId(QStringLiteral("U")));
}

// Includes commands left without a reply, since handle logs them too. Crash reports show up as
// "crash".
QStringList PhotoServiceStandin::commands() const
{
    QStringList list;
    for (const LogEntry &entry : m_log.list())
        list << entry.command;
    return list;
}

// Closes just the listening side; connections already open go on being served. Call it after
// listen, which makes the server closed here and notes the port used again when refusing ends.
void PhotoServiceStandin::setRefuseConnections(bool refuse)
{
    if (refuse == m_refuse)
        return;
    m_refuse = refuse;
    if (refuse) {
        m_server->close();
    } else {
        listen(m_port);
    }
}

void PhotoServiceStandin::setHttpStatusForCommand(const QString &command, int status)
{
    m_statusFor.insert(command, status);
}

// The reply still has HTTP status 200; each name becomes one error element in its body.
void PhotoServiceStandin::setFailureForCommand(const QString &command, const QStringList &errorNames)
{
    m_failFor.insert(command, errorNames);
}

void PhotoServiceStandin::setRawReplyForCommand(const QString &command, const QByteArray &body)
{
    m_rawFor.insert(command, body);
}

// The request is carried out and logged in memory all the same, so a ticket or media it creates
// exists although the client hears nothing. It gets no line in the log file.
void PhotoServiceStandin::setNoReplyForCommand(const QString &command)
{
    m_silentFor.insert(command);
}

void PhotoServiceStandin::setCutReplyForCommand(const QString &command)
{
    m_cutFor.insert(command);
}

// Tags connected to the media keep its id, so tag.get_info goes on listing it while commands on
// the media itself fail as unknown.
void PhotoServiceStandin::forgetMedia(const QString &mediaId)
{
    m_media.remove(mediaId);
}

void PhotoServiceStandin::forgetTag(const QString &tagId)
{
    m_tags.remove(tagId);
}

// Accounts, tickets, media, tags and logs stay as they are. A reply already waiting on its delay
// timer still goes out at its old time, and cut if it was to be cut.
void PhotoServiceStandin::clearFaults()
{
    setRefuseConnections(false);
    m_statusFor.clear();
    m_failFor.clear();
    m_rawFor.clear();
    m_silentFor.clear();
    m_cutFor.clear();
    m_closeAfter = 0;
    m_delayMs = 0;
    m_crashStatus = 200;
}

// One counter serves all prefixes, so no two ids share a number: if it stands at 5, a new user is
// U5 and the next ticket TKT6.
QString PhotoServiceStandin::newId(const QString &prefix)
{
    return prefix + QString::number(m_nextId++);
}

// Runs when a connection becomes available and again after one has closed, and takes as many as
// there is room for.
void PhotoServiceStandin::acceptConnections()
{
    for (;;) {
        if (!m_server || !m_server->hasPendingConnections())
            return;
        if (m_open.size() >= m_maximumConnections && !closeIdlestConnection()) {
            if (!m_warnedAtLimit)
                std::fprintf(stderr,
                             "photo_service_standin: %d connections are open, as many as its open files allow; new "
                             "ones wait until one closes\n",
                             m_maximumConnections);
            m_warnedAtLimit = true;
            // The waiting sockets stay in the server's queue; connectionClosed schedules the next
            // attempt to take them.
            return;
        }
        QTcpSocket *socket = m_server->nextPendingConnection();
        if (!socket)
            return;
        // The server is the socket's first parent, and listen deletes the server. Without the
        // change of parent, listening again would destroy the open connections with it.
        socket->setParent(this);
        socket->setProperty(kConnectionProperty, ++m_connections);
        socket->setProperty(kAnsweredProperty, 0);
        // What the client sends while its requests are not read waits in its own buffers, not in ours.
        socket->setReadBufferSize(kReadChunkBytes);
        // Shared so that readFrom can hold its own reference and keep using the Connection even if
        // handling a request removes it from m_open.
        const auto connection = std::make_shared<Connection>();
        // As a child of the socket the timer goes when the socket goes. It is started only when
        // reading pauses because of unread replies.
        connection->stalled = new QTimer(socket);
        connection->stalled->setSingleShot(true);
        connection->stalled->setInterval(kStalledClientMs);
        connect(connection->stalled, &QTimer::timeout, socket, &QAbstractSocket::abort);
        connection->lastActive = m_clock.elapsed();
        m_open.insert(socket, connection);
        // When destroyed is emitted the QTcpSocket part is already gone, so the pointer may serve
        // only as a key into m_open from here on.
        connect(socket, &QObject::destroyed, this, [this, socket] { connectionClosed(socket); });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { answersWritten(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Bytes that came in before readyRead was connected may bring no further signal, so they
        // are read now.
        if (socket->bytesAvailable())
            readFrom(socket);
    }
}

// take removes the entry, so a second call for the same socket finds nothing and releases nothing.
// The socket is not dereferenced, because it may be in the middle of its destruction.
void PhotoServiceStandin::connectionClosed(QTcpSocket *socket)
{
    if (const std::shared_ptr<Connection> connection = m_open.take(socket))
        releaseBody(*connection);
    // A connection that waited for room is taken now.
    QTimer::singleShot(0, this, &PhotoServiceStandin::acceptConnections);
}

// Makes room at the limit by closing the connection that has been quiet longest. Returns false if
// none is idle, and then newcomers have to wait.
bool PhotoServiceStandin::closeIdlestConnection()
{
    QTcpSocket *idlest = nullptr;
    qint64 since = 0;
    for (auto it = m_open.cbegin(); it != m_open.cend(); ++it) {
        const Connection &connection = *it.value();
        QTcpSocket *socket = it.key();
        // Idle means that closing loses nothing: no request partly received or still unread, and
        // no reply delayed or unsent. Of two idle connections last active at 100 and 250 ms, the
        // one at 100 is closed.
        const bool idle = !connection.paused && connection.delayedBytes == 0 && socket->bytesToWrite() == 0
            && !connection.reader.holdsPartOfARequest() && socket->bytesAvailable() == 0;
        if (idle && (!idlest || connection.lastActive < since))
            idlest = socket, since = connection.lastActive;
    }
    if (!idlest)
        return false;
    // Closed at once, so that its file is free for the next connection.
    connectionClosed(idlest);
    // Its entry was taken out just above, so the handler for destroyed has no work left when
    // deleteLater takes effect.
    QObject::disconnect(idlest, &QObject::destroyed, this, nullptr);
    idlest->abort();
    idlest->deleteLater();
    return true;
}

// Books the whole body of a half-received request against a limit shared by all connections,
// before more of it is read. With a limit of 100 and 70 booked, a body of 40 is turned away, since
// 110 is over. A body is booked once, and stays booked until it is complete or its connection
// closes.
bool PhotoServiceStandin::reserveBody(QTcpSocket *socket, Connection &connection)
{
    const qsizetype needed = connection.reader.unfinishedBodyBytes();
    if (connection.reservedBodyBytes > 0 || needed == 0)
        return true;
    if (m_reservedBodyBytes + needed <= kMaximumUnfinishedBodyBytes) {
        connection.reservedBodyBytes = needed;
        m_reservedBodyBytes += needed;
        return true;
    }
    const QByteArray body = failure(QStringLiteral("the stand-in is receiving too many uploads at once; try again "
                                                   "later"),
                                    {})
                                .body;
    // Written directly instead of through send, so this refusal is not logged, delayed or counted
    // as an answer.
    socket->write("HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: "
                  + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    // disconnectFromHost sends what is still buffered before it closes, so the client can get the
    // 503.
    socket->disconnectFromHost();
    return false;
}

void PhotoServiceStandin::releaseBody(Connection &connection)
{
    // The exchange leaves 0 behind, so a repeated release takes nothing off the total.
    m_reservedBodyBytes -= std::exchange(connection.reservedBodyBytes, 0);
}

// Counts bytes the socket hasn't passed on yet and also the bodies of replies waiting on a delay
// timer, which would otherwise escape the limit.
bool PhotoServiceStandin::answersPileUp(QTcpSocket *socket, const Connection &connection) const
{
    return socket->bytesToWrite() + connection.delayedBytes > kMaximumUnreadAnswerBytes;
}

// Works through requests in order, including several sent at once. Parsing comes before reading:
// new bytes are taken from the socket only when the reader can't complete another request from
// those it has.
void PhotoServiceStandin::readFrom(QTcpSocket *socket)
{
    const std::shared_ptr<Connection> connection = m_open.value(socket);
    if (!connection)
        return;
    StandinRequestReader &reader = connection->reader;
    StandinHttpMessage message;
    QString error;
    // The socket holds at most a read chunk; the reader takes it a chunk at a time, and only while the
    // client reads its answers.
    for (;;) {
        // Handling the previous request may have closed the connection, through a cut reply or
        // m_closeAfter; requests behind it are then left unanswered.
        if (socket->state() != QAbstractSocket::ConnectedState)
            break;
        if (answersPileUp(socket, *connection)) {
            connection->paused = true;
            // A timer already running is not restarted, so more incoming data doesn't give a
            // client that reads nothing extra time.
            if (!connection->stalled->isActive())
                connection->stalled->start();
            break;
        }
        if (reader.next(&message, &error)) {
            releaseBody(*connection);
            handle(socket, *connection, message);
            continue;
        }
        // No full request and no error means that more bytes are needed, so room for the body is
        // secured first. On failure the 503 is already written and the connection closing.
        if (error.isEmpty() && !reserveBody(socket, *connection))
            return;
        if (!error.isEmpty() || socket->bytesAvailable() == 0)
            break;
        reader.dropRead();
        reader.append(socket->readAll());
        connection->lastActive = m_clock.elapsed();
    }
    reader.dropRead();
    // A request the reader rejects gets no reply of its own; replies already written go out before
    // the connection closes.
    if (!error.isEmpty())
        socket->disconnectFromHost();
}

// Matters only for a paused connection: it resumes reading once the unread replies are back within
// the limit.
void PhotoServiceStandin::answersWritten(QTcpSocket *socket)
{
    const std::shared_ptr<Connection> connection = m_open.value(socket);
    if (!connection || !connection->paused)
        return;
    if (answersPileUp(socket, *connection)) {
        // The client reads, if slowly: it gets the whole time again.
        connection->stalled->start();
        return;
    }
    connection->paused = false;
    connection->stalled->stop();
    // The socket's read buffer may have filled during the pause, and then no new readyRead would
    // come; reading is restarted by hand.
    readFrom(socket);
}

void PhotoServiceStandin::handle(QTcpSocket *socket, Connection &connection, const StandinHttpMessage &message)
{
    LogEntry entry;
    entry.connection = socket->property(kConnectionProperty).toInt();
    // answer also fills in the entry's command, so the sets of silenced and cut commands can be
    // consulted only after it.
    const Reply reply = answer(message, entry);
    const bool silent = m_silentFor.contains(entry.command);
    if (!silent)
        writeLogLine(entry);
    const bool cut = m_cutFor.contains(entry.command);
    // Measured before the entry is moved into the log, as it can't be relied on afterwards.
    const qsizetype bytes = approximateBytes(entry);
    m_log.append(std::move(entry), bytes);
    if (silent)
        return;
    if (m_delayMs > 0) {
        const qsizetype delayed = reply.body.size();
        connection.delayedBytes += delayed;
        // The socket may be deleted before the timer fires, and the guarded pointer is then null.
        // The reply and the cut flag are captured by value, so changing the faults meanwhile
        // doesn't alter this reply.
        QPointer<QTcpSocket> guarded(socket);
        QTimer::singleShot(m_delayMs, this, [this, guarded, reply, cut, delayed] {
            if (!guarded)
                return;
            if (const std::shared_ptr<Connection> open = m_open.value(guarded))
                open->delayedBytes -= delayed;
            send(guarded, reply, cut);
        });
        return;
    }
    send(socket, reply, cut);
}

void PhotoServiceStandin::send(QTcpSocket *socket, const Reply &reply, bool cut)
{
    const QByteArray reason = reply.status == 200 ? "OK" : "Error";
    // With m_closeAfter at 2, the first reply counts 1 and leaves the connection open; the second
    // counts 2, carries "Connection: close" and ends it.
    const int answered = socket->property(kAnsweredProperty).toInt() + 1;
    // A connection closed after this reply says so, as HTTP servers do.
    const bool closing = m_closeAfter > 0 && answered >= m_closeAfter;
    QByteArray message = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reason
        + "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " + QByteArray::number(reply.body.size())
        + (closing ? "\r\nConnection: close" : "") + "\r\n\r\n";
    // The header announces the full length but half the body follows: for 101 bytes,
    // Content-Length says 101 and 50 are sent before the close.
    if (cut) {
        socket->write(message + reply.body.left(reply.body.size() / 2));
        socket->disconnectFromHost();
        return;
    }
    socket->write(message + reply.body);
    socket->setProperty(kAnsweredProperty, answered);
    if (const std::shared_ptr<Connection> connection = m_open.value(socket))
        connection->lastActive = m_clock.elapsed();
    if (closing)
        socket->disconnectFromHost();
}

// Opens the file once to find out whether it can be written, creating it if needed and keeping its
// earlier lines. The path is stored only if that worked.
bool PhotoServiceStandin::setLogFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    m_logPath = path;
    return true;
}

// Finds the account by the email in the request, else by its ticket, else by its user key, and
// gives "-" if none leads anywhere. A field that occurs twice counts with its last non-empty or
// empty value alike.
QString PhotoServiceStandin::accountOf(const LogEntry &entry) const
{
    QString email, ticket, userKey;
    // A share's "email" names whom it goes to, not the account.
    const bool share = entry.command == QLatin1String("media.share_with_emails");
    for (const auto &[name, value] : entry.fields) {
        if (name == QLatin1String("email") && !share)
            email = value;
        else if (name == QLatin1String("ticket"))
            ticket = value;
        else if (name == QLatin1String("user_key"))
            userKey = value;
    }
    if (email.isEmpty() && !ticket.isEmpty())
        email = m_ticketUser.value(ticket);
    // Goes backwards from user key to user id to the email that has this id; an unknown key gives
    // an empty id, which belongs to no account.
    if (email.isEmpty() && !userKey.isEmpty())
        email = m_userIds.key(m_userKeys.value(userKey));
    return email.isEmpty() ? QStringLiteral("-") : email;
}

void PhotoServiceStandin::writeLogLine(const LogEntry &entry)
{
    if (m_logPath.isEmpty())
        return;
    QString line = (entry.command.isEmpty() ? QStringLiteral("-") : entry.command) + u' ' + accountOf(entry);
    if (entry.command == QLatin1String("media.upload"))
        for (const LoggedFile &file : entry.files)
            if (file.fieldName == QLatin1String("Filedata"))
                line += u' ' + QString::number(file.bytes);
    if (entry.command == QLatin1String("media.share_with_emails"))
        for (const auto &[name, value] : entry.fields)
            if (name == QLatin1String("email"))
                line += u' ' + value;
    QFile file(m_logPath);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(line.toUtf8() + '\n');
}

// Checks run from the outside in: path, injected faults, API key, signature, then user. Faults
// come before the key and signature checks, so they also hit requests that would fail those.
PhotoServiceStandin::Reply PhotoServiceStandin::answer(const StandinHttpMessage &message, LogEntry &entry)
{
    entry.fields = message.fields;
    // The log keeps each file's size and picture dimensions but not its contents.
    for (const auto &file : message.files)
        entry.files.append({file.fieldName, file.fileName, file.contentType, file.data.size(), pictureSize(file.data)});
    if (message.path == "/desktop/crash/") {
        entry.command = QStringLiteral("crash");
        // The report is kept before the status is looked at, so one that is answered with an error
        // is recorded too.
        m_crashReports.append(message.body, message.body.size());
        if (m_crashStatus != 200)
            return {m_crashStatus, QByteArrayLiteral("<html><body>Internal Server Error</body></html>")};
        return {200, QByteArrayLiteral("OK")};
    }
    const QString command = message.field(QStringLiteral("command"));
    entry.command = command;
    // Worked out ahead of every early return below, so the log tells whether the signature was
    // right even when a fault decides the reply.
    entry.signatureValid = signatureIsValid(command, message);
    if (message.method != "POST" || message.path != "/api/rest/")
        return {404, QByteArrayLiteral("<html>Not Found</html>")};
    // If several faults are set for one command, the HTTP status wins over the raw reply, and that
    // over the failure.
    if (m_statusFor.contains(command))
        return {m_statusFor.value(command), QByteArrayLiteral("<html>Internal Server Error</html>")};
    if (m_rawFor.contains(command))
        return {200, m_rawFor.value(command)};
    if (m_failFor.contains(command))
        return failure(QStringLiteral("injected failure"), m_failFor.value(command));
    if (message.field(QStringLiteral("api_key")) != m_apiKey)
        return failure(QStringLiteral("unknown API key"), {QStringLiteral("api_key")});
    if (!entry.signatureValid)
        return failure(QStringLiteral("invalid signature"), {QStringLiteral("api_sig")});
    // The auth commands are how a client obtains a user key, so they can't be asked for one.
    if (!command.startsWith(QLatin1String("auth."))) {
        const QString user = m_userKeys.value(message.field(QStringLiteral("user_key")));
        // An unknown key gives an empty user, which would equal a missing requester_id; the
        // isEmpty test keeps a request with neither from passing as signed in.
        if (user.isEmpty() || user != message.field(QStringLiteral("requester_id")))
            return failure(QStringLiteral("not signed in"), {QStringLiteral("user_key")});
        if (message.field(QStringLiteral("response_type")) != QLatin1String("xml-short"))
            return failure(QStringLiteral("unknown response type"), {QStringLiteral("response_type")});
    }
    return answerCommand(command, message);
}

// Computes the signature again from the received fields, in the order they came, and compares it
// with api_sig. For media.exif_upload the file_data field is not part of what is signed.
bool PhotoServiceStandin::signatureIsValid(const QString &command, const StandinHttpMessage &message) const
{
    QList<QPair<QString, QString>> signedFields;
    for (const auto &field : message.fields) {
        if (command == QLatin1String("media.exif_upload") && field.first == QLatin1String("file_data"))
            continue;
        signedFields.append(field);
    }
    return VRKRequest::signatureOfFields(signedFields, m_secret) == message.field(QStringLiteral("api_sig"));
}

// The content goes in as ready XML, so callers have to escape any text that came from a request.
PhotoServiceStandin::Reply PhotoServiceStandin::success(const QString &content)
{
    return {200,
            QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rsp status=\"success\">%1</rsp>\n")
                .arg(content)
                .toUtf8()};
}

PhotoServiceStandin::Reply PhotoServiceStandin::failure(const QString &message, const QStringList &errorNames,
                                                        const QString &value)
{
    // All names share the one value. Passing both texts to a single arg call means that a "%2"
    // inside a name isn't taken for a marker.
    QString errors;
    for (const QString &name : errorNames)
        errors += QStringLiteral("<error name=\"%1\" value=\"%2\"/>").arg(escaped(name), escaped(value));
    return {200,
            QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rsp status=\"fail\"><errors "
                           "type=\"validation\" msg=\"%1\">%2</errors></rsp>\n")
                .arg(escaped(message), errors)
                .toUtf8()};
}

// Relies on answer having checked the key, the signature and, outside the auth commands, the user.
// For the auth commands user may be empty.
PhotoServiceStandin::Reply PhotoServiceStandin::answerCommand(const QString &command, const StandinHttpMessage &message)
{
    const QString user = m_userKeys.value(message.field(QStringLiteral("user_key")));
    const QString mediaId = message.field(QStringLiteral("media_id"));
    const QString tagId = message.field(QStringLiteral("tag_id"));
    const QString ticket = message.field(QStringLiteral("ticket"));

    // A ticket moves from issued to authenticated to redeemed, and each step demands the one
    // before, so it can be redeemed only once.
    if (command == QLatin1String("auth.request_ticket")) {
        const QString number = newId(QStringLiteral("TKT"));
        m_ticketState.insert(number, QStringLiteral("issued"));
        return success(QStringLiteral("<api_ticket number=\"%1\"/>").arg(number));
    }
    if (command == QLatin1String("auth.authenticate_user") || command == QLatin1String("auth.register_user")) {
        const QString email = message.field(QStringLiteral("email"));
        const QString password = message.field(QStringLiteral("password"));
        // A registration makes the account only; signing in with it takes a ticket like any other.
        if (command == QLatin1String("auth.register_user")) {
            // Tested before addAccount, which would otherwise overwrite the password of an
            // existing account.
            if (m_passwords.contains(email))
                return failure(QStringLiteral("account exists"), {QStringLiteral("email")}, email);
            if (email.isEmpty() || password.isEmpty())
                return failure(QStringLiteral("missing fields"), {QStringLiteral("email"), QStringLiteral("password")});
            addAccount(email, password);
            return success();
        }
        // A wrong password leaves the ticket issued, so the client can try again with it; once
        // authenticated it is refused here.
        if (m_ticketState.value(ticket) != QLatin1String("issued"))
            return failure(QStringLiteral("unknown ticket"), {QStringLiteral("ticket")}, ticket);
        if (!m_passwords.contains(email)) {
            return failure(QStringLiteral("unknown account"), {QStringLiteral("email")}, email);
        } else if (m_passwords.value(email) != password) {
            return failure(QStringLiteral("wrong password"), {QStringLiteral("password")});
        }
        m_ticketState.insert(ticket, QStringLiteral("authenticated"));
        m_ticketUser.insert(ticket, email);
        return success();
    }
    if (command == QLatin1String("auth.redeem_ticket")) {
        if (m_ticketState.value(ticket) != QLatin1String("authenticated"))
            return failure(QStringLiteral("ticket not authenticated"), {QStringLiteral("ticket")}, ticket);
        m_ticketState.insert(ticket, QStringLiteral("redeemed"));
        const QString email = m_ticketUser.value(ticket);
        const QString userId = m_userIds.value(email);
        // Each redemption makes a new key and leaves older ones in place, so a user may be signed
        // in several times at once.
        const QString key = newId(QStringLiteral("UKEY"));
        m_userKeys.insert(key, userId);
        return success(QStringLiteral("<api_user key=\"%1\"><user id=\"%2\" email=\"%3\"/></api_user>")
                           .arg(key, userId, escaped(email)));
    }
    if (command == QLatin1String("media.upload")) {
        // Only the first file counts, and it has to be in the Filedata field. Its contents aren't
        // stored with the media, just the owner.
        if (message.files.isEmpty() || message.files.first().fieldName != QLatin1String("Filedata"))
            return failure(QStringLiteral("no file"), {QStringLiteral("Filedata")});
        const QString id = newId(QStringLiteral("M"));
        m_media.insert(id, Media {user, {}, {}});
        return success(QStringLiteral("<media id=\"%1\" title=\"%2\" processing_state=\"2\" rotation_state=\"0\" "
                                      "owner_id=\"%3\"/>")
                           .arg(id, escaped(message.files.first().fileName), user));
    }
    if (command == QLatin1String("media.exif_upload")) {
        QString text
            = QString::fromLatin1(QByteArray::fromBase64(message.field(QStringLiteral("file_data")).toLatin1()));
        // Worked out before the call, because the text is moved away in the same argument list.
        // 1000 decoded bytes become 1000 characters and count as 2000.
        const qsizetype bytes = 2 * text.size();
        m_exifTexts.append(std::move(text), bytes);
        return success();
    }
    if (command == QLatin1String("media.get_info")) {
        if (!m_media.contains(mediaId))
            return failure(QStringLiteral("unknown media"), {QStringLiteral("media_id")}, mediaId);
        // operator[] would create a missing entry, so the contains test above has to come first.
        const Media &media = m_media[mediaId];
        QString tags;
        // Boxes belong to the media, not to a tag, so the full list is repeated under every tag: 2
        // tags and 3 boxes give 6 bounding_box elements. Without a tag no box is shown.
        for (const QString &tag : media.tags) {
            QString boxes;
            for (const QString &box : media.boxes)
                boxes += QStringLiteral("<bounding_box id=\"%1\"/>").arg(box);
            tags += QStringLiteral("<tag id=\"%1\">%2</tag>").arg(tag, boxes);
        }
        return success(QStringLiteral("<media id=\"%1\" processing_state=\"2\" owner_id=\"%2\"><icon id=\"I9\" "
                                      "url=\"http://127.0.0.1/%1.jpg\"/><ratings value=\"0\"/>%3</media>")
                           .arg(mediaId, media.owner, tags));
    }
    if (command == QLatin1String("media.create_bounding_box")) {
        if (!m_media.contains(mediaId))
            return failure(QStringLiteral("unknown media"), {QStringLiteral("media_id")}, mediaId);
        const QString id = newId(QStringLiteral("B"));
        // Only the id is kept; position and size are just echoed in the reply.
        m_media[mediaId].boxes.append(id);
        return success(QStringLiteral("<bounding_box id=\"%1\" x=\"%2\" y=\"%3\" width=\"%4\" height=\"%5\"><media "
                                      "id=\"%6\"/></bounding_box>")
                           .arg(id, escaped(message.field(QStringLiteral("x"))),
                                escaped(message.field(QStringLiteral("y"))),
                                escaped(message.field(QStringLiteral("width"))),
                                escaped(message.field(QStringLiteral("height"))), mediaId));
    }
    if (command == QLatin1String("tag.create")) {
        const QString id = newId(QStringLiteral("T"));
        m_tags.insert(id, TagState {user, {}, {}, {}, {}});
        return success(QStringLiteral("<tag id=\"%1\" created=\"2010-01-01 12:00:00\" modified=\"2010-01-01 "
                                      "12:00:00\"/>")
                           .arg(id));
    }
    if (command == QLatin1String("tag.get_info")) {
        if (!m_tags.contains(tagId))
            return failure(QStringLiteral("unknown tag"), {QStringLiteral("tag_id")}, tagId);
        const TagState &tag = m_tags[tagId];
        // Persons are stored as finished XML. A tag without a person looks up an empty id and adds
        // nothing.
        QString content = m_persons.value(tag.person);
        for (const QString &place : tag.places)
            content += QStringLiteral("<place id=\"%1\"/>").arg(place);
        for (const QString &media : tag.media)
            content += QStringLiteral("<media id=\"%1\"/>").arg(media);
        for (const QString &icon : tag.icons)
            content += QStringLiteral("<bounding_box><icon id=\"%1\"/></bounding_box>").arg(icon);
        return success(QStringLiteral("<tag id=\"%1\">%2</tag>").arg(tagId, content));
    }
    if (command == QLatin1String("tag.add_icon")) {
        const QString id = newId(QStringLiteral("I"));
        // An unknown tag still gets a successful reply, but its icon is not recorded; the test
        // keeps operator[] from creating the tag.
        if (m_tags.contains(tagId))
            m_tags[tagId].icons.append(id);
        const QSize size = message.files.isEmpty() ? QSize() : pictureSize(message.files.first().data);
        return success(QStringLiteral("<icon id=\"%1\" width=\"%2\" height=\"%3\" url=\"http://127.0.0.1/%1.jpg\" "
                                      "created=\"2010-01-01 12:00:00\"/>")
                           .arg(id)
                           .arg(size.width())
                           .arg(size.height()));
    }
    if (command == QLatin1String("media.connect_to_tag")) {
        if (!m_media.contains(mediaId) || !m_tags.contains(tagId))
            return failure(QStringLiteral("unknown media or tag"),
                           {QStringLiteral("media_id"), QStringLiteral("tag_id")});
        // The link is stored on both sides, as each get_info reads only its own. Connecting the
        // same pair twice lists it twice.
        m_media[mediaId].tags.append(tagId);
        m_tags[tagId].media.append(mediaId);
        return success();
    }
    if (command == QLatin1String("tag.add_person")) {
        if (!m_tags.contains(tagId))
            return failure(QStringLiteral("unknown tag"), {QStringLiteral("tag_id")}, tagId);
        const QString id = newId(QStringLiteral("P"));
        const QString email = message.field(QStringLiteral("email"));
        const QString person
            = QStringLiteral("<person id=\"%1\" first_name=\"%2\" last_name=\"%3\"><emails>%4</emails></person>")
                  .arg(id, escaped(message.field(QStringLiteral("first_name"))),
                       escaped(message.field(QStringLiteral("last_name"))),
                       email.isEmpty() ? QString() : QStringLiteral("<email email=\"%1\"/>").arg(escaped(email)));
        m_persons.insert(id, person);
        // A tag has one person, so a later call replaces the earlier one, whereas places and icons
        // add up.
        m_tags[tagId].person = id;
        return success(person);
    }
    if (command == QLatin1String("tag.add_place")) {
        if (!m_tags.contains(tagId))
            return failure(QStringLiteral("unknown tag"), {QStringLiteral("tag_id")}, tagId);
        const QString id = newId(QStringLiteral("PL"));
        m_tags[tagId].places.append(id);
        return success(QStringLiteral("<place id=\"%1\"/>").arg(id));
    }
    // Nothing is stored here; the recipients can be found in the log entry's fields and in the log
    // file.
    if (command == QLatin1String("media.share_with_emails")) {
        if (!m_media.contains(mediaId))
            return failure(QStringLiteral("unknown media"), {QStringLiteral("media_id")}, mediaId);
        return success();
    }
    return failure(QStringLiteral("unknown command"), {QStringLiteral("command")}, command);
}
