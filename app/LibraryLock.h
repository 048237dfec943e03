#pragma once

#include <QString>

#include <memory>

namespace platform {
class LockFile;
}

// One program per library: two copies on one library would each save their own state at quit, and the
// last to quit would silently write over the other's work. The program takes the library's lock file
// ("Corvane.lock" in the package) before it reads anything there and holds it until it has saved at quit.
class LibraryLock
{
public:
    inline static const QString FileName = QStringLiteral("Corvane.lock");

    // Takes the lock of the library in `libraryDir` into *lock. False when another Corvane holds it: that
    // has then been said, on the standard error and in a panel naming its host and process, and the program
    // is to quit without touching the library. A lock file that cannot be made (a library on a read-only
    // disk, a link or a FIFO in its place) is no reason to stop: the program runs without it, says so on the
    // standard error, and leaves in *unlocked what the window is to say once it shows the library.
    static bool take(const QString &libraryDir, std::unique_ptr<platform::LockFile> *lock, QString *unlocked = nullptr);

    // What the window says when the lock file could not be used: `notOneFile` when it was refused for what it
    // is (a link, a folder, a FIFO), otherwise the system's reason is given.
    static QString unlockedMessage(bool notOneFile, const QString &reason);

    // What the second copy is told (also for tests).
    static QString heldMessage(const QString &libraryDir, const QString &host, qint64 pid);
};
