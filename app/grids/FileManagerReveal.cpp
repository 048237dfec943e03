#include "FileManagerReveal.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

const QString Service = QStringLiteral("org.freedesktop.FileManager1");

} // namespace

bool FileManagerReveal::reveal(const QString &path)
{
    const QFileInfo file(path);
    if (path.isEmpty() || !file.exists())
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // A file manager that is not running yet may be started by the bus for the call.
    const bool available = bus.isConnected() && bus.interface()
        && (bus.interface()->isServiceRegistered(Service).value()
            || bus.interface()->activatableServiceNames().value().contains(Service));
    if (available) {
        QDBusMessage call = QDBusMessage::createMethodCall(Service, QStringLiteral("/org/freedesktop/FileManager1"),
                                                           Service, QStringLiteral("ShowItems"));
        call << QStringList {QUrl::fromLocalFile(file.absoluteFilePath()).toString()} << QString();
        if (bus.send(call))
            return true;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file.absolutePath()));
}
