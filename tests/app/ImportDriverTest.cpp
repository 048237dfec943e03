// Importing folders: what enters the library, the alerts on the way, Cancel, requests that overlap, and the
// handing over to face detection.
#include "WorkerTestSupport.h"

#include "TestSupport.h"

#include <AliasFile.h>
#include <FaceDetectionAdapter.h>
#include <FaceDetectionDriver.h>
#include <FaceDetector.h>
#include <ImportDriver.h>
#include <ImportThumbnails.h>
#include <LaunchSteps.h>
#include <LibraryFolders.h>
#include <MenuCommands.h>
#include <OpenPanel.h>
#include <PictureFixtures.h>
#include <Tag.h>
#include <WorkingImage.h>
#include <WorkingImageCache.h>

#include <opencv2/core.hpp>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <QUrl>

#include <cstdio>
#include <unistd.h>

namespace {

QVariantMap faceAt(double x)
{
    return {{QStringLiteral("xScale"), x},
            {QStringLiteral("yScale"), 0.2},
            {QStringLiteral("wScale"), 0.1},
            {QStringLiteral("hScale"), 0.1}};
}

// A small JPEG taken at the given date ("2007:06:30 14:05:09").
void writePicture(const QString &path, const char *date)
{
    QDir().mkpath(QFileInfo(path).path());
    const QByteArray jpeg = graphicstest::withMetadata(
        graphicstest::encode(graphicstest::quadrants(16, 12), "jpeg"),
        [date](Exiv2::ExifData &exif, Exiv2::IptcData &) { exif["Exif.Photo.DateTimeOriginal"] = date; });
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(jpeg);
}

// Steps after opening that start nothing, and keep what each import reported at its end.
class ReportedSteps : public LaunchSteps
{
public:
    explicit ReportedSteps(QList<ImportReport> &reports)
        : m_reports(reports)
    { }
    void openImportPanel() override { }
    void startFaceDetection() override { }
    void startIPhotoSynchronisation() override { }
    void importEnded(const ImportReport &report) override { m_reports.append(report); }

private:
    QList<ImportReport> &m_reports;
};

class ImportDriverTest : public WorkerFixture
{
protected:
    void SetUp() override
    {
        WorkerFixture::SetUp();
        start();
        controller->setLaunchSteps(std::make_unique<ReportedSteps>(reports));
        faces().setFaceFinder([this](const FaceDetectionPhoto &) {
            ++detections;
            noteAlert();
            return QVariantList {faceAt(0.1)};
        });
        importer().setWillImportFileForTesting([this](int) { noteAlert(); });
    }

    ImportDriver &importer() { return controller->importDriver(); }
    FaceDetectionDriver &faces() { return controller->faceDetectionDriver(); }

    // n pictures in the folder, taken on the day a minute apart.
    QString pictures(const QString &name, int n, const char *day = "2007:06:30")
    {
        const QString folder = testsupport::makeTempDir(name);
        for (int i = 0; i < n; ++i)
            writePicture(folder + QStringLiteral("/p%1.jpg").arg(i, 3, 10, QLatin1Char('0')),
                         QStringLiteral("%1 10:%2:00")
                             .arg(QLatin1String(day))
                             .arg(i % 60, 2, 10, QLatin1Char('0'))
                             .toLatin1()
                             .constData());
        return folder;
    }

    void TearDown() override
    {
        gate.open = true;
        EXPECT_FALSE(gate.expired) << "the worker was held past its time limit";
        WorkerFixture::TearDown();
    }

    // Where the worker waits until the test opens it. It opens by itself after a minute, failing the test, so
    // that a test that never opens it (an assertion that failed on the way) ends instead of hanging; the fixture
    // keeps it for as long as the worker may wait.
    struct Gate
    {
        std::atomic<bool> open {false};
        std::atomic<bool> expired {false};
        void wait()
        {
            QElapsedTimer timer;
            timer.start();
            while (!open) {
                if (timer.elapsed() > 60000) {
                    expired = true;
                    return;
                }
                ::usleep(1000);
            }
        }
    };
    Gate gate;

    // The worker waits at its first picture until the gate opens.
    void holdAtFirstPicture()
    {
        importer().setWillImportFileForTesting([this](int index) {
            if (index == 0)
                gate.wait();
        });
    }

    bool importAndWait(const QStringList &paths)
    {
        importer().importPaths(paths);
        return spinUntil([this] { return !importer().busy(); });
    }

    // The number of photos of each event that has any, smallest first.
    static QList<qsizetype> eventSizes()
    {
        QList<qsizetype> sizes;
        for (const EventPtr &event : ObjectManager::sharedManager().events())
            if (!event->photos().isEmpty())
                sizes.append(event->photos().count());
        std::sort(sizes.begin(), sizes.end());
        return sizes;
    }

    static int entriesIn(const QString &folder)
    {
        return int(QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden).size());
    }

    // What the last import reported at its end.
    ImportReport report() const { return reports.isEmpty() ? ImportReport() : reports.last(); }

    std::atomic<int> detections {0};
    QList<ImportReport> reports; // each import's, in order
};

TEST_F(ImportDriverTest, ImportsEveryPictureOnceSkipsJunkAndHandsOverToDetection)
{
    // Nested folders, junk that is no picture, a "Thumbs" folder and a folder that links back to its parent.
    const QString folder = pictures(QStringLiteral("summer"), 6);
    const QString winter = folder + QStringLiteral("/later/winter");
    for (int i = 0; i < 4; ++i)
        writePicture(winter + QStringLiteral("/w%1.jpg").arg(i),
                     QStringLiteral("2009:01:01 10:0%1:00").arg(i).toLatin1().constData());
    testsupport::writeFile(folder + QStringLiteral("/notes.txt"), "not a picture");
    testsupport::writeFile(folder + QStringLiteral("/broken.jpg"), QByteArray("\xff\xd8\xff\xe0", 4));
    writePicture(folder + QStringLiteral("/Thumbs/small.jpg"), "2007:06:30 10:00:00");
    ASSERT_EQ(::symlink("..", qPrintable(winter + QStringLiteral("/loop"))), 0);
    // The new photos are on disk before face detection begins: a kill during detection loses none.
    QByteArray savedAtDetection;
    faces().setFaceFinder([&](const FaceDetectionPhoto &) {
        if (detections++ == 0)
            savedAtDetection = readPackageFile(QStringLiteral("Corvane.data"));
        noteAlert();
        return QVariantList {faceAt(0.1)};
    });

    ASSERT_TRUE(importAndWait({folder}));

    ObjectManager &library = ObjectManager::sharedManager();
    EXPECT_EQ(library.photos().count(), 10);
    QSet<QString> files;
    for (const PhotoPtr &photo : library.photos())
        files.insert(QFileInfo(photo->imagePath()).canonicalFilePath());
    EXPECT_EQ(files.size(), 10) << "a picture was imported twice";
    for (const QString &file : files)
        EXPECT_TRUE(savedAtDetection.contains(QFileInfo(file).fileName().toUtf8())) << qPrintable(file);
    EXPECT_EQ(entriesIn(LibraryFolders::originalDir()), 10);
    // The two dates, years apart, make two events.
    EXPECT_EQ(eventSizes(), (QList<qsizetype> {4, 6}));

    // Importing, then detecting, then the files that did not come in, in front of what was found.
    EXPECT_EQ(detections.load(), 10);
    EXPECT_EQ(alertTypes, (QStringList {AlertType::ImportingPhotos, AlertType::DetectingFaces}));
    const QString why = QStringLiteral("broken.jpg (JPEG cut short), notes.txt (not a picture)");
    EXPECT_EQ(currentAlert(), std::pair(AlertType::FilesNotImported, QStringLiteral("Not imported: ") + why + u'.'));
    const auto found = controller->queuedAlertWithSpecificType(AlertType::FoundFaces);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->alertBarView()->text(), QStringLiteral("Detected 10 faces!"));
    EXPECT_EQ(report().summaryLine(), QStringLiteral("import: 10 photos imported; 2 files not imported: ") + why);
    EXPECT_TRUE(library.faceDetectQueue().isEmpty());
    EXPECT_FALSE(controller->importRunning());
    EXPECT_FALSE(controller->facialDetectionRunning());
    EXPECT_TRUE(controller->needsSavingMask() & AppController::LibraryArchiveBit);
    EXPECT_TRUE(importer().pathsToLoad().isEmpty());
}

TEST_F(ImportDriverTest, CancelKeepsThePhotosAddedAndLeavesNothingOfTheRest)
{
    importer().setPoolSize(4); // pictures are read ahead of the cancel
    const QString folder = pictures(QStringLiteral("many"), 30);
    importer().setWillImportFileForTesting([this](int index) {
        if (index == 3)
            pressCancel(AlertType::ImportingPhotos);
    });
    ASSERT_TRUE(importAndWait({folder}));

    ObjectManager &library = ObjectManager::sharedManager();
    EXPECT_EQ(library.photos().count(), 4);
    EXPECT_EQ(entriesIn(LibraryFolders::originalDir()), 4) << "files of photos that were never added";
    EXPECT_EQ(entriesIn(LibraryFolders::thumbDir()), 0);
    EXPECT_EQ(eventSizes(), QList<qsizetype> {4});
    EXPECT_EQ(detections.load(), 4);
    EXPECT_TRUE(importer().pathsToLoad().isEmpty());
}

// Quitting while the worker is in the middle of a folder: the worker stops after its current picture and has
// ended before the library is saved; no detection starts after it, and nothing half-added remains.
TEST_F(ImportDriverTest, QuittingStopsTheImportAndWaitsForItBeforeSaving)
{
    importer().setPoolSize(4);
    const QString folder = pictures(QStringLiteral("quit"), 30);
    std::atomic<bool> quit {false};
    importer().setWillImportFileForTesting([&](int index) {
        if (index == 3)
            platform::MainThread::performAsync([&] {
                controller->applicationShouldTerminate();
                quit = true;
            });
    });
    importer().importPaths({folder});
    ASSERT_TRUE(spinUntil([&] { return quit.load(); }));

    EXPECT_FALSE(importer().busy());
    EXPECT_FALSE(controller->importRunning());
    EXPECT_FALSE(controller->facialDetectionRunning());
    ObjectManager &library = ObjectManager::sharedManager();
    const qsizetype added = library.photos().count();
    EXPECT_GE(added, 4);
    EXPECT_LE(added, 5);
    EXPECT_EQ(entriesIn(LibraryFolders::originalDir()), added) << "files of photos that were never added";
    EXPECT_EQ(detections.load(), 0);
    EXPECT_EQ(library.faceDetectQueue().size(), added) << "the new photos wait for the next detection";
    // The library was written at quit, after the worker's last change.
    EXPECT_FALSE(controller->needsSavingMask() & AppController::LibraryArchiveBit);
    EXPECT_FALSE(readPackageFile(QStringLiteral("Corvane.data")).isEmpty());
}

// A full disk at the import's end: the user hears which file and why, the import's own bar does not stay
// behind the failure's, and the photos stay in the library for the next save.
TEST_F(ImportDriverTest, AnImportWhoseSaveFailsSaysSoAndLeavesNoImportBarBehind)
{
    controller->setArchiveWriterForTesting([](const QString &, const platform::EncodedArchive &, QString *error) {
        *error = QStringLiteral("No space left on device");
        return false;
    });
    QStringList raised;
    QObject::connect(controller.get(), &AppController::alertRaised, [&](const QString &type) { raised << type; });
    ASSERT_TRUE(importAndWait({pictures(QStringLiteral("full"), 3)}));

    // The window shows what the next start shows: none of them, and no face was looked for in them.
    EXPECT_EQ(ObjectManager::sharedManager().photos().count(), 0);
    EXPECT_EQ(detections.load(), 0);
    EXPECT_EQ(entriesIn(LibraryFolders::originalDir()), 0);
    EXPECT_FALSE(QFileInfo::exists(packageFile(QStringLiteral("Corvane.data"))));
    EXPECT_EQ(raised.count(AlertType::SaveFailed), 1);
    EXPECT_FALSE(controller->queuedAlertWithSpecificType(AlertType::ImportingPhotos));
    const auto failure = controller->queuedAlertWithSpecificType(AlertType::SaveFailed);
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->alertBarView()->text().contains(QStringLiteral("Corvane.data: No space left on device")));
    EXPECT_TRUE(controller->needsSavingMask() & AppController::LibraryArchiveBit);
    // None of them counts as imported: the library kept none.
    const QString notKept = QStringLiteral(" (not kept: No space left on device)");
    EXPECT_EQ(report().summaryLine(),
              "import: 0 photos imported; 3 files not imported: p000.jpg" + notKept + ", p001.jpg" + notKept
                  + ", p002.jpg" + notKept);
}

// A file the library holds already, by the same path or through another (a link to its folder), is not added
// again, nor one chosen twice; the bar counts them and the line names them. One whose photo is in the trash is said to
// be there.
TEST_F(ImportDriverTest, AFileAlreadyInTheLibraryIsNotAddedAgain)
{
    const QString folder = pictures(QStringLiteral("new"), 3);
    const QString link = testsupport::makeTempDir(QStringLiteral("elsewhere")) + QStringLiteral("/New");
    ASSERT_EQ(::symlink(qPrintable(folder), qPrintable(link)), 0);
    const ObjectManager &library = ObjectManager::sharedManager();

    ASSERT_TRUE(importAndWait({folder + QStringLiteral("/p001.jpg")}));
    ASSERT_EQ(library.photos().count(), 1);
    ASSERT_TRUE(importAndWait({folder}));
    EXPECT_EQ(library.photos().count(), 3);
    EXPECT_EQ(report().alreadyInLibrary(), 1);
    EXPECT_EQ(report().imported, 2);
    EXPECT_TRUE(report().summaryLine().endsWith(QStringLiteral(" not imported: p001.jpg (already in the library)")))
        << qPrintable(report().summaryLine());
    // Said, not as a failure: nothing went wrong.
    EXPECT_EQ(currentAlert(),
              std::pair(AlertType::FilesInLibrary, QStringLiteral("1 file was already in the library.")));

    ASSERT_TRUE(importAndWait({link, folder + QStringLiteral("/p002.jpg")}));
    EXPECT_EQ(library.photos().count(), 3);
    EXPECT_EQ(report().imported, 0);
    EXPECT_EQ(report().alreadyInLibrary(), 4);
    EXPECT_EQ(entriesIn(LibraryFolders::originalDir()), 3) << "a file was left behind for a photo not added";

    PhotoPtr trashed;
    for (const PhotoPtr &photo : library.photos().allObjects())
        if (photo->lastKnownImageFileName() == QLatin1String("p000.jpg"))
            trashed = photo;
    ASSERT_TRUE(trashed);
    ObjectManager::sharedManager().movePhotoToTrash(trashed);
    ASSERT_TRUE(importAndWait({link}));
    EXPECT_EQ(report().photosInTrash(), QList<double> {trashed->objectId()});
    EXPECT_EQ(report().alreadyInLibrary(), 2);
    EXPECT_TRUE(report().summaryLine().contains(QStringLiteral("p000.jpg (in the Trash)")))
        << qPrintable(report().summaryLine());
    EXPECT_EQ(currentAlert(), std::pair(AlertType::FilesInTrash, QStringLiteral("p000.jpg is a photo in the Trash.")));
    EXPECT_EQ(library.photos().count(), 2);
}

// A library whose pictures are gone (deleted, or on a disk that is not plugged in), beside a large folder tree:
// importing one new picture looks for none of them, and takes about as long as with the pictures there.
TEST_F(ImportDriverTest, MissingPicturesAreNotSearchedForByTheImport)
{
    const QString disk = testsupport::makeTempDir(QStringLiteral("disk"));
    for (int folder = 0; folder < 200; ++folder) {
        const QString path = disk + QStringLiteral("/other/f%1").arg(folder);
        ASSERT_TRUE(QDir().mkpath(path));
        for (int i = 0; i < 100; ++i)
            ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(path + QStringLiteral("/%1.txt").arg(i), QByteArray()));
    }
    const QString trip = disk + QStringLiteral("/2007/trip");
    writePicture(trip + QStringLiteral("/p.jpg"), "2007:06:30 10:00:00");
    QFile original(trip + QStringLiteral("/p.jpg"));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    ObjectManager &library = ObjectManager::sharedManager();
    QStringList kept;
    for (int i = 0; i < 500; ++i) {
        const QString path = trip + QStringLiteral("/IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(path, bytes));
        const PhotoPtr photo = Photo::createWithPath(path);
        library.addPhotoToLibrary(photo);
        // The alias as the program writes it, which looks for a picture that moved.
        ASSERT_TRUE(AliasFile::write(photo->aliasImagePath(), path));
        kept << path;
    }
    const auto timedImport = [&](const QString &name) {
        const QString picture = pictures(name, 1) + QStringLiteral("/p000.jpg");
        QElapsedTimer timer;
        timer.start();
        EXPECT_TRUE(importAndWait({picture}));
        EXPECT_EQ(report().imported, 1) << qPrintable(report().summaryLine());
        return timer.elapsed();
    };
    const qint64 present = timedImport(QStringLiteral("present"));
    for (const QString &path : std::as_const(kept))
        ASSERT_TRUE(QFile::remove(path));
    const int searchesBefore = AliasFile::searchesRun();
    const qint64 missing = timedImport(QStringLiteral("missing"));
    EXPECT_EQ(AliasFile::searchesRun() - searchesBefore, 0) << "missing pictures were searched for";
    EXPECT_EQ(library.photos().count(), 502);
    QFile load(QStringLiteral("/proc/loadavg"));
    const bool busy = load.open(QIODevice::ReadOnly) && load.readAll().split(' ').value(0).toDouble() > 8.0;
    EXPECT_LE(missing, (busy ? 4 : 2) * std::max<qint64>(present, 500))
        << "with the pictures: " << present << " ms; without: " << missing << " ms";
}

// Names as the file system allows them stay on the line's one line, and one name reads as one: a name holding a
// control character, or the line's own separators ", " and " (", or opening with a quote, is quoted, with the quote,
// the backslash and the control characters escaped; other names stand as they are.
TEST(ImportReportLine, ANameWithALineBreakOrTheLinesSeparatorsIsQuotedSoItReadsAsOneName)
{
    const struct
    {
        QString name;
        QString shown;
    } rows[] = {
        {QStringLiteral("two\nlines.jpg"), QStringLiteral("\"two\\nlines.jpg\"")},
        {QStringLiteral("say \"cheese\"\r\n.jpg"), QStringLiteral("\"say \\\"cheese\\\"\\r\\n.jpg\"")},
        {QStringLiteral("tab\there\\\x01.png"), QStringLiteral("\"tab\\there\\\\\\x01.png\"")},
        {QStringLiteral("say \"cheese\" \\ back.jpg"), QStringLiteral("say \"cheese\" \\ back.jpg")},
        {QStringLiteral("Beach, Sunset.jpg"), QStringLiteral("\"Beach, Sunset.jpg\"")},
        {QStringLiteral("Lake (not a picture), x.jpg"), QStringLiteral("\"Lake (not a picture), x.jpg\"")},
        {QStringLiteral("Lake (2).jpg"), QStringLiteral("\"Lake (2).jpg\"")},
        {QStringLiteral("\"Lake\".jpg"), QStringLiteral("\"\\\"Lake\\\".jpg\"")},
        {QStringLiteral("Lake(2),x.jpg"), QStringLiteral("Lake(2),x.jpg")},
    };
    for (const auto &row : rows) {
        ImportReport report;
        report.notImported.append({QStringLiteral("/pictures/") + row.name, QStringLiteral("not a picture")});
        EXPECT_EQ(report.summaryLine(),
                  QStringLiteral("import: 0 photos imported; 1 file not imported: ") + row.shown
                      + QStringLiteral(" (not a picture)"));
    }
    // One of each is said as one.
    ImportReport one;
    one.imported = 1;
    EXPECT_EQ(one.summaryLine(), QStringLiteral("import: 1 photo imported; 0 files not imported"));
    // A huge folder's files are named up to a point and counted after it.
    ImportReport huge;
    for (int i = 0; i < 100000; ++i)
        huge.notImported.append({QStringLiteral("/share/f%1").arg(i), QStringLiteral("not a picture")});
    const QString line = huge.summaryLine();
    EXPECT_TRUE(line.startsWith(QStringLiteral("import: 0 photos imported; 100000 files not imported: f0 (not a "
                                               "picture), f1 (not a picture), ")));
    EXPECT_TRUE(line.endsWith(QStringLiteral(", f%1 (not a picture) and %2 more")
                                  .arg(ImportReport::NamedInLine - 1)
                                  .arg(100000 - ImportReport::NamedInLine)))
        << qPrintable(line.right(80));
}

TEST_F(ImportDriverTest, ARequestWhileImportingJoinsTheRunningImport)
{
    const QString first = pictures(QStringLiteral("first"), 5);
    const QString second = pictures(QStringLiteral("second"), 5, "2009:01:01");
    // The worker waits at its first picture until the second request has queued its paths.
    holdAtFirstPicture();
    importer().importPaths({first});
    importer().importPaths({second});
    ASSERT_TRUE(spinUntil([&] { return importer().pathsToLoad().size() == 10; }));
    gate.open = true;
    ASSERT_TRUE(spinUntil([this] { return !importer().busy(); }));

    EXPECT_EQ(ObjectManager::sharedManager().photos().count(), 10);
    EXPECT_EQ(entriesIn(LibraryFolders::originalDir()), 10);
    EXPECT_EQ(detections.load(), 10);
}

// A request still searching its folder when the import asked for just before has taken in all it had queued:
// that import waits for the folder, so one import takes both, with one report.
TEST_F(ImportDriverTest, ARequestStillSearchingItsFolderJoinsTheImportAskedForBefore)
{
    const QString first = pictures(QStringLiteral("asked"), 1);
    testsupport::writeFile(first + QStringLiteral("/first.txt"), "not a picture");
    const QString second = pictures(QStringLiteral("asked next"), 2, "2009:01:01");
    testsupport::writeFile(second + QStringLiteral("/second.txt"), "not a picture");
    // The second request searches its folder only once the worker has taken in the first one's picture.
    importer().setWillImportFileForTesting([this](int index) {
        if (index == 1)
            gate.open = true;
    });
    importer().setWillSearchPathsForTesting([this, second](const QStringList &paths) {
        if (paths == QStringList {second})
            gate.wait();
    });
    importer().importPaths({first});
    importer().importPaths({second});
    ASSERT_TRUE(spinUntil([this] { return !importer().busy(); }));

    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(report().imported, 3);
    QStringList notImported;
    for (const ImportReport::NotImported &file : report().notImported)
        notImported << QFileInfo(file.path).fileName();
    notImported.sort();
    EXPECT_EQ(notImported, (QStringList {QStringLiteral("first.txt"), QStringLiteral("second.txt")}));
    EXPECT_EQ(ObjectManager::sharedManager().photos().count(), 3);
    EXPECT_EQ(detections.load(), 3);
}

// The File menu's import panel, answered with a folder while an import runs: the folder joins that import.
TEST_F(ImportDriverTest, TheImportPanelsFolderJoinsTheRunningImport)
{
    const QString first = pictures(QStringLiteral("dropped"), 5);
    const QString second = pictures(QStringLiteral("chosen"), 4, "2009:01:01");
    holdAtFirstPicture();
    importer().importPaths({first});
    ASSERT_TRUE(spinUntil([&] { return controller->importRunning() && importer().pathsToLoad().size() == 5; }));

    panels.answer = [&](platform::RunnablePanel &panel) {
        auto *open = dynamic_cast<platform::OpenPanel *>(&panel);
        return open ? open->choose({QUrl::fromLocalFile(second)}) : 0;
    };
    controller->menuCommands()->menuItemImportToLibrary();
    ASSERT_TRUE(panels.finishSheet());
    ASSERT_TRUE(spinUntil([&] { return importer().pathsToLoad().size() == 9; }));
    gate.open = true;
    ASSERT_TRUE(spinUntil([this] { return !importer().busy(); }));

    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports.first().imported, 9);
    EXPECT_EQ(ObjectManager::sharedManager().photos().count(), 9);
    EXPECT_EQ(detections.load(), 9);
}

// What the user may choose that holds nothing to import: each is named with the reason, and the library, its
// package's own files included, stays as it was.
TEST_F(ImportDriverTest, ChoicesWithNothingToImportAreNamedAndTheLibraryStaysAsItWas)
{
    ASSERT_TRUE(importAndWait({pictures(QStringLiteral("kept"), 2)}));
    const QStringList originals = QDir(LibraryFolders::originalDir()).entryList(QDir::Files);
    ASSERT_EQ(originals.size(), 2);
    const QString empty = testsupport::makeTempDir(QStringLiteral("Empty"));
    // A folder holding only a picture whose name is not UTF-8 (which no path of ours can open).
    const QString strayName = testsupport::makeTempDir(QStringLiteral("Stray"));
    {
        QFile file(strayName + QStringLiteral("/x.jpg"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4, '\0'));
        const QByteArray folder = QFile::encodeName(strayName);
        ASSERT_EQ(::rename((folder + "/x.jpg").constData(), (folder + "/bad\377.jpg").constData()), 0);
    }
    const struct
    {
        QString chosen;
        QString line;
    } rows[] = {
        {empty,
         QStringLiteral("import: 0 photos imported; 1 file not imported: %1 (no files in it)")
             .arg(QFileInfo(empty).fileName())},
        {strayName,
         QStringLiteral("import: 0 photos imported; 1 file not imported: bad\uFFFD.jpg (name not UTF-8; rename it)")},
        {libraryDir,
         QStringLiteral("import: 0 photos imported; 1 file not imported: Corvane Library.vrklib (the "
                        "Corvane library itself)")},
        {LibraryFolders::originalDir() + u'/' + originals.first(),
         QStringLiteral("import: 0 photos imported; 1 file not imported: %1 (the Corvane library itself)")
             .arg(originals.first())},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(qPrintable(row.chosen));
        ASSERT_TRUE(importAndWait({row.chosen}));
        EXPECT_EQ(report().summaryLine(), row.line);
        EXPECT_EQ(currentAlert().first, AlertType::FilesNotImported);
        EXPECT_EQ(ObjectManager::sharedManager().photos().count(), 2);
        EXPECT_EQ(QDir(LibraryFolders::originalDir()).entryList(QDir::Files), originals);
    }
}

TEST_F(ImportDriverTest, AFolderWithoutPicturesAddsNothingButStillRunsDetection)
{
    const QString folder = testsupport::makeTempDir(QStringLiteral("junk"));
    testsupport::writeFile(folder + QStringLiteral("/a.jpg"), "text in disguise");
    testsupport::writeFile(folder + QStringLiteral("/b.txt"), "text");
    for (const char *name : {"c.png", "d.gif"})
        testsupport::writeFile(folder + u'/' + QLatin1String(name), "text");
    PhotoPtr waiting = addPhoto(QStringLiteral("waiting")); // queued for detection before the import
    ASSERT_TRUE(importAndWait({folder, folder + QStringLiteral("/gone")}));

    // Each file is named with its reason; the bar names three and counts the rest.
    const QString notAPicture = QStringLiteral(" (not a picture)");
    EXPECT_EQ(report().summaryLine(),
              QStringLiteral("import: 0 photos imported; 5 files not imported: a.jpg") + notAPicture + ", b.txt"
                  + notAPicture + ", c.png" + notAPicture + ", d.gif" + notAPicture + ", gone (file gone)");
    EXPECT_EQ(
        currentAlert(),
        std::pair(AlertType::FilesNotImported, "Not imported: a.jpg, b.txt, c.png" + notAPicture + " and 2 more."));

    EXPECT_EQ(ObjectManager::sharedManager().photos().count(), 1);
    EXPECT_TRUE(eventSizes().isEmpty());
    EXPECT_TRUE(waiting->faceDetected());
    EXPECT_EQ(detections.load(), 1);
}

TEST_F(ImportDriverTest, TheRealDetectorFindsTheAstronautsFace)
{
    faces().setFaceFinder([](const FaceDetectionPhoto &photo) {
        return FaceDetector::facesInPhoto(photo, FaceDetectionAdapter::shared());
    });
    ASSERT_TRUE(importAndWait({testsupport::fixturePath(QStringLiteral("faces"))}));

    QMap<QString, qsizetype> boxes;
    for (const PhotoPtr &photo : ObjectManager::sharedManager().photos())
        boxes.insert(QFileInfo(photo->imagePath()).fileName(), qsizetype(photo->boxes().count()));
    EXPECT_EQ(boxes,
              (QMap<QString, qsizetype> {{QStringLiteral("astronaut.png"), 1},
                                         {QStringLiteral("chelsea.png"), 0},
                                         {QStringLiteral("coffee.png"), 0}}));
    // The fixtures' notes are named in front of what was found.
    EXPECT_EQ(currentAlert().second, QStringLiteral("Not imported: README.md (not a picture)."));
    const auto found = controller->queuedAlertWithSpecificType(AlertType::FoundFaces);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->alertBarView()->text(), QStringLiteral("Detected 1 face!"));
}

TEST_F(ImportDriverTest, ConsolidatingKeepsTheFilesOfTrashedPhotos)
{
    ASSERT_TRUE(importAndWait({pictures(QStringLiteral("c"), 3)}));
    ObjectManager &library = ObjectManager::sharedManager();
    const PhotoPtr trashed = *library.photos().begin();
    library.movePhotoToTrash(trashed);
    testsupport::writeFile(LibraryFolders::originalDir() + QStringLiteral("/999999.jpg"), "left over");
    const QString outside = testsupport::makeTempDir(QStringLiteral("outside")) + QStringLiteral("/keep.jpg");
    testsupport::writeFile(outside, "the user's");
    ASSERT_EQ(::symlink(qPrintable(outside), qPrintable(LibraryFolders::iconDir() + QStringLiteral("/link.jpg"))), 0);

    importer().consolidateLibrary();

    EXPECT_EQ(entriesIn(LibraryFolders::originalDir()), 3);
    EXPECT_TRUE(QFileInfo::exists(trashed->aliasImagePath()));
    EXPECT_FALSE(QFileInfo(LibraryFolders::iconDir() + QStringLiteral("/link.jpg")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside)) << "a link was followed";
}


// A textured picture in four coloured quarters (red, green / blue, yellow), stored with the given EXIF
// orientation: grain, so that any other decode or scaling shows in its pixels.
QByteArray grainyQuadrants(int width, int height, int orientation)
{
    QImage image(width, height, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int n = int((seed >> 24) & 31) - 16;
            const bool right = x >= width / 2, bottom = y >= height / 2;
            const QColor c = bottom ? (right ? QColor(230, 230, 40) : QColor(40, 40, 230))
                                    : (right ? QColor(40, 230, 40) : QColor(230, 40, 40));
            row[x] = qRgb(std::clamp(c.red() + n, 0, 255), std::clamp(c.green() + n, 0, 255),
                          std::clamp(c.blue() + n, 0, 255));
        }
    }
    return graphicstest::withMetadata(graphicstest::encode(image, "jpeg"),
                                      [orientation](Exiv2::ExifData &exif, Exiv2::IptcData &) {
                                          exif["Exif.Image.Orientation"] = uint16_t(orientation);
                                      });
}

// A sidecar naming faces by MWG regions (centre, width and height on the stored pixels).
QByteArray regionsSidecar(const QList<std::pair<QByteArray, QPointF>> &faces)
{
    QByteArray items;
    for (const auto &[name, centre] : faces)
        items += "<rdf:li rdf:parseType='Resource'><mwg-rs:Area rdf:parseType='Resource'><stArea:x>"
            + QByteArray::number(centre.x()) + "</stArea:x><stArea:y>" + QByteArray::number(centre.y())
            + "</stArea:y><stArea:w>0.1</stArea:w><stArea:h>0.1</stArea:h><stArea:unit>normalized</stArea:unit>"
              "</mwg-rs:Area><mwg-rs:Name>"
            + name + "</mwg-rs:Name><mwg-rs:Type>Face</mwg-rs:Type></rdf:li>";
    return "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
           "<rdf:Description rdf:about='' xmlns:mwg-rs='http://www.metadataworkinggroup.com/schemas/regions/' "
           "xmlns:stArea='http://ns.adobe.com/xmp/sType/Area#'><mwg-rs:Regions rdf:parseType='Resource'>"
           "<mwg-rs:RegionList><rdf:Bag>"
        + items + "</rdf:Bag></mwg-rs:RegionList></mwg-rs:Regions></rdf:Description></rdf:RDF></x:xmpmeta>";
}


// The import decodes a new photo's picture once: the detection scans the working image kept from that decode
// (pixel for pixel its own decode's where the photo names no faces), and the faces the photo's files name have
// their pictures cut from it, each of the right place, whichever way the picture is stored; a region naming a face
// twice leaves no picture behind.
TEST_F(ImportDriverTest, ANewPhotoIsDecodedOnceForItsThumbnailDetectionAndNamedFaces)
{
    // The program's picture services: real thumbnails and face pictures in the library.
    for (const QString &dir : {LibraryFolders::thumbDir(), LibraryFolders::iconDir()})
        QDir().mkpath(dir);
    ImportThumbnails::install();
    const auto plainServices = qScopeGuard([] { PictureServices::install(nullptr); });
    const QString folder = testsupport::makeTempDir(QStringLiteral("decoded-once"));
    testsupport::writeFile(folder + QStringLiteral("/plain.jpg"), grainyQuadrants(1600, 1200, 1));
    for (const int orientation : {1, 6}) {
        const QString name = QStringLiteral("/named%1").arg(orientation);
        testsupport::writeFile(folder + name + QStringLiteral(".jpg"), grainyQuadrants(1600, 1200, orientation));
        // Ann in the stored top-left quarter (twice), Bob in the stored bottom-right one.
        testsupport::writeFile(folder + name + QStringLiteral(".xmp"),
                  regionsSidecar({{"Ann", {0.25, 0.25}}, {"Ann", {0.26, 0.25}}, {"Bob", {0.75, 0.75}}}));
    }
    struct Scanned
    {
        bool kept = false;
        double difference = -1; // mean grey levels from the picture's own decode
    };
    QHash<QString, Scanned> scanned;
    std::mutex lock;
    faces().setFaceFinder([&](const FaceDetectionPhoto &photo) {
        const cv::Mat kept = WorkingImageCache::shared().take(photo.photoId, photo.imagePath, photo.rotation);
        const cv::Mat own = WorkingImage::toGrey(WorkingImage::uprightImage(photo.imagePath, photo.rotation));
        Scanned seen {!kept.empty()};
        if (seen.kept && kept.size == own.size)
            seen.difference = cv::norm(kept, own, cv::NORM_L1) / double(own.total());
        std::lock_guard guard(lock);
        scanned.insert(QFileInfo(photo.imagePath).completeBaseName(), seen);
        return QVariantList();
    });
    ASSERT_TRUE(importAndWait({folder}));
    ASSERT_TRUE(spinUntil([this] {
        if (faces().busy())
            return false;
        for (const BoxPtr &box : ObjectManager::sharedManager().boxes())
            if (box->imageBeingCreated())
                return false;
        return true;
    }));

    ASSERT_EQ(scanned.size(), 3);
    EXPECT_TRUE(scanned[QStringLiteral("plain")].kept);
    EXPECT_EQ(scanned[QStringLiteral("plain")].difference, 0.0);
    for (const QString &name : {QStringLiteral("named1"), QStringLiteral("named6")}) {
        // Scaled from the larger decode the face pictures need: alike, not the same.
        EXPECT_TRUE(scanned[name].kept) << qPrintable(name);
        EXPECT_GE(scanned[name].difference, 0.0) << qPrintable(name);
        EXPECT_LT(scanned[name].difference, 2.0) << qPrintable(name);
    }

    // Each named face's picture shows its quarter as stored: Ann red, Bob yellow.
    QMap<QString, QString> pictures;
    for (const PhotoPtr &photo : ObjectManager::sharedManager().photos())
        for (const BoxPtr &box : photo->boxes()) {
            const QImage face(box->imagePath());
            const QString key = QFileInfo(photo->imagePath()).completeBaseName() + u' '
                + (box->tag() ? box->tag()->name() : QStringLiteral("?"));
            pictures.insert(key, face.isNull() ? QStringLiteral("none")
                                               : QString::fromLatin1(graphicstest::colourName(
                                                     face, face.width() / 2, face.height() / 2)));
        }
    const QMap<QString, QString> expected {{QStringLiteral("named1 Ann"), QStringLiteral("red")},
                                           {QStringLiteral("named1 Bob"), QStringLiteral("yellow")},
                                           {QStringLiteral("named6 Ann"), QStringLiteral("red")},
                                           {QStringLiteral("named6 Bob"), QStringLiteral("yellow")}};
    EXPECT_EQ(pictures, expected);
    // No picture of the second Ann, which named the face already named.
    EXPECT_EQ(entriesIn(LibraryFolders::iconDir()), 4);
    EXPECT_EQ(WorkingImageCache::shared().bytes(), 0);
}

} // namespace
