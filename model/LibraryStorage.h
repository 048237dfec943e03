#pragma once

#include <QString>

// Why the library's files cannot be written, in the user's words: the disk the library lies on is full or
// read-only, or its folder is not the user's to write. Asked after a write into the library failed, so that the
// user hears the cause instead of the system's bare error or a guess, and when a library is opened, so that the
// user hears at once that changes will not be kept.
class LibraryStorage
{
public:
    enum class Problem { None, DiskFull, ReadOnly, NotPermitted };

    // Less free room than this counts as a full disk: a photo's thumbnails or the library file itself no
    // longer fit.
    static constexpr qint64 LeastFreeBytes = 1 << 20;

    // The cause a failed write's error number names; None for any other error.
    static Problem fromError(int error);
    // The folder (or, when it does not exist, the nearest folder above it) as it is now: on a read-only mount,
    // not writable by this user, or on a disk with less free room than LeastFreeBytes or than a file of
    // `neededBytes` takes. None when it can be written.
    static Problem problemOf(const QString &folder, qint64 neededBytes = 0);
    // "the library's disk is full" and so on; empty for None.
    static QString describe(Problem problem);
};
