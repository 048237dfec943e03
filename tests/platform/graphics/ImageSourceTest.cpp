#include "PictureFixtures.h"

#include <Image.h>
#include <ImageSource.h>
#include <TestSupport.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <future>
#include <limits>
#include <optional>

#include <QVariantList>
#include <sys/stat.h>

using namespace platform;
using namespace graphicstest;

TEST(ImageSource, PropertiesCarryThePlatformKeyNames)
{
    const ImageSource source = ImageSource::createWithData(taggedJpeg());
    ASSERT_FALSE(source.isNull());
    const QVariantMap p = source.properties();
    EXPECT_EQ(p.value("PixelWidth").toInt(), 40);
    EXPECT_EQ(p.value("PixelHeight").toInt(), 30);
    EXPECT_EQ(p.value("Orientation").toInt(), 6);
    EXPECT_EQ(p.value("{Exif}").toMap().value("DateTimeOriginal").toString(), "2007:06:30 14:05:09");
    EXPECT_EQ(p.value("{TIFF}").toMap().value("Make").toString(), "Corvane Test Camera");
    EXPECT_NEAR(p.value("{GPS}").toMap().value("Latitude").toDouble(), 48.85, 1e-6);
    EXPECT_EQ(p.value("{GPS}").toMap().value("LatitudeRef").toString(), "N");
    EXPECT_EQ(p.value("{IPTC}").toMap().value("Keywords").toStringList(), QStringList({"Anna", "Beach"}));
    EXPECT_EQ(source.typeIdentifier(), "public.jpeg");
}

TEST(ImageSource, ThumbnailsApplyTheOrientationAndTheMaximumSize)
{
    const ImageSource turned = ImageSource::createWithData(taggedJpeg(6));
    // Orientation 6 shows the stored picture turned a quarter clockwise: its bottom-left (blue)
    // quadrant comes to the top-left.
    const QImage full = turned.createThumbnail(0);
    ASSERT_EQ(full.size(), QSize(30, 40));
    EXPECT_STREQ(colourName(full, 3, 3), "blue");
    EXPECT_STREQ(colourName(full, 26, 3), "red");
    EXPECT_EQ(turned.createThumbnail(20).size(), QSize(15, 20));
    // Never enlarged.
    EXPECT_EQ(ImageSource::createWithData(taggedJpeg(1)).createThumbnail(400).size(), QSize(40, 30));
}

TEST(ImageSource, BadPicturesFailWithAReason)
{
    const QString folder = testsupport::makeTempDir();
    const QByteArray jpeg = encode(quadrants(64, 48), "jpeg");
    struct Case
    {
        const char *name;
        QByteArray data;
    } cases[] = {
        {"empty.jpg", QByteArray()},
        {"text.jpg", QByteArray("This is a letter, not a picture.\n")},
        {"truncated.jpg", jpeg.left(jpeg.size() / 2)},
        {"huge.png", pngDeclaring(100000, 100000)},
    };
    for (const Case &c : cases) {
        QString error;
        const ImageSource source = ImageSource::createWithPath(writeFile(folder, c.name, c.data), &error);
        EXPECT_TRUE(source.isNull()) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        EXPECT_TRUE(source.createThumbnail(48).isNull()) << c.name;
    }
    QString error;
    EXPECT_TRUE(ImageSource::createWithPath(folder + "/missing.jpg", &error).isNull());
    EXPECT_FALSE(error.isEmpty());
}

TEST(ImageSource, MalformedExifLeavesThePictureReadable)
{
    const ImageSource source = ImageSource::createWithData(jpegWithMalformedExif());
    ASSERT_FALSE(source.isNull());
    const QVariantMap p = source.properties();
    EXPECT_EQ(p.value("PixelWidth").toInt(), 16);
    EXPECT_FALSE(p.contains("Orientation"));
    EXPECT_EQ(source.createThumbnail(8).size(), QSize(8, 8));
}

// Numbers a damaged or hostile file holds: unsigned rationals of 2^31 and more keep their value, reals that are no
// number and GPS that is no position are left out; written back into a JPEG (as thumbnails carry the EXIF), what
// was read stays what it was and what no rational can hold is left out.
TEST(ImageSource, HostileNumbersAreReadAsStoredOrLeftOutAndWrittenBackAsRead)
{
    const QByteArray picture = withMetadata(encode(quadrants(16, 16), "jpeg"), [](Exiv2::ExifData &exif,
                                                                                    Exiv2::IptcData &) {
        exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 3000000000u);
        exif["Exif.Photo.FocalLength"] = Exiv2::URational(3000000000u, 1);
        Exiv2::DoubleValue aperture, orientation;
        aperture.value_ = {std::numeric_limits<double>::infinity()};
        orientation.value_ = {1e300};
        exif["Exif.Photo.FNumber"].setValue(&aperture);
        exif["Exif.Image.Orientation"].setValue(&orientation);
        Exiv2::FloatValue bias;
        bias.value_ = {std::numeric_limits<float>::quiet_NaN()};
        exif["Exif.Photo.ExposureBiasValue"].setValue(&bias);
        Exiv2::DoubleValue brightness;
        brightness.value_ = {1e300};
        exif["Exif.Photo.BrightnessValue"].setValue(&brightness);
        const Exiv2::AsciiValue latitude("52.5");
        exif["Exif.GPSInfo.GPSLatitude"].setValue(&latitude);
        exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
        Exiv2::URationalValue longitude, time;
        longitude.read("3000000000/100000000 0/1 0/1");
        time.read("4294967295/1 0/1 0/1");
        exif["Exif.GPSInfo.GPSLongitude"].setValue(&longitude);
        exif["Exif.GPSInfo.GPSTimeStamp"].setValue(&time);
    });
    const QVariantMap properties = ImageSource::createWithData(picture).properties();
    const QVariantMap exif = properties.value("{Exif}").toMap();
    const QVariantMap gps = properties.value("{GPS}").toMap();
    EXPECT_DOUBLE_EQ(exif.value("ExposureTime").toDouble(), 1.0 / 3000000000.0);
    EXPECT_DOUBLE_EQ(exif.value("FocalLength").toDouble(), 3000000000.0);
    EXPECT_DOUBLE_EQ(exif.value("BrightnessValue").toDouble(), 1e300);
    for (const char *absent : {"FNumber", "ExposureBiasValue"})
        EXPECT_FALSE(exif.contains(absent)) << absent;
    EXPECT_FALSE(properties.contains("Orientation"));
    EXPECT_FALSE(gps.contains("Latitude"));
    EXPECT_EQ(gps.value("LatitudeRef").toString(), "N");
    EXPECT_DOUBLE_EQ(gps.value("Longitude").toDouble(), 30.0);
    EXPECT_FALSE(gps.contains("TimeStamp"));

    QString error;
    const QByteArray written = ImageDestination::jpegData(quadrants(8, 8), 0.75, properties, &error);
    ASSERT_FALSE(written.isEmpty()) << error.toStdString();
    EXPECT_EQ(exifValue(written, "Exif.Photo.ExposureTime"), "1/3000000000");
    EXPECT_EQ(exifValue(written, "Exif.Photo.FocalLength"), "3000000000/1");
    EXPECT_EQ(exifValue(written, "Exif.Photo.BrightnessValue"), "") << "no rational holds 1e300";
}

TEST(ImageSource, ReadingNeverWritesThePictureFile)
{
    const QString path = writeFile(testsupport::makeTempDir(), "p.jpg", taggedJpeg());
    const QDateTime before = QFileInfo(path).lastModified();
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    const ImageSource source = ImageSource::createWithPath(path);
    ASSERT_FALSE(source.isNull());
    source.properties();
    source.createThumbnail(10);
    EXPECT_EQ(QFileInfo(path).lastModified(), before);
}

// A FIFO named like a picture used to block the reader until a writer came, and a link to /dev/zero was
// read until memory ran out. Each read runs on a worker: if it blocks, the FIFO's writing side is opened
// to let it go, and the case fails instead of hanging the run.
TEST(ImageSource, SpecialFilesAreRefusedAtOnce)
{
    const QString folder = testsupport::makeTempDir();
    const QString fifo = folder + "/fifo.jpg";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", folder + "/zero.jpg"));
    ASSERT_TRUE(QDir(folder).mkdir("folder.jpg"));
    const QString picture = writeFile(folder, "real.jpg", taggedJpeg(1));
    ASSERT_TRUE(QFile::link(picture, folder + "/link.jpg"));

    const auto withinSeconds = [&](const std::function<bool()> &read) {
        auto result = std::async(std::launch::async, read);
        if (result.wait_for(std::chrono::seconds(5)) == std::future_status::ready)
            return std::optional<bool>(result.get());
        QFile writer(fifo);
        (void)writer.open(QIODevice::WriteOnly);
        writer.close();
        result.wait();
        return std::optional<bool>();
    };
    for (const char *name : {"fifo.jpg", "zero.jpg", "folder.jpg"}) {
        const QString path = folder + "/" + name;
        QString error;
        EXPECT_EQ(withinSeconds([&] { return ImageSource::createWithPath(path, &error).isNull(); }), true) << name;
        EXPECT_TRUE(error.contains("not a regular file")) << name << ": " << qPrintable(error);
        EXPECT_EQ(withinSeconds([&] { return Image::imageWithContentsOfFile(path).isNull(); }), true) << name;
        EXPECT_EQ(withinSeconds([&] { return Image::imageByReferencingFile(path).toQImage().isNull(); }), true) << name;
    }
    // A link to a picture is still read.
    EXPECT_EQ(ImageSource::createWithPath(folder + "/link.jpg").pixelSize(), QSize(40, 30));
    EXPECT_EQ(Image::imageWithContentsOfFile(folder + "/link.jpg").toQImage().size(), QSize(40, 30));
}

TEST(ImageDestination, JpegCarriesExifAndIptcButNoOrientationOrMakerNote)
{
    const QVariantMap properties {
        {"{Exif}",
         QVariantMap {{"DateTimeOriginal", "2007:06:30 14:05:09"},
                      {"ExposureTime", 0.01},
                      {"ISOSpeedRatings", QVariantList {200}},
                      {"PixelXDimension", 4000}}},
        {"{TIFF}", QVariantMap {{"Orientation", 6}, {"Model", "X100"}}},
        {"{IPTC}", QVariantMap {{"Keywords", QStringList {"Anna", "Ben"}}}},
    };
    QString error;
    const QByteArray jpeg = ImageDestination::jpegData(quadrants(32, 24), 0.75, properties, &error);
    ASSERT_FALSE(jpeg.isEmpty()) << error.toStdString();
    EXPECT_EQ(exifValue(jpeg, "Exif.Photo.DateTimeOriginal"), "2007:06:30 14:05:09");
    EXPECT_EQ(exifValue(jpeg, "Exif.Photo.ExposureTime"), "1/100");
    EXPECT_EQ(exifValue(jpeg, "Exif.Photo.ISOSpeedRatings"), "200");
    EXPECT_EQ(exifValue(jpeg, "Exif.Photo.PixelXDimension"), "32");
    EXPECT_EQ(exifValue(jpeg, "Exif.Image.Model"), "X100");
    EXPECT_EQ(exifValue(jpeg, "Exif.Image.Orientation"), "");
    EXPECT_EQ(iptcKeywords(jpeg), QStringList({"Anna", "Ben"}));
    // What we wrote reads back through our own reader with the same names.
    EXPECT_EQ(ImageSource::createWithData(jpeg).properties().value("{Exif}").toMap().value("ExposureTime").toDouble(),
              0.01);
}

TEST(ImageDestination, KeywordsReplaceThoseOfTheSourceAndThePixelsStay)
{
    const QByteArray original = taggedJpeg(1);
    const ImageSource source = ImageSource::createWithData(original);
    const QByteArray out = ImageDestination::dataFromSource(
        source, {{"{IPTC}", QVariantMap {{"Keywords", QStringList {"Carla", "Dev", "Eve"}}}}});
    EXPECT_EQ(iptcKeywords(out), QStringList({"Carla", "Dev", "Eve"}));
    EXPECT_EQ(ImageSource::createWithData(out).createThumbnail(0), source.createThumbnail(0));
}
