#include "WorkerHostFixture.h"

#include <PhotoPositions.h>

#include <MapPinGatherer.h>
#include <Metadata.h>
#include <PlaceDriver.h>
#include <PlaceTags.h>
#include <Tag.h>

namespace place_driver_test {

class PlaceDriverHostTest : public WorkerHostFixture
{
protected:
    PhotoPtr photoAt(const QString &name, double latitude, double longitude)
    {
        return testsupport::placedAt(addPhoto(name), latitude, longitude);
    }
    bool runToEnd(PlaceDriver &driver)
    {
        driver.placeExistingPhotosInBackground();
        QElapsedTimer waited;
        waited.start();
        while (driver.busy() && waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return !driver.busy();
    }
};

} // namespace place_driver_test

using namespace place_driver_test;

// A library from before places were named: its photos get their places in batches on the driver's thread, the
// library is marked due, and the run is not made again once it has ended (the record says so).
TEST_F(PlaceDriverHostTest, PlacesTheLibrarysPhotosOnceInTheBackground)
{
    QList<PhotoPtr> photos;
    for (int i = 0; i < PlaceDriver::PhotosPerBatch + 3; ++i)
        photos << photoAt(QStringLiteral("p%1").arg(i), i % 2 ? 43.6 : -33.87, i % 2 ? 1.44 : 151.21);
    PlaceDriver driver(host);
    ASSERT_TRUE(runToEnd(driver));
    EXPECT_TRUE(PlaceTags::shared().existingPhotosPlaced());
    EXPECT_GT(host.dueMarks.load(), 0);
    const TagPtr toulouse = manager().tagForName(QStringLiteral("Toulouse"));
    const TagPtr sydney = manager().tagForName(QStringLiteral("Sydney"));
    ASSERT_TRUE(toulouse && sydney);
    EXPECT_EQ(toulouse->photos().count() + sydney->photos().count(), photos.size());
    EXPECT_TRUE(PlaceTags::shared().isPlaceTag(toulouse->objectId()));

    // Once done, a photo that comes later is the import's to place, not a second run's.
    const PhotoPtr later = photoAt(QStringLiteral("later"), 43.6, 1.44);
    ASSERT_TRUE(runToEnd(driver));
    EXPECT_TRUE(later->tags().allObjects().isEmpty());
}

// A run stopped by a quit after its first batch goes on at the next opening with the photos it did not reach: a
// place the user took from a photo of the first batch in between stays taken.
TEST_F(PlaceDriverHostTest, ARunStoppedByAQuitGoesOnWhereItStopped)
{
    QList<PhotoPtr> photos;
    for (int i = 0; i < PlaceDriver::PhotosPerBatch + 3; ++i)
        photos << photoAt(QStringLiteral("p%1").arg(i), 43.6, 1.44);
    // The quit comes as the first batch has been handed over.
    struct StoppingHost : RecordingHost
    {
        PlaceDriver *driver = nullptr;
        void markLibraryDue() override { driver->stop(); }
    } stopping;
    PlaceDriver first(stopping);
    stopping.driver = &first;
    ASSERT_TRUE(runToEnd(first));
    const TagPtr toulouse = manager().tagForName(QStringLiteral("Toulouse"));
    ASSERT_TRUE(toulouse);
    ASSERT_EQ(toulouse->photos().count(), PlaceDriver::PhotosPerBatch);
    EXPECT_FALSE(PlaceTags::shared().existingPhotosPlaced());

    // The user takes Toulouse from a photo; the record is saved, the program quits and opens the library again.
    manager().removeTagFromPhoto(toulouse, photos.first());
    // A photo imported later was the import's to place, and the user took its place away too.
    const PhotoPtr later = photoAt(QStringLiteral("later"), 43.6, 1.44);
    QString error;
    ASSERT_TRUE(PlaceTags::writeArchivedData(libraryDir, PlaceTags::shared().archivedData(), &error))
        << qPrintable(error);
    PlaceTags::shared().loadFromLibrary(libraryDir);
    PlaceDriver second(host);
    ASSERT_TRUE(runToEnd(second));
    EXPECT_TRUE(PlaceTags::shared().existingPhotosPlaced());
    EXPECT_EQ(toulouse->photos().count(), photos.size() - 1);
    EXPECT_FALSE(photos.first()->tags().containsObject(toulouse));
    EXPECT_TRUE(photos.last()->tags().containsObject(toulouse));
    EXPECT_FALSE(later->tags().containsObject(toulouse));
}

// The map's positions are read off the main thread and come in slices, the last one said; a second gathering
// drops the first, none of whose slices comes after it.
TEST_F(PlaceDriverHostTest, TheMapsPositionsComeInSlicesAndANewGatheringDropsTheOld)
{
    QList<PhotoPtr> photos;
    for (int i = 0; i < MapPinGatherer::PhotosPerSlice + 5; ++i)
        photos << (i % 5 == 4 ? addPhoto(QStringLiteral("n%1").arg(i))
                              : photoAt(QStringLiteral("p%1").arg(i), -33.87, 151.21));
    for (const PhotoPtr &photo : photos)
        if (!photo->metadata())
            photo->setMetadata(std::make_shared<Metadata>());
    MapPinGatherer gatherer;
    int firstSlices = 0, slices = 0, lasts = 0;
    QSet<double> seen;
    gatherer.gather(photos, [&](const QList<MapPinGatherer::Position> &, bool) { ++firstSlices; });
    gatherer.gather(photos, [&](const QList<MapPinGatherer::Position> &slice, bool last) {
        ++slices;
        lasts += last ? 1 : 0;
        for (const MapPinGatherer::Position &position : slice) {
            EXPECT_NEAR(position.latitude, -33.87, 1e-6);
            seen.insert(position.photoId);
        }
    });
    QElapsedTimer waited;
    waited.start();
    while ((gatherer.busy() || lasts == 0) && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(lasts, 1);
    EXPECT_EQ(slices, 2);
    EXPECT_EQ(seen.size(), photos.size() - photos.size() / 5);
    EXPECT_EQ(firstSlices, 0);
}
