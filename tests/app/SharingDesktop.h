#pragma once

// What the sharing end-to-end tests put around the program, as users have it: a session bus with or without a
// keyring (unlocked, or locked so that it asks first), and a real HTTP server in front of the service.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace e2e {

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

// A session bus of the test's own, and on it the desktop's keyring as the test wants it:
// - Unlocked: the keyring running and open, as after a log-in; it keeps the account's password between runs.
// - Locked: a login keyring with a password, the daemon started without it, so that reading or writing a
//   secret first asks the user to unlock it (the prompt comes as a window on the program's display).
// - None: a bus on which no Secret Service runs and none can be started.
class PrivateKeyring
{
public:
    enum class Mode { Unlocked, Locked, None };

    // `folder` holds the bus's configuration; the keyring's files go where the environment's XDG_DATA_HOME says.
    explicit PrivateKeyring(const QProcessEnvironment &environment, Mode mode = Mode::Unlocked,
                            const QString &folder = QString())
        : m_environment(environment)
    {
        for (const char *tool : {"gnome-keyring-daemon", "dbus-daemon", "dbus-send", "secret-tool"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                return;
        QStringList busArguments {QStringLiteral("--nofork"), QStringLiteral("--print-address=1")};
        if (mode == Mode::None) {
            // The standard session bus but without its service folders: nothing can be started on demand.
            const QString config = folder + QStringLiteral("/bus.conf");
            QFile file(config);
            if (!file.open(QIODevice::WriteOnly))
                return;
            file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                       "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>"
                       "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                       "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
            file.close();
            busArguments << QStringLiteral("--config-file=") + config;
        } else {
            busArguments << QStringLiteral("--session");
        }
        // What the bus starts (the keyring's prompt) shows on the program's display.
        m_bus.setProcessEnvironment(environment);
        m_bus.start(QStringLiteral("dbus-daemon"), busArguments);
        if (!m_bus.waitForStarted() || !m_bus.waitForReadyRead(10000))
            return;
        const QString address = QString::fromLatin1(m_bus.readLine().trimmed());
        m_environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        if (mode == Mode::None) {
            m_address = address;
            return;
        }
        if (!startKeyring(true))
            return;
        if (mode == Mode::Locked) {
            // The login keyring gets a secret, then the daemon is started again without its password.
            if (!storeSecret(QStringLiteral("another program's secret")))
                return;
            stopProcess(m_keyring);
            if (!startKeyring(false))
                return;
        }
        m_address = address;
    }
    ~PrivateKeyring()
    {
        stopProcess(m_keyring);
        stopProcess(m_bus);
    }
    // The bus address; empty when the bus or the keyring could not be started.
    QString address() const { return m_address; }

private:
    bool startKeyring(bool unlock)
    {
        m_keyring.setProcessEnvironment(m_environment);
        m_keyring.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList arguments {QStringLiteral("--foreground"), QStringLiteral("--components=secrets")};
        if (unlock)
            arguments << QStringLiteral("--unlock");
        m_keyring.start(QStringLiteral("gnome-keyring-daemon"), arguments);
        if (!m_keyring.waitForStarted())
            return false;
        if (unlock) {
            m_keyring.write("keyring-password-for-the-test\n");
            m_keyring.waitForBytesWritten(5000);
        }
        m_keyring.closeWriteChannel();
        QElapsedTimer elapsed;
        elapsed.start();
        while (!registered() && elapsed.elapsed() < 10000)
            QThread::msleep(100);
        return registered();
    }
    bool registered() const
    {
        QProcess names;
        names.setProcessEnvironment(m_environment);
        names.start(QStringLiteral("dbus-send"),
                    {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                     QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                     QStringLiteral("org.freedesktop.DBus.ListNames")});
        names.waitForFinished(5000);
        return names.readAllStandardOutput().contains("org.freedesktop.secrets");
    }
    bool storeSecret(const QString &secret)
    {
        QProcess tool;
        tool.setProcessEnvironment(m_environment);
        tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tool.start(QStringLiteral("secret-tool"),
                   {QStringLiteral("store"), QStringLiteral("--label=test"), QStringLiteral("service"),
                    QStringLiteral("another program")});
        tool.write(secret.toUtf8());
        tool.closeWriteChannel();
        return tool.waitForFinished(20000) && tool.exitCode() == 0;
    }

    QProcessEnvironment m_environment;
    QProcess m_bus;
    QProcess m_keyring;
    QString m_address;
};

// nginx from the system as a reverse proxy on this machine in front of the service, with its own prefix and
// configuration in a folder of the test's; `keepAlive` is its keepalive_timeout towards the program and the
// service ("1s": idle connections close after a second; "0": every reply says "Connection: close").
class ReverseProxy
{
public:
    ReverseProxy(const QString &folder, quint16 upstreamPort, const QString &keepAlive)
    {
        const QString nginx = QStandardPaths::findExecutable(QStringLiteral("nginx"),
                                                             {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        if (nginx.isEmpty() || !QDir().mkpath(folder + QStringLiteral("/temp")))
            return;
        // A free port is taken by the proxy in a moment; another program may take it first, so try a few.
        for (int attempt = 0; attempt < 5 && !m_port; ++attempt) {
            const quint16 port = freePort();
            const QString config = folder + QStringLiteral("/nginx.conf");
            QFile file(config);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return;
            file.write(QStringLiteral("daemon off;\nmaster_process off;\nworker_processes 1;\npid %1/nginx.pid;\n"
                                      "error_log %1/error.log warn;\nevents { worker_connections 64; }\n"
                                      "http {\n  access_log off;\n  client_body_temp_path %1/temp/body;\n"
                                      "  proxy_temp_path %1/temp/proxy;\n  fastcgi_temp_path %1/temp/fastcgi;\n"
                                      "  uwsgi_temp_path %1/temp/uwsgi;\n  scgi_temp_path %1/temp/scgi;\n"
                                      "  client_max_body_size 64m;\n  keepalive_timeout %4;\n"
                                      "  upstream service { server 127.0.0.1:%3; keepalive 4; keepalive_timeout %4; }\n"
                                      "  server {\n    listen 127.0.0.1:%2;\n    location / {\n"
                                      "      proxy_pass http://service;\n      proxy_http_version 1.1;\n"
                                      "      proxy_set_header Connection \"\";\n    }\n  }\n}\n")
                           .arg(folder)
                           .arg(port)
                           .arg(upstreamPort)
                           .arg(keepAlive)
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
                stopProcess(m_process);
        }
    }
    ~ReverseProxy() { stopProcess(m_process); }
    // Zero when nginx is missing or did not start.
    quint16 port() const { return m_port; }
    QString endpoint() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

private:
    static quint16 freePort()
    {
        const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        quint16 port = 0;
        if (::bind(probe, reinterpret_cast<sockaddr *>(&address), length) == 0
            && ::getsockname(probe, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        ::close(probe);
        return port;
    }
    static bool accepts(quint16 port)
    {
        const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        const bool connected = ::connect(client, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        ::close(client);
        return connected;
    }

    QProcess m_process;
    quint16 m_port = 0;
};

} // namespace e2e
