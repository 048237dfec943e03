// What Photo Info says about a photo, and how photos are printed: real picture files with metadata written by
// Exiv2, photos made from them as the import makes them, and PDF files printed by Qt.
#include "PictureFixtures.h"
#include "ShellFixture.h"
#include "TestSupport.h"

#include <PhotoInfo.h>
#include <PhotoPrinter.h>

#include <Box.h>
#include <LibraryFolders.h>
#include <LibraryPictureServices.h>
#include <Tag.h>

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPrinter>

using graphicstest::colourName;

namespace {

// A 120 x 80 JPEG from a camera, with its lens, exposure, date and place.
QByteArray cameraJpeg()
{
    return graphicstest::withMetadata(graphicstest::encode(graphicstest::quadrants(120, 80), "jpeg"),
                                      [](Exiv2::ExifData &exif, Exiv2::IptcData &) {
                                          exif["Exif.Image.Make"] = "Corvane";
                                          exif["Exif.Image.Model"] = "Corvane X100";
                                          exif["Exif.Photo.DateTimeOriginal"] = "2007:06:30 14:05:09";
                                          exif["Exif.Photo.LensModel"] = "Wide 23mm";
                                          exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
                                          exif["Exif.Photo.FNumber"] = Exiv2::URational(28, 10);
                                          exif["Exif.Photo.ISOSpeedRatings"] = uint16_t(200);
                                          exif["Exif.Photo.FocalLength"] = Exiv2::URational(23, 1);
                                          exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
                                          exif["Exif.GPSInfo.GPSLongitudeRef"] = "W";
                                          Exiv2::URationalValue latitude, longitude;
                                          latitude.read("48/1 51/1 0/1");
                                          longitude.read("2/1 21/1 0/1");
                                          exif["Exif.GPSInfo.GPSLatitude"].setValue(&latitude);
                                          exif["Exif.GPSInfo.GPSLongitude"].setValue(&longitude);
                                      });
}

// A JPEG of sRGB green as an Adobe RGB file stores it, its profile in an APP2 segment as cameras write it.
QByteArray adobeRgbGreenJpeg()
{
    QImage green(32, 24, QImage::Format_RGB32);
    green.fill(QColor(0, 255, 0));
    green.setColorSpace(QColorSpace(QColorSpace::SRgb));
    QImage stored = green.convertedToColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    stored.setColorSpace(QColorSpace());
    QByteArray jpeg = graphicstest::encode(stored, "jpeg");
    const QByteArray icc = QColorSpace(QColorSpace::AdobeRgb).iccProfile();
    QByteArray segment("\xFF\xE2", 2);
    const int length = 2 + 12 + 2 + int(icc.size());
    segment.append(char(length >> 8)).append(char(length & 0xFF));
    segment.append(QByteArray("ICC_PROFILE\0", 12)).append(char(1)).append(char(1)).append(icc);
    return jpeg.insert(2, segment);
}

class PhotoDetailsTest : public ShellFixture
{
protected:
    // The photos find their files through aliases, as in the program.
    void SetUp() override
    {
        ShellFixture::SetUp();
        LibraryPictureServices::install();
        QDir().mkpath(LibraryFolders::originalDir());
        QDir().mkpath(LibraryFolders::thumbDir());
    }
    void TearDown() override
    {
        PictureServices::install(nullptr);
        ShellFixture::TearDown();
    }
    PhotoPtr photoOf(const QString &name, const QByteArray &bytes)
    {
        const QString path = graphicstest::writeFile(folder, name, bytes);
        PhotoPtr photo = Photo::createWithPath(path);
        ObjectManager::sharedManager().addPhotoToLibrary(photo);
        return photo;
    }
    static QHash<QString, QString> rowsOf(Photo &photo)
    {
        QHash<QString, QString> rows;
        for (const PhotoInfo::Row &row : PhotoInfo::rowsForPhoto(photo))
            rows.insert(row.label, row.value);
        return rows;
    }

    const QString folder = testsupport::makeTempDir(QStringLiteral("photos"));
};

TEST_F(PhotoDetailsTest, ACameraJpegShowsItsFileCameraExposurePlacePeopleAndRating)
{
    const PhotoPtr photo = photoOf(QStringLiteral("beach.jpg"), cameraJpeg());
    const TagPtr anna = Tag::create();
    anna->setName(QStringLiteral("Anna"));
    anna->setPerson(true);
    const TagPtr holiday = Tag::create();
    holiday->setName(QStringLiteral("Holiday"));
    holiday->setPerson(false);
    ObjectManager &library = ObjectManager::sharedManager();
    library.addTagToLibrary(anna);
    library.addTagToLibrary(holiday);
    library.addTagToPhoto(anna, photo);
    library.addTagToPhoto(holiday, photo);
    photo->setRating(2);

    const QHash<QString, QString> rows = rowsOf(*photo);
    EXPECT_EQ(rows.value(QStringLiteral("Name")), QStringLiteral("beach.jpg"));
    EXPECT_EQ(rows.value(QStringLiteral("Folder")), QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath()));
    EXPECT_FALSE(rows.value(QStringLiteral("File size")).isEmpty());
    EXPECT_EQ(rows.value(QStringLiteral("Size")), QStringLiteral("120 × 80 pixels"));
    EXPECT_TRUE(rows.value(QStringLiteral("Date taken")).contains(QStringLiteral("2007")));
    EXPECT_TRUE(rows.value(QStringLiteral("Date taken")).endsWith(QStringLiteral("14:05:09")));
    EXPECT_EQ(rows.value(QStringLiteral("Date from")), QStringLiteral("the picture's own data (EXIF)"));
    // The maker is not said twice when the model repeats it.
    EXPECT_EQ(rows.value(QStringLiteral("Camera")), QStringLiteral("Corvane X100"));
    EXPECT_EQ(rows.value(QStringLiteral("Lens")), QStringLiteral("Wide 23mm"));
    EXPECT_EQ(rows.value(QStringLiteral("Exposure")), QStringLiteral("1/250 s, f/2.8, ISO 200, 23 mm"));
    EXPECT_EQ(rows.value(QStringLiteral("Place")), QStringLiteral("48.85000° N, 2.35000° W"));
    EXPECT_EQ(rows.value(QStringLiteral("People")), QStringLiteral("Anna"));
    EXPECT_EQ(rows.value(QStringLiteral("Tags")), QStringLiteral("Holiday"));
    EXPECT_EQ(rows.value(QStringLiteral("Rating")), QStringLiteral("2 stars"));
}

TEST_F(PhotoDetailsTest, APictureWithoutMetadataHasItsFilesDateAndAMissingFileIsSaid)
{
    QImage plain(64, 48, QImage::Format_RGB32);
    plain.fill(Qt::darkGreen);
    const PhotoPtr photo = photoOf(QStringLiteral("scan.png"), graphicstest::encode(plain, "png"));
    photo->setRating(0);
    QHash<QString, QString> rows = rowsOf(*photo);
    EXPECT_EQ(rows.value(QStringLiteral("Size")), QStringLiteral("64 × 48 pixels"));
    EXPECT_EQ(rows.value(QStringLiteral("Date from")),
              QStringLiteral("the file's date (the picture carries none of its own)"));
    EXPECT_TRUE(
        rows.value(QStringLiteral("Date taken"))
            .contains(QString::number(QFileInfo(folder + QStringLiteral("/scan.png")).lastModified().date().year())));
    for (const char *absent : {"Camera", "Lens", "Exposure", "Place", "Tags"})
        EXPECT_FALSE(rows.contains(QLatin1String(absent))) << absent;
    EXPECT_EQ(rows.value(QStringLiteral("People")), QStringLiteral("Nobody named"));
    EXPECT_EQ(rows.value(QStringLiteral("Rating")), QStringLiteral("None"));

    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/scan.png")));
    rows = rowsOf(*photo);
    EXPECT_EQ(rows.value(QStringLiteral("Name")), QStringLiteral("scan.png"));
    EXPECT_EQ(rows.value(QStringLiteral("File")), QStringLiteral("Missing: the picture file cannot be found"));
    EXPECT_FALSE(rows.contains(QStringLiteral("Folder")));
}

TEST_F(PhotoDetailsTest, ThePanelTextSaysWhatToSelectUnlessOnePhotoIs)
{
    const PhotoPtr one = photoOf(QStringLiteral("one.jpg"), cameraJpeg());
    const PhotoPtr two = photoOf(QStringLiteral("two.jpg"), cameraJpeg());
    EXPECT_TRUE(PhotoInfo::textForSelection({}).startsWith(QStringLiteral("No photo is selected.")));
    EXPECT_TRUE(PhotoInfo::textForSelection({one, two}).startsWith(QStringLiteral("2 photos are selected.")));
    EXPECT_TRUE(PhotoInfo::textForSelection({one}).contains(QStringLiteral("Camera:\tCorvane X100")));
}

// A photo turned a quarter clockwise prints as the views show it (the picture's top-left corner at the top right),
// in the colours they draw it in; a file that cannot be read is named, and nothing is printed when none can.
TEST_F(PhotoDetailsTest, PicturesPrintTurnedAndInTheViewsColoursAndAnUnreadableFileIsNamedNotSkipped)
{
    const PhotoPtr turned
        = photoOf(QStringLiteral("turned.png"), graphicstest::encode(graphicstest::quadrants(60, 40), "png"));
    turned->setRotation(1);
    const QImage shown = PhotoPrinter::pictureAsShown(*turned, 0);
    ASSERT_EQ(shown.size(), QSize(40, 60));
    EXPECT_STREQ(colourName(shown, 35, 5), "red");
    EXPECT_STREQ(colourName(shown, 5, 5), "blue");
    EXPECT_STREQ(colourName(shown, 35, 55), "green");

    // In the colours the views draw: an Adobe RGB file's numbers come out as the sRGB green they stand for.
    const PhotoPtr adobe = photoOf(QStringLiteral("adobe.jpg"), adobeRgbGreenJpeg());
    const QColor printed = PhotoPrinter::pictureAsShown(*adobe, 0).pixelColor(16, 12);
    EXPECT_TRUE(printed.red() < 20 && printed.green() > 235 && printed.blue() < 20) << qPrintable(printed.name());

    const PhotoPtr damaged = photoOf(QStringLiteral("damaged.jpg"), cameraJpeg());
    QFile file(folder + QStringLiteral("/damaged.jpg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("not a picture");
    file.close();

    const QString pdf = folder + QStringLiteral("/printed.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    const PhotoPrinter::Result result = PhotoPrinter::print(printer, {turned, damaged});
    EXPECT_EQ(result.printed, 1);
    ASSERT_EQ(result.unreadable.size(), 1);
    EXPECT_TRUE(result.unreadable.first().startsWith(QStringLiteral("damaged.jpg: ")));
    EXPECT_TRUE(QFileInfo(pdf).size() > 0);
    EXPECT_TRUE(PhotoPrinter::problemText(result, 2).contains(QStringLiteral("1 of 2 photos were printed")));

    // Nothing that can be read: no file is made at all.
    const QString none = folder + QStringLiteral("/none.pdf");
    printer.setOutputFileName(none);
    const PhotoPrinter::Result nothing = PhotoPrinter::print(printer, {damaged});
    EXPECT_EQ(nothing.printed, 0);
    EXPECT_FALSE(QFileInfo::exists(none));
    EXPECT_TRUE(PhotoPrinter::problemText(nothing, 1).startsWith(QStringLiteral("No photo could be printed:")));

    // A file that cannot be written is said too.
    printer.setOutputFileName(folder + QStringLiteral("/no such folder/printed.pdf"));
    const PhotoPrinter::Result refused = PhotoPrinter::print(printer, {turned});
    EXPECT_EQ(refused.printed, 0);
    EXPECT_TRUE(PhotoPrinter::problemText(refused, 1).contains(QStringLiteral("cannot be written")));
}

} // namespace
