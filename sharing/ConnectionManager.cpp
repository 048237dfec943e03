/*
 * Keeps one connection per host key and carries requests over it, from sending to reply or
 * failure. A request waits in m_pending until its host is connected, then moves to m_requests,
 * keyed by the wire request that the connection handles. The connection reports back through the
 * delegate methods, which take a request out of these maps before telling it the outcome, so it is
 * told once. A CustomConnectionManager registered for the host hears when the connection opens,
 * fails or closes.
 */
#include "ConnectionManager.h"

#include "CustomConnectionManager.h"
#include "HttpConnection.h"
#include "HttpReply.h"
#include "HttpRequest.h"
#include "ServiceSettings.h"

#include <QDebug>

ConnectionManager &ConnectionManager::sharedManager()
{
    // The shared instance is never deleted, so its destructor does not run when the program exits.
    static ConnectionManager *pool = new ConnectionManager();
    return *pool;
}

ConnectionManager::ConnectionManager() = default;

// Connections are shared pointers and may outlive this object, so they must stop calling it as
// their delegate.
ConnectionManager::~ConnectionManager()
{
    for (const auto &connection : std::as_const(m_connections))
        connection->setDelegate(nullptr);
}

// A null manager removes the host's registration.
void ConnectionManager::setManagerForHost(CustomConnectionManager *manager, const QString &hostKey)
{
    if (manager)
        m_managers.insert(hostKey, manager);
    else
        m_managers.remove(hostKey);
}

CustomConnectionManager *ConnectionManager::managerFor(const QString &hostKey) const
{
    return m_managers.value(hostKey);
}

// Delegate callbacks bring only a raw pointer, so the key is found by searching the map. The
// result is empty once the connection has left the map, so callers must ask before they remove it.
QString ConnectionManager::hostKeyOf(const HttpConnection *connection) const
{
    for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it)
        if (it.value().get() == connection)
            return it.key();
    return QString();
}

bool ConnectionManager::isConnectedForHost(const QString &hostKey) const
{
    const auto connection = m_connections.value(hostKey);
    return connection && connection->isConnected();
}

std::shared_ptr<HttpConnection> ConnectionManager::connectionForHost(const QString &hostKey)
{
    std::shared_ptr<HttpConnection> connection = m_connections.value(hostKey);
    if (connection && connection->isClosing()) {
        // The server closes it after the reply that has come: what was queued behind that reply was never
        // written, and goes first on the new connection.
        QList<std::shared_ptr<HttpRequest>> queued;
        // The requests leave m_requests here because send() enters them again once the new
        // connection is open.
        for (const auto &wire : connection->takeQueuedRequests())
            if (const auto request = m_requests.take(wire.get()))
                queued.append(request);
        // sendRequest has already put its new request in m_pending, so with A and B queued and C
        // new the order becomes A, B, C.
        m_pending[hostKey] = queued + m_pending.value(hostKey);
        // Without a delegate, late events of the old connection cannot be mistaken for events of
        // its successor.
        connection->setDelegate(nullptr);
        m_connections.remove(hostKey);
        connection.reset();
    }
    if (!connection) {
        QString error;
        connection = HttpConnection::create(QUrl(hostKey), &error);
        if (!connection) {
            qWarning("Web service: no connection can be made: %s", qPrintable(error));
            return nullptr;
        }
        connection->setRequestTimeout(m_timeoutSeconds);
        if (m_sslConfiguration)
            connection->setSslConfiguration(*m_sslConfiguration);
    }
    if (!connection->isConnected()) {
        // The delegate and the map entry are set before connect(), so that a callback finds its
        // host key however early it comes.
        connection->setDelegate(this);
        m_connections.insert(hostKey, connection);
        connection->connect();
    }
    return connection;
}

void ConnectionManager::sendRequest(const std::shared_ptr<HttpRequest> &request)
{
    if (!request)
        return;
    const QString hostKey = request->hostKey();
    if (isConnectedForHost(hostKey)) {
        send(hostKey, request);
        return;
    }
    // The request has to be in m_pending before connecting starts, because a successful connect
    // sends what it finds there.
    m_pending[hostKey].append(request);
    if (!connectionForHost(hostKey)) {
        // Nothing will ever connect: the request fails now rather than wait for good.
        m_pending.remove(hostKey);
        m_lastErrors.insert(hostKey, QStringLiteral("no connection can be made to the web service"));
        m_refusedReplies.remove(hostKey);
        request->didGetError(QStringLiteral("no connection can be made to the web service"));
        if (CustomConnectionManager *manager = managerFor(hostKey))
            manager->connectionFailed();
    }
}

// Needs a connection for the host in m_connections, since the looked-up pointer is used unchecked.
// The request is entered in m_requests before it is handed over, so that its reply can be matched.
void ConnectionManager::send(const QString &hostKey, const std::shared_ptr<HttpRequest> &request)
{
    m_requests.insert(request->ckRequest().get(), request);
    m_connections.value(hostKey)->sendRequest(request->ckRequest());
}

void ConnectionManager::disconnectForHost(const QString &hostKey)
{
    if (const auto connection = m_connections.value(hostKey))
        connection->disconnect();
}

// Empties both maps of the host's requests before returning, so a request that a callback sends
// afterwards is not swept up with the failed ones.
QList<std::shared_ptr<HttpRequest>> ConnectionManager::takeRequestsOfHost(const QString &hostKey)
{
    QList<std::shared_ptr<HttpRequest>> taken;
    for (auto it = m_requests.begin(); it != m_requests.end();) {
        if (it.value()->hostKey() == hostKey) {
            taken.append(it.value());
            it = m_requests.erase(it);
        } else {
            ++it;
        }
    }
    taken.append(m_pending.take(hostKey));
    return taken;
}

void ConnectionManager::connectionDidConnectToHostError(HttpConnection *connection, const QString &host,
                                                        const QString &error)
{
    (void)host;
    const QString hostKey = hostKeyOf(connection);
    CustomConnectionManager *manager = managerFor(hostKey);
    // An empty error text means that the connection was made.
    if (error.isEmpty()) {
        m_lastErrors.remove(hostKey);
        m_refusedReplies.remove(hostKey);
        // take() empties the waiting list before the first send, so the loop runs over its own
        // copy.
        for (const auto &request : m_pending.take(hostKey))
            send(hostKey, request);
        if (manager)
            manager->connectionOpened();
        return;
    }
    qWarning("Web service: could not connect: %s", qPrintable(error));
    m_lastErrors.insert(hostKey, error);
    m_refusedReplies.remove(hostKey);
    // The component ends the run that waited; the requests are told why and let go.
    for (const auto &request : takeRequestsOfHost(hostKey))
        request->didGetError(error);
    if (manager)
        manager->connectionFailed();
}

void ConnectionManager::connectionDidReceiveError(HttpConnection *connection, const QString &error)
{
    const QString hostKey = hostKeyOf(connection);
    qWarning("Web service: connection error: %s", qPrintable(error));
    m_lastErrors.insert(hostKey, error);
    // The mark describes the latest error only, so an error without a refused reply clears it.
    if (connection->replyRefused())
        m_refusedReplies.insert(hostKey);
    else
        m_refusedReplies.remove(hostKey);
    // Holds the connection alive through the callbacks below, which might drop it from the map,
    // because it is still used at the end.
    auto keep = m_connections.value(hostKey);
    for (const auto &request : takeRequestsOfHost(hostKey))
        request->didGetError(error);
    if (CustomConnectionManager *manager = managerFor(hostKey))
        manager->connectionFailed();
    // Disconnecting comes last: the requests have already been taken and told, so a disconnect
    // callback cannot end them a second time.
    connection->forceDisconnect();
}

void ConnectionManager::connectionDidDisconnectFromHost(HttpConnection *connection, const QString &host)
{
    const QString hostKey = hostKeyOf(connection);
    // Taking the connection out of the map makes the resends below open a new one, while `keep`
    // holds the old object alive for the rest of the method.
    auto keep = m_connections.take(hostKey);
    if (keep)
        keep->setDelegate(nullptr);
    // A closed connection is no fault: servers close idle connections, or after each reply. What was never
    // written goes out on a new connection; what was written and is not answered may have been acted on, so it
    // is not sent again: it ends as a failed reply would.
    QList<std::shared_ptr<HttpRequest>> again;
    // Unsent requests must be taken before takeRequestsOfHost, which would otherwise count them as
    // orphans. With A written, B unsent and C pending, A is told that its connection was lost, and
    // B and then C are sent again.
    for (const auto &wire : connection->takeUnsentRequests())
        if (const auto request = m_requests.take(wire.get()))
            again.append(request);
    again.append(m_pending.take(hostKey));
    const QList<std::shared_ptr<HttpRequest>> orphans = takeRequestsOfHost(hostKey);
    if (CustomConnectionManager *manager = managerFor(hostKey))
        manager->connectionClosed();
    for (const auto &request : orphans)
        request->didLoseConnection(QStringLiteral("the connection to %1 closed before the reply came").arg(host));
    for (const auto &request : again)
        sendRequest(request);
}

void ConnectionManager::connectionDidReceiveResponse(HttpConnection *connection,
                                                     const std::shared_ptr<HttpReply> &reply)
{
    (void)connection;
    // A reply that names no request cannot be matched to one, so it is dropped.
    if (!reply || !reply->request)
        return;
    // Taking the request out means that a second reply to it finds nothing, and a later disconnect
    // does not report it as lost.
    const std::shared_ptr<HttpRequest> request = m_requests.take(reply->request.get());
    if (request)
        request->didGetResponse(reply);
}
