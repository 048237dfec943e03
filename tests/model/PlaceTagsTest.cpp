#include "LibraryFixture.h"

#include "Metadata.h"
#include "Photo.h"
#include "PhotoPositions.h"
#include "PlaceTags.h"
#include "Tag.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>

namespace place_tags_test {

QStringList placeNamesOf(const PhotoPtr &photo)
{
    QStringList names;
    for (const TagPtr &tag : photo->tags().allObjects())
        names << tag->name();
    names.sort();
    return names;
}

class PlaceTagsTest : public LibraryFixture
{
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        places.loadFromLibrary(libraryDir);
    }
    int place(const QList<PhotoPtr> &photos) { return places.tagPhotos(PlaceTags::placesOf(photos)); }
    TagPtr tagNamed(const QString &name) { return manager().tagForName(name); }

    PlaceTags places;
};

} // namespace place_tags_test

using namespace place_tags_test;

// Photos with a position get their town, region and country as place tags, one tag per place however many
// photos lie there; a photo without a position, or far out at sea, gets none.
TEST_F(PlaceTagsTest, TagsPhotosWithTheirTownRegionAndCountry)
{
    const PhotoPtr toulouse = testsupport::placedAt(addPhoto(QStringLiteral("toulouse")), 43.59979, 1.4490111);
    const PhotoPtr again = testsupport::placedAt(addPhoto(QStringLiteral("again")), 43.604378, 1.4436444);
    const PhotoPtr sydney = testsupport::placedAt(addPhoto(QStringLiteral("sydney")), -33.8688, 151.2093);
    const PhotoPtr sea = testsupport::placedAt(addPhoto(QStringLiteral("sea")), 0, -160);
    const PhotoPtr nowhere = addPhoto(QStringLiteral("nowhere"));
    nowhere->setMetadata(std::make_shared<Metadata>());
    EXPECT_EQ(place({toulouse, again, sydney, sea, nowhere}), 3);

    const QStringList france = {QStringLiteral("France"), QStringLiteral("Occitanie"), QStringLiteral("Toulouse")};
    EXPECT_EQ(placeNamesOf(toulouse), france);
    EXPECT_EQ(placeNamesOf(again), france);
    EXPECT_EQ(placeNamesOf(sydney),
              (QStringList {QStringLiteral("Australia"), QStringLiteral("New South Wales"), QStringLiteral("Sydney")}));
    EXPECT_TRUE(placeNamesOf(sea).isEmpty());
    EXPECT_TRUE(placeNamesOf(nowhere).isEmpty());
    EXPECT_EQ(manager().tags().size(), 6);
    const TagPtr town = tagNamed(QStringLiteral("Toulouse"));
    ASSERT_TRUE(town);
    EXPECT_FALSE(town->person());
    EXPECT_EQ(town->photos().count(), 2);
    EXPECT_EQ(town->city(), QStringLiteral("Toulouse"));
    EXPECT_EQ(town->state(), QStringLiteral("Occitanie"));
    EXPECT_EQ(town->country(), QStringLiteral("France"));
    EXPECT_NEAR(town->latitude().toDouble(), 43.604, 0.01);
    EXPECT_NEAR(town->longitude().toDouble(), 1.444, 0.01);
    EXPECT_TRUE(places.isPlaceTag(town->objectId()));
    // The photos found by the search field's text.
    EXPECT_TRUE(toulouse->searchString().contains(QStringLiteral("Toulouse")));
    // Placing them again changes nothing.
    place({toulouse, again});
    EXPECT_EQ(town->photos().count(), 2);
    EXPECT_EQ(manager().tags().size(), 6);
}

// A place tag the user renamed gets the place's next photos under its new name; one the user removed is never
// made again; both hold after the record went through its file, as at the next start.
TEST_F(PlaceTagsTest, ARenamedPlaceStaysRenamedAndARemovedOneStaysAway)
{
    place({testsupport::placedAt(addPhoto(QStringLiteral("first")), 43.59979, 1.4490111)});
    const TagPtr town = tagNamed(QStringLiteral("Toulouse"));
    const TagPtr region = tagNamed(QStringLiteral("Occitanie"));
    ASSERT_TRUE(town && region);
    town->setName(QStringLiteral("Home"));
    manager().deleteTagFromLibrary(region);

    QString error;
    ASSERT_TRUE(PlaceTags::writeArchivedData(libraryDir, places.archivedData(), &error)) << qPrintable(error);
    PlaceTags reread;
    reread.loadFromLibrary(libraryDir);
    EXPECT_TRUE(reread.isPlaceTag(town->objectId()));

    const PhotoPtr next = testsupport::placedAt(addPhoto(QStringLiteral("next")), 43.604378, 1.4436444);
    reread.tagPhotos(PlaceTags::placesOf({next}));
    EXPECT_EQ(placeNamesOf(next), (QStringList {QStringLiteral("France"), QStringLiteral("Home")}));
    EXPECT_FALSE(tagNamed(QStringLiteral("Toulouse")));
    EXPECT_FALSE(tagNamed(QStringLiteral("Occitanie")));
    EXPECT_EQ(town->photos().count(), 2);

    // A damaged record reads as none rather than stopping anything.
    QFile file(QDir(libraryDir).filePath(QLatin1String(PlaceTags::fileName)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("{\"made\": [1, 2");
    file.close();
    PlaceTags damaged;
    damaged.loadFromLibrary(libraryDir);
    EXPECT_FALSE(damaged.existingPhotosPlaced());
    EXPECT_FALSE(damaged.isPlaceTag(town->objectId()));
}

// A place tag the library kept while the record of it was lost (a crash between the journal and the next save)
// is taken again, not made twice.
TEST_F(PlaceTagsTest, APlaceTagTheRecordMissedIsTakenAgain)
{
    place({testsupport::placedAt(addPhoto(QStringLiteral("first")), 43.59979, 1.4490111)});
    const TagPtr town = tagNamed(QStringLiteral("Toulouse"));
    ASSERT_TRUE(town);
    PlaceTags forgotten;
    forgotten.loadFromLibrary(testsupport::makeTempDir(QStringLiteral("no-record")));
    const PhotoPtr next = testsupport::placedAt(addPhoto(QStringLiteral("next")), 43.604378, 1.4436444);
    forgotten.tagPhotos(PlaceTags::placesOf({next}));
    EXPECT_EQ(manager().tags().size(), 3);
    EXPECT_EQ(town->photos().count(), 2);
    EXPECT_TRUE(forgotten.isPlaceTag(town->objectId()));
}
