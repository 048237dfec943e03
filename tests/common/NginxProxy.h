#pragma once

// nginx from the system as a reverse proxy on this machine in front of a service on 127.0.0.1, with its own
// prefix and configuration in a folder of the test's. It listens on the loopback address `listen` (127.0.0.1 or
// ::1); `keepAlive` is its keepalive_timeout towards the client and the service ("1s": idle connections close
// after a second; "0": every reply says "Connection: close").
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace testsupport {

class NginxProxy
{
public:
    NginxProxy(const QString &folder, quint16 upstreamPort, const QString &keepAlive = QStringLiteral("75s"),
               const QHostAddress &listen = QHostAddress(QHostAddress::LocalHost))
        : m_listen(listen)
    {
        const QString nginx = QStandardPaths::findExecutable(QStringLiteral("nginx"),
                                                             {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        if (nginx.isEmpty() || !QDir().mkpath(folder + QStringLiteral("/temp")))
            return;
        // A free port is taken by nginx in a moment; another program may take it first, so try a few.
        for (int attempt = 0; attempt < 5 && !m_port; ++attempt) {
            const quint16 port = freePort();
            const QString config = folder + QStringLiteral("/nginx.conf");
            QFile file(config);
            if (!port || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return;
            file.write(QStringLiteral("daemon off;\nmaster_process off;\nworker_processes 1;\npid %1/nginx.pid;\n"
                                      "error_log %1/error.log warn;\nevents { worker_connections 64; }\n"
                                      "http {\n  access_log off;\n  client_body_temp_path %1/temp/body;\n"
                                      "  proxy_temp_path %1/temp/proxy;\n  fastcgi_temp_path %1/temp/fastcgi;\n"
                                      "  uwsgi_temp_path %1/temp/uwsgi;\n  scgi_temp_path %1/temp/scgi;\n"
                                      "  client_max_body_size 64m;\n  keepalive_timeout %4;\n"
                                      "  upstream service { server 127.0.0.1:%3; keepalive 4; keepalive_timeout %4; }\n"
                                      "  server {\n    listen %5:%2;\n    location / {\n"
                                      "      proxy_pass http://service;\n      proxy_http_version 1.1;\n"
                                      "      proxy_set_header Connection \"\";\n    }\n  }\n}\n")
                           .arg(folder)
                           .arg(port)
                           .arg(upstreamPort)
                           .arg(keepAlive, hostText())
                           .toUtf8());
            file.close();
            m_process.setProcessChannelMode(QProcess::ForwardedChannels);
            m_process.start(nginx,
                            {QStringLiteral("-p"), folder, QStringLiteral("-c"), config, QStringLiteral("-e"),
                             folder + QStringLiteral("/error.log")});
            if (!m_process.waitForStarted())
                return;
            QElapsedTimer elapsed;
            elapsed.start();
            while (m_process.state() == QProcess::Running && !accepts(port) && elapsed.elapsed() < 10000)
                QThread::msleep(50);
            if (m_process.state() == QProcess::Running && accepts(port))
                m_port = port;
            else
                stop();
        }
    }
    ~NginxProxy() { stop(); }
    NginxProxy(const NginxProxy &) = delete;
    NginxProxy &operator=(const NginxProxy &) = delete;

    // Zero when nginx is missing or did not start.
    quint16 port() const { return m_port; }
    QString endpoint() const { return QStringLiteral("http://%1:%2").arg(hostText()).arg(m_port); }

private:
    // The address as a URL and nginx's listen directive write it: an IPv6 one in brackets.
    QString hostText() const
    {
        return m_listen.protocol() == QAbstractSocket::IPv6Protocol ? u'[' + m_listen.toString() + u']'
                                                                    : m_listen.toString();
    }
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
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished();
    }

    QHostAddress m_listen;
    QProcess m_process;
    quint16 m_port = 0;
};

} // namespace testsupport
