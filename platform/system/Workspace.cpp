/*
 * Hands addresses and files to the desktop. selectFile first asks the file manager over D-Bus and,
 * if that is not possible, opens the containing folder through openURL, which uses the installed
 * handler or else QDesktopServices.
 */
#include "Workspace.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>

namespace platform {

namespace {

const QString FileManagerService = QStringLiteral("org.freedesktop.FileManager1");

} // namespace

Workspace &Workspace::shared()
{
    static Workspace workspace;
    return workspace;
}

bool Workspace::openURL(const QUrl &url)
{
    if (!url.isValid())
        return false;
    return m_handler ? m_handler(url) : QDesktopServices::openUrl(url);
}

bool Workspace::selectFile(const QString &path)
{
    const QFileInfo file(path);
    if (path.isEmpty() || !file.exists())
        return false;
    // With a handler installed the bus is left alone, and the handler gets the folder's URL.
    if (!m_handler && showInFileManager(file.absoluteFilePath()))
        return true;
    return openURL(QUrl::fromLocalFile(file.absolutePath()));
}

bool Workspace::showInFileManager(const QString &path) const
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusConnectionInterface *names = bus.isConnected() ? bus.interface() : nullptr;
    // A service that is not running will do if the bus can start it; otherwise false sends
    // selectFile to its fallback.
    if (!names
        || (!names->isServiceRegistered(FileManagerService).value()
            && !names->activatableServiceNames().value().contains(FileManagerService)))
        return false;
    // The result says only that the message was queued, not that a window appeared.
    QDBusMessage call
        = QDBusMessage::createMethodCall(FileManagerService, QStringLiteral("/org/freedesktop/FileManager1"),
                                         FileManagerService, QStringLiteral("ShowItems"));
    call << QStringList {QUrl::fromLocalFile(path).toString()} << QString();
    // Not waited for: a file manager that the bus starts for the call may take a while to come up.
    return bus.send(call);
}

} // namespace platform
