#pragma once

#include <QString>

// Version texts for the callers' checks.
inline constexpr char KXOS_VersionTiger[] = "10.4";
inline constexpr char KXOS_VersionLeopard[] = "10.5";
inline constexpr char KXOS_VersionSnowLeopard[] = "10.6";

// Which operating-system version the program runs on (as the platform layer reports it), read once,
// and comparisons of it with version texts such as "10.5" or "10.5.5". A text is compared only in the
// components it gives (major, minor, bug-fix), the first differing component deciding.
class KXOS
{
public:
    KXOS() = delete;

    // Stores the version through the pointers (each may be null).
    static void versionMajor(quint8 *major, quint8 *minor, quint8 *bugFix);
    // "major.minor.bugFix", for example "10.6.8".
    static QString version();

    static bool isVersion(const QString &version);
    static bool isAtLeastVersion(const QString &version);
    static bool isAtMostVersion(const QString &version);

    // Tests: read the version again (after platform::setEmulatedSystemVersion).
    static void reloadVersionForTesting();

private:
    static int compareWithRunning(const QString &version);
};
