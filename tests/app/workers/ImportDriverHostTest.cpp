// The import on a host without a window: what it asks of the shell for each folder and cancel point, through
// the face detection it hands over to.
#include "WorkerHostFixture.h"

#include <ImportDriver.h>

#include "TestSupport.h"

#include <QFile>
#include <QImage>

namespace {

using Work = WorkerHost::Work;

class ImportDriverHostTest : public WorkerHostFixture
{
protected:
    // A folder with the pictures and a text file for each name of others.
    static QString folderWith(int pictures, const QStringList &others = {})
    {
        const QString folder = testsupport::makeTempDir(QStringLiteral("import"));
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        for (int i = 0; i < pictures; ++i)
            EXPECT_TRUE(image.save(folder + QStringLiteral("/p%1.jpg").arg(i), "JPEG"));
        for (const QString &name : others) {
            QFile file(folder + u'/' + name);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("not a picture");
        }
        return folder;
    }

    ImportDriver importer {host, activity, faces};
};

TEST_F(ImportDriverHostTest, ReportsToTheHostFromTheFolderToTheEndOfTheDetection)
{
    const QStringList detectionEnd {"faces found", "close Import", "close Synchronisation", "ended Detection"};
    const struct
    {
        const char *what;
        int pictures;
        QStringList others;
        int cancelAt; // the picture after which the user presses Cancel; 0: never
        QStringList bands;
        int dueMarks; // the import's, and the detection's at its end
        QStringList calls;
    } rows[] = {
        {"three pictures",
         3,
         {},
         0,
         {"0.33", "0.67", "1.00"},
         3,
         QStringList {"Import bar 3", "close Detection", "guide", "ended Import saved", "Detection bar 3"}
             + detectionEnd},
        {"cancelled after the second",
         3,
         {},
         2,
         {"0.33", "0.67"},
         3,
         QStringList {"Import bar 3", "close Detection", "guide", "ended Import saved", "Detection bar 2"}
             + detectionEnd},
        {"nothing to import",
         0,
         {"notes.txt"},
         0,
         {},
         0,
         {"ended Import", "close Import", "close Synchronisation", "Not imported: notes.txt (not a picture)."}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        host.startOver(Work::Import, row.cancelAt);

        importer.importPaths({folderWith(row.pictures, row.others)});
        importer.join();

        EXPECT_EQ(host.bands, row.bands);
        EXPECT_EQ(host.dueMarks.load(), row.dueMarks);
        EXPECT_EQ(host.calls, row.calls);
        EXPECT_EQ(host.added.load(), row.bands.size());
        EXPECT_EQ(manager().photos().count(), row.bands.size());
        EXPECT_EQ(manager().boxes().count(), row.bands.size()) << "the new photos were not all detected";
        EXPECT_TRUE(importer.pathsToLoad().isEmpty());
        EXPECT_TRUE(activity.settled());
    }
}

} // namespace
