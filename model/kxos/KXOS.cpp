#include "KXOS.h"

#include "Gestalt.h"
#include "IntegerValue.h"

#include <QStringList>

#include <array>
#include <atomic>
#include <mutex>

namespace {

// major << 16 | minor << 8 | bugFix, read once.
std::atomic<quint32> cachedVersion {0};
std::once_flag versionRead;

quint8 lowByte(platform::OSType selector)
{
    qint32 answer = 0;
    if (platform::Gestalt(selector, &answer) != platform::noErr)
        return 0;
    return quint8(answer & 0xff);
}

void readVersion()
{
    const quint32 packed = quint32(lowByte(platform::gestaltSystemVersionMajor)) << 16
        | quint32(lowByte(platform::gestaltSystemVersionMinor)) << 8 | lowByte(platform::gestaltSystemVersionBugFix);
    cachedVersion.store(packed);
}

std::array<int, 3> runningVersion()
{
    std::call_once(versionRead, readVersion);
    const quint32 v = cachedVersion.load();
    return {int(v >> 16 & 0xff), int(v >> 8 & 0xff), int(v & 0xff)};
}

} // namespace

void KXOS::versionMajor(quint8 *major, quint8 *minor, quint8 *bugFix)
{
    const auto v = runningVersion();
    if (major)
        *major = quint8(v[0]);
    if (minor)
        *minor = quint8(v[1]);
    if (bugFix)
        *bugFix = quint8(v[2]);
}

QString KXOS::version()
{
    const auto v = runningVersion();
    return QStringLiteral("%1.%2.%3").arg(v[0]).arg(v[1]).arg(v[2]);
}

void KXOS::reloadVersionForTesting()
{
    std::call_once(versionRead, readVersion);
    readVersion();
}

int KXOS::compareWithRunning(const QString &version)
{
    const auto running = runningVersion();
    const QStringList components = version.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < components.size() && i < 3; ++i) {
        const qint64 given = platform::integerValue(components.at(i));
        if (running[size_t(i)] != given)
            return running[size_t(i)] > given ? 1 : -1;
    }
    return 0;
}

bool KXOS::isVersion(const QString &version)
{
    return compareWithRunning(version) == 0;
}

bool KXOS::isAtLeastVersion(const QString &version)
{
    return compareWithRunning(version) >= 0;
}

bool KXOS::isAtMostVersion(const QString &version)
{
    return compareWithRunning(version) <= 0;
}
