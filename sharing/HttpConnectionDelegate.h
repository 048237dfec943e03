#pragma once

#include <QString>

#include <memory>

class HttpConnection;
struct HttpReply;

// What a connection reports, on the thread that owns it. The default bodies ignore the event.
class HttpConnectionDelegate
{
public:
    virtual ~HttpConnectionDelegate() = default;

    // Connecting ended; `error` is empty on success.
    virtual void connectionDidConnectToHostError(HttpConnection *connection, const QString &host, const QString &error)
    {
        (void)connection, (void)host, (void)error;
    }
    // The connection closed, from either side.
    virtual void connectionDidDisconnectFromHost(HttpConnection *connection, const QString &host)
    {
        (void)connection, (void)host;
    }
    virtual void connectionDidReceiveResponse(HttpConnection *connection, const std::shared_ptr<HttpReply> &reply)
    {
        (void)connection, (void)reply;
    }
    // A fault while the connection was open: a broken reply, a reply too large, a time-out.
    virtual void connectionDidReceiveError(HttpConnection *connection, const QString &error)
    {
        (void)connection, (void)error;
    }
};
