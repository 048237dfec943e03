#include "AliasFile.h"
#include "KXStringAdditions.h"

#include "TestSupport.h"

#include <PropertyList.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A small real picture: a file found in place of a moved one must be a picture we read.
QByteArray pictureBytes(const QColor &colour = Qt::darkCyan)
{
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

void link(const QString &target, const QString &path)
{
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
}

} // namespace

TEST(AliasFileTest, FindsItsTargetAfterARenameOrAMoveNearby)
{
    const QString root = testsupport::makeTempDir();
    const QString picture = root + "/pictures/2007/a.jpg";
    writeBytes(picture, pictureBytes());
    const QString alias = root + "/lib/Photo/Original/42.jpg";
    QDir().mkpath(QFileInfo(alias).absolutePath());
    ASSERT_TRUE(AliasFile::write(alias, picture));
    EXPECT_TRUE(isAlias(alias));
    EXPECT_EQ(resolveAlias(alias), picture);

    ASSERT_TRUE(QFile::rename(picture, root + "/pictures/2007/renamed.jpg"));
    EXPECT_EQ(resolveAlias(alias), root + "/pictures/2007/renamed.jpg");
    QDir().mkpath(root + "/pictures/sorted");
    ASSERT_TRUE(QFile::rename(root + "/pictures/2007/renamed.jpg", root + "/pictures/sorted/moved.jpg"));
    EXPECT_EQ(resolveAlias(alias), root + "/pictures/sorted/moved.jpg");
    EXPECT_TRUE(isValidAlias(alias));

    ASSERT_TRUE(QFile::remove(root + "/pictures/sorted/moved.jpg"));
    EXPECT_EQ(resolveAlias(alias), alias); // broken: the alias's own path
    EXPECT_FALSE(isValidAlias(alias));
    EXPECT_FALSE(isValidFileOrAlias(alias));
}

// A file system gives a deleted file's inode to a file it makes later. The file that has it now is the photo only
// when it agrees with what the alias recorded and is a picture; otherwise the photo is missing.
TEST(AliasFileTest, AFileThatTookTheInodeOfADeletedPictureIsTakenOnlyWhenItAgrees)
{
    const QString root = testsupport::makeTempDir();
    const QString picture = root + "/pictures/trip/IMG_0001.jpg";
    writeBytes(picture, pictureBytes());
    const QString alias = root + "/lib/Photo/Original/7.jpg";
    QDir().mkpath(QFileInfo(alias).absolutePath());
    ASSERT_TRUE(AliasFile::write(alias, picture));
    const QVariantMap recorded = platform::PropertyList::fromData(readBytes(alias)).toMap();
    const QDateTime modified = QFileInfo(picture).lastModified();
    ASSERT_TRUE(QFile::remove(picture));

    const auto sameTime = [&](const QString &path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    };
    const struct
    {
        const char *what;
        QString path;
        QByteArray bytes;
        bool sameModification;
        bool taken;
    } cases[] = {
        {"a text file", root + "/pictures/notes.txt", "shopping list", false, false},
        {"a text file with the photo's name", root + "/pictures/IMG_0001.jpg", "shopping list", false, false},
        {"another picture", root + "/pictures/trip/IMG_0100.jpg", pictureBytes(Qt::red) + "more", false, false},
        // A camera names its pictures alike in every folder.
        {"another picture with the photo's name", root + "/pictures/party/IMG_0001.jpg", pictureBytes(Qt::red) + "more",
         false, false},
        {"the photo, moved", root + "/pictures/sorted/IMG_0001.jpg", pictureBytes(), true, true},
        {"the photo, renamed", root + "/pictures/trip/Beach.jpg", pictureBytes(), true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(c.path, c.bytes);
        if (c.sameModification)
            sameTime(c.path);
        // The alias as it would read had the new file been given the deleted picture's inode.
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(c.path).constData(), &st), 0);
        QVariantMap map = recorded;
        map.insert("Device", qint64(st.st_dev));
        map.insert("Inode", qint64(st.st_ino));
        writeBytes(alias, platform::PropertyList::toXml(map));
        if (c.taken) {
            EXPECT_EQ(resolveAlias(alias), c.path);
        } else {
            EXPECT_EQ(resolveAlias(alias), alias);
            EXPECT_FALSE(isValidFileOrAlias(alias));
        }
        ASSERT_TRUE(QFile::remove(c.path));
    }
}

TEST(AliasFileTest, TellsAliasesFromFilesByContent)
{
    const QString root = testsupport::makeTempDir();
    const QString picture = root + "/p.jpg";
    writeBytes(picture, "\xff\xd8 a jpeg");
    writeBytes(root + "/plist.jpg", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>");
    writeBytes(root + "/target-gone.jpg", "x");
    AliasFile::write(root + "/broken.jpg", root + "/target-gone.jpg");
    QFile::remove(root + "/target-gone.jpg");
    link(picture, root + "/link.jpg");
    link(root + "/nothing.jpg", root + "/dangling.jpg");
    link(root + "/loop-b.jpg", root + "/loop-a.jpg");
    link(root + "/loop-a.jpg", root + "/loop-b.jpg");
    ASSERT_TRUE(AliasFile::write(root + "/chain.jpg", root + "/link.jpg")); // our alias to a link to the picture

    const struct
    {
        const char *name;
        bool alias;
        bool validFileOrAlias;
        QString resolved;
    } cases[] = {
        {"p.jpg", false, true, picture},
        {"plist.jpg", false, true, root + "/plist.jpg"}, // a property list that is not ours
        {"missing.jpg", false, false, root + "/missing.jpg"},
        {"broken.jpg", true, false, root + "/broken.jpg"},
        {"link.jpg", true, true, picture},
        {"dangling.jpg", true, false, root + "/dangling.jpg"},
        {"loop-a.jpg", true, false, root + "/loop-a.jpg"},
        {"chain.jpg", true, true, picture},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = root + QLatin1Char('/') + QLatin1String(c.name);
        EXPECT_EQ(isAlias(path), c.alias);
        EXPECT_EQ(isValidFileOrAlias(path), c.validFileOrAlias);
        EXPECT_EQ(resolveAlias(path), c.resolved);
    }
}

TEST(AliasFileTest, WritingReplacesALinkNeverItsTarget)
{
    const QString root = testsupport::makeTempDir();
    const QString users = root + "/users-picture.jpg";
    writeBytes(users, "the user's own picture");
    const QString alias = root + "/7.jpg";
    link(users, alias);
    writeBytes(root + "/new.jpg", "new");
    ASSERT_TRUE(AliasFile::write(alias, root + "/new.jpg"));
    EXPECT_EQ(readBytes(users), QByteArray("the user's own picture"));
    EXPECT_EQ(resolveAlias(alias), root + "/new.jpg");
    EXPECT_FALSE(AliasFile::write(root + "/no-such-folder/8.jpg", users));
}
