#include "PictureFixtures.h"

#include <Dates.h>
#include <KeyedArchiver.h>
#include <KeyedUnarchiver.h>
#include <Metadata.h>
#include <TestSupport.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using graphicstest::writeFile;

namespace {

QString jpegWithDate(const QString &folder, const QString &name, const char *date)
{
    return writeFile(folder, name,
                     graphicstest::withMetadata(graphicstest::encode(graphicstest::quadrants(8, 8), "jpeg"),
                                                [date](Exiv2::ExifData &exif, Exiv2::IptcData &) {
                                                    if (date)
                                                        exif["Exif.Photo.DateTimeOriginal"] = date;
                                                    exif["Exif.Image.Orientation"] = uint16_t(3);
                                                }));
}

} // namespace

TEST(Metadata, DatesFromPictureFiles)
{
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    const QString folder = testsupport::makeTempDir();
    const QString png = folder + "/plain.png";
    graphicstest::quadrants(4, 4).save(png);
    struct Case
    {
        QString path;
        std::optional<QDateTime> date;
        bool hasMaster;
    } cases[] = {
        {jpegWithDate(folder, "dated.jpg", "2007:06:30 14:05:09"),
         QDateTime(QDate(2007, 6, 30), QTime(14, 5, 9), Qt::LocalTime), true},
        {jpegWithDate(folder, "zero.jpg", "0000:00:00 00:00:00"), platform::distantPast(), true},
        {jpegWithDate(folder, "bad.jpg", "June 30th 2007"), std::nullopt, true},
        {jpegWithDate(folder, "none.jpg", nullptr), platform::distantPast(), true},
        {png, platform::distantPast(), true},
        {folder + "/missing.jpg", platform::distantPast(), false},
        {writeFile(folder, "letter.jpg", "not a picture"), platform::distantPast(), false},
    };
    for (const Case &c : cases) {
        const auto metadata = Metadata::metadataFromPath(c.path);
        ASSERT_TRUE(metadata);
        EXPECT_EQ(metadata->master().has_value(), c.hasMaster) << c.path.toStdString();
        EXPECT_EQ(metadata->dateCreated(), c.date) << c.path.toStdString();
    }
    const auto dated = Metadata::metadataFromPath(folder + "/dated.jpg");
    EXPECT_EQ(dated->orientation(), 3);
    EXPECT_EQ(dated->exifData().value("DateTimeOriginal").toString(), "2007:06:30 14:05:09");
    EXPECT_EQ(Metadata::metadataFromPath(png)->orientation(), 1);
    EXPECT_TRUE(Metadata::metadataFromPath(png)->exifData().isEmpty());
}

TEST(Metadata, ArchivesItsPropertiesUnderMaster)
{
    platform::registerCodableClass<Metadata>("Metadata");
    auto metadata = std::make_shared<Metadata>();
    metadata->setMaster(QVariantMap {{"PixelWidth", 40}, {"{Exif}", QVariantMap {{"FNumber", 2.8}}}});
    QString error;
    const QByteArray data
        = platform::KeyedArchiver::archivedDataWithRootObject(platform::objectVariant(metadata), &error);
    ASSERT_FALSE(data.isEmpty()) << error.toStdString();
    EXPECT_TRUE(data.contains("<key>Master</key>"));
    const auto back
        = platform::objectFromVariant<Metadata>(platform::KeyedUnarchiver::unarchiveObjectWithData(data, &error));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->master(), metadata->master());
    // Nothing is written for a record without properties.
    const QByteArray empty = platform::KeyedArchiver::archivedDataWithRootObject(
        platform::objectVariant(std::make_shared<Metadata>()), &error);
    EXPECT_FALSE(empty.contains("Master"));
}
