// The change journal: what changed after the library file was written comes back at the next read, whole
// entries only, whatever is done to the journal's files.
#include "LibraryFixture.h"

#include "Event.h"
#include "JournalFile.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "LibraryArchive.h"
#include "LibraryFingerprint.h"
#include "LibraryJournal.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace {

// A failed assertion leaves only this helper, not the test that called it; the test is marked as
// failed but runs on.
void writeJournalBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Stands for the slideshow engine's settings record.
struct SavedSlideshow : platform::Codable
{
    // The default lets an object be made without a name and filled by initWithCoder() afterwards.
    explicit SavedSlideshow(QString n = {})
        : name(std::move(n))
    { }
    // Must stay equal to the name the class is registered under in the test, or a saved slideshow
    // cannot be matched to this type.
    QString className() const override { return QStringLiteral("CorvaneJournalTestSlideshow"); }
    void encodeWithCoder(platform::KeyedArchiver &coder) const override { coder.encodeObject(name, "Name"); }
    void initWithCoder(platform::KeyedUnarchiver &coder) override { name = coder.decodeString("Name"); }
    QString name;
};

class LibraryJournalTest : public LibraryFixture
{
protected:
    // Every record as the user sees it.
    QString summary()
    {
        // Lines follow the order of the manager's lists, so a changed order shows up as a
        // difference as well as a changed value. A box without a photo prints -1 and one without a
        // tag prints "-".
        QStringList lines;
        for (const auto &photo : manager().photos())
            lines << QStringLiteral("photo %1 %2 rating %3 turned %4")
                         .arg(photo->objectId())
                         .arg(photo->caption())
                         .arg(photo->rating())
                         .arg(photo->rotation());
        for (const auto &box : manager().boxes())
            lines << QStringLiteral("box %1 on %2 named %3 at %4")
                         .arg(box->objectId())
                         .arg(box->photo() ? box->photo()->objectId() : -1)
                         .arg(box->tag() ? box->tag()->name() : "-")
                         .arg(box->faceScaleRect().x());
        for (const auto &tag : manager().tags())
            lines << QStringLiteral("tag %1 %2 mail %3 boxes %4")
                         .arg(tag->objectId())
                         .arg(tag->name(), tag->emails().join(','))
                         .arg(tag->boxCount());
        for (const auto &record : manager().trash())
            lines << QStringLiteral("trash %1").arg(record->objectId());
        for (const QVariant &value : manager().slideshows())
            if (const auto slideshow = platform::objectFromVariant<SavedSlideshow>(value))
                lines << QStringLiteral("slideshow %1").arg(slideshow->name);
        lines << QStringLiteral("next %1").arg(manager().objectCount());
        return lines.join('\n');
    }

    void saveLibrary()
    {
        QString error;
        ASSERT_TRUE(LibraryArchive::save(libraryDir, &error)) << error.toStdString();
    }

    // The library read again as the next start reads it.
    void readAgain(LibraryArchive::LoadResult expected = LibraryArchive::LoadResult::Loaded)
    {
        // Dropping the manager first makes sure that what is found afterwards came from disk.
        // Photos, faces and tags a test still holds belong to the former library, so look records
        // up through manager() again after this call.
        ObjectManager::resetSharedManager();
        QString error;
        ASSERT_EQ(LibraryArchive::load(libraryDir, &error), expected) << error.toStdString();
    }

    QString journalPath(quint64 generation = 1)
    {
        // The generation is written as 16 hexadecimal digits with leading zeros: 1 gives
        // 0000000000000001.journal and 10 gives 000000000000000a.journal, so sorting by name also
        // sorts by generation.
        return QDir(LibraryJournal::folder(libraryDir))
            .absoluteFilePath(QStringLiteral("%1.journal").arg(generation, 16, 16, QLatin1Char('0')));
    }
};

TEST_F(LibraryJournalTest, EveryKindOfChangeAfterTheLastSaveComesBackOnce)
{
    const PhotoPtr lake = addPhoto("lake");
    const PhotoPtr hill = addPhoto("hill");
    const BoxPtr face = addBox(lake);
    const BoxPtr other = addBox(hill, 0.5);
    const TagPtr anna = addTag("Anna", {face});
    saveLibrary();

    platform::registerCodableClass<SavedSlideshow>(QStringLiteral("CorvaneJournalTestSlideshow"));
    auto journal = std::make_unique<LibraryJournal>(libraryDir, manager());
    EXPECT_FALSE(journal->begin());
    // Nothing has changed since begin(), so there is nothing to record and the answer is false.
    EXPECT_FALSE(journal->recordChanges());
    manager().appendSlideshow(std::make_shared<SavedSlideshow>("Summer"));
    anna->setEmails({"anna@example.org"});
    lake->setRating(4);
    hill->setRotation(90);
    face->setFaceScaleRect(QRectF(0.3, 0.2, 0.1, 0.1));
    EXPECT_TRUE(journal->recordChanges());
    const PhotoPtr sea = addPhoto("sea");
    const BoxPtr drawn = addBox(sea, 0.7);
    const TagPtr bob = addTag("Bob", {drawn, other});
    // This face was Anna's only one, while Bob keeps the drawn face when the hill photo goes to
    // the trash below, so the batch covers a tag that is emptied and one that is not.
    manager().removeBoxFromPhoto(face);
    manager().movePhotoToTrash(hill);
    manager().appendSlideshow(std::make_shared<SavedSlideshow>("Spring"));
    EXPECT_TRUE(journal->recordChanges());
    // Replacing by index tests position as well as content: Winter has to come back in Summer's
    // place, before Spring.
    ASSERT_TRUE(manager().replaceSlideshowAtIndex(0, std::make_shared<SavedSlideshow>("Winter")));
    EXPECT_TRUE(journal->recordChanges());
    // A save that failed to write leaves the files where they are: the next read takes both.
    journal->rotate();
    // Made after rotate(), this rename belongs to the newer file. Reading the older file alone, or
    // the two in the wrong order, would bring back the name Bob.
    bob->setName("Robert");
    EXPECT_TRUE(journal->recordChanges());
    ASSERT_TRUE(journal->flush());
    const QString before = summary();
    ASSERT_TRUE(before.contains("slideshow Winter\nslideshow Spring")) << before.toStdString();
    const quint64 fingerprint = LibraryFingerprint::compute(manager());
    // The journal was built on the current manager, so it is destroyed before readAgain() replaces
    // that manager.
    journal.reset();

    readAgain();
    EXPECT_EQ(summary(), before);
    EXPECT_EQ(LibraryFingerprint::compute(manager()), fingerprint);
    // Read twice, nothing is doubled.
    readAgain();
    EXPECT_EQ(summary(), before);

    // The library file written with the journal read into it takes the journal's place.
    saveLibrary();
    EXPECT_TRUE(QDir(LibraryJournal::folder(libraryDir)).entryList({"*.journal"}).isEmpty());
    // With no journal files left, this read shows that the library file alone now holds the
    // changes.
    readAgain();
    EXPECT_EQ(summary(), before);
}

TEST_F(LibraryJournalTest, ASaveInPlaceRemovesOnlyTheFilesItHolds)
{
    const TagPtr anna = addTag("Anna", {addBox(addPhoto("lake"))});
    saveLibrary();
    LibraryJournal journal(libraryDir, manager());
    journal.begin();
    anna->setName("Anne");
    // Ends the first file; the answer is kept because archiveWritten() needs it to tell which
    // files the finished save covers. The e-mail set next falls into the second file.
    const quint64 saved = journal.rotate();
    anna->setEmails({"anne@example.org"});
    journal.recordChanges();
    // The save that holds "Anne" is in place; the e-mail came after it and stays in the journal.
    journal.archiveWritten(saved);
    // The checks below look at the disk, so they wait until the journal's work has been flushed.
    ASSERT_TRUE(journal.flush());
    EXPECT_FALSE(QFileInfo::exists(journalPath(1)));
    EXPECT_TRUE(QFileInfo::exists(journalPath(2)));
    // What a start would replay is what is left.
    EXPECT_EQ(journal.unsavedBytes(), quint64(QFileInfo(journalPath(2)).size()));
}

TEST_F(LibraryJournalTest, ANewLibraryThatWasNeverSavedOpensFromItsJournal)
{
    // saveLibrary() is deliberately not called, so the journal is the one source for the read
    // below, which must still answer Loaded.
    LibraryJournal journal(libraryDir, manager());
    journal.begin();
    addTag("Anna", {addBox(addPhoto("lake"))})->setEmails({"anna@example.org"});
    journal.recordChanges();
    ASSERT_TRUE(journal.flush());
    const QString before = summary();
    readAgain();
    EXPECT_EQ(summary(), before);
    // Reading from the journal does not write a library file as a side effect.
    EXPECT_FALSE(QFileInfo::exists(LibraryArchive::libraryFilePath(libraryDir)));
}

// Three entries, each renaming the tag; any damage leaves the name of the last whole entry before it.
// Journals written before stay readable: the checksum is the standard CRC-32, however the bytes are handed in.
TEST(JournalFileTest, TheChecksumIsTheStandardCrc32InAnyPieces)
{
    // The standard check value for CRC-32 is the checksum of these nine digits.
    EXPECT_EQ(JournalFile::crc32("123456789", 9), 0xCBF43926u);
    const QByteArray text("The quick brown fox jumps over the lazy dog, twice over.");
    const quint32 whole = JournalFile::crc32(text.constData(), text.size());
    EXPECT_EQ(whole, 0x75D02603u);
    // The checksum of the first piece is the starting value for the second. The first and last
    // rounds have an empty piece, which must leave the running value unchanged.
    for (qsizetype split = 0; split <= text.size(); ++split)
        ASSERT_EQ(JournalFile::crc32(text.constData() + split, text.size() - split,
                                     JournalFile::crc32(text.constData(), split)),
                  whole)
            << "split at " << split;
}

TEST_F(LibraryJournalTest, ADamagedJournalIsReadUpToItsLastWholeEntryAndKeptAside)
{
    const TagPtr anna = addTag("Anna", {addBox(addPhoto("lake"))});
    saveLibrary();
    QList<qsizetype> ends; // where each entry ends in the file
    {
        // The inner scope destroys the journal before its file is read as raw bytes and before the
        // manager is replaced.
        LibraryJournal journal(libraryDir, manager());
        journal.begin();
        for (const char *name : {"A1", "A2", "A3"}) {
            anna->setName(name);
            journal.recordChanges();
            // Flushing after each entry makes the file size the end of that entry, which is what
            // ends records.
            ASSERT_TRUE(journal.flush());
            ends << QFileInfo(journalPath()).size();
        }
    }
    QFile file(journalPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    file.close();
    const QStringList names = {"Anna", "A1", "A2", "A3"};
    // An entry counts when its last byte lies inside the cut: a cut at ends[1] keeps two entries,
    // one byte less keeps one.
    const auto wholeEntriesBefore = [&](qsizetype at) {
        return int(std::count_if(ends.cbegin(), ends.cend(), [at](qsizetype end) { return end <= at; }));
    };

    // The reader, at every length the file could be cut to.
    for (qsizetype cut = 0; cut <= whole.size(); ++cut) {
        const JournalFile::Contents contents = JournalFile::parse(whole.left(cut));
        const int expected = cut < JournalFile::kHeaderSize ? 0 : wholeEntriesBefore(cut);
        ASSERT_EQ(contents.payloads.size(), expected) << "cut at " << cut;
        // To the parser a file that merely stops early is not damaged, whatever the length.
        // Reading the library is stricter about one case: the table below expects a file cut
        // inside its header to be set aside.
        ASSERT_NE(contents.ending, JournalFile::Ending::Damaged) << "cut at " << cut;
    }

    struct Case
    {
        const char *what;
        std::function<QByteArray()> bytes;
        QString expectedName;
        bool keptAside;
    };
    // Works on a copy and changes a single bit, so the whole journal stays intact for the other
    // rows.
    const auto flipped = [&](qsizetype at) {
        QByteArray bytes = whole;
        bytes[at] = char(bytes[at] ^ 0x10);
        return bytes;
    };
    // The expected name is that of the last entry before the trouble, or Anna from the library
    // file when no entry can be used. The flip at ends[0] + 40 falls in the second entry; the
    // third is undamaged, but reading stops at the bad one, so A1 is left. Zeros after a whole
    // entry count as an early end, not as damage.
    const Case cases[] = {
        {"whole", [&] { return whole; }, "A3", false},
        {"cut inside the last entry", [&] { return whole.left(ends[2] - 5); }, "A2", false},
        {"cut right after the second", [&] { return whole.left(ends[1]); }, "A2", false},
        {"cut inside the header", [&] { return whole.left(5); }, "Anna", true},
        {"zeros after the second", [&] { return whole.left(ends[1]) + QByteArray(300, '\0'); }, "A2", false},
        {"a bit flipped in the second", [&] { return flipped(ends[0] + 40); }, "A1", true},
        {"a bit flipped in the first's length", [&] { return flipped(JournalFile::kHeaderSize); }, "Anna", true},
        {"a bit flipped in the magic", [&] { return flipped(2); }, "Anna", true},
        {"a foreign file", [] { return QByteArray("<?xml version=\"1.0\"?><plist/>\n"); }, "Anna", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears out the previous row's files. A leftover .damaged file would otherwise satisfy
        // the check for a row that should have made one, or fail a row that should not.
        QDir(LibraryJournal::folder(libraryDir)).removeRecursively();
        QDir().mkpath(LibraryJournal::folder(libraryDir));
        writeJournalBytes(journalPath(), c.bytes());
        readAgain();
        // Stops the test here if the tag is missing, since first() on an empty list is not
        // allowed.
        ASSERT_EQ(manager().tags().size(), 1);
        EXPECT_EQ(manager().tags().first()->name(), c.expectedName);
        // Taking the list also empties it, so the second read below starts with nothing to report.
        const QStringList damaged = LibraryJournal::takeDamagedFound();
        EXPECT_EQ(QFileInfo::exists(journalPath() + ".damaged"), c.keptAside);
        EXPECT_EQ(!damaged.isEmpty(), c.keptAside);
        // Read again, the same, and nothing more is said.
        readAgain();
        // Where the first read set the file aside, the entries before the damage still have to
        // count on this one: after the flip in the second entry, the name is A1 both times.
        EXPECT_EQ(manager().tags().first()->name(), c.expectedName);
        EXPECT_TRUE(LibraryJournal::takeDamagedFound().isEmpty());
    }
}

} // namespace
