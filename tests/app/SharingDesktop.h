#pragma once

// What the sharing end-to-end tests put around the program, as users have it: a session bus with or without a
// keyring (unlocked, or locked so that it asks first), and a real HTTP server in front of the service.
#include "NginxProxy.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QThread>

namespace e2e {

using testsupport::stopProcess;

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

using ReverseProxy = testsupport::NginxProxy;

} // namespace e2e
