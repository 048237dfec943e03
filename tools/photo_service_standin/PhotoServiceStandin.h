#pragma once

#include "StandinHttpMessage.h"
#include "StandinRecentRecords.h"
#include "StandinRequestReader.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QStringList>
#include <QTcpServer>

#include <memory>

class QTcpSocket;
class QTimer;

// A loopback stand-in of the photo web service for tests and demos. It speaks HTTP/1.1 with keep-alive on
// 127.0.0.1, answers the REST commands from state it keeps by identifier, checks the API key, the
// signature and the signed-in user of every request, logs every request in order, and can be told to
// misbehave in the ways a real service or network does.
//
// What it holds for a connection is bounded whatever the client sends: the request being read (to the
// reader's header and body limits) and at most kMaximumUnreadAnswerBytes of answers the client has not read,
// plus the answer that went past them. It reads no more of a client's requests while its answers wait
// unread, and closes the connection when the client has read none of them for kStalledClientMs. What it
// keeps of the requests answered is bounded too: the most recent ones (StandinRecentRecords).
//
// What it holds for all connections together is bounded as well. It keeps as many connections open as its
// open files allow, less a reserve; at that limit each new connection closes the one that has been idle the
// longest, and while none is idle it accepts no more until one closes (new clients wait to be accepted). The
// bodies of requests not yet whole may hold kMaximumUnfinishedBodyBytes in all; a request whose body would go
// past it is answered "503 Service Unavailable" at once, without reading its body.
class PhotoServiceStandin : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype kMaximumUnreadAnswerBytes = qsizetype(1) << 20;
    static constexpr int kStalledClientMs = 10000;
    // How many bytes of a connection wait in its socket before they are read as requests.
    static constexpr qsizetype kReadChunkBytes = 64 * 1024;
    static constexpr qsizetype kMaximumUnfinishedBodyBytes = qsizetype(256) << 20;
    // Open files kept for what is not a connection (the log, pictures being read, the event loop's own).
    static constexpr int kReservedFiles = 64;

    struct LoggedFile
    {
        QString fieldName;
        QString fileName;
        QByteArray contentType;
        qsizetype bytes = 0;
        QSize pixels; // empty when the part is no picture
    };
    struct LogEntry
    {
        int connection = 0;
        QString command; // "crash" for the crash endpoint
        QList<QPair<QString, QString>> fields;
        QList<LoggedFile> files;
        bool signatureValid = false;
    };

    PhotoServiceStandin(const QString &apiKey, const QString &signingSecret, QObject *parent = nullptr);
    ~PhotoServiceStandin() override;

    // Listens on 127.0.0.1; port 0 picks a free port.
    bool listen(quint16 port = 0);
    quint16 port() const { return m_port; }
    // Serves https with this certificate and key from now on.
    void setTlsIdentity(const QSslCertificate &certificate, const QSslKey &key);

    // Accounts that can sign in.
    void addAccount(const QString &email, const QString &password);

    // The most recent requests, oldest first.
    const QList<LogEntry> &log() const { return m_log.list(); }
    // Appends one line to the file for each request answered from now on: the command, the account it acts
    // for ("-" when none) and, for a photo upload, the photo's byte count, for a share, its addresses (as the
    // request lists them, apart by commas). False when it cannot be opened.
    bool setLogFile(const QString &path);
    QStringList commands() const;
    void clearLog() { m_log.clear(); }
    // The decoded EXIF text of each recent media.exif_upload, in order.
    const QStringList &exifTexts() const { return m_exifTexts.list(); }
    // The body of each recent crash report posted.
    const QList<QByteArray> &crashReports() const { return m_crashReports.list(); }
    int connectionsAccepted() const { return m_connections; }
    int connectionsOpen() const { return int(m_open.size()); }
    // How many connections may be open at once.
    int maximumConnections() const { return m_maximumConnections; }

    // Fault switches.
    void setRefuseConnections(bool refuse);
    void setHttpStatusForCommand(const QString &command, int status);
    void setFailureForCommand(const QString &command, const QStringList &errorNames);
    // The body sent instead of the reply (not XML, huge, deeply nested...).
    void setRawReplyForCommand(const QString &command, const QByteArray &body);
    void setNoReplyForCommand(const QString &command);
    // Sends half of the reply to the command, then closes.
    void setCutReplyForCommand(const QString &command);
    // Closes each connection after answering this many requests on it (0: never).
    void setCloseAfterRequests(int count) { m_closeAfter = count; }
    void setReplyDelay(int milliseconds) { m_delayMs = milliseconds; }
    // Every user key given so far stops working, as when the service ends its sessions.
    void endSessions() { m_userKeys.clear(); }
    void forgetMedia(const QString &mediaId);
    void forgetTag(const QString &tagId);
    void setCrashStatus(int status) { m_crashStatus = status; }
    void clearFaults();

private:
    struct Reply
    {
        int status = 200;
        QByteArray body;
    };
    struct Media
    {
        QString owner;
        QStringList tags;
        QStringList boxes;
    };
    struct TagState
    {
        QString owner;
        QString person;
        QStringList places;
        QStringList media;
        QStringList icons;
    };

    // What the stand-in holds for one open connection besides its socket.
    struct Connection
    {
        StandinRequestReader reader;
        qsizetype delayedBytes = 0; // answers held back by the reply delay
        bool paused = false; // no request is read while the client leaves its answers unread
        QTimer *stalled = nullptr; // closes the connection of a client that reads none of them
        qsizetype reservedBodyBytes = 0; // of the unfinished bodies' budget, for the request being read
        qint64 lastActive = 0; // when it last sent or was answered, for closing the idlest
    };

    void acceptConnections();
    void connectionClosed(QTcpSocket *socket);
    // Closes the connection that has been idle the longest; false when none is idle.
    bool closeIdlestConnection();
    // Takes the body of the request being read out of the budget, or answers 503 when it does not fit.
    bool reserveBody(QTcpSocket *socket, Connection &connection);
    void releaseBody(Connection &connection);
    void readFrom(QTcpSocket *socket);
    void answersWritten(QTcpSocket *socket);
    bool answersPileUp(QTcpSocket *socket, const Connection &connection) const;
    void handle(QTcpSocket *socket, Connection &connection, const StandinHttpMessage &message);
    void send(QTcpSocket *socket, const Reply &reply, bool cut);
    void writeLogLine(const LogEntry &entry);
    QString accountOf(const LogEntry &entry) const;
    Reply answer(const StandinHttpMessage &message, LogEntry &entry);
    Reply answerCommand(const QString &command, const StandinHttpMessage &message);
    bool signatureIsValid(const QString &command, const StandinHttpMessage &message) const;
    static Reply success(const QString &content = QString());
    static Reply failure(const QString &message, const QStringList &errorNames, const QString &value = QString());
    QString newId(const QString &prefix);

    QString m_apiKey;
    QString m_secret;
    QTcpServer *m_server = nullptr;
    quint16 m_port = 0;
    QSslCertificate m_certificate;
    QSslKey m_key;
    int m_connections = 0;
    int m_nextId = 1;

    QHash<QString, QString> m_passwords; // e-mail → password
    QHash<QString, QString> m_userIds; // e-mail → user id
    QHash<QString, QString> m_userKeys; // user key → user id
    QHash<QString, QString> m_ticketState; // ticket → "issued", "authenticated", "redeemed"
    QHash<QString, QString> m_ticketUser; // ticket → e-mail
    QHash<QString, Media> m_media;
    QHash<QString, TagState> m_tags;
    QHash<QString, QString> m_persons; // person id → xml

    QHash<QTcpSocket *, std::shared_ptr<Connection>> m_open;
    int m_maximumConnections = 0;
    QElapsedTimer m_clock;
    bool m_warnedAtLimit = false;
    qsizetype m_reservedBodyBytes = 0;
    StandinRecentRecords<LogEntry> m_log;
    QString m_logPath;
    StandinRecentRecords<QString> m_exifTexts;
    StandinRecentRecords<QByteArray> m_crashReports;

    bool m_refuse = false;
    QHash<QString, int> m_statusFor;
    QHash<QString, QStringList> m_failFor;
    QHash<QString, QByteArray> m_rawFor;
    QSet<QString> m_silentFor;
    QSet<QString> m_cutFor;
    int m_closeAfter = 0;
    int m_delayMs = 0;
    int m_crashStatus = 200;
};
