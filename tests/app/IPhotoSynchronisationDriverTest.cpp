// Synchronising with an iPhoto library: when its file is read, which versions are accepted, what is merged
// and trashed, Cancel, and a file that cannot be read.
#include "WorkerTestSupport.h"

#include "IPhotoAlbum.h"

#include "TestSupport.h"

#include <FaceDetectionDriver.h>
#include <IPhotoSynchronisationDriver.h>
#include <ImportThumbnails.h>
#include <UserDefaults.h>
#include <WorkerActivity.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QScopeGuard>

namespace {

class IPhotoSynchronisationDriverTest : public WorkerFixture
{
protected:
    void SetUp() override
    {
        WorkerFixture::SetUp();
        iPhotoFolder = testsupport::makeTempDir(QStringLiteral("iphoto"));
        setDefault(IPhotoSynchronisationDriver::LibraryFolderKey, iPhotoFolder);
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(IPhotoSynchronisationDriver::LibModDateKey);
        start();
        controller->faceDetectionDriver().setFaceFinder([this](const FaceDetectionPhoto &) {
            ++detections;
            return QVariantList();
        });
        sync().setWillMergePhotoForTesting([this](int) { noteAlert(); });
    }

    void TearDown() override
    {
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(
            IPhotoSynchronisationDriver::LibraryFolderKey);
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(IPhotoSynchronisationDriver::LibModDateKey);
        WorkerFixture::TearDown();
    }

    IPhotoSynchronisationDriver &sync() { return controller->iPhotoSynchronisationDriver(); }

    // An album file of the version listing the photos by GUID, each in one roll; `images` may replace the
    // image list with anything. Newer than any date stored before, so that it counts as changed.
    void writeAlbum(const QString &version, const QStringList &guids, const QString &images = QString())
    {
        ASSERT_TRUE(writeIPhotoAlbum(iPhotoFolder, version, guids, images,
                                     QDateTime::currentDateTimeUtc().addSecs(++touches * 10)));
    }

    bool runSync(bool force = false)
    {
        std::atomic<bool> done {false};
        alertTypes.clear();
        platform::MainThread::startDetachedThread([&] {
            sync().synchWithIPhoto(force);
            done = true;
        });
        return spinUntil([&] { return done.load(); });
    }

    QStringList libraryGuids() const
    {
        QStringList guids;
        for (const PhotoPtr &photo : ObjectManager::sharedManager().photos())
            guids.append(photo->guid());
        guids.sort();
        return guids;
    }

    QStringList trashedGuids() const
    {
        QStringList guids;
        for (const RecordPtr &record : ObjectManager::sharedManager().trash())
            if (auto photo = std::dynamic_pointer_cast<Photo>(record))
                guids.append(photo->guid());
        guids.sort();
        return guids;
    }

    QDateTime storedDate() const
    {
        return platform::UserDefaults::standardUserDefaults()
            .objectForKey(IPhotoSynchronisationDriver::LibModDateKey)
            .toDateTime();
    }

    QString iPhotoFolder;
    int touches = 0;
    std::atomic<int> detections {0};
};

TEST_F(IPhotoSynchronisationDriverTest, AcceptsVersionsFromSixAndRefusesOlderOnes)
{
    struct Row
    {
        const char *version;
        QStringList guids;
        qsizetype photos; // in the library afterwards
    };
    const QStringList two {QStringLiteral("A"), QStringLiteral("B")};
    const QStringList three {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    for (const Row &row : {Row {"5.0.4", two, 0}, Row {"", two, 0}, Row {"6.0.5 (6.0.5)", two, 2},
                           Row {"10.1", three, 3}, Row {"4", {QStringLiteral("A")}, 3}}) {
        SCOPED_TRACE(row.version);
        panelMessages.clear();
        writeAlbum(QLatin1String(row.version), row.guids);
        ASSERT_TRUE(runSync());
        const bool refused = IPhotoSynchronisationDriver::majorVersion(QLatin1String(row.version)) < 6;
        EXPECT_EQ(libraryGuids().size(), row.photos);
        EXPECT_TRUE(trashedGuids().isEmpty());
        EXPECT_EQ(panelMessages, refused ? QStringList {QStringLiteral("iPhoto Version Incompatible")} : QStringList());
        EXPECT_TRUE(storedDate().isValid()); // a refused file is not read again until it changes
        EXPECT_FALSE(controller->importRunning());
        EXPECT_FALSE(controller->workerActivity().synchronising());
    }
}

TEST_F(IPhotoSynchronisationDriverTest, MergesChangesAndSkipsAnUnchangedLibrary)
{
    // The program's picture services, which make the thumbnails.
    ImportThumbnails::install();
    const auto plainServices = qScopeGuard([] { PictureServices::install(nullptr); });
    writeAlbum(QStringLiteral("6.0"), {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    // The merged photos are on disk before face detection begins.
    QByteArray savedAtDetection;
    controller->faceDetectionDriver().setFaceFinder([&](const FaceDetectionPhoto &) {
        if (detections++ == 0)
            savedAtDetection = readPackageFile(QStringLiteral("Corvane.data"));
        return QVariantList();
    });
    ASSERT_TRUE(runSync());
    EXPECT_EQ(libraryGuids(), (QStringList {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    for (const char *name : {"<string>A.jpg</string>", "<string>B.jpg</string>", "<string>C.jpg</string>"})
        EXPECT_TRUE(savedAtDetection.contains(name)) << name;
    EXPECT_EQ(alertTypes.value(0), AlertType::SynchingPhotos);
    ASSERT_FALSE(ObjectManager::sharedManager().photos().isEmpty());
    const EventPtr roll = (*ObjectManager::sharedManager().photos().begin())->event();
    ASSERT_TRUE(roll);
    EXPECT_EQ(roll->photos().count(), 3);
    EXPECT_EQ(detections.load(), 3);
    // The album gives neither proportions nor thumbnails: both come from the pictures, so no cell waits.
    for (const PhotoPtr &photo : ObjectManager::sharedManager().photos()) {
        EXPECT_NEAR(photo->aspectRatio(), 8.0 / 6.0, 1e-3) << qPrintable(photo->guid());
        EXPECT_TRUE(photo->thumbExists()) << qPrintable(photo->guid());
        EXPECT_TRUE(bool(ObjectManager::sharedManager().fastPhotoGridThumbnailImageForPhoto(photo)));
    }

    // Unchanged: not read, no alert; a photo queued meanwhile is still detected.
    addPhoto(QStringLiteral("queued"));
    ASSERT_TRUE(runSync());
    EXPECT_TRUE(alertTypes.isEmpty());
    EXPECT_EQ(detections.load(), 4);

    // iPhoto dropped B and gained D: D is added, A and C are not added twice, and B goes to the trash with
    // the photo that never was in iPhoto.
    writeAlbum(QStringLiteral("6.0"), {QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("D")});
    ASSERT_TRUE(runSync());
    EXPECT_EQ(libraryGuids(), (QStringList {QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("D")}));
    EXPECT_EQ(trashedGuids(), (QStringList {QString(), QStringLiteral("B")}));
}

TEST_F(IPhotoSynchronisationDriverTest, CancelTrashesNothingAndReadsTheFileAgainNextTime)
{
    QStringList guids;
    for (int i = 0; i < 10; ++i)
        guids.append(QStringLiteral("G%1").arg(i));
    writeAlbum(QStringLiteral("6.0"), guids);
    ASSERT_TRUE(runSync());
    const QDateTime first = storedDate();

    // Half of the photos left iPhoto and half are new; the user cancels half way.
    QStringList changed = guids.mid(0, 5);
    for (int i = 10; i < 20; ++i)
        changed.append(QStringLiteral("G%1").arg(i));
    writeAlbum(QStringLiteral("6.0"), changed);
    sync().setWillMergePhotoForTesting([this](int index) {
        if (index == 7)
            pressCancel(AlertType::SynchingPhotos);
    });
    ASSERT_TRUE(runSync());
    EXPECT_TRUE(trashedGuids().isEmpty());
    EXPECT_EQ(storedDate(), first);
    EXPECT_EQ(libraryGuids().size(), 13); // G0 to G4 and G10 to G12 were handled

    sync().setWillMergePhotoForTesting([](int) {});
    ASSERT_TRUE(runSync());
    EXPECT_EQ(libraryGuids().size(), 15);
    EXPECT_EQ(trashedGuids().size(), 5);
}

TEST_F(IPhotoSynchronisationDriverTest, AFileThatCannotBeReadTrashesNothing)
{
    writeAlbum(QStringLiteral("6.0"), {QStringLiteral("A"), QStringLiteral("B")});
    ASSERT_TRUE(runSync());
    for (const QString &images : {QStringLiteral("<string>not a list</string>"), QStringLiteral("<array/>")}) {
        SCOPED_TRACE(images.toStdString());
        writeAlbum(QStringLiteral("6.0"), {}, images);
        ASSERT_TRUE(runSync());
        EXPECT_EQ(libraryGuids().size(), 2);
        EXPECT_TRUE(trashedGuids().isEmpty());
    }
    QFile::resize(iPhotoFolder + QStringLiteral("/AlbumData.xml"), 120); // cut off in the middle
    ASSERT_TRUE(runSync(true));
    EXPECT_EQ(libraryGuids().size(), 2);
    EXPECT_TRUE(trashedGuids().isEmpty());
}

} // namespace
