#pragma once

#include <Codable.h>

#include <QString>
#include <QVariant>

#include <memory>

// The archives the sharing and contacts managers keep beside the library file ("CorvaneManager.data",
// "Contacts.data"): keyed archives whose root object, under "root", is the manager. They hold other people's
// names and addresses, so they are written for the user alone (mode 0600), first into the package's "Backup"
// folder and then renamed over the copy in the library folder: a crash leaves the old archive or the new one.
class PrivateArchiveFile
{
public:
    static QString pathInLibrary(const QString &fileName);

    // False (with a reason) when the archive could not be written; the previous file is then untouched.
    static bool save(const std::shared_ptr<platform::Codable> &manager, const QString &fileName,
                     QString *error = nullptr);

    // The root object of an archive's bytes; invalid (with the reason) when they hold none.
    static QVariant decodeRoot(const QByteArray &bytes, QString *reason);

    enum class LoadResult { Loaded, NoFile, Failed };
    // The decoded root object. A file that cannot be read is moved aside (see setAside), so that the next save
    // does not write over what could still be rescued, and answered Failed with a sentence that names the file,
    // the reason and where it was kept; `keptName`, when given, gets the name it was kept under (empty when it
    // could not be moved and stays in place).
    static LoadResult load(const QString &fileName, QVariant *root, QString *error = nullptr,
                           QString *keptName = nullptr);

    // The first name an unreadable archive is kept under, beside the library file: "<name>.unreadable".
    static QString asideName(const QString &fileName);
    // Moves the unreadable archive aside, to the first of "<name>.unreadable", "<name>.unreadable.2", ... where
    // nothing stands, so that a copy kept by an earlier damage is never replaced. The name it was kept under;
    // empty when it stays in place.
    static QString setAside(const QString &fileName);
    // "NAME could not be read (REASON); it was kept as KEPT", for the log and the caller's reports.
    static QString keptText(const QString &fileName, const QString &reason, const QString &keptName);
    // An archive its manager could not read: moved aside and the user told, with `whatNow`, so that the
    // manager's state from now on is saved again. False when it could not be moved (it must then never be
    // written over).
    static bool keepUnreadableAside(const QString &fileName, const QString &reason, const QString &whatNow);
    // Tells the user in the main window that the archive could not be read, the name it is kept under and what
    // happens now; the reason (a sentence naming the file) goes to the log.
    static void reportKeptAside(const QString &fileName, const QString &keptName, const QString &reason,
                                const QString &whatNow);
};
