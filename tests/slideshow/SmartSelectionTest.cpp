// Templates and their photo selection over a small library.
#include "SmartLibraryFixture.h"

#include <LibraryFolders.h>
#include <PhotoPositions.h>
#include <PlaceTags.h>
#include <SFMT.h>
#include <SlideshowTitlePhoto.h>

#include <QSet>

namespace {

// Makes a template without tags and with relationships switched off, so a score can differ only
// through what was seen and the two favours a test asks for.
SlideshowTemplatePtr scoringTemplate(bool rating, bool recency)
{
    auto t = SlideshowTemplate::createWithName(QStringLiteral("T"), {}, {});
    t->setFavorRating(rating);
    t->setFavorRecency(recency);
    t->setFavorRelationships(false);
    return t;
}

} // namespace

using SelectionTest = SmartLibraryFixture;

TEST_F(SelectionTest, ScoresFollowWhatWasSeenAndTheRatings)
{
    const QList<PhotoPtr> photos = addPhotos(20);
    auto t = scoringTemplate(false, false);
    // Nothing seen anywhere: every photo scores 0.2.
    t->algorithm()->mostInterestingFromPhotos(photos, 15);
    // mostInterestingFromPhotos leaves each score on the photo itself, so the returned list is not
    // needed here. The photos are shared, so a later call for another template overwrites these
    // values.
    for (const PhotoPtr &photo : photos)
        EXPECT_FLOAT_EQ(photo->interestingness(), 0.2f);

    // Photo 0 seen by this template only, photo 1 only globally, the rest by nobody; photo 2 has the top
    // rating.
    auto rated = scoringTemplate(true, false);
    // This touches only the template's own record of seen photos; the manager's count stays as it
    // was.
    rated->algorithm()->seenPhotosRef().addObject(photos[0]);
    auto other = std::make_shared<SlideshowPhotoSet>(nullptr, QList<PhotoPtr> {photos[1]}, QStringLiteral("x"));
    // Queueing a set counts its photos as seen in the manager. The set has no template, so no
    // template's own record changes.
    smart().addPhotoSetToQueue(other);
    photos[2]->setRating(3);
    photos[3]->setRating(2);
    const QList<PhotoPtr> best = rated->algorithm()->mostInterestingFromPhotos(photos, 15);
    EXPECT_NEAR(photos[0]->interestingness(), 0.16f, 1e-6);
    EXPECT_NEAR(photos[1]->interestingness(), 0.24f, 1e-6);
    // The top rating adds 0.4 to the 0.4 of an unseen photo.
    EXPECT_NEAR(photos[2]->interestingness(), 0.8f, 1e-6);
    EXPECT_NEAR(photos[3]->interestingness(), 0.4f, 1e-6); // a rating below the top adds nothing
    EXPECT_EQ(best.size(), 15);
    EXPECT_EQ(best.first(), photos[2]);
    // Eighteen of the twenty photos were seen by nobody and compete for 15 places, so photo 0,
    // with the lowest score, is left out.
    EXPECT_FALSE(best.contains(photos[0]));
}

TEST_F(SelectionTest, RecencyFavoursOnlyTheEarliestAndChronologicalSetsRunByDate)
{
    QList<PhotoPtr> photos;
    // The days are out of order on purpose: the earliest, day 1, is at index 1, and the dates in a
    // chosen set can only rise if the set was sorted. No two days are equal, which the strict
    // comparison below relies on.
    for (int day : {5, 1, 9, 3, 7})
        photos.append(addPhoto(QStringLiteral("d%1").arg(day), day));
    auto t = scoringTemplate(false, true);
    t->setPhotosetSize(3);
    t->algorithm()->mostInterestingFromPhotos(photos, 3);
    // Being the earliest doubles the plain score of 0.2, while day 5 gets nothing extra.
    EXPECT_NEAR(photos[1]->interestingness(), 0.4f, 1e-6);
    EXPECT_NEAR(photos[0]->interestingness(), 0.2f, 1e-6);

    t->setChronological(true);
    const QList<PhotoPtr> chosen = t->algorithm()->generatePhotoset(photos);
    ASSERT_EQ(chosen.size(), 3);
    for (qsizetype i = 1; i < chosen.size(); ++i)
        EXPECT_LT(chosen[i - 1]->date(), chosen[i]->date());
}

TEST_F(SelectionTest, RandomPicksAcceptSeenPhotosOnceUnseenOnesRunOut)
{
    const QList<PhotoPtr> photos = addPhotos(15);
    auto t = SlideshowTemplate::createWithName(QStringLiteral("R"), {}, {});
    t->setRandom(true);
    for (const PhotoPtr &photo : photos)
        t->algorithm()->seenPhotosRef().addObject(photo);
    const QList<PhotoPtr> chosen = t->algorithm()->generatePhotoset(photos);
    // Every photo is already marked as seen, yet the set is filled. Fifteen distinct entries from
    // fifteen photos mean that none was picked twice.
    EXPECT_EQ(QSet<PhotoPtr>(chosen.cbegin(), chosen.cend()).size(), 15);

    // Two picks within the same second draw the same sequence.
    t->algorithm()->setSeenPhotos({});
    t->setPhotosetSize(5);
    // The clock does not move between the two calls. The lists match only if the first pick also
    // leaves the seen photos alone; otherwise the second would pass over those five. Order counts
    // in this comparison.
    EXPECT_EQ(t->algorithm()->generatePhotoset(photos), t->algorithm()->generatePhotoset(photos));
}

TEST_F(SelectionTest, ReorderingPutsADifferentPersonNext)
{
    const QList<PhotoPtr> p = addPhotos(4); // A, B, C, D
    tagPhotos(QStringLiteral("one"), {p[0], p[1]});
    tagPhotos(QStringLiteral("two"), {p[0]});
    tagPhotos(QStringLiteral("three"), {p[2]});
    SFMT sfmt;
    // With A placed, B is passed over because it shares the tag "one" with A. C carries only
    // "three", which A lacks, so it comes next. D has no tag and is not preferred to C.
    EXPECT_EQ(SlideshowAlgorithm::findNextUniquePhoto({p[1], p[2], p[3]}, {p[0]}, sfmt), p[2]);

    // Without tags every photo is still placed, each once.
    const QList<PhotoPtr> plain = addPhotos(6);
    const QList<PhotoPtr> reordered = SlideshowAlgorithm::reorderPhotos(plain);
    EXPECT_EQ(QSet<PhotoPtr>(reordered.cbegin(), reordered.cend()), QSet<PhotoPtr>(plain.cbegin(), plain.cend()));
}

using TemplateTest = SmartLibraryFixture;

// Included tags must all be on a photo, so only p1 and p2 pass for A and B together. An excluded
// tag only rejects: p3 passes the second template although it carries B, and p4 and p5 pass with
// no tag at all.
TEST_F(TemplateTest, TagRulesChooseTheCandidates)
{
    const QList<PhotoPtr> photos = addPhotos(6);
    const TagPtr a = tagPhotos(QStringLiteral("A"), {photos[0], photos[1], photos[2]});
    const TagPtr b = tagPhotos(QStringLiteral("B"), {photos[1], photos[2], photos[3]});
    auto both = SlideshowTemplate::createWithName(QString(), {a, b}, {});
    auto notA = SlideshowTemplate::createWithName(QString(), {a}, {});
    notA->tags().first()->setInclude(false);
    QList<QString> bothPass, notAPass;
    for (const PhotoPtr &photo : photos) {
        if (both->acceptsPhoto(*photo))
            bothPass << photo->caption();
        if (notA->acceptsPhoto(*photo))
            notAPass << photo->caption();
    }
    EXPECT_EQ(bothPass, QList<QString>({QStringLiteral("p1"), QStringLiteral("p2")}));
    EXPECT_EQ(notAPass, QList<QString>({QStringLiteral("p3"), QStringLiteral("p4"), QStringLiteral("p5")}));
}

TEST_F(TemplateTest, EntriesAndNames)
{
    const QList<PhotoPtr> photos = addPhotos(2);
    const TagPtr alice = tagPhotos(QStringLiteral("Alice"), {photos[0]});
    const TagPtr bob = tagPhotos(QStringLiteral("Bob"), {photos[1]});
    auto t = SlideshowTemplate::createWithName(QString(), {alice}, {});
    // A tag can have only one entry in a template, so adding it again is refused and the name
    // still follows a single tag.
    EXPECT_FALSE(t->addTag(alice));
    EXPECT_EQ(t->dynamicName(), QStringLiteral("Alice"));
    EXPECT_TRUE(t->addTag(bob));
    EXPECT_EQ(t->dynamicName(), QStringLiteral("Alice and Friends"));

    auto entry = SlideshowTag::slideshowTagWithTag(alice);
    entry->setInclude(false);
    EXPECT_EQ(entry->percentage(), 0);
    // The identifier is the tag's own followed by the include flag and the percentage: 0 and 0
    // give "00", 1 and 100 give "1100". It changes with setInclude, so one read earlier no longer
    // matches.
    EXPECT_EQ(entry->objectId(), LibraryFolders::identifierText(alice->objectId()) + QStringLiteral("00"));
    entry->setInclude(true);
    EXPECT_EQ(entry->percentage(), 100);
    EXPECT_EQ(entry->objectId(), LibraryFolders::identifierText(alice->objectId()) + QStringLiteral("1100"));
}

TEST_F(TemplateTest, RunsWhenDueAndOnlyWithEnoughPhotos)
{
    addPhotos(14);
    auto t = SlideshowTemplate::createWithName(QString(), {}, {});
    // The position in this list gives the unnamed template its number, so t in third place becomes
    // "Template 3".
    smart().setTemplates({SlideshowTemplate::create(), SlideshowTemplate::create(), t});
    EXPECT_FALSE(t->run()); // 14 photos never make a 15-photo set
    // A run that finds too few photos still sets the time, so the next attempt has to wait as
    // well.
    EXPECT_EQ(t->lastGenerated(), clock.now());
    addPhoto(QStringLiteral("p14"), 14);
    EXPECT_FALSE(t->run()); // not due again within the minute
    clock.advance(60);
    // A refused run must not move that time, or the run one second later would be refused too.
    EXPECT_FALSE(t->run()); // exactly a minute later is not later
    clock.advance(1);
    ASSERT_TRUE(t->run());
    ASSERT_EQ(t->photoSets().size(), 1);
    const SlideshowPhotoSetPtr set = t->photoSets().first();
    EXPECT_EQ(set->name(), QStringLiteral("Template 3, Set 1 - March  5, 2008"));
    EXPECT_EQ(set->photos().size(), 16);
    EXPECT_EQ(smart().nextPhotoSetFromQueue(), set);
    // The set holds 16 entries with its title card, but the template's own record counts only the
    // 15 photos.
    EXPECT_EQ(t->algorithm()->seenPhotos().count(), 15);
}

// Places named from the photos' positions are rules like any tag: a smart slideshow of "France" takes the photos
// taken there and no other.
TEST_F(TemplateTest, APlaceNamedFromPositionsChoosesItsPhotos)
{
    // Every fourth photo, from i = 0, is placed in the southern hemisphere and named "s"; that
    // makes 5, and the other 15 are placed in France and named "t".
    QList<PhotoPtr> photos;
    for (int i = 0; i < 20; ++i)
        photos << (i % 4 ? testsupport::placedAt(addPhoto(QStringLiteral("t%1").arg(i), i), 43.6, 1.44)
                         : testsupport::placedAt(addPhoto(QStringLiteral("s%1").arg(i), i), -33.87, 151.21));
    PlaceTags places;
    places.loadFromLibrary(libraryDir);
    // All twenty photos get a place, the five others too, so the template has to tell places apart
    // and cannot simply take whatever was tagged.
    ASSERT_EQ(places.tagPhotos(PlaceTags::placesOf(photos)), 20);
    const TagPtr france = ObjectManager::sharedManager().tagForName(QStringLiteral("France"));
    ASSERT_TRUE(france);

    auto t = SlideshowTemplate::createWithName(QStringLiteral("France"), {france}, {});
    const QList<PhotoPtr> chosen = t->candidates();
    EXPECT_EQ(chosen.size(), 15);
    for (const PhotoPtr &photo : chosen)
        EXPECT_TRUE(photo->caption().startsWith(u't')) << qPrintable(photo->caption());
    // The size equals the number of candidates, so the set must use every one of them. The title
    // card is left out of the count below.
    t->setPhotosetSize(15);
    const SlideshowPhotoSetPtr set = t->runNow();
    ASSERT_TRUE(set);
    EXPECT_EQ(set->photosWithoutTitleCards().size(), 15);
}
