/*
 * Records what changes between two saves in numbered files that are only appended to.
 * takeChanges() compares the library with what was last seen, and the resulting entry goes to one
 * worker thread that encodes and writes the entries in order. begin() sets the baseline and the
 * file number, so it comes before the first recordChanges(); rotate() starts a new file for a
 * save, and archiveWritten() deletes the files that save covers. The file descriptor and the
 * pending bytes belong to the worker's tasks, while the queue, the error and the byte counts are
 * shared under m_lock. read() turns leftover files into an overlay.
 */
#include "LibraryJournal.h"

#include "Event.h"
#include "Group.h"
#include "JournalFile.h"
#include "KeptCopy.h"
#include "LibraryChangeSet.h"
#include "LibraryReadOverlay.h"
#include "ObjectManager.h"
#include "Tag.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString journalText(const char *text)
{
    return QCoreApplication::translate("LibraryJournal", text);
}

const QRegularExpression &fileNamePattern()
{
    // The anchors and the fixed width matter: a file set aside as ".journal.damaged" no longer
    // matches and is not read again.
    static const QRegularExpression pattern(QStringLiteral("^([0-9a-f]{16})\\.journal$"));
    return pattern;
}

QString journalFileName(quint64 generation)
{
    // Sixteen digits with leading zeros, so 255 gives "00000000000000ff.journal" and sorting by
    // name equals sorting by number.
    return QStringLiteral("%1.journal").arg(generation, 16, 16, QLatin1Char('0'));
}

// The journal's files, oldest first, with their generations.
QList<std::pair<quint64, QString>> journalFiles(const QString &folder)
{
    QList<std::pair<quint64, QString>> files;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name)) {
        const QRegularExpressionMatch match = fileNamePattern().match(name);
        if (match.hasMatch())
            files.append({match.captured(1).toULongLong(nullptr, 16), dir.absoluteFilePath(name)});
    }
    std::sort(files.begin(), files.end());
    return files;
}

void syncJournalFolder(const QString &folder)
{
    // Syncing a folder puts the creation or removal of the names in it on the disk, which syncing
    // a file alone does not promise. It is a best effort: failures are not reported.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

std::mutex &damagedLock()
{
    static std::mutex lock;
    return lock;
}

QStringList &damagedFound()
{
    static QStringList found;
    return found;
}

template<class Fields> using FieldsPtr = std::shared_ptr<const Fields>;

// The members of two snapshots of a long list that differ: those whose fields the later one holds anew (joined
// or written) and those it no longer holds. Chunks that both share hold the same fields.
template<class Fields>
void compareLists(const SnapshotList<Fields> &before, const SnapshotList<Fields> &after, QList<double> &changed,
                  QList<double> &removed, QList<LibraryChangeSet::Encodable> &records, QSet<double> &written)
{
    const auto &was = before.chunks();
    const auto &is = after.chunks();
    QHash<double, const Fields *> old;
    std::vector<FieldsPtr<Fields>> now;
    for (size_t i = 0; i < std::max(was.size(), is.size()); ++i) {
        const auto *a = i < was.size() ? was[i].get() : nullptr;
        const auto *b = i < is.size() ? is[i].get() : nullptr;
        // A chunk shared by both snapshots is skipped without looking inside, so the cost follows
        // the chunks that differ and not the length of the list.
        if (a == b)
            continue;
        if (a)
            for (const auto &fields : a->fields)
                if (fields)
                    old.insert(fields->objectId(), fields.get());
        if (b)
            for (const auto &fields : b->fields)
                if (fields)
                    now.push_back(fields);
    }
    // Comparing waits until all differing chunks are gathered, since a record may have moved from
    // one chunk to another. Going from 1, 2, 3 to 1, 3 (rewritten), 4 gives 3 and 4 as changed and
    // leaves 2 in `old` as removed.
    for (const auto &fields : now) {
        const double id = fields->objectId();
        const auto found = old.find(id);
        // The same address means the same state. This holds because the earlier snapshot keeps its
        // blocks alive, so a new block cannot reuse the address of an old one.
        const bool same = found != old.end() && found.value() == fields.get();
        if (found != old.end())
            old.erase(found);
        if (same || !isRecordIdentifier(id))
            continue;
        // The id is named in its list even when the record was already written for another list;
        // only the record itself goes in once.
        changed.append(id);
        if (!written.contains(id)) {
            written.insert(id);
            records.append(fields);
        }
    }
    for (auto it = old.cbegin(); it != old.cend(); ++it)
        removed.append(it.key());
}

// Photos, boxes and tags share their archived fields, while groups and events are copied. Null for
// any other kind of record, which callers must skip.
LibraryChangeSet::Encodable journalTrashEntry(const RecordPtr &record)
{
    if (const auto photo = std::dynamic_pointer_cast<Photo>(record))
        return photo->archivedFields().share();
    if (const auto box = std::dynamic_pointer_cast<Box>(record))
        return box->archivedFields().share();
    if (const auto tag = std::dynamic_pointer_cast<Tag>(record))
        return tag->archivedFields().share();
    if (const auto group = std::dynamic_pointer_cast<Group>(record))
        return group->archiveCopy();
    if (const auto event = std::dynamic_pointer_cast<Event>(record))
        return event->archiveCopy();
    return nullptr;
}

} // namespace

QString LibraryJournal::folder(const QString &libraryDir)
{
    return QDir(libraryDir).absoluteFilePath(QLatin1String(kFolder));
}

LibraryJournal::Found LibraryJournal::read(const QString &libraryDir, bool keepDamaged)
{
    Found found;
    auto overlay = std::make_shared<LibraryReadOverlay>();
    // Oldest first, so that a later entry's state of a record comes after an earlier one's.
    for (const auto &[generation, path] : journalFiles(folder(libraryDir))) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning("Corvane: cannot read the library's journal %s: %s", qPrintable(path),
                     qPrintable(file.errorString()));
            continue;
        }
        const JournalFile::Contents contents = JournalFile::parse(file.readAll());
        file.close();
        for (const QByteArray &payload : contents.payloads)
            overlay->addEntry(payload);
        // Entries before the damage have already been taken above. What follows only reports the
        // file and, with keepDamaged, puts it aside.
        if (contents.ending != JournalFile::Ending::Damaged && contents.ending != JournalFile::Ending::Foreign)
            continue;
        found.damaged << path;
        qWarning("Corvane: the library's journal %s is damaged; the %lld changes before the damage are taken",
                 qPrintable(path), qlonglong(contents.payloads.size()));
        if (!keepDamaged)
            continue;
        const QString aside = path + QStringLiteral(".damaged");
        // A foreign file is moved away whole. A damaged one is copied, and shortened only once
        // keep() answers with something, so the bytes behind the damage are not cut off without a
        // copy.
        if (contents.ending == JournalFile::Ending::Foreign) {
            KeptCopy::moveAside(path, aside);
        } else if (!KeptCopy::keep(path, aside).isEmpty()) {
            // Cut back to what was taken, so that changes written after it in a new file are never read
            // behind damage again.
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
            if (fd >= 0) {
                if (::ftruncate(fd, contents.wholeLength) == 0)
                    ::fsync(fd);
                ::close(fd);
            }
        }
    }
    if (keepDamaged && !found.damaged.isEmpty()) {
        syncJournalFolder(folder(libraryDir));
        const std::lock_guard lock(damagedLock());
        damagedFound() = found.damaged;
    }
    if (!overlay->isEmpty())
        found.overlay = std::move(overlay);
    return found;
}

QStringList LibraryJournal::takeDamagedFound()
{
    const std::lock_guard lock(damagedLock());
    // Handing over empties the list, so each finding is reported once.
    return std::exchange(damagedFound(), {});
}

LibraryJournal::LibraryJournal(const QString &libraryDir, ObjectManager &library)
    : m_libraryDir(libraryDir)
    , m_library(library)
{
    m_thread = std::thread([this] { run(); });
}

LibraryJournal::~LibraryJournal()
{
    {
        // The flag is set under the lock so that the worker cannot miss it between testing its
        // condition and going to sleep. Tasks already queued still run before the thread ends, and
        // only then is the file closed.
        const std::lock_guard lock(m_lock);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
    closeFile();
}

bool LibraryJournal::begin()
{
    const auto files = journalFiles(folder(m_libraryDir));
    // One past the newest file found, so files 3 and 5 lead to 6. A number in use must not come
    // back, because opening a journal file for writing empties it.
    m_generation = files.isEmpty() ? 1 : files.last().first + 1;
    m_seen = Seen();
    // The result is dropped on purpose: compared with an empty baseline it would name the whole
    // library, and the call serves to fill m_seen.
    takeChanges();
    return !files.isEmpty();
}

bool LibraryJournal::recordChanges()
{
    std::shared_ptr<LibraryChangeSet> changes = takeChanges();
    if (!changes)
        return false;
    ++m_entries;
    // The generation is copied now, on the calling thread. By the time the task runs, rotate() may
    // have moved m_generation on, and the entry would land in the wrong file.
    post([this, changes = std::move(changes), generation = m_generation]() mutable {
        QString error;
        const QByteArray archived = changes->archived(&error);
        changes.reset(); // what it kept alive goes here, not on the main thread
        if (archived.isEmpty()) {
            setError(journalText("a change could not be encoded: %1").arg(error));
            return;
        }
        append(JournalFile::frame(archived), generation);
    });
    return true;
}

quint64 LibraryJournal::rotate()
{
    // Changes not yet recorded go into the old file first, so that the file covers everything up
    // to the save.
    recordChanges();
    const quint64 last = m_generation++;
    post([this, last] {
        // Whatever could not be written goes no further: the save that rotates holds it, and written after
        // what the next file holds it would undo later changes.
        if (!m_pending.isEmpty() && !writePending())
            m_pending.clear();
        closeFile();
        const std::lock_guard lock(m_lock);
        m_bytesAtRotation[last] = m_bytes;
    });
    return last;
}

void LibraryJournal::archiveWritten(quint64 generation)
{
    // Bytes written up to the rotation count as saved from here on. With 1000 bytes at the
    // rotation and 1300 now, unsavedBytes() falls to 300. The maximum keeps a late answer for an
    // older save from lowering the figure.
    post([this, generation] {
        removeUpTo(generation);
        const std::lock_guard lock(m_lock);
        const auto held = m_bytesAtRotation.find(generation);
        if (held != m_bytesAtRotation.end())
            m_savedBytes = std::max(m_savedBytes, held->second);
        m_bytesAtRotation.erase(m_bytesAtRotation.begin(), m_bytesAtRotation.upper_bound(generation));
    });
}

bool LibraryJournal::flush()
{
    // Retries bytes left by a failed write and writes those that append() held back. It is queued
    // like any other task and so runs after the entries already posted.
    post([this] {
        if (!m_pending.isEmpty() && writePending()) {
            const std::lock_guard lock(m_lock);
            m_error.clear();
        }
    });
    std::unique_lock lock(m_lock);
    // Both conditions are needed: the queue is already empty while its last task still runs.
    m_idle.wait(lock, [this] { return m_tasks.empty() && !m_busy; });
    return m_error.isEmpty();
}

QString LibraryJournal::writeError() const
{
    const std::lock_guard lock(m_lock);
    return m_error;
}

quint64 LibraryJournal::unsavedBytes() const
{
    const std::lock_guard lock(m_lock);
    return m_bytes - m_savedBytes;
}

quint64 LibraryJournal::bytesWritten() const
{
    const std::lock_guard lock(m_lock);
    return m_bytes;
}

std::shared_ptr<LibraryChangeSet> LibraryJournal::takeChanges()
{
    auto changes = std::make_shared<LibraryChangeSet>();
    changes->version = ObjectManager::buildNumber();
    changes->objectCount = m_library.objectCount();
    changes->eventColor = m_library.eventColor();
    // Shared by all the lists below, so a record reached by several ways is written once in an
    // entry.
    QSet<double> written;

    auto photos = m_library.photos().snapshot();
    compareLists(m_seen.photos, photos, changes->photos, changes->photosRemoved, changes->records, written);
    auto boxes = m_library.boxes().snapshot();
    compareLists(m_seen.boxes, boxes, changes->boxes, changes->boxesRemoved, changes->records, written);
    if (!changes->records.isEmpty()) {
        // The photos' chunks keep them alive while their boxes name them.
        changes->keepAlive.push_back(std::make_shared<SnapshotList<Photo::Fields>>(photos));
    }
    m_seen.photos = std::move(photos);
    m_seen.boxes = std::move(boxes);

    QHash<double, quint32> tagWrites;
    QList<double> tagOrder;
    tagWrites.reserve(m_library.tags().size());
    tagOrder.reserve(m_library.tags().size());
    for (const TagPtr &tag : m_library.tags()) {
        if (!tag)
            continue;
        const double id = tag->objectId();
        // Tags are compared by their write counter, where any difference counts as a change. A tag
        // that left needs no list of its own: it is missing from tagOrder, which then differs.
        const quint32 writes = tag->archivedFields().writeCount();
        tagOrder.append(id);
        tagWrites.insert(id, writes);
        const auto seen = m_seen.tagWrites.constFind(id);
        if ((seen == m_seen.tagWrites.cend() || *seen != writes) && !written.contains(id)) {
            written.insert(id);
            changes->records.append(tag->archivedFields().share());
        }
    }
    if (tagOrder != m_seen.tagOrder)
        changes->tagOrder = tagOrder;
    // The maps are replaced whole, which also forgets tags that are gone; one that comes back
    // later counts as new and is written again.
    m_seen.tagWrites = std::move(tagWrites);
    m_seen.tagOrder = std::move(tagOrder);
    // Boxes and tags name each other weakly; the tags stay with the entry until it is written.
    changes->keepAlive.push_back(std::make_shared<ObjectManager::TagList>(m_library.tags()));

    QHash<double, GroupState> groups;
    QList<double> groupOrder;
    for (const GroupPtr &group : m_library.groups()) {
        if (!group)
            continue;
        // A group is compared through its name and the ids of its tags, gathered afresh at each
        // call.
        GroupState state {group->name(), {}};
        for (const TagPtr &tag : group->tags())
            if (tag)
                state.tags.append(tag->objectId());
        const double id = group->objectId();
        groupOrder.append(id);
        const auto seen = m_seen.groups.constFind(id);
        if ((seen == m_seen.groups.cend() || !(*seen == state)) && !written.contains(id)) {
            written.insert(id);
            changes->records.append(group->archiveCopy());
        }
        groups.insert(id, std::move(state));
    }
    if (groupOrder != m_seen.groupOrder)
        changes->groupOrder = groupOrder;
    m_seen.groups = std::move(groups);
    m_seen.groupOrder = std::move(groupOrder);

    QHash<double, EventState> events;
    QList<double> eventOrder;
    events.reserve(m_library.events().count());
    for (const EventPtr &event : m_library.events()) {
        if (!event)
            continue;
        // Key photo and photo list are compared by address, not by content. A list that grows
        // within its own buffer keeps its address, which is why the photo count is taken too.
        const EventState state {event->name(),      event->date(),
                                event->color(),     event->keyPhoto().get(),
                                event->iPhotoId(),  event->storedPhotos().constData(),
                                event->photoCount()};
        const double id = event->objectId();
        eventOrder.append(id);
        const auto seen = m_seen.events.constFind(id);
        if ((seen == m_seen.events.cend() || !(*seen == state)) && !written.contains(id)) {
            written.insert(id);
            changes->records.append(event->archiveCopy());
        }
        events.insert(id, state);
    }
    if (eventOrder != m_seen.eventOrder)
        changes->eventOrder = eventOrder;
    m_seen.events = std::move(events);
    m_seen.eventOrder = std::move(eventOrder);

    // Records in the trash change too (a trashed photo turned): those of the long lists are no longer in them.
    QList<double> trashOrder;
    QHash<double, quint32> trashWrites;
    for (const RecordPtr &record : m_library.trash()) {
        if (!record)
            continue;
        const double id = record->objectId();
        trashOrder.append(id);
        // Stays empty for groups and events, which are therefore not followed for changes while
        // they lie in the trash; only their place in the order is.
        std::optional<quint32> writes;
        if (const auto photo = std::dynamic_pointer_cast<Photo>(record))
            writes = photo->archivedFields().writeCount();
        else if (const auto box = std::dynamic_pointer_cast<Box>(record))
            writes = box->archivedFields().writeCount();
        else if (const auto tag = std::dynamic_pointer_cast<Tag>(record))
            writes = tag->archivedFields().writeCount();
        if (!writes)
            continue;
        trashWrites.insert(id, *writes);
        const auto seen = m_seen.trashWrites.constFind(id);
        // Only records already seen in the trash are handled here. Newcomers have no earlier
        // counter and are picked up below, when the order is found changed.
        if (seen != m_seen.trashWrites.cend() && *seen != *writes && !written.contains(id))
            if (auto entry = journalTrashEntry(record)) {
                written.insert(id);
                changes->records.append(std::move(entry));
                changes->keepAlive.push_back(record);
            }
    }
    m_seen.trashWrites = std::move(trashWrites);
    if (trashOrder != m_seen.trashOrder) {
        // A record that has just been trashed has left its own list, so its state is written here
        // unless an earlier step did it.
        const QSet<double> before(m_seen.trashOrder.cbegin(), m_seen.trashOrder.cend());
        for (const RecordPtr &record : m_library.trash()) {
            if (!record || before.contains(record->objectId()) || written.contains(record->objectId()))
                continue;
            if (auto entry = journalTrashEntry(record)) {
                written.insert(record->objectId());
                changes->records.append(std::move(entry));
                changes->keepAlive.push_back(record);
            }
        }
        changes->trashOrder = trashOrder;
        m_seen.trashOrder = std::move(trashOrder);
    }

    QList<const void *> slideshows;
    // Slideshows are told apart by the address of their objects. Any difference, even of order
    // alone, writes all of them.
    for (const QVariant &slideshow : m_library.slideshows())
        slideshows.append(platform::objectFromVariant(slideshow).get());
    if (slideshows != m_seen.slideshows) {
        changes->slideshows = m_library.slideshowCopies();
        m_seen.slideshows = std::move(slideshows);
    }

    // Compared apart from isEmpty(), so that an entry is still made when nothing but the object
    // count or the event colour moved.
    const bool countsChanged
        = changes->objectCount != m_seen.objectCount || changes->eventColor != m_seen.eventColor;
    m_seen.objectCount = changes->objectCount;
    m_seen.eventColor = changes->eventColor;
    if (changes->isEmpty() && !countsChanged)
        return nullptr;
    return changes;
}

void LibraryJournal::post(std::function<void()> task)
{
    {
        const std::lock_guard lock(m_lock);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
}

void LibraryJournal::run()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_lock);
            m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
            // An empty queue after waking means stopping; while tasks remain, they are finished
            // first.
            if (m_tasks.empty())
                return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
            // Set under the same lock as the removal from the queue, so flush() never sees an
            // empty queue and an idle worker while a task is in hand.
            m_busy = true;
        }
        // Run without the lock: tasks take it themselves, and the main thread can go on posting
        // meanwhile.
        task();
        {
            const std::lock_guard lock(m_lock);
            m_busy = false;
        }
        m_idle.notify_all();
    }
}

void LibraryJournal::setError(const QString &error)
{
    const std::lock_guard lock(m_lock);
    // A failure that repeats with the same text is logged once, not at every entry.
    if (m_error != error)
        qWarning("Corvane: the library's changes could not be written: %s", qPrintable(error));
    m_error = error;
}

void LibraryJournal::append(const QByteArray &frame, quint64 generation)
{
    // The first entry of a new generation closes the old file; writePending() then opens the one
    // that belongs to it.
    if (m_fdGeneration != generation) {
        closeFile();
        m_fdGeneration = generation;
    }
    m_pending += frame;
    // Without m_syncEach an entry waits in m_pending for the next flush() or rotate(). The first
    // one for a file is written at once, since no file is open yet.
    if (!m_syncEach && m_fd >= 0)
        return;
    if (writePending()) {
        const std::lock_guard lock(m_lock);
        m_error.clear();
    }
}

bool LibraryJournal::writePending()
{
    const QString dir = folder(m_libraryDir);
    // The file is made at its first write, not when its generation begins.
    if (m_fd < 0) {
        // A folder made here is on the disk only once the package's folder is synced too.
        if (!QFileInfo::exists(dir) && QDir().mkpath(dir))
            syncJournalFolder(m_libraryDir);
        const QString path = QDir(dir).absoluteFilePath(journalFileName(m_fdGeneration));
        m_fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (m_fd < 0) {
            setError(journalText("cannot make %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
            return false;
        }
        m_fileLength = 0;
        // The header travels with the first entry. If that write fails, it stays in m_pending
        // while the file stays open, so the next attempt writes it without adding it twice.
        m_pending.prepend(JournalFile::header(m_fdGeneration));
        syncJournalFolder(dir);
    }
    qint64 done = 0;
    while (done < m_pending.size()) {
        // The offset is explicit, so a retry starts exactly behind the last synced byte. With a
        // length of 500 and 120 bytes pending, a write that takes 50 is continued at 550 with the
        // other 70.
        const ssize_t n = ::pwrite(m_fd, m_pending.constData() + done, size_t(m_pending.size() - done),
                                   off_t(m_fileLength + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    // Bytes count as written only once fdatasync() succeeds. Otherwise m_pending and m_fileLength
    // keep their values, and all of it is written again.
    if (done < m_pending.size() || ::fdatasync(m_fd) != 0) {
        // A write that takes no bytes may set no error number, so EIO stands in to give the
        // message a reason.
        const int code = errno ? errno : EIO;
        // Nothing half-written stays behind the entries before it; it is written again, over it, with the next.
        (void)::ftruncate(m_fd, m_fileLength);
        setError(journalText("cannot write the library's journal: %1").arg(QString::fromLocal8Bit(std::strerror(code))));
        return false;
    }
    m_fileLength += m_pending.size();
    {
        const std::lock_guard lock(m_lock);
        m_bytes += quint64(m_pending.size());
    }
    m_pending.clear();
    return true;
}

void LibraryJournal::removeUpTo(quint64 generation)
{
    // The open file is let go only if it is among those to be removed; one of a later generation
    // goes on being written.
    if (m_fdGeneration <= generation)
        closeFile();
    removeFiles(m_libraryDir, generation);
}

void LibraryJournal::removeFiles(const QString &libraryDir, quint64 generation)
{
    const QString dir = folder(libraryDir);
    // Oldest first, each removal on the disk before the next: an older file left behind a newer one that went
    // would undo what the newer one held.
    for (const auto &[fileGeneration, path] : journalFiles(dir)) {
        if (fileGeneration > generation)
            break;
        // A file that cannot be removed ends the loop, because going on would take newer files
        // away from in front of it.
        if (::unlink(QFile::encodeName(path).constData()) != 0)
            break;
        syncJournalFolder(dir);
    }
}

void LibraryJournal::closeFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // The value -1 makes the next writePending() open a file anew.
    m_fd = -1;
}
