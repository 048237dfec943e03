#include "IPhotoLibrary.h"

#include "Dates.h"
#include "ManualClock.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

QStringList keysOf(const QList<IPhotoPhotoPtr> &photos)
{
    QStringList keys;
    for (const auto &photo : photos)
        keys << QString::number(photo->photoId(), 'g', 17);
    return keys;
}

QString writeFile(const QByteArray &bytes)
{
    const QString path = testsupport::makeTempDir() + QStringLiteral("/AlbumData.xml");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

} // namespace

TEST(IPhotoLibraryTest, IndexesImagesAndRollsOfTheFixture)
{
    platform::ManualClock clock;
    platform::ManualClock::Installer use(clock);
    IPhotoLibrary library(testsupport::fixturePath(QStringLiteral("iphoto/AlbumData.xml")));
    ASSERT_TRUE(library.isValid());
    EXPECT_EQ(library.applicationVersion(), QStringLiteral("6.0.6 (6.0.6)"));

    // The movie and the entry that is no dictionary are left out.
    EXPECT_EQ(QStringList(library.photos().keys()).size(), 3);
    EXPECT_FALSE(library.iPhotoImageForId(QStringLiteral("103")));
    EXPECT_EQ(keysOf(library.sortedPhotos()), (QStringList {"102", "104", "101"}));

    const IPhotoPhotoPtr a = library.iPhotoImageForId(QStringLiteral("101"));
    EXPECT_EQ(a->guid(), QStringLiteral("GUID-A"));
    EXPECT_EQ(a->caption(), QStringLiteral("Beach <b>"));
    EXPECT_EQ(a->aspectRatio(), 1.5);
    EXPECT_EQ(a->rating(), 3.0);
    EXPECT_EQ(a->rollId(), 1.0);
    EXPECT_EQ(platform::secondsSinceReferenceDate(a->date()), 200000000.0);
    EXPECT_EQ(platform::secondsSinceReferenceDate(a->modDate()), 200000100.0);
    EXPECT_EQ(a->thumbPath(), QStringLiteral("/pictures/thumbs/a.jpg"));

    // Missing keys and values of the wrong type read as missing; the GUID falls back to the key.
    const IPhotoPhotoPtr b = library.iPhotoImageForId(QStringLiteral("102"));
    EXPECT_EQ(b->photoId(), 102.0);
    EXPECT_EQ(b->guid(), QStringLiteral("102"));
    EXPECT_TRUE(b->caption().isNull());
    EXPECT_FALSE(b->rating().has_value());
    EXPECT_EQ(b->date(), IPhotoPhoto::referenceDate());
    EXPECT_EQ(b->imagePath(), QString()); // a relative path names nothing

    // The later roll with id 1 replaced the earlier one; the old-style roll is indexed by "AlbumId".
    ASSERT_EQ(library.rolls().size(), 2);
    const IPhotoRollPtr summer = library.rolls().value(1.0);
    EXPECT_EQ(summer->rollName(), QStringLiteral("Summer"));
    EXPECT_EQ(summer->keyPhoto(), a);
    EXPECT_EQ(keysOf(summer->photos()), (QStringList {"101", "102"}));
    const IPhotoRollPtr old = library.rolls().value(2.0);
    EXPECT_EQ(old->rollName(), QStringLiteral("Old Style"));
    EXPECT_EQ(keysOf(old->photos()), (QStringList {"104", "101"}));
    EXPECT_EQ(old->rollDate(), clock.now()); // no date: now
}

TEST(IPhotoLibraryTest, UnreadableFilesGiveAnEmptyLibraryWithAReason)
{
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"not a property list", "hello"},
        {"root is an array", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>"},
        {"truncated", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Master Image List</key><dict>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        IPhotoLibrary library(writeFile(c.bytes));
        EXPECT_FALSE(library.isValid());
        EXPECT_FALSE(library.errorString().isEmpty());
        EXPECT_TRUE(library.photos().isEmpty());
        EXPECT_TRUE(library.rolls().isEmpty());
        EXPECT_TRUE(library.applicationVersion().isNull());
    }
    IPhotoLibrary missing(QStringLiteral("/nonexistent/AlbumData.xml"));
    EXPECT_FALSE(missing.isValid());

    // Sections of the wrong type are simply empty.
    IPhotoLibrary wrongTypes(writeFile("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                                       "<key>Master Image List</key><array/><key>List of Rolls</key><dict/>"
                                       "</dict></plist>"));
    EXPECT_TRUE(wrongTypes.isValid());
    EXPECT_TRUE(wrongTypes.photos().isEmpty());
}

TEST(IPhotoLibraryTest, FindsTheAlbumFileThroughASettingOrThePreferences)
{
    const QString home = testsupport::makeTempDir();
    EXPECT_EQ(IPhotoLibrary::albumDataPath(home, QStringLiteral("/copied/lib")),
              QStringLiteral("/copied/lib/AlbumData.xml"));
    EXPECT_EQ(IPhotoLibrary::albumDataPath(home), home + QStringLiteral("/Pictures/iPhoto Library/AlbumData.xml"));
    QDir(home).mkpath(QStringLiteral("Library/Preferences"));
    QFile prefs(home + QStringLiteral("/Library/Preferences/com.apple.iPhoto.plist"));
    ASSERT_TRUE(prefs.open(QIODevice::WriteOnly));
    prefs.write("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>RootDirectory</key>"
                "<string>/Volumes/Other/iPhoto Library</string></dict></plist>");
    prefs.close();
    EXPECT_EQ(IPhotoLibrary::albumDataPath(home), QStringLiteral("/Volumes/Other/iPhoto Library/AlbumData.xml"));
    // iPhoto names a folder in the home folder with "~".
    ASSERT_TRUE(prefs.open(QIODevice::WriteOnly | QIODevice::Truncate));
    prefs.write("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>RootDirectory</key>"
                "<string>~/Elsewhere/Lib</string></dict></plist>");
    prefs.close();
    EXPECT_EQ(IPhotoLibrary::albumDataPath(home), home + QStringLiteral("/Elsewhere/Lib/AlbumData.xml"));
}
