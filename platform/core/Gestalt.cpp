/*
 * Answers version queries from one atomic word that starts as 10.6.8. Gestalt unpacks it anew on
 * each call and picks one component or the packed form by selector, so a version set by a test
 * shows in later calls until the reset stores the starting value again.
 */
#include "Gestalt.h"

#include <algorithm>
#include <atomic>

namespace platform {

namespace {

struct Version
{
    int major, minor, bugFix;
};

// Each component in 8 bits, so that the version is one atomic word.
constexpr quint32 pack(int major, int minor, int bugFix)
{
    return quint32(std::clamp(major, 0, 255)) << 16 | quint32(std::clamp(minor, 0, 255)) << 8
        | quint32(std::clamp(bugFix, 0, 255));
}

constexpr quint32 emulated = pack(10, 6, 8);
std::atomic<quint32> current {emulated};

Version load()
{
    const quint32 v = current.load();
    return Version {int(v >> 16 & 0xff), int(v >> 8 & 0xff), int(v & 0xff)};
}

// 'sysv' packs the version as four binary-coded decimal digits, minor and bug-fix limited to 9.
qint32 packedVersion(const Version &v)
{
    const int major = std::clamp(v.major, 0, 99);
    // 10.6.8 gives 0x1068. A minor of 15 is held at 9 here, since a second digit would spill into
    // the major's; the separate minor selector still answers 15.
    return qint32(((major / 10) << 12) | ((major % 10) << 8) | (std::clamp(v.minor, 0, 9) << 4)
                  | std::clamp(v.bugFix, 0, 9));
}

} // namespace

OSErr Gestalt(OSType selector, qint32 *response)
{
    const Version v = load();
    qint32 value = 0;
    switch (selector) {
    case gestaltSystemVersion:
        value = packedVersion(v);
        break;
    case gestaltSystemVersionMajor:
        value = v.major;
        break;
    case gestaltSystemVersionMinor:
        value = v.minor;
        break;
    case gestaltSystemVersionBugFix:
        value = v.bugFix;
        break;
    default:
        return gestaltUndefSelectorErr;
    }
    // A null response is allowed: the result code alone tells whether the selector is known.
    if (response)
        *response = value;
    return noErr;
}

void setEmulatedSystemVersion(int major, int minor, int bugFix)
{
    current.store(pack(major, minor, bugFix));
}

void resetEmulatedSystemVersion()
{
    current.store(emulated);
}

} // namespace platform
