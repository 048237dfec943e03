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
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPrinter>

#include <limits>
#include <optional>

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
    EXPECT_EQ(rows.value(QStringLiteral("Place")), QStringLiteral("48.85000° N, 2.35000° W (Fréhel, Brittany, France)"));
    EXPECT_EQ(rows.value(QStringLiteral("People")), QStringLiteral("Anna"));
    EXPECT_EQ(rows.value(QStringLiteral("Tags")), QStringLiteral("Holiday"));
    EXPECT_EQ(rows.value(QStringLiteral("Rating")), QStringLiteral("2 stars"));
}

// Pictures whose EXIF data is damaged or hostile, as Exiv2 writes it (reals where rationals belong, text where
// numbers do, denominators of zero and of 2^31 and more): Photo Info shows no exposure a camera cannot make and no
// place the data does not name, and no value longer than it bounds them to.
TEST_F(PhotoDetailsTest, HostileExifShowsNoImpossibleExposureNoPlaceItDoesNotNameAndBoundedValues)
{
    const auto reals = [](std::initializer_list<double> values) {
        Exiv2::DoubleValue value;
        value.value_.assign(values);
        return value;
    };
    const auto rationals = [](const char *text) {
        Exiv2::URationalValue value;
        value.read(text);
        return value;
    };
    const auto position = [&](Exiv2::ExifData &exif, const Exiv2::Value &latitude, const char *latitudeRef,
                              const Exiv2::Value &longitude, const char *longitudeRef) {
        exif["Exif.GPSInfo.GPSLatitude"].setValue(&latitude);
        exif["Exif.GPSInfo.GPSLongitude"].setValue(&longitude);
        if (*latitudeRef)
            exif["Exif.GPSInfo.GPSLatitudeRef"] = latitudeRef;
        if (*longitudeRef)
            exif["Exif.GPSInfo.GPSLongitudeRef"] = longitudeRef;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const QString unreadable = QStringLiteral("Unreadable (the picture's position data is damaged or incomplete)");
    const QString longName = QString(1 << 20, u'M');
    struct Case
    {
        const char *name;
        const char *format;
        graphicstest::MetadataEditor edit;
        std::optional<QString> exposure, place, camera;
    };
    const Case cases[] = {
        {"zero denominators", "jpeg",
         [&](Exiv2::ExifData &exif, Exiv2::IptcData &) {
             exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 0);
             exif["Exif.Photo.FNumber"] = Exiv2::URational(28, 0);
             exif["Exif.Photo.ISOSpeedRatings"] = uint16_t(400);
             position(exif, rationals("0/0 0/0 0/0"), "N", rationals("2/1 21/0 0/1"), "E");
         },
         QStringLiteral("ISO 400"), unreadable, std::nullopt},
        {"NaN and infinity", "jpeg",
         [&](Exiv2::ExifData &exif, Exiv2::IptcData &) {
             const Exiv2::DoubleValue time = reals({std::numeric_limits<double>::denorm_min()});
             const Exiv2::DoubleValue aperture = reals({infinity});
             const Exiv2::DoubleValue iso = reals({-9.3e18});
             const Exiv2::DoubleValue focal = reals({nan});
             exif["Exif.Photo.ExposureTime"].setValue(&time);
             exif["Exif.Photo.FNumber"].setValue(&aperture);
             exif["Exif.Photo.ISOSpeedRatings"].setValue(&iso);
             exif["Exif.Photo.FocalLength"].setValue(&focal);
             position(exif, reals({nan, 0, 0}), "N", reals({infinity, 0, 0}), "E");
         },
         std::nullopt, unreadable, std::nullopt},
        {"reals out of every range", "jpeg",
         [&](Exiv2::ExifData &exif, Exiv2::IptcData &) {
             const Exiv2::DoubleValue time = reals({1e300});
             const Exiv2::DoubleValue aperture = reals({2.8});
             const Exiv2::DoubleValue iso = reals({1e300});
             exif["Exif.Photo.ExposureTime"].setValue(&time);
             exif["Exif.Photo.FNumber"].setValue(&aperture);
             exif["Exif.Photo.ISOSpeedRatings"].setValue(&iso);
         },
         QStringLiteral("f/2.8"), std::nullopt, std::nullopt},
        {"GPS written as text", "jpeg",
         [&](Exiv2::ExifData &exif, Exiv2::IptcData &) {
             Exiv2::AsciiValue latitude("52.5"), longitude("13.4");
             position(exif, latitude, "N", longitude, "E");
         },
         std::nullopt, unreadable, std::nullopt},
        {"unsigned rationals of 2^31 and more", "jpeg",
         [&](Exiv2::ExifData &exif, Exiv2::IptcData &) {
             exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 3000000000u);
             exif["Exif.Photo.FNumber"] = Exiv2::URational(4000000000u, 1000000000u);
             exif["Exif.Photo.FocalLength"] = Exiv2::URational(3000000000u, 1);
             position(exif, rationals("3000000000/100000000 0/1 0/1"), "S", rationals("4294967295/4294967295 30/1 0/1"),
                      "W");
         },
         QStringLiteral("f/4"), QStringLiteral("30.00000° S, 1.50000° W"), std::nullopt},
        {"beyond the poles and the date line", "jpeg",
         [&](Exiv2::ExifData &exif, Exiv2::IptcData &) {
             position(exif, rationals("91/1 0/1 0/1"), "N", rationals("10/1 0/1 0/1"), "E");
         },
         std::nullopt, unreadable, std::nullopt},
        {"longitude 181", "jpeg",
         [&](Exiv2::ExifData &exif, Exiv2::IptcData &) {
             position(exif, rationals("10/1 0/1 0/1"), "N", rationals("180/1 60/1 0/1"), "E");
         },
         std::nullopt, unreadable, std::nullopt},
        {"minutes past 60", "jpeg",
         [&](Exiv2::ExifData &exif, Exiv2::IptcData &) {
             position(exif, rationals("10/1 75/1 0/1"), "N", rationals("10/1 0/1 0/1"), "E");
         },
         std::nullopt, unreadable, std::nullopt},
        {"bad reference letters", "jpeg",
         [&](Exiv2::ExifData &exif, Exiv2::IptcData &) {
             position(exif, rationals("48/1 51/1 0/1"), "X", rationals("2/1 21/1 0/1"), "Q");
         },
         std::nullopt, unreadable, std::nullopt},
        {"no reference letters", "jpeg",
         [&](Exiv2::ExifData &exif, Exiv2::IptcData &) {
             position(exif, rationals("48/1 51/1 0/1"), "", rationals("2/1 21/1 0/1"), "");
         },
         std::nullopt, unreadable, std::nullopt},
        {"a latitude alone", "jpeg",
         [&](Exiv2::ExifData &exif, Exiv2::IptcData &) {
             const Exiv2::URationalValue latitude = rationals("48/1 51/1 0/1");
             exif["Exif.GPSInfo.GPSLatitude"].setValue(&latitude);
             exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
         },
         std::nullopt, unreadable, std::nullopt},
        {"minutes with decimals and lower-case letters", "jpeg",
         [&](Exiv2::ExifData &exif, Exiv2::IptcData &) {
             position(exif, rationals("48/1 5124/100"), "n", rationals("2/1 2112/100"), "w");
         },
         std::nullopt, QStringLiteral("48.85400° N, 2.35200° W (Fréhel, Brittany, France)"), std::nullopt},
        {"GPS with a time and no position", "jpeg",
         [&](Exiv2::ExifData &exif, Exiv2::IptcData &) {
             const Exiv2::URationalValue time = rationals("4294967295/1 61/1 0/0");
             exif["Exif.GPSInfo.GPSTimeStamp"].setValue(&time);
             exif["Exif.GPSInfo.GPSAltitude"] = Exiv2::URational(35, 1);
         },
         std::nullopt, std::nullopt, std::nullopt},
        {"a megabyte of camera name", "tiff",
         [&](Exiv2::ExifData &exif, Exiv2::IptcData &) {
             exif["Exif.Image.Make"] = longName.toStdString();
             exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
         },
         QStringLiteral("1/250 s"), std::nullopt,
         QString(PhotoInfo::MaxValueLength - 1, u'M') + QStringLiteral("…")},
        {"a camera name that writes rows of its own", "jpeg",
         [&](Exiv2::ExifData &exif, Exiv2::IptcData &) {
             exif["Exif.Image.Make"] = "Cam\nPlace:\t1.00000° N, 1.00000° E\rExposure:\t1 s";
         },
         std::nullopt, std::nullopt, QStringLiteral("Cam Place: 1.00000° N, 1.00000° E Exposure: 1 s")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const PhotoPtr photo = photoOf(QString::fromLatin1(c.name) + u'.' + QLatin1String(c.format),
                                       graphicstest::withMetadata(graphicstest::encode(graphicstest::quadrants(40, 30),
                                                                                       c.format),
                                                                  c.edit));
        QElapsedTimer timer;
        timer.start();
        const QList<PhotoInfo::Row> rows = PhotoInfo::rowsForPhoto(*photo);
        const QString text = PhotoInfo::textForSelection({photo});
        EXPECT_LT(timer.elapsed(), 2000);
        QHash<QString, QString> values;
        for (const PhotoInfo::Row &row : rows) {
            values.insert(row.label, row.value);
            EXPECT_LE(row.value.size(), PhotoInfo::MaxValueLength) << qPrintable(row.label);
        }
        EXPECT_EQ(values.contains(QStringLiteral("Exposure")), c.exposure.has_value())
            << qPrintable(values.value(QStringLiteral("Exposure")));
        EXPECT_EQ(values.value(QStringLiteral("Exposure")), c.exposure.value_or(QString()));
        EXPECT_EQ(values.contains(QStringLiteral("Place")), c.place.has_value())
            << qPrintable(values.value(QStringLiteral("Place")));
        EXPECT_EQ(values.value(QStringLiteral("Place")), c.place.value_or(QString()));
        if (c.camera) {
            EXPECT_EQ(values.value(QStringLiteral("Camera")), *c.camera);
        }
        // One line for each row, whatever the values hold.
        EXPECT_EQ(text.count(u'\n'), rows.size() - 1) << qPrintable(text.left(2000));
    }
}

TEST_F(PhotoDetailsTest, APictureWithoutADateOfItsOwnHasNoneAndAMissingFileIsSaid)
{
    QImage plain(64, 48, QImage::Format_RGB32);
    plain.fill(Qt::darkGreen);
    const PhotoPtr photo = photoOf(QStringLiteral("scan.png"), graphicstest::encode(plain, "png"));
    photo->setRating(0);
    QHash<QString, QString> rows = rowsOf(*photo);
    EXPECT_EQ(rows.value(QStringLiteral("Size")), QStringLiteral("64 × 48 pixels"));
    // The file's own time is no photo's date.
    EXPECT_EQ(rows.value(QStringLiteral("Date taken")), QStringLiteral("Unknown (the picture carries no date of its own)"));
    EXPECT_FALSE(rows.contains(QStringLiteral("Date from")));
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
