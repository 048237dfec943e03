#include "PictureFileCheck.h"

#include "TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

QByteArray jpeg()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// The start of a HEIC file as phones write it: an ISO media file of brand "heic".
QByteArray heic()
{
    return QByteArray("\0\0\0\x18"
                      "ftypheic\0\0\0\0mif1heic",
                      24)
        + QByteArray(200, '\x01');
}

} // namespace

// The reasons a user reads in the import's report and in Locate Photo; a device and a pipe are judged by their
// type, never opened (a pipe without a writer would hold a read for ever).
TEST(PictureFileCheckTest, ReadablePicturesAndWhyOthersAreNot)
{
    const QString dir = testsupport::makeTempDir();
    const QByteArray whole = jpeg();
    QDir().mkpath(dir + "/album.jpg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "/pipe.jpg").constData(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(dir + "/zero.jpg").constData()), 0);
    const struct
    {
        QString path;
        QString problem;
    } cases[] = {
        {write(dir + "/whole.JPG", whole), {}},
        {write(dir + "/no extension", whole), {}},
        {write(dir + "/cut.jpg", whole.left(whole.size() / 2)), "JPEG cut short"},
        {write(dir + "/IMG_0005.HEIC", heic()), "HEIF, not supported"},
        {write(dir + "/text.jpg", "Dear reader,\nthis is no picture.\n"), "not a picture"},
        {write(dir + "/empty.jpg", {}), "empty file"},
        {dir + "/album.jpg", "a folder"},
        {dir + "/pipe.jpg", "not a regular file"},
        {dir + "/zero.jpg", "not a regular file"},
        {dir + "/gone.jpg", "file gone"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(PictureFileCheck::problem(c.path), c.problem);
    }
    // Files whose names are no picture's are judged by their first bytes only.
    EXPECT_TRUE(PictureFileCheck::looksLikePicture(dir + "/no extension"));
    EXPECT_FALSE(PictureFileCheck::looksLikePicture(dir + "/text.jpg"));
    EXPECT_FALSE(PictureFileCheck::looksLikePicture(dir + "/pipe.jpg"));
    EXPECT_EQ(PictureFileCheck::problemOfOtherFile(dir + "/IMG_0005.HEIC"), "HEIF, not supported");
    EXPECT_EQ(PictureFileCheck::problemOfOtherFile(dir + "/text.jpg"), "not a picture");
    EXPECT_EQ(PictureFileCheck::problemOfOtherFile(dir + "/zero.jpg"), "not a regular file");
}
