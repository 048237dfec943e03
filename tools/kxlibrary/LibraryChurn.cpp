/*
 * Puts a library through a timed stream of edits on the event loop's thread, while the saves that
 * follow are written on a second one. churnLibrary() reads the managers' archives, finds or makes
 * a fixed set of records and says their state; then three timers make edits, record changes and
 * start saves. An edit names its record by slot, a position in the lists Records sorts by
 * identifier, so a slot means the same record at the next start. Except for imports, an edit's
 * line gives its value in the form of the slot's state line, so the two can be compared.
 */
#include "LibraryChurn.h"

#include "Box.h"
#include "ChurnManagers.h"
#include "ContactsManager.h"
#include "CorvaneManager.h"
#include "EncodedArchive.h"
#include "Group.h"
#include "KeyedArchiver.h"
#include "LibraryArchive.h"
#include "LibraryJournal.h"
#include "LibrarySnapshot.h"
#include "ObjectManager.h"
#include "Photo.h"
#include "KXPersonAdditions.h"
#include "ReplaceFile.h"
#include "SharingAccount.h"
#include "Slideshow.h"
#include "SlideshowManager.h"
#include "Tag.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <thread>
#include <unistd.h>

namespace {

// The photos are shared out by slot so that edits do not disturb each other's values: with these
// counts 0 to 7 have their faces moved by hand, 8 to 15 are turned, and 16 to 19 go to the trash
// and back. Changing a count shifts these ranges.
constexpr int kPhotos = 20, kTrashable = 4, kTags = 8, kGroups = 3, kSlideshows = 2, kContacts = 3;
// The last tags are held back from sharing and back again, and get no e-mail address: one would send photos.
constexpr int kShared = 2;
// The edit's number modulo this picks its kind: the cases 0 to 12, and the default for 13. A new
// kind needs both its own case and a larger number here.
constexpr int kEditKinds = 14;

// Flushes after each line, because output to a pipe is buffered in blocks and a killed process
// would take the unwritten lines with it.
void say(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// Takes the list by value, so the caller's own list keeps its order. Ascending identifiers are
// what ties a slot to the same record from one run to the next.
template<class T> QList<std::shared_ptr<T>> byIdentifier(QList<std::shared_ptr<T>> records)
{
    std::sort(records.begin(), records.end(), [](const auto &a, const auto &b) { return a->objectId() < b->objectId(); });
    return records;
}

// The records the edits work on, in the order they were made (by identifier): the photos in the library and
// in its trash, that carry no import's caption.
struct Records
{
    QList<PhotoPtr> photos;
    QList<BoxPtr> boxes;
    QList<TagPtr> tags;
    QList<GroupPtr> groups;
    qsizetype slideshows = 0;

    static Records of(const ObjectManager &library)
    {
        Records records;
        QList<PhotoPtr> photos;
        for (const PhotoPtr &photo : library.photos())
            photos << photo;
        // Photos in the trash are counted too: without them every later slot would move down by
        // one while a photo is there. The trash can hold other kinds of record, which the cast
        // leaves out.
        for (const RecordPtr &record : library.trash())
            if (auto photo = std::dynamic_pointer_cast<Photo>(record))
                photos << photo;
        for (const PhotoPtr &photo : byIdentifier(photos))
            if (!photo->caption().startsWith(QLatin1String("import")))
                records.photos << photo;
        // A photo's box, whether the photo is in the library or in the trash.
        for (const PhotoPtr &photo : std::as_const(records.photos))
            for (const auto &box : photo->boxes()) {
                // Only the first box counts, and a photo without one adds nothing. With exactly
                // kPhotos photos, boxes[i] therefore belongs to photos[i] only if none lacks a
                // box, which the count of boxes in complete() shows.
                records.boxes << box;
                break;
            }
        records.tags = byIdentifier(QList<TagPtr>(library.tags().cbegin(), library.tags().cend()));
        QList<GroupPtr> groups;
        for (const GroupPtr &group : library.groups())
            groups << group;
        records.groups = byIdentifier(groups);
        records.slideshows = library.slideshows().size();
        return records;
    }
    // sayState() and the edits index these lists up to the constants without looking at their
    // sizes, so this must hold before either uses them.
    bool complete() const
    {
        return photos.size() >= kPhotos && boxes.size() >= kPhotos && tags.size() >= kTags && groups.size() >= kGroups
            && slideshows >= kSlideshows;
    }
};

// Gives the note and not the name: edits rename tags, while the note set in makeRecords() stays
// and so tells which tag it is.
QString tagOf(const BoxPtr &box)
{
    return box->tag() ? box->tag()->note() : QStringLiteral("-");
}

// The people whose e-mail addresses are typed into the tag editor: tags of their own, their contacts kept by
// the contacts manager alone.
QString friendName(int c)
{
    return QStringLiteral("friend%1").arg(c);
}

// A dash means that there is no such contact, which differs from the empty text of a contact
// without addresses. churnLibrary() relies on the dash to leave a friend's tag without addresses.
QString contactMail(int c)
{
    const platform::PersonPtr contact = ContactsManager::sharedManager().contactForKey(friendName(c));
    return contact ? emails(*contact).join(u',') : QStringLiteral("-");
}

// Every search the smart slideshows counted, once each.
qint64 searchesCounted()
{
    qint64 searches = 0;
    for (const DataPointPtr &point : SlideshowManager::sharedManager().searchTimeSeries().dataPoints())
        if (point)
            searches += point->samples().totalCount();
    return searches;
}

// Name and length in one value, such as "s12/13", since an edit replaces both at once. An index
// outside the list gives an empty variant and so "?".
QString slideshowState(const QVariant &entry)
{
    const auto slideshow = platform::objectFromVariant<Slideshow>(entry);
    return slideshow ? QStringLiteral("%1/%2").arg(slideshow->slideshowName()).arg(double(slideshow->displayLength()))
                     : QStringLiteral("?");
}

bool heldBackFromSharing(const TagPtr &tag)
{
    return CorvaneManager::sharedManager().autoShareEmbargos().containsObject(tag);
}

// Needs complete records, and the managers already read, since the contacts, the searches and the
// tags held back come from them. It says every slot the edits can name, and then looks for damage
// a read may have left.
void sayState(const ObjectManager &library, const Records &records)
{
    for (int i = 0; i < kTags; ++i) {
        say(QStringLiteral("state tag%1.name %2").arg(i).arg(records.tags[i]->name()));
        say(QStringLiteral("state tag%1.mail %2").arg(i).arg(records.tags[i]->emails().join(u',')));
    }
    for (int i = 0; i < kPhotos; ++i) {
        const PhotoPtr &photo = records.photos[i];
        say(QStringLiteral("state photo%1.rating %2").arg(i).arg(photo->rating()));
        say(QStringLiteral("state photo%1.rotation %2").arg(i).arg(photo->rotation()));
        say(QStringLiteral("state photo%1.caption %2").arg(i).arg(photo->caption()));
        say(QStringLiteral("state photo%1.trash %2").arg(i).arg(library.trash().containsObject(photo) ? 1 : 0));
    }
    for (int i = 0; i < kPhotos; ++i) {
        // Only these boxes are moved by hand, so only their x has an edit to be compared with.
        if (i < kTags)
            say(QStringLiteral("state box%1.x %2").arg(i).arg(records.boxes[i]->faceScaleRect().x(), 0, 'f', 3));
        say(QStringLiteral("state box%1.tag %2").arg(i).arg(tagOf(records.boxes[i])));
    }
    for (int i = 0; i < kGroups; ++i)
        say(QStringLiteral("state group%1.name %2").arg(i).arg(records.groups[i]->name()));
    for (int c = 0; c < kContacts; ++c)
        say(QStringLiteral("state contact%1.mail %2").arg(c).arg(contactMail(c)));
    say(QStringLiteral("state smart.searches %1").arg(searchesCounted()));
    for (int i = 0; i < kSlideshows; ++i)
        say(QStringLiteral("state slideshow%1 %2").arg(i).arg(slideshowState(library.slideshows().value(i))));
    if (library.slideshows().size() != kSlideshows)
        say(QStringLiteral("problem the library holds %1 saved slideshows, not %2")
                .arg(library.slideshows().size())
                .arg(kSlideshows));
    for (int t = kTags - kShared; t < kTags; ++t)
        say(QStringLiteral("state share%1 %2").arg(t).arg(heldBackFromSharing(records.tags[t]) ? 1 : 0));
    // Counted by caption, since each import carries its edit's number: an import that came back
    // twice shows as a count of 2, and a lost one has no line.
    QHash<QString, int> imports;
    for (const PhotoPtr &photo : library.photos())
        if (photo->caption().startsWith(QLatin1String("import")))
            ++imports[photo->caption()];
    for (auto it = imports.cbegin(); it != imports.cend(); ++it)
        say(QStringLiteral("import %1 %2").arg(it.key()).arg(it.value()));
    // Identifiers are unique: a read that found one twice renumbered it.
    const ObjectManager::ReadRepairs repairs = library.readRepairs();
    if (repairs.renumbered || repairs.unreadableLists || repairs.unreadableRecords)
        say(QStringLiteral("problem the read repaired the library: %1 renumbered, %2 lists and %3 records unreadable")
                .arg(repairs.renumbered)
                .arg(repairs.unreadableLists)
                .arg(repairs.unreadableRecords));
    // Photos, boxes and tags go into one set because they draw on the same identifiers: a box with
    // a photo's number is as much a problem as two photos with the same one.
    QSet<double> ids;
    const auto unique = [&](const RecordPtr &record) {
        if (ids.contains(record->objectId()))
            say(QStringLiteral("problem the identifier %1 is used twice").arg(record->objectId()));
        ids.insert(record->objectId());
    };
    for (const PhotoPtr &photo : library.photos())
        unique(photo);
    for (const BoxPtr &box : library.boxes())
        unique(box);
    for (const TagPtr &tag : library.tags())
        unique(tag);
}

// Makes each kind of record in slot order, as the later sort by identifier expects. Only the first
// kTags boxes get a tag here; the others get theirs from the edits that move boxes between tags.
void makeRecords(ObjectManager &library, const QString &picture)
{
    QList<PhotoPtr> photos;
    for (int i = 0; i < kPhotos; ++i) {
        PhotoPtr photo = Photo::createWithPath(picture);
        photo->setCaption(QStringLiteral("p%1").arg(i));
        library.addPhotoToLibrary(photo);
        photos << photo;
    }
    QList<BoxPtr> boxes;
    for (const PhotoPtr &photo : photos) {
        BoxPtr box = Box::createWithFaceScaleRect(QRectF(0.1, 0.2, 0.2, 0.2), photo);
        library.addBoxToPhoto(box, photo);
        boxes << box;
    }
    for (int i = 0; i < kTags; ++i) {
        TagPtr tag = Tag::createWithBoxes({boxes[i]});
        tag->setName(QStringLiteral("t%1").arg(i));
        // The note starts equal to the name but is not edited afterwards, so tagOf() can still say
        // "t3" once the tag is called "n14".
        tag->setNote(QStringLiteral("t%1").arg(i));
        library.addTagToLibrary(tag);
    }
    for (int i = 0; i < kGroups; ++i)
        library.addGroupToLibrary(Group::createWithName(QStringLiteral("g%1").arg(i)));
    for (int i = 0; i < kSlideshows; ++i) {
        auto slideshow = std::make_shared<Slideshow>();
        slideshow->setSlideshowName(QStringLiteral("s%1").arg(i));
        library.appendSlideshow(slideshow);
    }
}

// A rename changes the folder, not the file, so the folder itself has to be synced for the new
// name to outlast a power cut.
void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The program's save: the library taken at one moment and the journal turned to a new file at that moment, the
// archive encoded and written into "Backup" on a thread of its own while the edits go on, moved into place,
// and the journal's files it holds removed.
class Saver
{
public:
    // Keeps a reference to the journal, which must therefore outlive the saver: churnLibrary()
    // declares the journal first, so it is destroyed last.
    Saver(const QString &dir, LibraryJournal &journal)
        : m_dir(dir)
        , m_journal(journal)
    { }
    // Destroying a std::thread that is still joinable ends the process, and the thread uses this
    // object's members until it returns.
    ~Saver()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    // Ends a save that has written its file. False while one runs.
    bool poll()
    {
        // No thread to join means that no save was started since the last one ended, so nothing is
        // said.
        if (!m_thread.joinable())
            return true;
        if (!m_done)
            return false;
        m_thread.join();
        // Only an archive that reached its place lets the journal drop the files it covers. After
        // a failed save they stay, as they still hold changes the old archive lacks. "save end" is
        // said in both cases.
        if (m_written)
            m_journal.archiveWritten(m_generation);
        say(QStringLiteral("save end"));
        return true;
    }
    // Called on the event loop's thread. While a save is still running the call does nothing, and
    // the next turn of the timer tries again.
    void start()
    {
        if (!poll())
            return;
        say(QStringLiteral("save begin"));
        m_done = false;
        m_written = false;
        // The snapshot and the journal's turn happen in one call with no return to the event loop
        // between them, so no edit can fall in the gap. An edit let in there would be in the old
        // journal file but not in the archive, and would be lost when that file is removed.
        auto snapshot = ObjectManager::sharedManager().archiveSnapshot(ObjectManager::SnapshotRecords::Copies);
        m_generation = m_journal.rotate();
        m_thread = std::thread([this, snapshot = std::move(snapshot)]() mutable {
            QString error;
            const platform::EncodedArchive archive = platform::KeyedArchiver::encodedArchiveWithRootObject(snapshot, &error);
            // Lets go of the copied records as soon as they are encoded, so they do not take up
            // memory while the file is written.
            snapshot.reset();
            const QString staged = QDir(m_dir).absoluteFilePath(QStringLiteral("Backup/Corvane.data"));
            const QString target = LibraryArchive::libraryFilePath(m_dir);
            // The tests run in order and stop at the first failure, so a missing or partly written
            // archive is never renamed over the good one. The rename replaces the old file in one
            // step: a kill leaves either the old archive or the new one.
            if (!archive.isNull() && replaceFileAtomically(staged, archive, &error)
                && ::rename(QFile::encodeName(staged).constData(), QFile::encodeName(target).constData()) == 0) {
                syncFolder(m_dir);
                m_written = true;
            }
            // Set last, whether or not the save worked, so that the join in poll() waits only for
            // the thread to return.
            m_done = true;
        });
    }

private:
    QString m_dir;
    LibraryJournal &m_journal;
    std::thread m_thread;
    std::atomic<bool> m_done {true};
    std::atomic<bool> m_written {false};
    quint64 m_generation = 0;
};

} // namespace

int churnLibrary(const QString &dir, const QString &picture, qint64 from, quint32 seed)
{
    ObjectManager &library = ObjectManager::sharedManager();
    QDir().mkpath(QDir(dir).absoluteFilePath(QStringLiteral("Backup")));
    // The managers as the program has them once the library is open: the smart slideshows hear of the
    // library's tags, and a tag may be held back from automatic sharing.
    platform::UserDefaults::standardUserDefaults().registerDefaults({{SharingAccount::AutomaticSharingDefaultsKey, true}});
    SlideshowHooks::install(&SlideshowManager::sharedManager());
    ContactsManager::install();
    ChurnManagers managers(dir);
    // Read before sayState(), which reports what these archives hold.
    for (const QString &problem : managers.read())
        say(QStringLiteral("problem ") + problem);
    Records records = Records::of(library);
    if (!records.complete()) {
        if (!library.photos().isEmpty())
            say(QStringLiteral("problem the library holds some of the records but not all: %1 photos, %2 boxes, %3 tags, "
                               "%4 groups")
                    .arg(records.photos.size())
                    .arg(records.boxes.size())
                    .arg(records.tags.size())
                    .arg(records.groups.size()));
        // Makes a whole new set even when some records were there; an empty library is the normal
        // first start and is not called a problem.
        makeRecords(library, picture);
        QString error;
        if (!LibraryArchive::save(dir, &error)) {
            say(QStringLiteral("problem cannot save: %1").arg(error));
            return 1;
        }
        // The lists are copies taken before the new records existed, so they are gathered again.
        records = Records::of(library);
    }
    sayState(library, records);
    // These tags are not added to the library; they stand for what the tag editor holds. They
    // start with the addresses the contacts kept, so that the first edit's "before" agrees with
    // them.
    QList<TagPtr> friends;
    for (int c = 0; c < kContacts; ++c) {
        friends << Tag::create();
        friends.last()->setName(friendName(c));
        if (const QString mail = contactMail(c); mail != QLatin1String("-"))
            friends.last()->setEmails(mail.split(u','));
    }

    LibraryJournal journal(dir, library);
    journal.begin();
    Saver saver(dir, journal);
    say(QStringLiteral("ready"));

    // One generator serves the slots and the pauses of both edits and saves. A seed repeats its
    // numbers, but the timing decides which of them goes to an edit.
    std::mt19937 random(seed);
    qint64 k = from;
    QTimer edits, ticks, saves;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        journal.recordChanges();
        for (const QString &problem : managers.writeChanged())
            say(QStringLiteral("problem ") + problem);
    });
    QObject::connect(&saves, &QTimer::timeout, [&] {
        saver.start();
        // Starting a running timer again sets its next interval, here 500 to 2999 ms, so saves
        // begin at changing points among the edits.
        saves.start(int(500 + random() % 2500));
    });
    QObject::connect(&edits, &QTimer::timeout, [&] {
        const int i = int(random() % 1000);
        QString slot, value;
        switch (k % kEditKinds) {
        case 0: {
            const int t = i % kTags;
            value = QStringLiteral("n%1").arg(k);
            records.tags[t]->setName(value);
            slot = QStringLiteral("tag%1.name").arg(t);
            break;
        }
        case 1: {
            const int t = i % (kTags - kShared);
            value = QStringLiteral("m%1@example.org").arg(k);
            records.tags[t]->setEmails({value});
            slot = QStringLiteral("tag%1.mail").arg(t);
            break;
        }
        case 2: {
            const int p = i % kPhotos;
            // The number is 14m + 2 here, so the rating is 0, 2 or 4: edit 2 gives 2, edit 16
            // gives 4, edit 30 gives 0.
            records.photos[p]->setRating(int(k % 6));
            slot = QStringLiteral("photo%1.rating").arg(p);
            value = QString::number(k % 6);
            break;
        }
        case 3: {
            // A turn turns the photo's faces with it: the photos whose faces move by hand are not turned.
            const int p = kTags + i % (kPhotos - kTags - kTrashable);
            records.photos[p]->setRotation(int(k % 4));
            slot = QStringLiteral("photo%1.rotation").arg(p);
            value = QString::number(k % 4);
            break;
        }
        case 4: {
            const int b = i % kTags;
            const BoxPtr &box = records.boxes[b];
            const QRectF before = box->faceScaleRect();
            // Runs from 0.000 to 0.699, which with the width of 0.2 keeps the face inside the
            // picture. Edit 704 gives 0.004.
            const double x = double(k % 700) / 1000.0;
            box->setFaceScaleRect(QRectF(x, before.y(), before.width(), before.height()));
            // The library is told after the change and given the old rectangle, which the box no
            // longer has.
            library.boxWasReshaped(box, before);
            slot = QStringLiteral("box%1.x").arg(b);
            value = QString::number(x, 'f', 3);
            break;
        }
        case 5: {
            // The first boxes keep their tags (a tag without faces leaves the library): the others move.
            const int b = kTags + i % (kPhotos - kTags), t = (i / kPhotos) % kTags;
            library.addBoxToTag(records.boxes[b], records.tags[t]);
            slot = QStringLiteral("box%1.tag").arg(b);
            value = records.tags[t]->note();
            break;
        }
        case 6: {
            const int p = kPhotos - kTrashable + i % kTrashable;
            const PhotoPtr &photo = records.photos[p];
            // Asked before the move, since it decides both the direction and the value said.
            const bool trashed = library.trash().containsObject(photo);
            if (trashed)
                library.removePhotoFromTrash(photo);
            else
                library.movePhotoToTrash(photo);
            slot = QStringLiteral("photo%1.trash").arg(p);
            value = trashed ? QStringLiteral("0") : QStringLiteral("1");
            break;
        }
        case 7: {
            PhotoPtr photo = Photo::createWithPath(picture);
            value = QStringLiteral("import%1").arg(k);
            photo->setCaption(value);
            library.addPhotoToLibrary(photo);
            slot = QStringLiteral("import");
            break;
        }
        case 8: {
            const int g = i % kGroups;
            value = QStringLiteral("g%1").arg(k);
            library.renameGroup(records.groups[g], value);
            slot = QStringLiteral("group%1.name").arg(g);
            break;
        }
        case 9: {
            const int p = i % kPhotos;
            value = QStringLiteral("c%1").arg(k);
            records.photos[p]->setCaption(value);
            slot = QStringLiteral("photo%1.caption").arg(p);
            break;
        }
        case 10: {
            // An address typed into the tag editor: the tag's, and its person's in the contacts.
            const int c = i % kContacts;
            // A copy taken before the change, as updateTag() is given the tag both as it was and
            // as it is now.
            const TagPtr before = friends[c]->mutableCopy();
            value = QStringLiteral("f%1@example.org").arg(k);
            friends[c]->setEmails({value});
            ContactsManager::sharedManager().updateTag(before, friends[c]);
            slot = QStringLiteral("contact%1.mail").arg(c);
            break;
        }
        case 11: {
            SlideshowManager::sharedManager().searchPerformed({records.tags[i % kTags]});
            slot = QStringLiteral("smart.searches");
            // The total after this search, not this search alone, because the state line also
            // gives the total.
            value = QString::number(searchesCounted());
            break;
        }
        case 12: {
            // As the settings sheet does: a fresh record in the old one's place.
            const int s = i % kSlideshows;
            auto slideshow = std::make_shared<Slideshow>();
            slideshow->setSlideshowName(QStringLiteral("s%1").arg(k));
            slideshow->setDisplayLength(float(1 + k % 60));
            library.replaceSlideshowAtIndex(s, slideshow);
            slot = QStringLiteral("slideshow%1").arg(s);
            // Read back from the library, so the line says what is really in the list. Edit 12
            // gives the name s12 and the length 1 + 12 % 60 = 13.
            value = slideshowState(library.slideshows().value(s));
            break;
        }
        default: {
            const int t = kTags - kShared + i % kShared;
            const bool hold = !heldBackFromSharing(records.tags[t]);
            CorvaneManager::sharedManager().autoshareTag(records.tags[t], hold);
            slot = QStringLiteral("share%1").arg(t);
            value = hold ? QStringLiteral("1") : QStringLiteral("0");
            break;
        }
        }
        // Said once the change is made in memory; the journal and the managers' archives follow on
        // a later tick, so a kill in between can come after the line but before the files.
        say(QStringLiteral("edit %1 %2 %3").arg(k).arg(slot, value));
        // Asked after each edit, so that a finished save is noticed within a pause or so and not
        // only when the next one is due.
        saver.poll();
        ++k;
        edits.start(int(5 + random() % 40));
    });
    // The handlers run one at a time on this thread, so an edit never meets a half-made snapshot
    // or journal entry. They hold references to the locals above, which live until exec() returns.
    ticks.start(LibraryJournal::kIntervalMs);
    edits.start(0);
    saves.start(int(200 + random() % 1500));
    return QCoreApplication::exec();
}
