#pragma once

// The component the connection pool tells about the connection of its host.
class CustomConnectionManager
{
public:
    virtual ~CustomConnectionManager() = default;

    virtual void connectionOpened() { }
    // Connecting failed, or the open connection had an error (it is then closed as well).
    virtual void connectionFailed() { }
    virtual void connectionClosed() { }
};
