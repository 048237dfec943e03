// The iPhoto synchronisation on a host without a window: what it asks of the shell for each album and cancel
// point, through the face detection it hands over to.
#include "WorkerHostFixture.h"

#include "IPhotoAlbum.h"

#include <IPhotoSynchronisationDriver.h>

#include "TestSupport.h"

#include <UserDefaults.h>

namespace {

using Work = WorkerHost::Work;

class IPhotoSynchronisationDriverHostTest : public WorkerHostFixture
{
protected:
    void SetUp() override
    {
        WorkerHostFixture::SetUp();
        iPhotoFolder = testsupport::makeTempDir(QStringLiteral("iphoto"));
        defaults().setObject(iPhotoFolder, IPhotoSynchronisationDriver::LibraryFolderKey);
        defaults().removeObjectForKey(IPhotoSynchronisationDriver::LibModDateKey);
    }
    void TearDown() override
    {
        defaults().removeObjectForKey(IPhotoSynchronisationDriver::LibraryFolderKey);
        defaults().removeObjectForKey(IPhotoSynchronisationDriver::LibModDateKey);
        WorkerHostFixture::TearDown();
    }
    static platform::UserDefaults &defaults() { return platform::UserDefaults::standardUserDefaults(); }

    QString iPhotoFolder;
    IPhotoSynchronisationDriver sync {host, activity, faces};
};

TEST_F(IPhotoSynchronisationDriverHostTest, ReportsToTheHostFromTheAlbumToTheEndOfTheDetection)
{
    const QStringList detectionEnd {"faces found", "close Import", "close Synchronisation", "ended Detection"};
    const QStringList start {"library", "guide", "Synchronisation bar 3", "close Detection"};
    const struct
    {
        const char *what;
        int cancelAt; // the photo at which the user's Cancel is read; 0: never
        int merged;
        QStringList bands;
        int dueMarks; // the synchronisation's, and the detection's at its end
        QStringList calls;
    } rows[] = {
        {"three photos",
         0,
         3,
         {"0.33", "0.67", "1.00"},
         2,
         start + QStringList {"ended Synchronisation saved", "Detection bar 3"} + detectionEnd},
        // The photo at which the Cancel was read is in; nothing is trashed and the file is read again next time.
        {"cancelled at the second",
         2,
         2,
         {"0.33"},
         1,
         start + QStringList {"ended Synchronisation saved", "Detection bar 2"} + detectionEnd},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        host.startOver(Work::Synchronisation, row.cancelAt);
        ASSERT_TRUE(writeIPhotoAlbum(iPhotoFolder, QStringLiteral("6.0"), {"A", "B", "C"}, QString(),
                                     QDateTime::currentDateTimeUtc()));

        ASSERT_TRUE(runWorker([this] { sync.synchWithIPhoto(); }));

        EXPECT_EQ(host.bands, row.bands);
        EXPECT_EQ(host.dueMarks.load(), row.dueMarks);
        EXPECT_EQ(host.calls, row.calls);
        EXPECT_EQ(host.added.load(), row.merged);
        EXPECT_EQ(manager().photos().count(), row.merged);
        EXPECT_EQ(defaults().objectForKey(IPhotoSynchronisationDriver::LibModDateKey).isValid(), row.cancelAt == 0);
        EXPECT_TRUE(activity.settled());
    }
}

} // namespace
