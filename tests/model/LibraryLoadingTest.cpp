// The object manager's own side of the library file, without the tool: hand-made archives of each layout and
// version, the grid bookmarks, the batches of the thumbnail rebuild and the face-image thread's idle time.
#include "LibraryFixture.h"

#include "Group.h"
#include "KXDataDictionary.h"
#include "LibraryArchive.h"
#include "LibraryFolders.h"
#include "LibraryShellHooks.h"
#include "ShellHooks.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace library_loading_test {

// Spins the event loop until the condition holds; false after ten seconds.
bool eventually(const std::function<bool()> &condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 60000) // a ceiling for slow builds; the conditions come true in moments
            return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Grids whose bookmarks the library reads and sets.
struct FakeGrids : NoShellHooks
{
    QHash<int, RecordPtr> bookmarks;
    QList<int> set;
    std::shared_ptr<Record> bookmark(Grid grid) const override { return bookmarks.value(int(grid)); }
    void setBookmark(Grid grid, const std::shared_ptr<Record> &record) override
    {
        set << int(grid);
        bookmarks[int(grid)] = record;
    }
};

struct RefusingShell : NoLibraryShellHooks
{
    int refused = 0;
    void incompatibleLibrary() override { ++refused; }
};

// An idle time for the face-image thread that passes only when the test says so.
class ManualIdle
{
public:
    ManualIdle()
    {
        ObjectManager::setFaceImageIdleWaitForTesting([this](std::unique_lock<std::mutex> &lock,
                                                             std::condition_variable &queued,
                                                             const std::function<bool()> &waiting) {
            m_mutex = lock.mutex();
            m_queued = &queued;
            // A finished thread's id can be handed to the next one, so each thread draws its own number once.
            static std::atomic<int> started {0};
            thread_local const int thread = ++started;
            m_threads.insert(thread);
            ++m_idles;
            queued.wait(lock, [&] { return waiting() || m_passed; });
            const bool more = waiting();
            m_passed = false;
            return more;
        });
    }
    ~ManualIdle() { ObjectManager::setFaceImageIdleWaitForTesting({}); }

    int idles() const { return m_idles; }
    size_t threads() const { return m_threads.size(); }
    // Lets the idle time run out.
    void pass()
    {
        std::lock_guard<std::mutex> lock(*m_mutex);
        m_passed = true;
        m_queued->notify_all();
    }

private:
    std::mutex *m_mutex = nullptr;
    std::condition_variable *m_queued = nullptr;
    std::atomic<int> m_idles {0};
    bool m_passed = false;
    std::set<int> m_threads;
};

class LibraryLoading : public LibraryFixture
{
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        ShellHooks::install(&grids);
        LibraryShellHooks::install(&shell);
        ObjectManager::setThumbnailRebuildObserverForTesting([this](int) { ++rebuildSteps; });
    }
    void TearDown() override
    {
        ObjectManager::resetSharedManager(); // ends the threads before the hooks go
        ObjectManager::setThumbnailRebuildObserverForTesting({});
        ShellHooks::install(nullptr);
        LibraryShellHooks::install(nullptr);
        LibraryFixture::TearDown();
    }

    LibraryArchive::LoadResult loadFixture(const QString &name, int version)
    {
        QByteArray bytes = testsupport::readFile(testsupport::fixturePath(QStringLiteral("library/") + name));
        const QByteArray stored = bytes.contains("<integer>1620</integer>") ? "1620" : "1621";
        bytes.replace("<key>Version</key><integer>" + stored,
                      "<key>Version</key><integer>" + QByteArray::number(version));
        testsupport::writeFile(LibraryArchive::libraryFilePath(libraryDir), bytes);
        ObjectManager::resetSharedManager();
        return LibraryArchive::load(libraryDir, &error);
    }

    // Saves the library and opens it again, as a quit and the next start do.
    void saveAndOpenAgain()
    {
        manager().blockUntilThreadRecreateThumbnailCachesExits();
        ASSERT_TRUE(LibraryArchive::save(libraryDir, &error)) << error.toStdString();
        ObjectManager::resetSharedManager();
        ASSERT_EQ(LibraryArchive::load(libraryDir, &error), LibraryArchive::LoadResult::Loaded) << error.toStdString();
    }

    // The records of the fixtures and their relations.
    QString summary()
    {
        QStringList lines;
        for (const auto &photo : manager().photos()) {
            QStringList boxes;
            for (const auto &box : photo->boxes())
                boxes << LibraryFolders::identifierText(box->objectId());
            lines << QStringLiteral("photo %1 %2 event=%3 boxes=%4 tags=%5")
                         .arg(photo->objectId())
                         .arg(photo->caption(), photo->event() ? photo->event()->name() : "-", boxes.join(','))
                         .arg(photo->tags().count());
        }
        for (const auto &box : manager().boxes())
            lines << QStringLiteral("box %1 on %2 named %3 at %4,%5")
                         .arg(box->objectId())
                         .arg(box->photo() ? box->photo()->objectId() : -1)
                         .arg(box->tag() ? box->tag()->name() : "-")
                         .arg(box->faceScaleRect().x())
                         .arg(box->faceScaleRect().y());
        for (const auto &tag : manager().tags())
            lines << QStringLiteral("tag %1 key box %2, %3 photos")
                         .arg(tag->name())
                         .arg(tag->keyBox() ? tag->keyBox()->objectId() : -1)
                         .arg(tag->photos().count());
        for (const auto &event : manager().events())
            lines << QStringLiteral("event %1 key photo %2")
                         .arg(event->name())
                         .arg(event->keyPhoto() ? event->keyPhoto()->objectId() : -1);
        QStringList guids = manager().iPhotoMap().keys();
        guids.sort();
        for (const QString &guid : guids) {
            const PhotoPtr photo = manager().iPhotoMap().value(guid);
            lines
                << QStringLiteral("iPhoto %1 -> %2").arg(guid, photo ? QString::number(photo->objectId()) : "deleted");
        }
        for (const auto &photo : manager().faceDetectQueue())
            lines << QStringLiteral("detect %1").arg(photo->objectId());
        return lines.join('\n');
    }

    ManualIdle idle;
    FakeGrids grids;
    RefusingShell shell;
    std::atomic<int> rebuildSteps {0};
    QString error;
};

const char *const kExpected = "photo 1 lake event=Trip boxes=3 tags=1\n"
                              "photo 2 queued event=- boxes= tags=0\n"
                              "box 3 on 1 named Anna at 0.1,0.2\n"
                              "tag Anna key box 3, 1 photos\n"
                              "event Trip key photo 1\n"
                              "iPhoto G-1 -> 1\n"
                              "iPhoto G-GONE -> deleted\n"
                              "detect 2";

TEST_F(LibraryLoading, ArchivesOfEachVersionOpenInTheirLayout)
{
    const struct
    {
        const char *fixture;
        int version;
        bool rebuildsStores;
    } cases[] = {
        {"OldLayout.xml", 1620, true},
        {"CurrentLayout.xml", 1621, true},
        {"CurrentLayout.xml", 1659, true},
        {"CurrentLayout.xml", 1660, false},
        {"CurrentLayout.xml", ObjectManager::buildNumber(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        const int idlesBefore = idle.idles();
        rebuildSteps = 0;
        grids.set.clear();
        ASSERT_EQ(loadFixture(c.fixture, c.version), LibraryArchive::LoadResult::Loaded) << error.toStdString();
        EXPECT_EQ(manager().archiveVersion(), c.version);
        EXPECT_EQ(summary().toStdString(), kExpected);
        EXPECT_EQ(manager().nextObjectId(), 6);
        // Photo and tag grids get their bookmarks back; the face grid had none and is left alone.
        EXPECT_EQ(grids.set, QList<int>({int(ShellHooks::Grid::Photo), int(ShellHooks::Grid::Tag)}));
        EXPECT_EQ(grids.bookmarks.value(int(ShellHooks::Grid::Photo)), manager().objectForId(1));
        EXPECT_EQ(grids.bookmarks.value(int(ShellHooks::Grid::Tag)), manager().tagForName("Anna"));

        manager().blockUntilThreadRecreateThumbnailCachesExits();
        EXPECT_EQ(rebuildSteps > 0, c.rebuildsStores);
        // Box 3's face image was still to be made when the current layout was saved: the thread makes it.
        if (QByteArray(c.fixture) == "CurrentLayout.xml")
            EXPECT_TRUE(
                eventually([&] { return idle.idles() == idlesBefore + 1 && manager().boxesToCreate().isEmpty(); }));
        else
            EXPECT_FALSE(manager().boxCreationRunning());
    }
}

// A library read on another thread (as the program opens it) holds back the face images it found waiting,
// whose thread reports to the main thread, until whoever started the read starts them once it has ended.
TEST_F(LibraryLoading, ALibraryReadOnAnotherThreadHoldsItsWaitingFaceImagesUntilStarted)
{
    const int idlesBefore = idle.idles();
    LibraryArchive::LoadResult result = LibraryArchive::LoadResult::Failed;
    std::thread reader(
        [&] { result = loadFixture(QStringLiteral("CurrentLayout.xml"), ObjectManager::buildNumber()); });
    reader.join();
    ASSERT_EQ(result, LibraryArchive::LoadResult::Loaded) << error.toStdString();
    EXPECT_FALSE(manager().boxCreationRunning());
    EXPECT_TRUE(manager().boxesToCreate().isEmpty());

    manager().startFaceImagesHeldByRead();
    EXPECT_TRUE(eventually([&] { return idle.idles() == idlesBefore + 1 && manager().boxesToCreate().isEmpty(); }));
    manager().startFaceImagesHeldByRead(); // nothing is held twice
    EXPECT_TRUE(manager().boxesToCreate().isEmpty());
}

// A damaged library whose face names a tag as its photo and a photo as its tag, and whose object counter claims
// a quadrillion records: it opens, the face is left without either, and the records are linked by
// identifier without a table the size of the claimed count.
TEST_F(LibraryLoading, ReferencesToAnotherClassOrAHugeCounterOpenUnlinked)
{
    QByteArray bytes = testsupport::readFile(testsupport::fixturePath(QStringLiteral("library/CurrentLayout.xml")));
    const QByteArray box = "<key>PhotoId</key><real>1</real>\n\t\t\t<key>TagId</key><real>4</real>";
    ASSERT_TRUE(bytes.contains(box));
    bytes.replace(box, "<key>PhotoId</key><real>4</real>\n\t\t\t<key>TagId</key><real>1</real>");
    bytes.replace("<key>ObjectCount</key><real>6</real>", "<key>ObjectCount</key><real>1e15</real>");
    testsupport::writeFile(LibraryArchive::libraryFilePath(libraryDir), bytes);
    ObjectManager::resetSharedManager();
    ASSERT_EQ(LibraryArchive::load(libraryDir, &error), LibraryArchive::LoadResult::Loaded) << error.toStdString();
    const BoxPtr face = std::dynamic_pointer_cast<Box>(manager().objectForId(3));
    ASSERT_TRUE(face);
    // The face's own references find no record of their class; the photo that lists the face becomes its photo,
    // so that the two name each other.
    EXPECT_EQ(face->photo(), manager().objectForId(1));
    EXPECT_EQ(face->tag(), nullptr);
    EXPECT_EQ(manager().photos().count(), 2);
    EXPECT_TRUE(manager().tagForName("Anna"));
    manager().blockUntilThreadRecreateThumbnailCachesExits();
}

// The records of a library are linked on several threads through a table of their own. Every other
// thread's look-up meanwhile goes to the manager: none may reach the table, which goes when the linking ends.
TEST_F(LibraryLoading, AnotherThreadsLookupNeverReachesTheLinkingsTable)
{
    ObjectManager::PhotoSet photos;
    ObjectManager::BoxSet boxes;
    const TagPtr tag = Tag::create();
    tag->setName(QStringLiteral("Anna"));
    for (int i = 0; i < 2000; ++i) {
        const PhotoPtr photo = Photo::create();
        photo->setPhotoId(manager().nextObjectId());
        for (int b = 0; b < 3; ++b) {
            const BoxPtr box
                = Box::createWithFaceScaleRect(QRectF(0.1 * b, 0.2, 0.2, 0.25), photo, manager().nextObjectId());
            box->setTag(tag);
            photo->addBox(box);
            boxes.addObject(box);
        }
        photos.addObject(photo);
    }
    manager().setPhotos(photos);
    manager().setBoxes(boxes);
    manager().setTags({tag});
    ASSERT_TRUE(LibraryArchive::save(libraryDir, &error)) << error.toStdString();
    photos = {};
    boxes = {};
    ObjectManager::resetSharedManager();

    const RecordLookup *const library = &manager();
    std::atomic<bool> loaded {false};
    std::atomic<int> looks {0}, elsewhere {0};
    std::thread watcher([&] {
        while (!loaded) {
            if (RecordLookup::shared() != library)
                ++elsewhere;
            ++looks;
        }
    });
    const LibraryArchive::LoadResult result = LibraryArchive::load(libraryDir, &error);
    loaded = true;
    watcher.join();
    ASSERT_EQ(result, LibraryArchive::LoadResult::Loaded) << error.toStdString();
    EXPECT_GT(looks, 0);
    EXPECT_EQ(elsewhere, 0);
    EXPECT_EQ(RecordLookup::shared(), library);
    const TagPtr anna = manager().tagForName(QStringLiteral("Anna"));
    int linked = 0;
    for (const BoxPtr &box : manager().boxes())
        linked += box->photo() && box->tag() == anna;
    EXPECT_EQ(linked, 6000);
}

// Boxes are linked while their set is still being filled, from the list read, unless the list holds what the
// set leaves out for now: two boxes of one identifier (both are kept under new identifiers, and the references
// to the identifier they shared are dropped, as nothing tells which box they meant) or a box whose number is
// text (kept under a new identifier).
TEST_F(LibraryLoading, BoxesOfOneIdentifierOrOfNoNumberAreKeptUnderNewOnes)
{
    const QByteArray original
        = testsupport::readFile(testsupport::fixturePath(QStringLiteral("library/CurrentLayout.xml")));
    const QByteArray boxList = "<array><dict><key>CF$UID</key><integer>4</integer></dict></array>";
    const QByteArray end = "\t</array>\n</dict>\n</plist>";
    ASSERT_TRUE(original.contains(boxList) && original.endsWith(end + '\n'));
    // Entry 35: another box numbered 3, on photo 2; entry 36: a box whose number is text.
    const QByteArray extraBoxes = "\t\t<dict><key>$class</key><dict><key>CF$UID</key><integer>16</integer></dict>"
                                  "<key>BoxId</key><real>3</real><key>PhotoId</key><real>2</real></dict>\n"
                                  "\t\t<dict><key>$class</key><dict><key>CF$UID</key><integer>16</integer></dict>"
                                  "<key>BoxId</key><string>7</string><key>PhotoId</key><real>2</real></dict>\n";
    const struct
    {
        const char *members;
        bool shared; // two boxes numbered 3
    } cases[] = {
        {"4 35", true},
        {"35 4", true},
        {"36 4", false},
        {"4 36 35", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.members);
        QByteArray members;
        const QList<QByteArray> uids = QByteArray(c.members).split(' ');
        for (const QByteArray &uid : uids)
            members += "<dict><key>CF$UID</key><integer>" + uid + "</integer></dict>";
        QByteArray bytes = original;
        bytes.replace(boxList, "<array>" + members + "</array>");
        bytes.insert(bytes.size() - end.size() - 1, extraBoxes);
        testsupport::writeFile(LibraryArchive::libraryFilePath(libraryDir), bytes);
        ObjectManager::resetSharedManager();
        ASSERT_EQ(LibraryArchive::load(libraryDir, &error), LibraryArchive::LoadResult::Loaded) << error.toStdString();
        ASSERT_EQ(manager().boxes().count(), uids.size());
        const PhotoPtr lake = std::dynamic_pointer_cast<Photo>(manager().objectForId(1));
        const PhotoPtr queued = std::dynamic_pointer_cast<Photo>(manager().objectForId(2));
        ASSERT_TRUE(lake && queued);
        QSet<double> identifiers;
        for (const BoxPtr &box : manager().boxes()) {
            identifiers.insert(box->objectId());
            EXPECT_TRUE(isRecordIdentifier(box->objectId()));
            EXPECT_EQ(manager().objectForId(box->objectId()), box);
            // Each box's own reference to its photo is followed.
            EXPECT_EQ(box->photo(), box->faceScaleRect().x() == 0.1 ? lake : queued);
        }
        EXPECT_EQ(identifiers.size(), uids.size());
        const TagPtr anna = manager().tagForName(QStringLiteral("Anna"));
        EXPECT_EQ(manager().readRepairs().renumbered, qsizetype(uids.size()) - (c.shared ? 0 : 1));
        if (c.shared) {
            EXPECT_FALSE(manager().objectForId(3));
            EXPECT_FALSE(anna->keyBox());
            // Photo 1's list named box 3, which tells neither box; the box that names photo 1 joins its faces.
            ASSERT_EQ(lake->boxes().count(), 1);
            EXPECT_EQ(lake->boxes().allObjects().first()->photo(), lake);
            // Photo 1's and Anna's box lists, Anna's key box and the face-image queue named box 3.
            EXPECT_EQ(manager().readRepairs().droppedReferences, 4);
        } else {
            EXPECT_EQ(anna->keyBox(), manager().objectForId(3));
            EXPECT_EQ(manager().readRepairs().droppedReferences, 0);
        }
        EXPECT_GT(manager().nextObjectId(), *std::max_element(identifiers.cbegin(), identifiers.cend()));
        manager().blockUntilThreadRecreateThumbnailCachesExits();
    }
}

// A photo whose identifier is no identifier (negative, fractional, not a number, or too large to count on) is
// kept under a new one; its alias, thumbnails and face images are renamed along and every reference to it
// follows it (its box, its tag, its event, the photo grid's bookmark). The file as it was is kept beside the
// library, and the library saved afterwards opens whole without another repair.
TEST_F(LibraryLoading, APhotoWhoseIdentifierIsNoIdentifierIsKeptUnderANewOne)
{
    const QByteArray original
        = testsupport::readFile(testsupport::fixturePath(QStringLiteral("library/CurrentLayout.xml")));
    ASSERT_EQ(original.count("<real>1</real>"), 6); // photo 1 and every reference to it
    for (const char *stored : {"-7", "2.5", "9007199254740992", "1e300", "4503599627370496", "nan"}) {
        SCOPED_TRACE(stored);
        const double former = QByteArray(stored) == "nan" ? qQNaN() : QByteArray(stored).toDouble();
        const bool followed = std::isfinite(former);
        QByteArray bytes = original;
        bytes.replace("<real>1</real>", "<real>" + QByteArray(stored) + "</real>");
        QDir(libraryDir).removeRecursively();
        testsupport::writeFile(LibraryArchive::libraryFilePath(libraryDir), bytes);
        const QString text = LibraryFolders::identifierText(former);
        testsupport::writeFile(LibraryFolders::originalDir() + '/' + text + ".jpg", "alias of the lake");
        testsupport::writeFile(LibraryFolders::thumbDir() + '/' + text + ".jpg", "thumbnail of the lake");
        testsupport::writeFile(LibraryFolders::iconDir() + '/' + text + "_3.jpg", "Anna at the lake");
        testsupport::writeFile(LibraryFolders::originalDir() + "/2.jpg", "alias of photo 2");
        ObjectManager::resetSharedManager();
        grids.bookmarks.clear();
        ASSERT_EQ(LibraryArchive::load(libraryDir, &error), LibraryArchive::LoadResult::Loaded) << error.toStdString();

        ASSERT_EQ(manager().photos().count(), 2);
        const PhotoPtr lake = std::dynamic_pointer_cast<Photo>(manager().objectForId(6));
        ASSERT_TRUE(lake);
        EXPECT_EQ(lake->caption(), "lake");
        EXPECT_EQ(manager().readRepairs().renumbered, 1);
        // Not a number: the box's photo and the event's key photo, looked up one by one, are dropped and counted
        // (a list of identifiers leaves such an entry out as it is read).
        EXPECT_EQ(manager().readRepairs().droppedReferences, followed ? 0 : 2);
        const BoxPtr box = std::dynamic_pointer_cast<Box>(manager().objectForId(3));
        const TagPtr anna = manager().tagForName(QStringLiteral("Anna"));
        const EventPtr trip = std::dynamic_pointer_cast<Event>(manager().objectForId(5));
        ASSERT_TRUE(box && anna && trip);
        EXPECT_EQ(lake->boxes().allObjects(), QList<BoxPtr> {box}); // the photo's own references
        EXPECT_EQ(lake->event(), trip);
        EXPECT_EQ(box->photo(), lake); // followed, or the photo's list of its faces names it
        EXPECT_EQ(anna->photos().countForObject(lake), followed ? 1 : 0);
        EXPECT_EQ(trip->keyPhoto(), followed ? lake : nullptr);
        EXPECT_EQ(grids.bookmarks.value(int(ShellHooks::Grid::Photo)), followed ? RecordPtr(lake) : nullptr);
        if (followed) {
            EXPECT_EQ(testsupport::readFile(LibraryFolders::originalDir() + "/6.jpg"), "alias of the lake");
            EXPECT_EQ(testsupport::readFile(LibraryFolders::thumbDir() + "/6.jpg"), "thumbnail of the lake");
            EXPECT_EQ(testsupport::readFile(LibraryFolders::iconDir() + "/6_3.jpg"), "Anna at the lake");
            EXPECT_FALSE(QFileInfo::exists(LibraryFolders::originalDir() + '/' + text + ".jpg"));
        }
        EXPECT_EQ(testsupport::readFile(LibraryArchive::unreadableCopyPath(libraryDir)), bytes);
        // New records take identifiers no record has, and the files of the live photos stay.
        EXPECT_EQ(manager().nextObjectId(), 7);
        EXPECT_EQ(manager().nextObjectId(), 8);
        EXPECT_EQ(testsupport::readFile(LibraryFolders::originalDir() + "/2.jpg"), "alias of photo 2");
        if (followed) {
            EXPECT_EQ(testsupport::readFile(LibraryFolders::originalDir() + "/6.jpg"), "alias of the lake");
        }

        saveAndOpenAgain();
        EXPECT_EQ(manager().readRepairs().renumbered, 0);
        EXPECT_EQ(manager().photos().count(), 2);
        const PhotoPtr saved = std::dynamic_pointer_cast<Photo>(manager().objectForId(6));
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->caption(), "lake");
        EXPECT_EQ(saved->boxes().count(), 1);
        manager().blockUntilThreadRecreateThumbnailCachesExits();
    }
}

// A photo whose own identifier is damaged (1 read as -7) while its face, its event, its tag and its alias file
// "1.jpg" still name 1: with the alias there, everything agrees on 1, which no record holds, and the photo takes
// it back whole. Without it the photo is kept under a new number, its face and it still name each other, and
// every reference to 1 that finds nothing is counted as dropped.
TEST_F(LibraryLoading, APhotoWhoseOwnIdentifierIsDamagedTakesBackTheNumberEverythingElseGivesIt)
{
    const QByteArray original
        = testsupport::readFile(testsupport::fixturePath(QStringLiteral("library/CurrentLayout.xml")));
    const QByteArray own = "<key>PhotoId</key><real>1</real>\n\t\t\t<key>GUID</key>";
    ASSERT_EQ(original.count(own), 1);
    QByteArray bytes = original;
    bytes.replace(own, "<key>PhotoId</key><real>-7</real>\n\t\t\t<key>GUID</key>");
    for (const bool aliasThere : {true, false}) {
        SCOPED_TRACE(aliasThere ? "with its alias" : "without its alias");
        QDir(libraryDir).removeRecursively();
        testsupport::writeFile(LibraryArchive::libraryFilePath(libraryDir), bytes);
        if (aliasThere)
            testsupport::writeFile(LibraryFolders::originalDir() + "/1.jpg", "alias of the lake");
        ObjectManager::resetSharedManager();
        ASSERT_EQ(LibraryArchive::load(libraryDir, &error), LibraryArchive::LoadResult::Loaded) << error.toStdString();
        const PhotoPtr lake = std::dynamic_pointer_cast<Photo>(manager().objectForId(aliasThere ? 1 : 6));
        ASSERT_TRUE(lake);
        EXPECT_EQ(lake->caption(), "lake");
        const BoxPtr box = std::dynamic_pointer_cast<Box>(manager().objectForId(3));
        const TagPtr anna = manager().tagForName(QStringLiteral("Anna"));
        const EventPtr trip = std::dynamic_pointer_cast<Event>(manager().objectForId(5));
        ASSERT_TRUE(box && anna && trip);
        EXPECT_EQ(manager().readRepairs().renumbered, 1);
        // The face and its photo name each other either way.
        EXPECT_EQ(box->photo(), lake);
        EXPECT_EQ(lake->boxes().allObjects(), QList<BoxPtr> {box});
        EXPECT_EQ(lake->event(), trip);
        if (aliasThere) {
            EXPECT_EQ(manager().readRepairs().droppedReferences, 0);
            EXPECT_TRUE(trip->photos().contains(lake));
            EXPECT_EQ(trip->keyPhoto(), lake);
            EXPECT_EQ(anna->photos().countForObject(lake), 1);
            EXPECT_EQ(testsupport::readFile(lake->aliasImagePath()), "alias of the lake");
            EXPECT_EQ(grids.bookmarks.value(int(ShellHooks::Grid::Photo)), RecordPtr(lake));
        } else {
            // The face's photo, the event's photo and key photo, and Anna's photo named 1.
            EXPECT_EQ(manager().readRepairs().droppedReferences, 4);
            EXPECT_FALSE(trip->photos().contains(lake));
        }
        EXPECT_EQ(testsupport::readFile(LibraryArchive::unreadableCopyPath(libraryDir)), bytes);
        manager().blockUntilThreadRecreateThumbnailCachesExits();
    }
}

// The file as it was is kept beside the library under a name where nothing stands: a file, a link or a folder
// already there stays as it was. A counter near its end (2^52 - 1) gives renumbered records identifiers that
// the next open takes as they are, so it neither renumbers them again nor keeps another copy.
TEST_F(LibraryLoading, TheCopyOfADamagedLibraryTakesAFreeNameAndIsMadeOnce)
{
    const QByteArray original
        = testsupport::readFile(testsupport::fixturePath(QStringLiteral("library/CurrentLayout.xml")));
    const QByteArray counter = "<key>ObjectCount</key><real>6</real>";
    ASSERT_TRUE(original.contains(counter));
    // Both photos are renumbered: 2^52 - 1 and 2^52 were the identifiers they took.
    QByteArray bytes = original;
    bytes.replace("<real>1</real>", "<real>-7</real>");
    bytes.replace("<real>2</real>", "<real>-8</real>");
    bytes.replace(counter, "<key>ObjectCount</key><real>4503599627370495</real>");
    const QString outside = testsupport::makeTempDir(QStringLiteral("outside")) + "/notes.txt";
    testsupport::writeFile(outside, "the user's notes");
    const struct
    {
        const char *name;
        std::function<void(const QString &)> make;
    } cases[] = {
        {"nothing", [](const QString &) {}},
        {"an earlier copy", [](const QString &path) { testsupport::writeFile(path, "the first damaged library"); }},
        {"a link to a file outside", [&](const QString &path) { ASSERT_TRUE(QFile::link(outside, path)); }},
        {"a link to nothing", [&](const QString &path) { ASSERT_TRUE(QFile::link(outside + ".gone", path)); }},
        {"a folder", [](const QString &path) { testsupport::writeFile(path + "/inside", "kept"); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(libraryDir).removeRecursively();
        testsupport::writeFile(LibraryArchive::libraryFilePath(libraryDir), bytes);
        const QString first = LibraryArchive::libraryFilePath(libraryDir) + ".unreadable";
        c.make(first);
        const QFileInfo before(first);
        const bool wasLink = before.isSymLink(), wasFile = !wasLink && before.isFile(), wasFolder = before.isDir();
        const bool taken = wasLink || wasFile || wasFolder;
        const QByteArray standing = wasFile ? testsupport::readFile(first) : QByteArray();
        ObjectManager::resetSharedManager();
        ASSERT_EQ(LibraryArchive::load(libraryDir, &error), LibraryArchive::LoadResult::Loaded) << error.toStdString();
        EXPECT_EQ(manager().readRepairs().renumbered, 2);
        for (const PhotoPtr &photo : manager().photos())
            EXPECT_TRUE(isRecordIdentifier(photo->objectId())) << photo->objectId();
        EXPECT_TRUE(isRecordIdentifier(manager().nextObjectId()));
        const QString kept = LibraryArchive::unreadableCopyPath(libraryDir);
        EXPECT_EQ(kept, taken ? first + ".2" : first);
        EXPECT_EQ(testsupport::readFile(kept), bytes);
        if (wasFile) {
            EXPECT_EQ(testsupport::readFile(first), standing);
        }
        if (wasLink) {
            EXPECT_TRUE(QFileInfo(first).isSymLink());
            EXPECT_FALSE(QFileInfo::exists(outside + ".gone"));
        }
        if (wasFolder) {
            EXPECT_EQ(testsupport::readFile(first + "/inside"), "kept");
        }
        EXPECT_EQ(testsupport::readFile(outside), "the user's notes");

        saveAndOpenAgain();
        EXPECT_EQ(manager().readRepairs().renumbered, 0);
        EXPECT_EQ(manager().photos().count(), 2);
        EXPECT_FALSE(QFileInfo::exists(first + (taken ? ".3" : ".2")));
        EXPECT_EQ(testsupport::readFile(kept), bytes);
        manager().blockUntilThreadRecreateThumbnailCachesExits();
    }
}

// Two records of different kinds, or two photos, sharing an identifier are all kept under new ones; the
// references to the identifier are dropped and counted, and the shared name's files go to the first photo.
TEST_F(LibraryLoading, RecordsSharingAnIdentifierAreAllKept)
{
    const QByteArray original
        = testsupport::readFile(testsupport::fixturePath(QStringLiteral("library/CurrentLayout.xml")));
    const QByteArray photo2 = "<key>PhotoId</key><real>2</real>";
    const QByteArray anna = "<key>TagId</key><real>4</real>\n\t\t\t<key>Name</key>";
    ASSERT_TRUE(original.contains(photo2) && original.contains(anna));
    const struct
    {
        const char *name;
        QByteArray from, to;
        qint64 dropped;
    } cases[] = {
        // Box 3's photo, Anna's photos, the event's photos and key photo, the photo grid's bookmark.
        {"two photos", photo2, "<key>PhotoId</key><real>1</real>", 5},
        // Photo 1's event; and box 3's tag and photo 1's tag, named 4, which no record holds now.
        {"a tag and an event", anna, "<key>TagId</key><real>5</real>\n\t\t\t<key>Name</key>", 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = original;
        bytes.replace(c.from, c.to);
        QDir(libraryDir).removeRecursively();
        testsupport::writeFile(LibraryArchive::libraryFilePath(libraryDir), bytes);
        testsupport::writeFile(LibraryFolders::originalDir() + "/1.jpg", "alias of the lake");
        ObjectManager::resetSharedManager();
        ASSERT_EQ(LibraryArchive::load(libraryDir, &error), LibraryArchive::LoadResult::Loaded) << error.toStdString();
        EXPECT_EQ(manager().photos().count(), 2);
        EXPECT_EQ(manager().boxes().count(), 1);
        EXPECT_EQ(manager().tags().count(), 1);
        EXPECT_EQ(manager().events().count(), 1);
        EXPECT_EQ(manager().readRepairs().renumbered, 2);
        EXPECT_EQ(manager().readRepairs().droppedReferences, c.dropped);
        QSet<double> identifiers;
        for (const RecordPtr &record :
             QList<RecordPtr> {manager().photos().allObjects()[0], manager().photos().allObjects()[1],
                               manager().tags()[0], manager().events().allObjects()[0]})
            identifiers.insert(record->objectId());
        EXPECT_EQ(identifiers.size(), 4);
        const PhotoPtr lake = manager().photos().allObjects().first();
        EXPECT_EQ(lake->caption(), "lake");
        EXPECT_EQ(testsupport::readFile(lake->aliasImagePath()), "alias of the lake");
        EXPECT_EQ(manager().nextObjectId(), 8);
        manager().blockUntilThreadRecreateThumbnailCachesExits();
    }
}

// An identifier counter that cannot be counted on (past 2^53 adding one changes nothing, and every new record
// would take one identifier, removing the files of the record that has it) is taken as absent: the counter
// starts above the largest identifier in use.
TEST_F(LibraryLoading, ACounterThatCannotBeCountedOnStartsAboveTheIdentifiersInUse)
{
    const QByteArray original
        = testsupport::readFile(testsupport::fixturePath(QStringLiteral("library/CurrentLayout.xml")));
    const QByteArray counter = "<key>ObjectCount</key><real>6</real>";
    ASSERT_TRUE(original.contains(counter));
    for (const char *stored : {"9007199254740992", "1e300", "4503599627370496", "-1", "2.5", "nan"}) {
        SCOPED_TRACE(stored);
        QByteArray bytes = original;
        bytes.replace(counter, "<key>ObjectCount</key><real>" + QByteArray(stored) + "</real>");
        testsupport::writeFile(LibraryArchive::libraryFilePath(libraryDir), bytes);
        testsupport::writeFile(LibraryFolders::originalDir() + "/1.jpg", "alias of the lake");
        ObjectManager::resetSharedManager();
        ASSERT_EQ(LibraryArchive::load(libraryDir, &error), LibraryArchive::LoadResult::Loaded) << error.toStdString();
        EXPECT_EQ(manager().readRepairs().renumbered, 0);
        EXPECT_EQ(manager().nextObjectId(), 6);
        EXPECT_EQ(manager().nextObjectId(), 7);
        EXPECT_EQ(testsupport::readFile(LibraryFolders::originalDir() + "/1.jpg"), "alias of the lake");
        manager().blockUntilThreadRecreateThumbnailCachesExits();
    }
}

// The fixture's library with "Slideshows" kept as another build wrote them: entries 35 on, appended to the
// fixture's 35. Each entry is one line, given without its index.
QByteArray withSlideshows(const QByteArray &original, const QList<QByteArray> &entries)
{
    const QByteArray queue = "<key>BoxesToCreateXYZIds</key><dict><key>CF$UID</key><integer>34</integer></dict>";
    const QByteArray end = "\t</array>\n</dict>\n</plist>";
    QByteArray bytes = original;
    bytes.replace(queue, queue + "\n\t\t\t<key>Slideshows</key><dict><key>CF$UID</key><integer>35</integer></dict>");
    bytes.insert(bytes.size() - end.size() - 1, entries.join('\n') + '\n');
    return bytes;
}

QByteArray uid(qsizetype entry)
{
    return "<dict><key>CF$UID</key><integer>" + QByteArray::number(entry) + "</integer></dict>";
}

// An array of the entries (class 11 is NSArray).
QByteArray arrayEntry(const QList<qsizetype> &members)
{
    QByteArray entry = "<dict><key>$class</key>" + uid(11) + "<key>NS.objects</key><array>";
    for (const qsizetype member : members)
        entry += uid(member);
    return entry + "</array></dict>";
}

// A list the archive names many times is one value once read, and is written once however short it is: a
// 63-number list that the slideshows name N times takes a reference's room per time, read and saved again. Saved
// a list at a time, it took 2.4 MB for 1000 times and 24 MB for 10,000 (a 65 KB and a 660 KB file).
TEST_F(LibraryLoading, AShortListTheLibraryNamesManyTimesIsSavedOnce)
{
    const QByteArray original
        = testsupport::readFile(testsupport::fixturePath(QStringLiteral("library/CurrentLayout.xml")));
    qint64 saved[2] = {};
    for (const int times : {1000, 10'000}) {
        SCOPED_TRACE(times);
        QList<QByteArray> entries {arrayEntry(QList<qsizetype>(times, 36))};
        QList<qsizetype> numbers;
        for (int i = 0; i < 63; ++i)
            numbers << 37 + i;
        entries << arrayEntry(numbers);
        for (int i = 0; i < 63; ++i)
            entries << "<real>" + QByteArray::number(i + 0.5) + "</real>";
        QDir(libraryDir).removeRecursively();
        const QByteArray bytes = withSlideshows(original, entries);
        testsupport::writeFile(LibraryArchive::libraryFilePath(libraryDir), bytes);
        ObjectManager::resetSharedManager();
        ASSERT_EQ(LibraryArchive::load(libraryDir, &error), LibraryArchive::LoadResult::Loaded) << error.toStdString();
        ASSERT_EQ(manager().slideshows().size(), times);
        ASSERT_TRUE(LibraryArchive::save(libraryDir, &error)) << error.toStdString();
        saved[times > 1000] = QFileInfo(LibraryArchive::libraryFilePath(libraryDir)).size();
        EXPECT_LT(saved[times > 1000], 2 * bytes.size());
        ObjectManager::resetSharedManager();
        ASSERT_EQ(LibraryArchive::load(libraryDir, &error), LibraryArchive::LoadResult::Loaded) << error.toStdString();
        const QVariantList slideshows = manager().slideshows();
        ASSERT_EQ(slideshows.size(), times);
        EXPECT_EQ(slideshows.last().toList().size(), 63);
        EXPECT_EQ(slideshows.last().toList().last(), 62.5);
        manager().blockUntilThreadRecreateThumbnailCachesExits();
    }
    // 9000 references more: about 9000 references' room (some 73 bytes each), not 9000 lists' (some 2400).
    EXPECT_LT(saved[1] - saved[0], 9000 * 80);
}

// A library whose lists are shared at many levels is saved at one size however often it is opened and saved
// with nothing changed. Each open made a list named by two references twice, which the next save wrote twice.
TEST_F(LibraryLoading, ListsSharedAtManyLevelsKeepTheirSizeFromSaveToSave)
{
    const QByteArray original
        = testsupport::readFile(testsupport::fixturePath(QStringLiteral("library/CurrentLayout.xml")));
    // Entry 35 is the top level; each level names the one below twice, down to a short list of numbers.
    constexpr int kLevels = 20;
    QList<QByteArray> entries;
    for (int level = 0; level < kLevels; ++level)
        entries << arrayEntry({36 + level, 36 + level, 35 + kLevels + 1});
    entries << arrayEntry({35 + kLevels + 1, 35 + kLevels + 2}) << "<real>1.5</real>"
            << "<string>bottom</string>";
    // Of a build that keeps its thumbnail stores, and with no face image to make: nothing the open starts in the
    // background (a rebuilt store's index, a face image made) changes what a save writes.
    QByteArray bytes = withSlideshows(original, entries);
    bytes.replace("<key>Version</key><integer>1621</integer>", "<key>Version</key><integer>1660</integer>");
    bytes.replace("<key>BoxesToCreateXYZIds</key><dict><key>CF$UID</key><integer>34</integer></dict>", "");
    bytes.replace("<key>ImageBeingCreated</key><true/>", "");
    testsupport::writeFile(LibraryArchive::libraryFilePath(libraryDir), bytes);
    qint64 sizes[10] = {};
    for (qint64 &size : sizes) {
        ObjectManager::resetSharedManager();
        ASSERT_EQ(LibraryArchive::load(libraryDir, &error), LibraryArchive::LoadResult::Loaded) << error.toStdString();
        ASSERT_EQ(manager().slideshows().size(), 3);
        ASSERT_TRUE(LibraryArchive::save(libraryDir, &error)) << error.toStdString();
        size = QFileInfo(LibraryArchive::libraryFilePath(libraryDir)).size();
    }
    // The first save and the tenth.
    EXPECT_EQ(sizes[9], sizes[0]);
    EXPECT_LT(sizes[0], 20'000);
}

TEST_F(LibraryLoading, ALibraryOfANewerBuildIsRefused)
{
    EXPECT_EQ(loadFixture("CurrentLayout.xml", ObjectManager::buildNumber() + 1), LibraryArchive::LoadResult::Failed);
    EXPECT_EQ(shell.refused, 1);
    EXPECT_TRUE(manager().photos().isEmpty()); // nothing half-read stays
}

// The library file is mapped, not read: a FIFO or a folder in its place is refused at once instead of
// blocking the open or being taken for an empty file; an empty file is a damaged library.
TEST_F(LibraryLoading, ALibraryFileThatIsNoRegularFileIsRefusedAtOnce)
{
    const QString path = LibraryArchive::libraryFilePath(libraryDir);
    const struct
    {
        const char *name;
        std::function<bool()> make;
    } cases[] = {
        {"FIFO", [&] { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }},
        {"folder", [&] { return QDir().mkdir(path); }},
        {"empty file", [&] { return QFile(path).open(QIODevice::WriteOnly); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        QDir().rmdir(path);
        ASSERT_TRUE(c.make());
        ObjectManager::resetSharedManager();
        error.clear();
        EXPECT_EQ(LibraryArchive::load(libraryDir, &error), LibraryArchive::LoadResult::Failed);
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST_F(LibraryLoading, BookmarksAreSavedOnlyForGridsThatHaveOne)
{
    ASSERT_EQ(loadFixture("CurrentLayout.xml", 1700), LibraryArchive::LoadResult::Loaded);
    grids.bookmarks.remove(int(ShellHooks::Grid::Photo));
    grids.bookmarks[int(ShellHooks::Grid::Box)] = manager().objectForId(3);
    ASSERT_TRUE(LibraryArchive::save(libraryDir, &error)) << error.toStdString();
    const QByteArray saved = testsupport::readFile(LibraryArchive::libraryFilePath(libraryDir));
    EXPECT_FALSE(saved.contains("PhotoViewBookmarkId"));
    grids.bookmarks.clear();
    grids.set.clear();
    ObjectManager::resetSharedManager();
    ASSERT_EQ(LibraryArchive::load(libraryDir, &error), LibraryArchive::LoadResult::Loaded);
    EXPECT_EQ(grids.set, QList<int>({int(ShellHooks::Grid::Box), int(ShellHooks::Grid::Tag)}));
    EXPECT_EQ(grids.bookmarks.value(int(ShellHooks::Grid::Box)), manager().objectForId(3));
}

// The rebuild writes the photo store's values every 100 photos, so a long rebuild keeps little in memory and
// loses little when it is stopped; whatever is left is written at the end.
TEST_F(LibraryLoading, ARebuildCommitsThePhotoStoreEveryHundredPhotos)
{
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPEG");
    }
    for (int i = 0; i < 250; ++i)
        testsupport::writeFile(addPhoto(QStringLiteral("p%1").arg(i))->thumbPath(), jpeg);
    auto store = manager().fastPhotoGridThumbnails();
    std::mutex seenLock;
    QList<QPair<int, qsizetype>> seen; // photos done -> values in the file
    ObjectManager::setThumbnailRebuildObserverForTesting([&](int done) {
        std::lock_guard<std::mutex> lock(seenLock);
        seen.append({done, store->storedEntryCount()});
    });
    manager().recreateThumbnailCaches();
    const bool finished = eventually([&] { return !manager().thumbnailRebuildRunning(); });
    if (!finished)
        manager().blockUntilThreadRecreateThumbnailCachesExits(); // the observer uses this test's locals
    ASSERT_TRUE(finished);

    ASSERT_EQ(seen.size(), 250);
    for (const auto &[done, stored] : seen)
        ASSERT_EQ(stored, done / 100 * 100) << done;
    EXPECT_EQ(store->storedEntryCount(), 250);
    EXPECT_EQ(store->pendingEntryCount(), 0);
    EXPECT_TRUE(store->persistentStoreCommitAllowed());
}

// One thread makes the face images: when its queue runs empty it waits for more boxes, takes those that come
// meanwhile, and ends once the idle time passes; the next boxes start a new thread.
TEST_F(LibraryLoading, TheFaceImageThreadWaitsForMoreBoxesBeforeItEnds)
{
    PhotoPtr photo = addPhoto("p");
    BoxPtr first = addBox(photo), second = addBox(photo, 0.4), third = addBox(photo, 0.7);

    manager().createImagesForBoxes({first});
    EXPECT_TRUE(first->imageBeingCreated());
    ASSERT_TRUE(eventually([&] { return idle.idles() == 1 && !first->imageBeingCreated(); }));
    EXPECT_TRUE(manager().boxCreationRunning());

    manager().createImagesForBoxes({second}); // while idle: taken by the same thread
    ASSERT_TRUE(eventually([&] { return idle.idles() == 2 && !second->imageBeingCreated(); }));
    EXPECT_EQ(idle.threads(), 1u);

    idle.pass();
    ASSERT_TRUE(eventually([&] { return !manager().boxCreationRunning(); }));
    manager().createImagesForBoxes({third});
    ASSERT_TRUE(eventually([&] { return idle.idles() == 3 && !third->imageBeingCreated(); }));
    EXPECT_EQ(idle.threads(), 2u);
    EXPECT_TRUE(manager().boxesToCreate().isEmpty());
}

// Every control character, NUL included, in every kind of text the library keeps: what the save writes, the
// next open reads, and the open after that too.
TEST_F(LibraryLoading, TextsHoldingControlCharactersAreReadBackAsTheyWereSaved)
{
    QString text = QStringLiteral("a");
    for (char16_t c = 0; c < 0x20; ++c)
        text += QChar(c);
    text += QChar(0x7f) + QStringLiteral("b");
    const PhotoPtr photo = addPhoto(QStringLiteral("p1"));
    photo->setCaption(text);
    photo->setLastKnownImageFileName(text + QStringLiteral(".jpg"));
    addTag(text, {addBox(photo)});
    manager().addGroupToLibrary(Group::createWithName(text));
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        saveAndOpenAgain();
        ASSERT_EQ(manager().photos().count(), 1);
        const PhotoPtr read = manager().photos().allObjects().first();
        EXPECT_EQ(read->caption(), text);
        EXPECT_EQ(read->lastKnownImageFileName(), text + QStringLiteral(".jpg"));
        ASSERT_EQ(manager().tags().size(), 1);
        EXPECT_EQ(manager().tags().first()->name(), text);
        ASSERT_EQ(manager().groups().count(), 1);
        EXPECT_EQ(manager().groups().allObjects().first()->name(), text);
        EXPECT_FALSE(manager().readRepairs().keepFileAsItWas());
    }
}

// A record list that is no list, or a member that is no record of its kind, cannot be read: each is counted,
// and the file is kept as it was before any save, under a name of its own (a second damage takes the next
// number). The records that could be read are all there, after the open and after a save and a second open;
// the faces of photos that could not be read are left out (counted), and no tag keeps a reference to them.
TEST_F(LibraryLoading, ARecordListOfTheWrongKindOrAWrongMemberIsCountedAndTheFileKept)
{
    const QByteArray original
        = testsupport::readFile(testsupport::fixturePath(QStringLiteral("library/CurrentLayout.xml")));
    const auto list = [](const char *key, int entry) {
        return "<key>" + QByteArray(key) + "</key><dict><key>CF$UID</key><integer>" + QByteArray::number(entry)
            + "</integer></dict>";
    };
    const auto members = [](std::initializer_list<int> entries) {
        QByteArray text = "<key>NS.objects</key><array>";
        for (const int entry : entries)
            text += "<dict><key>CF$UID</key><integer>" + QByteArray::number(entry) + "</integer></dict>";
        return text + "</array>";
    };
    const QByteArray trash = list("BoxesToCreateXYZIds", 34);
    const struct
    {
        const char *name;
        QByteArray from, to;
        qsizetype lists, records;
        int photos, boxes, tags, events;
        qsizetype facesLeftOut;
    } cases[] = {
        // Entry 10 is a text, entry 2 a photo (the one with the face), entry 3 the other photo, entry 5 a tag.
        {"Photos a text", list("Photos", 29), list("Photos", 10), 1, 0, 0, 0, 1, 1, 1},
        {"Boxes a photo", list("Boxes", 30), list("Boxes", 2), 1, 0, 2, 0, 1, 1, 0},
        {"Tags a text", list("Tags", 31), list("Tags", 10), 1, 0, 2, 1, 0, 1, 0},
        {"Events a text", list("Events", 32), list("Events", 10), 1, 0, 2, 1, 1, 0, 0},
        {"Groups a photo", trash, trash + list("Groups", 2), 1, 0, 2, 1, 1, 1, 0},
        {"Trash a tag", trash, trash + list("Trash", 5), 1, 0, 2, 1, 1, 1, 0},
        {"a tag among the photos", members({2, 3}), members({2, 5}), 0, 1, 1, 1, 1, 1, 0},
        {"a text for the face's photo", members({2, 3}), members({10, 3}), 0, 1, 1, 0, 1, 1, 1},
        {"a text among the boxes", members({4}), members({10}), 0, 1, 2, 0, 1, 1, 0},
        {"a photo among the tags", members({5}), members({2}), 0, 1, 2, 1, 0, 1, 0},
        {"a text among the events", members({6}), members({10}), 0, 1, 2, 1, 1, 0, 0},
    };
    // Every face a tag names is in the library, on a photo of it; so is its key face.
    const auto tagsNameOnlyFacesOfTheLibrary = [this] {
        for (const TagPtr &tag : manager().tags()) {
            for (const BoxPtr &box : tag->boxes()) {
                EXPECT_TRUE(manager().boxes().containsObject(box)) << tag->name().toStdString();
                EXPECT_TRUE(box->photo()) << tag->name().toStdString();
            }
            if (const BoxPtr key = tag->keyBox()) {
                EXPECT_TRUE(manager().boxes().containsObject(key)) << tag->name().toStdString();
            }
        }
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(original.contains(c.from));
        QByteArray bytes = original;
        bytes.replace(c.from, c.to);
        QDir(libraryDir).removeRecursively();
        const QString path = LibraryArchive::libraryFilePath(libraryDir);
        const QString first = path + ".unreadable";
        for (const QString &kept : {first, first + ".2"}) {
            testsupport::writeFile(path, bytes);
            ObjectManager::resetSharedManager();
            ASSERT_EQ(LibraryArchive::load(libraryDir, &error), LibraryArchive::LoadResult::Loaded)
                << error.toStdString();
            EXPECT_EQ(manager().readRepairs().unreadableLists, c.lists);
            EXPECT_EQ(manager().readRepairs().unreadableRecords, c.records);
            EXPECT_EQ(manager().readRepairs().facesLeftOut, c.facesLeftOut);
            EXPECT_EQ(manager().boxes().count(), c.boxes);
            tagsNameOnlyFacesOfTheLibrary();
            EXPECT_TRUE(LibraryArchive::fileAsItWasKept(libraryDir));
            EXPECT_EQ(LibraryArchive::unreadableCopyPath(libraryDir), kept);
            EXPECT_EQ(testsupport::readFile(kept), bytes);
            EXPECT_EQ(testsupport::readFile(first), bytes) << "an earlier copy is never replaced";
            saveAndOpenAgain();
            EXPECT_FALSE(manager().readRepairs().keepFileAsItWas());
            EXPECT_EQ(manager().photos().count(), c.photos);
            EXPECT_EQ(manager().boxes().count(), c.boxes);
            EXPECT_EQ(manager().tags().size(), c.tags);
            EXPECT_EQ(manager().events().count(), c.events);
            EXPECT_EQ(manager().readRepairs().facesLeftOut, 0);
            tagsNameOnlyFacesOfTheLibrary();
            manager().blockUntilThreadRecreateThumbnailCachesExits();
        }
        EXPECT_FALSE(QFileInfo::exists(first + ".3"));
    }
}

// A counter at its end (2^52 - 1, read from a damaged library), with identifiers free below it: every record
// made from then on takes an identifier the next open accepts, so no later start renumbers or keeps a copy.
// Whether the counter was read so, or set there by records renumbered into the gaps.
TEST_F(LibraryLoading, ACounterAtItsEndHandsOutFreeIdentifiersSoNoLaterStartRenumbers)
{
    const QByteArray original
        = testsupport::readFile(testsupport::fixturePath(QStringLiteral("library/CurrentLayout.xml")));
    const QByteArray counter = "<key>ObjectCount</key><real>6</real>";
    const QByteArray photo2 = "<key>PhotoId</key><real>2</real>";
    ASSERT_TRUE(original.contains(counter) && original.contains(photo2));
    const struct
    {
        const char *name;
        QList<std::pair<QByteArray, QByteArray>> changes;
        qsizetype renumbered;
    } cases[] = {
        {"the counter read at its end", {{counter, "<key>ObjectCount</key><real>4503599627370495</real>"}}, 0},
        {"a photo at the end and one renumbered into a gap",
         {{photo2, "<key>PhotoId</key><real>4503599627370495</real>"},
          {"<key>PhotoId</key><real>1</real>", "<key>PhotoId</key><real>-7</real>"}},
         1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = original;
        for (const auto &[from, to] : c.changes)
            bytes.replace(from, to);
        QDir(libraryDir).removeRecursively();
        testsupport::writeFile(LibraryArchive::libraryFilePath(libraryDir), bytes);
        ObjectManager::resetSharedManager();
        ASSERT_EQ(LibraryArchive::load(libraryDir, &error), LibraryArchive::LoadResult::Loaded) << error.toStdString();
        EXPECT_EQ(manager().readRepairs().renumbered, c.renumbered);
        // Two imports with a start between them: two photos, then one more.
        for (const int imported : {2, 1}) {
            for (int i = 0; i < imported; ++i) {
                const PhotoPtr photo = addPhoto(QStringLiteral("new"));
                EXPECT_TRUE(isRecordIdentifier(photo->objectId())) << photo->objectId();
            }
            saveAndOpenAgain();
            EXPECT_EQ(manager().readRepairs().renumbered, 0);
            manager().blockUntilThreadRecreateThumbnailCachesExits();
        }
        EXPECT_EQ(manager().photos().count(), 5);
        QSet<double> identifiers;
        for (const PhotoPtr &photo : manager().photos())
            identifiers.insert(photo->objectId());
        EXPECT_EQ(identifiers.size(), 5);
        const QString copy = LibraryArchive::libraryFilePath(libraryDir) + ".unreadable";
        EXPECT_EQ(QFileInfo::exists(copy), c.renumbered > 0);
        EXPECT_FALSE(QFileInfo::exists(copy + ".2"));
    }
}

} // namespace library_loading_test
