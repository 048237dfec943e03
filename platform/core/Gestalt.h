#pragma once

#include <QtGlobal>

namespace platform {

// The system's feature and version query. Corvane implements the feature level of system 10.6.8, so
// the version selectors answer that (never the running kernel's version); tests may set another.
using OSType = quint32;
using OSErr = int;

constexpr OSErr noErr = 0;
constexpr OSErr gestaltUndefSelectorErr = -5551;

constexpr OSType fourCharCode(const char (&code)[5])
{
    return (OSType(quint8(code[0])) << 24) | (OSType(quint8(code[1])) << 16) | (OSType(quint8(code[2])) << 8)
        | OSType(quint8(code[3]));
}

constexpr OSType gestaltSystemVersion = fourCharCode("sysv"); // 0xMMmb in binary-coded decimal
constexpr OSType gestaltSystemVersionMajor = fourCharCode("sys1");
constexpr OSType gestaltSystemVersionMinor = fourCharCode("sys2");
constexpr OSType gestaltSystemVersionBugFix = fourCharCode("sys3");

// Answers the value of a selector through `response`; gestaltUndefSelectorErr (response untouched) for
// selectors that are not known.
OSErr Gestalt(OSType selector, qint32 *response);

// Tests: make the version selectors answer another version; resetEmulatedSystemVersion goes back.
void setEmulatedSystemVersion(int major, int minor, int bugFix);
void resetEmulatedSystemVersion();

} // namespace platform
