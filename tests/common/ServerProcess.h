#pragma once

// A real HTTP server from the system run by a test on a loopback address of this machine, with a configuration
// of the test's own: the program, its arguments and the configuration for a port are given by the server's
// helper (NginxProxy, ApacheProxy).
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <functional>

namespace testsupport {

// Stops a process the test started: politely, then for good.
inline void stopProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished();
}

class ServerProcess
{
public:
    explicit ServerProcess(const QHostAddress &listen)
        : m_listen(listen)
    { }
    ~ServerProcess() { stopProcess(m_process); }
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    // Zero when the server is missing or did not start.
    quint16 port() const { return m_port; }
    QString endpoint() const { return QStringLiteral("http://%1:%2").arg(hostText()).arg(m_port); }
    // The address as a URL and the servers' listen directives write it: an IPv6 one in brackets.
    QString hostText() const
    {
        return m_listen.protocol() == QAbstractSocket::IPv6Protocol ? u'[' + m_listen.toString() + u']'
                                                                    : m_listen.toString();
    }

protected:
    // Starts `program` with the arguments once `configure` has written its configuration for a free port, and
    // waits until it takes connections there. A free port is taken by the server in a moment; another program
    // may take it first, so a few are tried.
    void start(const QString &program, const QStringList &arguments, const std::function<bool(quint16)> &configure)
    {
        for (int attempt = 0; attempt < 5 && !m_port; ++attempt) {
            const quint16 port = freePort();
            if (!port || !configure(port))
                return;
            m_process.setProcessChannelMode(QProcess::ForwardedChannels);
            m_process.start(program, arguments);
            if (!m_process.waitForStarted())
                return;
            QElapsedTimer elapsed;
            elapsed.start();
            while (m_process.state() == QProcess::Running && !accepts(port) && elapsed.elapsed() < 10000)
                QThread::msleep(50);
            if (m_process.state() == QProcess::Running && accepts(port))
                m_port = port;
            else
                stopProcess(m_process);
        }
    }
    static bool writeFile(const QString &path, const QString &text)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0;
    }

private:
    quint16 freePort() const
    {
        QTcpServer probe;
        return probe.listen(m_listen) ? probe.serverPort() : 0;
    }
    bool accepts(quint16 port) const
    {
        QTcpSocket client;
        client.connectToHost(m_listen, port);
        return client.waitForConnected(1000);
    }
    QHostAddress m_listen;
    QProcess m_process;
    quint16 m_port = 0;
};

} // namespace testsupport
