#pragma once

#include "HttpConnectionDelegate.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QSslConfiguration>
#include <QString>

#include <memory>
#include <optional>

class CustomConnectionManager;
class HttpConnection;
class HttpFormRequest;
class HttpRequest;

// The process's pool of web-service connections: one persistent connection per host (scheme, host and
// port), each request handed to the connection of its host and its reply handed back to it. A request
// given while its host is not connected waits until the connection opens. The component registered for
// a host hears when its connection opens, fails or closes. Main thread only.
class ConnectionManager : public HttpConnectionDelegate
{
public:
    static ConnectionManager &sharedManager();

    ConnectionManager();
    ~ConnectionManager() override;
    ConnectionManager(const ConnectionManager &) = delete;
    ConnectionManager &operator=(const ConnectionManager &) = delete;

    // The component told about the connection events of the host key ("scheme://host:port"); null removes it.
    void setManagerForHost(CustomConnectionManager *manager, const QString &hostKey);

    bool isConnectedForHost(const QString &hostKey) const;
    // The pooled connection of the host, connecting when it is not connected; null when no connection can
    // be made for it.
    std::shared_ptr<HttpConnection> connectionForHost(const QString &hostKey);
    void sendRequest(const std::shared_ptr<HttpRequest> &request);
    void disconnectForHost(const QString &hostKey);

    // Applied to connections made from now on.
    void setRequestTimeout(double seconds) { m_timeoutSeconds = seconds; }
    void setSslConfiguration(const QSslConfiguration &configuration) { m_sslConfiguration = configuration; }

    // Requests waiting for a reply, and requests waiting for their connection to open.
    int waitingRequests() const { return int(m_requests.size()); }
    int pendingRequests(const QString &hostKey) const { return int(m_pending.value(hostKey).size()); }
    // What the last failure of the host's connection was; empty when it has not failed.
    QString lastErrorForHost(const QString &hostKey) const { return m_lastErrors.value(hostKey); }
    // Whether that failure was a reply that came and could not be read, rather than no reply at all.
    bool lastErrorWasAReply(const QString &hostKey) const { return m_refusedReplies.contains(hostKey); }

    void connectionDidConnectToHostError(HttpConnection *connection, const QString &host,
                                         const QString &error) override;
    void connectionDidDisconnectFromHost(HttpConnection *connection, const QString &host) override;
    void connectionDidReceiveResponse(HttpConnection *connection, const std::shared_ptr<HttpReply> &reply) override;
    void connectionDidReceiveError(HttpConnection *connection, const QString &error) override;

private:
    QString hostKeyOf(const HttpConnection *connection) const;
    CustomConnectionManager *managerFor(const QString &hostKey) const;
    void send(const QString &hostKey, const std::shared_ptr<HttpRequest> &request);
    // Every request of the host that waits for a reply or for its connection.
    QList<std::shared_ptr<HttpRequest>> takeRequestsOfHost(const QString &hostKey);

    QHash<QString, CustomConnectionManager *> m_managers;
    QHash<QString, std::shared_ptr<HttpConnection>> m_connections;
    QHash<const HttpFormRequest *, std::shared_ptr<HttpRequest>> m_requests;
    QHash<QString, QList<std::shared_ptr<HttpRequest>>> m_pending;
    QHash<QString, QString> m_lastErrors;
    QSet<QString> m_refusedReplies;
    double m_timeoutSeconds = 120.0;
    std::optional<QSslConfiguration> m_sslConfiguration;
};
