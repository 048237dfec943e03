// The records of smart slideshows on their own: activity series, photo sets and the title card.
#include "SmartLibraryFixture.h"

#include <SlideshowTitlePhoto.h>

#include <KeyedArchiver.h>
#include <KeyedUnarchiver.h>

namespace {

// Archives the object and reads it back as a new one. A failed EXPECT does not stop the helper, so
// decoding is tried even on empty data, and the result may be null.
template<class T> std::shared_ptr<T> roundTrip(const std::shared_ptr<T> &object)
{
    QString error;
    const QByteArray data = platform::KeyedArchiver::archivedDataWithRootObject(object, &error);
    EXPECT_FALSE(data.isEmpty()) << error.toStdString();
    return platform::KeyedUnarchiver::unarchiveObjectOfClass<T>(data, &error);
}

} // namespace

using TimeSeriesTest = SmartLibraryFixture;

// A point stays open for a minute from its first sample. Adding at 0 s and 30 s therefore fills
// one point to 2, and removing at 30 s takes it back to 1.
TEST_F(TimeSeriesTest, PointsOpenPerMinuteAndOnlyTheOpenOneChanges)
{
    const TagPtr anna = tagPhotos(QStringLiteral("Anna"), addPhotos(1));
    TimeSeries series;
    series.addSamplePointsFromArray({anna});
    clock.advance(30);
    series.addSamplePointsFromArray({anna});
    ASSERT_EQ(series.dataPoints().size(), 1);
    EXPECT_EQ(series.dataPoints()[0]->samples().countForObject(anna), 2);

    series.removeSamplePointsFromArray({anna}); // still within the minute
    EXPECT_EQ(series.dataPoints()[0]->samples().countForObject(anna), 1);

    clock.advance(31); // 61 s after the point opened
    // The first point is closed at 61 s, so this removal leaves its count at 1. The addition that
    // follows opens a second point instead of raising the first.
    series.removeSamplePointsFromArray({anna});
    EXPECT_EQ(series.dataPoints()[0]->samples().countForObject(anna), 1);
    series.addSamplePointsFromArray({anna});
    ASSERT_EQ(series.dataPoints().size(), 2);
    EXPECT_EQ(series.dataPoints()[0]->samples().countForObject(anna), 1);
    EXPECT_EQ(series.dataPoints()[1]->samples().countForObject(anna), 1);
}

// An empty series writes no DataPoints key and must still read back as empty. For a filled one the
// end of the interval has to survive: the copy is used 20 s into the minute, so its new sample
// joins the stored point and makes 2. Counting by anna also shows that the sample reads back as
// the same tag.
TEST_F(TimeSeriesTest, ArchiveKeepsAnOpenPointOpenAndAnEmptySeriesEmpty)
{
    const TagPtr anna = tagPhotos(QStringLiteral("Anna"), addPhotos(1));
    auto series = std::make_shared<TimeSeries>();
    EXPECT_FALSE(platform::KeyedArchiver::archivedDataWithRootObject(series).contains("DataPoints"));
    EXPECT_TRUE(roundTrip(series)->dataPoints().isEmpty());

    series->addSamplePointsFromArray({anna});
    clock.advance(20);
    auto read = roundTrip(series);
    ASSERT_EQ(read->dataPoints().size(), 1);
    EXPECT_EQ(read->dataPoints()[0]->intervalEnd(), series->dataPoints()[0]->intervalEnd());
    read->addSamplePointsFromArray({anna});
    ASSERT_EQ(read->dataPoints().size(), 1);
    EXPECT_EQ(read->dataPoints()[0]->samples().countForObject(anna), 2);
}

using PhotoSetTest = SmartLibraryFixture;

TEST_F(PhotoSetTest, SteppingStopsAtBothEnds)
{
    SlideshowPhotoSet set(nullptr, addPhotos(2), QStringLiteral("Anna - March  5, 2008"));
    ASSERT_EQ(set.photos().size(), 3);
    EXPECT_TRUE(std::dynamic_pointer_cast<SlideshowTitlePhoto>(set.photos()[0]));
    EXPECT_EQ(set.currentIndex(), SlideshowPhotoSet::kBeforeFirst);
    EXPECT_FALSE(set.canSelectPrevious());
    EXPECT_EQ(set.previousPhoto(), nullptr);

    // Here gives tells whether the step returns a photo, and index is the current index
    // afterwards. A step past either end returns null and leaves the index alone, as the second
    // step does at 0 and the fifth at 2.
    struct Step
    {
        bool forward;
        bool gives;
        quint32 index;
    };
    const Step steps[]
        = {{true, true, 0}, {false, false, 0}, {true, true, 1}, {true, true, 2}, {true, false, 2}, {false, true, 1}};
    for (const Step &step : steps) {
        const PhotoPtr photo = step.forward ? set.nextPhoto() : set.previousPhoto();
        EXPECT_EQ(photo != nullptr, step.gives);
        EXPECT_EQ(set.currentIndex(), step.index);
    }
    // An index past the end returns null and keeps the selection at 1.
    EXPECT_EQ(set.photoAtIndex(3), nullptr);
    EXPECT_EQ(set.currentIndex(), 1u);
    EXPECT_EQ(set.photoAtIndex(0), set.photos()[0]);
}

TEST_F(PhotoSetTest, ArchiveKeepsTheTitleCardInItsPlace)
{
    const QList<PhotoPtr> photos = addPhotos(3);
    auto set = std::make_shared<SlideshowPhotoSet>(nullptr, photos, QStringLiteral("Anna - March  5, 2008"));
    // Index 0 is the title card, so 2 selects photos[1]. The photo deleted below sat at index 3,
    // behind the selection, which is why index 2 still means the same photo after reading.
    set->photoAtIndex(2);
    set->setRating(true);
    set->setViewed(true);
    ObjectManager::sharedManager().deletePhotosFromLibrary({photos[2]});

    auto read = roundTrip(set);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name(), set->name());
    EXPECT_EQ(read->creationDate(), set->creationDate());
    EXPECT_TRUE(read->rating());
    EXPECT_TRUE(read->viewed());
    ASSERT_EQ(read->photos().size(), 3); // the removed photo is gone, the card stays first
    auto card = std::dynamic_pointer_cast<SlideshowTitlePhoto>(read->photos()[0]);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->caption(), set->name());
    EXPECT_EQ(read->currentIndex(), 2u);
    EXPECT_EQ(read->photos()[2], photos[1]);
}

// The text is cut at hyphens and the spaces around each piece are dropped, while the double space
// inside the date stays. In the second case the name's own hyphen is the first cut, so the date
// becomes a third piece and is not returned.
TEST(TitlePhoto, CaptionSplitsIntoTwoLinesAtTheFirstHyphens)
{
    const struct
    {
        QString caption, first, second;
    } cases[] = {{QStringLiteral("Alice - March  5, 2008"), QStringLiteral("Alice"), QStringLiteral("March  5, 2008")},
                 {QStringLiteral("Jean-Luc - June 10, 2008"), QStringLiteral("Jean"), QStringLiteral("Luc")},
                 {QStringLiteral("Alone"), QStringLiteral("Alone"), QString()},
                 {QString(), QString(), QString()}};
    for (const auto &c : cases) {
        const auto [first, second] = SlideshowTitlePhoto::captionLines(c.caption);
        EXPECT_EQ(first, c.first) << c.caption.toStdString();
        EXPECT_EQ(second, c.second) << c.caption.toStdString();
    }
}

TEST(TitlePhoto, CardsAreDrawnAtTheirTwoSizesWithTheGradientAndText)
{
    auto card = SlideshowTitlePhoto::createWithName(QStringLiteral("Alice - March  5, 2008"));
    EXPECT_EQ(card->objectId(), 2147483647.0);
    EXPECT_EQ(card->rating(), 0);
    const KXImage thumb = card->thumb();
    EXPECT_FLOAT_EQ(float(thumb.size().width()), 403.0f);
    // The thumbnail keeps the proportions of the large card: 403 * 512 / 1280 = 161.2.
    EXPECT_NEAR(thumb.size().height(), 161.2, 0.01);
    const QImage big = card->image().toQImage();
    ASSERT_EQ(big.size(), QSize(1280, 512));

    // Dark red at the top fading darker to the bottom, in the corners where neither logo nor text lie.
    const QColor top = big.pixelColor(2, 2);
    const QColor bottom = big.pixelColor(2, 509);
    EXPECT_NEAR(top.red(), 151, 3);
    EXPECT_NEAR(bottom.red(), 74, 3);
    EXPECT_GT(top.red(), top.green() * 3);

    // The text is white and centred: some white near the middle of the lower band, none at the edge.
    auto whiteIn = [](const QImage &image, const QRect &area) {
        // The dark red background stays far below a lightness of 240, so only near-white pixels
        // count.
        int white = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                white += image.pixelColor(x, y).lightness() > 240;
        return white;
    };
    // The area spans x 400 to 879, centred on 640, the middle of the 1280-pixel card.
    EXPECT_GT(whiteIn(big, QRect(400, 380, 480, 120)), 50);
    EXPECT_EQ(whiteIn(big, QRect(0, 380, 100, 120)), 0);

    // An empty caption draws no text at all.
    const QImage plain = SlideshowTitlePhoto::createWithName(QString())->image().toQImage();
    // This is the same area as in the first text check, so the white found there came from the
    // caption and not from the logo or background.
    EXPECT_EQ(whiteIn(plain, QRect(400, 380, 480, 120)), 0);
}
