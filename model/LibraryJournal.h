#pragma once

#include "Box.h"
#include "Photo.h"
#include "SnapshotList.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

class LibraryChangeSet;
class LibraryReadOverlay;
class ObjectManager;

// The library's change journal: what changed since the library file was last written, kept in files of its
// own in the package's "Journal" folder and on the disk within moments of each change, so that a crash, a kill
// or a power cut loses nothing the user did more than a moment before. The library file itself is written as
// before (see LibraryArchive); the journal only comes on top of it, and the next read of the library lays it
// over the file (see LibraryReadOverlay).
//
// recordChanges() compares the library with what the journal last took (the photos' and boxes' fields by the
// blocks they share with the library's snapshots, the other records by their write counts and values) and hands
// the records that changed to a thread of its own, which appends them as one entry to the current file and
// syncs it. Each full save starts a new file (rotate()); once the save's library file is in place, the files it
// holds everything of are removed (archiveWritten()). Main thread, except where said.
class LibraryJournal
{
public:
    static constexpr const char *kFolder = "Journal";
    // How often the program hands the library's changes to the journal, which has them on the disk a moment
    // later: well inside the two seconds within which an edit is kept.
    static constexpr int kIntervalMs = 500;
    static QString folder(const QString &libraryDir);

    // What a read of the library found in its journal.
    struct Found
    {
        std::shared_ptr<LibraryReadOverlay> overlay; // null when there is nothing to lay over the file
        // The files that were damaged (a frame that does not match its checksum, a file that is no journal):
        // what could be read of them is taken, and the file as it was is kept beside it as "NAME.damaged".
        QStringList damaged;
    };
    // Reads the journal's files for a read of the library, on any thread. With keepDamaged, a damaged file is
    // kept beside itself as it was and cut back to its whole entries (a file that is no journal is moved aside),
    // so that the next read finds it whole; without, nothing is changed.
    static Found read(const QString &libraryDir, bool keepDamaged);
    // The library file now in place holds everything the journal's files up to this generation hold (all of
    // them: ~0): they go, oldest first. Any thread, while no journal writes.
    static void removeFiles(const QString &libraryDir, quint64 generation = ~quint64(0));
    // What the last read that kept damaged files found (any thread), forgotten once taken.
    static QStringList takeDamagedFound();

    LibraryJournal(const QString &libraryDir, ObjectManager &library);
    ~LibraryJournal();
    LibraryJournal(const LibraryJournal &) = delete;
    LibraryJournal &operator=(const LibraryJournal &) = delete;

    // Takes the library as it is as what the journal holds (what was read with its journal), and starts a new
    // file after the ones already there. True when there were files already (read with the library).
    bool begin();
    // Hands what changed since the last call to the writer. False when nothing changed.
    bool recordChanges();
    // A full save takes the library as it is now: what changed before goes into the current file, what changes
    // after into the next. Answers the last file the save holds everything of.
    quint64 rotate();
    // The save of rotate()'s answer is in place: its files go.
    void archiveWritten(quint64 generation);
    // Waits until everything handed over is on the disk (or could not be written). False when something could not.
    bool flush();
    // Why the last write failed; empty while writes succeed.
    QString writeError() const;
    // Bytes written to the disk since the journal began, entries handed to the writer.
    quint64 bytesWritten() const;
    // Bytes written to files that no save holds yet: what the next start would replay.
    quint64 unsavedBytes() const;
    quint64 entriesRecorded() const { return m_entries; }
    // The entries go to the disk at once, or are only kept in memory until flush() (a benchmark's choice).
    void setSyncEachEntry(bool sync) { m_syncEach = sync; }

private:
    struct EventState
    {
        QString name;
        QDateTime date;
        int color = 0;
        const void *keyPhoto = nullptr;
        std::optional<double> iPhotoId;
        const void *photos = nullptr;
        qsizetype photoCount = 0;
        bool operator==(const EventState &) const = default;
    };
    struct GroupState
    {
        QString name;
        QList<double> tags;
        bool operator==(const GroupState &) const = default;
    };
    struct Seen
    {
        SnapshotList<Photo::Fields> photos;
        SnapshotList<Box::Fields> boxes;
        QHash<double, quint32> tagWrites;
        QList<double> tagOrder;
        QHash<double, GroupState> groups;
        QList<double> groupOrder;
        QHash<double, EventState> events;
        QList<double> eventOrder;
        QList<double> trashOrder;
        QHash<double, quint32> trashWrites;
        // The saved slideshows, by identity: a changed one is put in the place of the old as a new object.
        QList<const void *> slideshows;
        double objectCount = 0;
        int eventColor = 0;
    };

    // Compares the library with m_seen, brings m_seen up to date and answers what changed (null: nothing).
    std::shared_ptr<LibraryChangeSet> takeChanges();
    void post(std::function<void()> task);
    void run();
    // Writer thread.
    void append(const QByteArray &frame, quint64 generation);
    bool writePending();
    void closeFile();
    void removeUpTo(quint64 generation);
    void setError(const QString &error);

    QString m_libraryDir;
    ObjectManager &m_library;
    Seen m_seen;
    quint64 m_entries = 0;
    bool m_syncEach = true;

    // Shared with the writer.
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_tasks;
    bool m_busy = false;
    bool m_stopping = false;
    QString m_error;
    quint64 m_bytes = 0;
    // m_bytes as each rotation found it, by the generation it closed, until a save holds it.
    std::map<quint64, quint64> m_bytesAtRotation;
    quint64 m_savedBytes = 0;

    quint64 m_generation = 1; // the file entries go to

    // The writer's own.
    int m_fd = -1;
    quint64 m_fdGeneration = 0; // the file entries go to
    qint64 m_fileLength = 0;
    QByteArray m_pending; // frames not yet on the disk, written before anything after them
    std::thread m_thread;
};
