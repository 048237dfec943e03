#include "DirectoryParser.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

QStringList relative(const QString &root, const QStringList &paths)
{
    QStringList result;
    for (const QString &path : paths)
        result << QDir(root).relativeFilePath(path);
    return result;
}

} // namespace

TEST(DirectoryParserTest, FindsPicturesInTreesInNameOrder)
{
    const QString root = testsupport::makeTempDir();
    for (const char *name :
         {"b.jpg", "a.jpg", "notes.txt", "sub/B.JPG", "sub/z.png", "c.dng", "sub/raw.NEF", "sub/raw.xmp",
          "x/Thumbs/t.jpg", "x/Thumbs/deeper/d.jpg", "x/thumbs/kept.jpg", "Corvane Library.vrklib/Photo/Thumb/1.jpg",
          "noext", "album.jpg/inner.png", "IMG_0002.Jpg", "IMG_0003.jPEG", "two.jpg.txt", ".hidden"})
        touch(root + QLatin1Char('/') + QLatin1String(name));
    // A picture whose name says nothing of it is taken by its first bytes.
    ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32).save(root + "/scan0042", "PNG"));
    // A link to a folder above is not followed (it would loop), and a link to a picture is a picture.
    ASSERT_EQ(::symlink(QFile::encodeName(root).constData(), QFile::encodeName(root + "/sub/loop").constData()), 0);
    ASSERT_EQ(::symlink("../a.jpg", QFile::encodeName(root + "/sub/link.jpg").constData()), 0);
    // A pipe and a link to a device are other files; neither is opened.
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + "/pipe").constData(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(root + "/zero").constData()), 0);

    // Extensions match whatever their case; a folder is never a picture, whatever its name.
    const DirectoryParser::Found found = DirectoryParser::scanPath(root);
    EXPECT_EQ(relative(root, found.pictures),
              (QStringList {"IMG_0002.Jpg", "IMG_0003.jPEG", "a.jpg", "album.jpg/inner.png", "b.jpg", "c.dng",
                            "scan0042", "sub/B.JPG", "sub/link.jpg", "sub/raw.NEF", "sub/z.png",
                            "x/Thumbs/deeper/d.jpg", "x/thumbs/kept.jpg"}));
    // An XMP sidecar (sub/raw.xmp) is read with its picture: no other file.
    EXPECT_EQ(relative(root, found.others), (QStringList {"noext", "notes.txt", "pipe", "two.jpg.txt", "zero"}));
    EXPECT_EQ(DirectoryParser::parsePath(root), found.pictures);
}

TEST(DirectoryParserTest, SinglePathsAndUnreadableFolders)
{
    const QString root = testsupport::makeTempDir();
    touch(root + "/locked/hidden.jpg");
    touch(root + "/open/seen.jpg");
    QFile::setPermissions(root + "/locked", QFileDevice::Permissions());

    const struct
    {
        QString path;
        QStringList expected;
    } cases[] = {
        {"/nowhere/missing.jpeg", {"/nowhere/missing.jpeg"}},
        {"/nowhere/missing.txt", {}},
        {root + "/open/seen.jpg", {root + "/open/seen.jpg"}},
        {root + "/Old.vrklib", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DirectoryParser::parsePath(c.path), c.expected) << c.path.toStdString();
    if (::geteuid() != 0) { // root reads any folder
        EXPECT_EQ(relative(root, DirectoryParser::parsePaths({root, "/nowhere/x.png"})),
                  (QStringList {"open/seen.jpg", QDir(root).relativeFilePath("/nowhere/x.png")}));
    }
    QFile::setPermissions(root + "/locked", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Names that are not UTF-8 cannot be opened through a text path: the files and folders so named are set apart, shown
// with U+FFFD for their stray bytes, rather than dropped without a word; the rest of the tree is walked as ever.
TEST(DirectoryParserTest, NamesThatAreNotUtf8AreSetApartToBeNamed)
{
    const QString root = testsupport::makeTempDir();
    touch(root + "/good.jpg");
    const QByteArray folder = QFile::encodeName(root);
    // Hidden ones, and those in a "Thumbs" folder, are left out as their kind always is.
    QDir().mkpath(root + "/Thumbs");
    for (const QByteArray &name : {QByteArray("/bad\377.jpg"), QByteArray("/notes\376.txt"), QByteArray("/.hidden\377"),
                                   QByteArray("/Thumbs/t\377.jpg")})
        ASSERT_TRUE(QFile(QFile::decodeName(folder + "/x")).open(QIODevice::WriteOnly)
                    && ::rename((folder + "/x").constData(), (folder + name).constData()) == 0);
    ASSERT_EQ(::mkdir((folder + "/dir\375").constData(), 0700), 0);
    ASSERT_TRUE(QFile(QFile::decodeName(folder + "/y.jpg")).open(QIODevice::WriteOnly)
                && ::rename((folder + "/y.jpg").constData(), (folder + "/dir\375/inside.jpg").constData()) == 0);

    const DirectoryParser::Found found = DirectoryParser::scanPath(root);
    EXPECT_EQ(relative(root, found.pictures), QStringList {"good.jpg"});
    EXPECT_TRUE(found.others.isEmpty());
    QStringList bad = relative(root, found.badNames);
    bad.sort();
    EXPECT_EQ(bad,
              (QStringList {QStringLiteral("bad\uFFFD.jpg"), QStringLiteral("dir\uFFFD"),
                            QStringLiteral("notes\uFFFD.txt")}));

    // Such a file given on its own (dropped, say), as its name reads: named as well, not taken for a picture.
    const DirectoryParser::Found given = DirectoryParser::scanPath(root + QStringLiteral("/bad\uFFFD.jpg"));
    EXPECT_TRUE(given.pictures.isEmpty());
    EXPECT_EQ(relative(root, given.badNames), QStringList {QStringLiteral("bad\uFFFD.jpg")});
    EXPECT_EQ(DirectoryParser::scanPath(root + QStringLiteral("/gone\uFFFD.jpg")).pictures.size(), 1);
}

// Whether a path is a folder or inside it, told by what the folders are, not by how the path spells them.
TEST(DirectoryParserTest, APathIsWithinAFolderThroughLinksToIt)
{
    const QString root = testsupport::makeTempDir();
    touch(root + "/package/Photo/Thumb/1.jpg");
    touch(root + "/package2/a.jpg");
    ASSERT_EQ(::symlink(qPrintable(root + "/package"), qPrintable(root + "/link")), 0);
    ASSERT_EQ(::symlink(qPrintable(root + "/package/Photo"), qPrintable(root + "/photos")), 0);
    const struct
    {
        const char *path;
        bool within;
    } rows[] = {
        {"/package", true},
        {"/package/", true},
        {"/package/Photo/Thumb/1.jpg", true},
        {"/link", true},
        {"/link/Photo", true},
        {"/photos/Thumb", true},
        {"/package2", false},
        {"/package2/a.jpg", false},
        {"", false},
        {"/package/../package2", false},
    };
    for (const auto &row : rows)
        EXPECT_EQ(DirectoryParser::isWithin(root + QLatin1String(row.path), root + "/package"), row.within) << row.path;
}

// A search asked to stop ends at once and says so; what it found until then is kept.
TEST(DirectoryParserTest, ASearchStopsWhenAskedTo)
{
    const QString root = testsupport::makeTempDir();
    for (int i = 0; i < 500; ++i)
        touch(root + QStringLiteral("/f%1/p%2.jpg").arg(i / 50).arg(i % 50, 2, 10, QLatin1Char('0')));
    qint64 asked = 0;
    DirectoryParser::Search search;
    search.going = [&](qint64 files) {
        asked = files;
        return files < 100;
    };
    const DirectoryParser::Found stopped = DirectoryParser::scanPath(root, search);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_GE(asked, 100);
    EXPECT_LT(stopped.pictures.size(), 200);
    search.going = [](qint64) { return true; };
    const DirectoryParser::Found whole = DirectoryParser::scanPath(root, search);
    EXPECT_FALSE(whole.stopped);
    EXPECT_EQ(whole.pictures.size(), 500);
}
