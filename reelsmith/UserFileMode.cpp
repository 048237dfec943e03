#include "UserFileMode.h"

#include <QFile>

#include <sys/stat.h>

unsigned UserFileMode::umask()
{
    // Read, not set: ::umask() changes the process-wide mask, which other threads would see meanwhile.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (!line.startsWith("Umask:"))
                continue;
            bool ok = false;
            const unsigned mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok)
                return mask & 0777;
        }
    }
    return 022;
}

bool UserFileMode::apply(const QString &path)
{
    return ::chmod(QFile::encodeName(path).constData(), mode_t(mode())) == 0;
}
