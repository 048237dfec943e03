/*
 * Tries to take a library's lock file and tells the user when that does not work. take has three
 * outcomes: the lock is handed to the caller, the program goes on without one after a warning, or
 * another holder is reported in a modal panel and the caller is told to stop. The message
 * functions only build text, which take prints, shows or hands back.
 */
#include "LibraryLock.h"

#include <AlertPanel.h>
#include <LibraryStorage.h>
#include <LockFile.h>

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

namespace {

QString lockText(const char *text)
{
    return QCoreApplication::translate("LibraryLock", text);
}

} // namespace

QString LibraryLock::heldMessage(const QString &libraryDir, const QString &host, qint64 pid)
{
    const QString library = QDir::toNativeSeparators(libraryDir);
    // Without a usable process number the host is left out as well.
    if (pid <= 0)
        return lockText("The library %1 is open in another Corvane.").arg(library);
    return lockText("The library %1 is open in another Corvane on %2 (process %3).").arg(library, host).arg(pid);
}

QString LibraryLock::unlockedMessage(bool notOneFile, const QString &reason)
{
    // Short enough for the alert bar of the narrowest window.
    if (notOneFile)
        return lockText("\"%1\" is not a plain file: another Corvane could open this library at the same time.")
            .arg(FileName);
    return lockText("The lock file cannot be made (%1): another Corvane could open this library at the same time.")
        .arg(reason);
}

bool LibraryLock::take(const QString &libraryDir, std::unique_ptr<platform::LockFile> *lock, QString *unlocked)
{
    // The lock file lies inside the library folder, so the folder has to be there before the lock
    // is tried.
    QDir().mkpath(libraryDir);
    auto file = std::make_unique<platform::LockFile>(QDir(libraryDir).absoluteFilePath(FileName));
    switch (file->tryLock()) {
    // The caller owns the lock file from here on. In the other two cases *lock is left as it was.
    case platform::LockFile::Result::Locked:
        *lock = std::move(file);
        return true;
    case platform::LockFile::Result::Failed:
        std::fprintf(stderr, "corvane: %s\n",
                     qPrintable(lockText("The library's lock file cannot be made (%1); nothing keeps another Corvane "
                                         "from opening the library at the same time.")
                                    .arg(file->errorString())));
        // A library on a read-only or full disk says so as it opens, which is also why no lock could be made.
        if (unlocked
            && (file->isNotOneFile() || LibraryStorage::describe(LibraryStorage::problemOf(libraryDir)).isEmpty()))
            *unlocked = unlockedMessage(file->isNotOneFile(), file->errorString());
        // True here means "go on", not "locked": a caller that needs to know whether the lock is
        // held has to look at *lock.
        return true;
    case platform::LockFile::Result::Held:
        break;
    }
    const QString message = heldMessage(libraryDir, file->holderHost(), file->holderPid());
    // With no host known, or with this computer's own name, the advice is just to quit the other
    // copy. Only a holder on another computer brings in the waiting time, worked out from
    // StaleSeconds in minutes.
    const QString advice = file->holderHost().isEmpty() || file->holderHost() == platform::LockFile::hostName()
        ? lockText("Corvane quits without touching it. Quit the other Corvane first.")
        : lockText("Corvane quits without touching it. Quit the other Corvane first; if it no longer runs, the library "
                   "is free %1 minutes after it stopped.")
              .arg(platform::LockFile::StaleSeconds / 60);
    std::fprintf(stderr, "corvane: %s %s\n", qPrintable(message), qPrintable(advice));
    platform::AlertPanel alert;
    alert.setAlertStyle(platform::AlertPanel::CriticalAlertStyle);
    alert.setMessageText(message);
    alert.setInformativeText(advice);
    alert.addButtonWithTitle(lockText("Quit"));
    // Blocks until the panel is answered, so the caller gets false only after the user has
    // dismissed the message.
    alert.runModal();
    return false;
}
