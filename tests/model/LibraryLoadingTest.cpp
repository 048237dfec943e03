// The object manager's own side of the library file, without the tool: hand-made archives of each layout and
// version, the grid bookmarks, the batches of the thumbnail rebuild and the face-image thread's idle time.
#include "LibraryFixture.h"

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
#include <QImage>

#include <atomic>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace {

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

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Grids whose bookmarks the library reads and sets.
struct FakeGrids : ShellHooks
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

struct RefusingShell : LibraryShellHooks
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
        QByteArray bytes = readFile(testsupport::fixturePath(QStringLiteral("library/") + name));
        const QByteArray stored = bytes.contains("<integer>1620</integer>") ? "1620" : "1621";
        bytes.replace("<key>Version</key><integer>" + stored,
                      "<key>Version</key><integer>" + QByteArray::number(version));
        writeFile(LibraryArchive::libraryFilePath(libraryDir), bytes);
        ObjectManager::resetSharedManager();
        return LibraryArchive::load(libraryDir, &error);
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

} // namespace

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
    QByteArray bytes = readFile(testsupport::fixturePath(QStringLiteral("library/CurrentLayout.xml")));
    const QByteArray box = "<key>PhotoId</key><real>1</real>\n\t\t\t<key>TagId</key><real>4</real>";
    ASSERT_TRUE(bytes.contains(box));
    bytes.replace(box, "<key>PhotoId</key><real>4</real>\n\t\t\t<key>TagId</key><real>1</real>");
    bytes.replace("<key>ObjectCount</key><real>6</real>", "<key>ObjectCount</key><real>1e15</real>");
    writeFile(LibraryArchive::libraryFilePath(libraryDir), bytes);
    ObjectManager::resetSharedManager();
    ASSERT_EQ(LibraryArchive::load(libraryDir, &error), LibraryArchive::LoadResult::Loaded) << error.toStdString();
    const BoxPtr face = std::dynamic_pointer_cast<Box>(manager().objectForId(3));
    ASSERT_TRUE(face);
    EXPECT_EQ(face->photo(), nullptr);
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

// Boxes are linked while their set is still being filled, from the list read: a list holding what the set
// leaves out (two boxes of one identifier, a box without a number for one) links as the set does.
TEST_F(LibraryLoading, BoxesTheSetLeavesOutLinkAsTheSetDoes)
{
    const QByteArray original = readFile(testsupport::fixturePath(QStringLiteral("library/CurrentLayout.xml")));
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
        double photoOfBox3;
    } cases[] = {
        {"4 35", 1},
        {"35 4", 2},
        {"36 4", 1},
        {"4 36 35", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.members);
        QByteArray members;
        for (const QByteArray &uid : QByteArray(c.members).split(' '))
            members += "<dict><key>CF$UID</key><integer>" + uid + "</integer></dict>";
        QByteArray bytes = original;
        bytes.replace(boxList, "<array>" + members + "</array>");
        bytes.insert(bytes.size() - end.size() - 1, extraBoxes);
        writeFile(LibraryArchive::libraryFilePath(libraryDir), bytes);
        ObjectManager::resetSharedManager();
        ASSERT_EQ(LibraryArchive::load(libraryDir, &error), LibraryArchive::LoadResult::Loaded) << error.toStdString();
        ASSERT_EQ(manager().boxes().count(), 1);
        const BoxPtr kept = manager().boxes().allObjects().first();
        EXPECT_EQ(manager().objectForId(3), kept);
        ASSERT_TRUE(kept->photo());
        EXPECT_EQ(kept->photo()->objectId(), c.photoOfBox3);
        EXPECT_EQ(manager().tagForName(QStringLiteral("Anna"))->keyBox(), kept);
        for (const PhotoPtr &photo : manager().photos())
            for (const BoxPtr &box : photo->boxes())
                EXPECT_EQ(box, kept);
        manager().blockUntilThreadRecreateThumbnailCachesExits();
    }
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
    const QByteArray saved = readFile(LibraryArchive::libraryFilePath(libraryDir));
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
        writeFile(addPhoto(QStringLiteral("p%1").arg(i))->thumbPath(), jpeg);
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
