#include "SlideshowTestSupport.h"

#include <FadeTransition.h>
#include <NotificationCenter.h>
#include <SceneGraph.h>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace slideshowtest;

namespace display_types_test {

std::shared_ptr<SlideshowRecordList> records(int displayType, int transitionType = 1)
{
    return recordsWith(displayType, transitionType);
}

struct Show
{
    Show(int displayType, std::shared_ptr<MemoryPictureSource> source, int transitionType = 1, float width = 1024,
         float height = 768, const SlideshowVariant &variant = {})
        : list(records(displayType, transitionType))
        , player(list, variant)
        , photos(std::move(source))
        , surface(std::make_shared<PlainSurface>(width, height))
    {
        player.setSlideshowPhotos(photos);
        player.setSlideshowView(surface);
    }
    Slideshow &record() { return *list->slideshowForIndex(0); }

    FakeTime time;
    std::shared_ptr<SlideshowRecordList> list;
    SlideshowController player;
    std::shared_ptr<MemoryPictureSource> photos;
    std::shared_ptr<PlainSurface> surface;
};

// Makes the show a pan-and-scan show of 1 s pictures and 1 s fades; `watched` counts the notices that it
// went through all its photos while the returned token lives.
platform::ObserverToken panAndScanOfOneSecond(Show &show, int &watched)
{
    show.record().setPanAndScan(true);
    show.record().setDisplayLength(1);
    show.record().setTransitionLength(1);
    return platform::NotificationCenter::defaultCenter().addObserver(
        SlideshowNotifications::WatchedEntirePhotoSet, nullptr,
        [&watched](const platform::Notification &) { ++watched; });
}

float positionX(const RenderObject &object)
{
    float x, y, z;
    object.positionWithXYZ(&x, &y, &z);
    return x;
}

TEST(SingleImage, SpriteSizesAndTurnsPerTransition)
{
    ScriptedRandom random;
    struct Case
    {
        int transition;
        float surfaceWidth;
        QSize picture;
        int direction;
        std::array<float, 3> corner2;
        std::array<float, 3> rotation;
        std::array<float, 3> localRotation;
    };
    // 1024 x 768 (ratio 4:3); the fade is drawn in pixels, the others in scene units of 24 (6 in a
    // small preview).
    const Case cases[] = {
        // Turned clockwise (GL's -90): fitted as the 3:4 picture it shows, so the sprite's sides swap.
        {1, 1024, {800, 600}, 90, {384, 288, 0}, {0, 0, 270}, {0, 0, 0}},
        {1, 1024, {300, 600}, 0, {192, 384, 0}, {0, 0, 0}, {0, 0, 0}},
        // Wider than the screen: as wide as the screen, and lower, keeping its shape.
        {1, 1024, {1600, 600}, 0, {512, 192, 0}, {0, 0, 0}, {0, 0, 0}},
        {2, 1024, {800, 600}, 90, {16, 12, 0}, {0, 0, 0}, {0, 180, 270}},
        {6, 1024, {800, 600}, 270, {16, 12, 0}, {0, 180, 90}, {0, 0, 0}},
        {7, 150, {800, 600}, 0, {4, 3, 0}, {0, 180, 0}, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        auto source = std::make_shared<MemoryPictureSource>(
            std::vector<QImage> {solid(c.picture.width(), c.picture.height(), Qt::red)});
        source->directions = {c.direction};
        Show show(0, source, c.transition, c.surfaceWidth, 768);
        show.player.initSlideshowByType(0);
        const auto sprite = show.player.nextImage();
        ASSERT_TRUE(sprite);
        EXPECT_EQ(sprite->corner(2), c.corner2) << c.transition << " " << c.picture.width();
        float x, y, z;
        sprite->rotationWithXYZ(&x, &y, &z);
        EXPECT_EQ((std::array<float, 3> {x, y, z}), c.rotation) << c.transition;
        sprite->localRotationWithXYZ(&x, &y, &z);
        EXPECT_EQ((std::array<float, 3> {x, y, z}), c.localRotation) << c.transition;
        EXPECT_EQ(show.surface->projectionMode(), c.transition == 1 ? 0 : 1);
    }
}

TEST(SingleImage, TimelineOfFadesAndCuts)
{
    ScriptedRandom random;
    Show show(0, photos(3), 1);
    show.record().setDisplayLength(2);
    show.record().setTransitionLength(1);
    show.player.initSlideshowByType(0);
    std::vector<int> states;
    std::vector<int> slides;
    for (int i = 0; i < 8; ++i) {
        tick(show.player, show.time, 1, 0.5);
        states.push_back(show.player.slideshowState());
        slides.push_back(show.player.slideIndex());
    }
    EXPECT_EQ(states, (std::vector<int> {2, 2, 2, 3, 3, 1, 2, 2}));
    // State 1 advances: photo 1 on screen, photo 2 next.
    EXPECT_EQ(slides, (std::vector<int> {1, 1, 1, 1, 1, 1, 2, 2}));
    EXPECT_EQ(show.player.imageDisplayCount(), 1);

    // Random transitions draw 1 to 7: never the cut, never 8.
    show.record().setUseRandomTransition(true);
    for (int draw : {0, 6, 7, 13}) {
        ScriptedRandom forced({draw});
        show.player.initializeTransition();
        ASSERT_TRUE(show.player.transition());
        EXPECT_NE(std::dynamic_pointer_cast<FadeTransition>(show.player.transition()) == nullptr, draw % 7 == 0);
    }
}

TEST(PanAndScan, OffsetsStayWithinAnEighthAndFollowTheDraws)
{
    // 1024 x 768, no faces: the box is (0.25, 0.25, 0.5, 0.5); the photo starts right of the centre when
    // chance 45 says so and below it when chance 65 does; the offset is clamped to 128 x 96.
    struct Case
    {
        std::deque<int> draws;
        float x;
        float y;
    };
    const Case cases[] = {
        // chance 45 (YES: right), offset 600 of 768; chance 65 (NO: up), offset 10 of 576
        {{0, 600, 999, 10}, 128, 10},
        {{999, 5, 0, 999}, -5, -96},
    };
    for (const Case &c : cases) {
        auto source = std::make_shared<MemoryPictureSource>(
            std::vector<QImage> {solid(1024, 768, Qt::red), solid(1024, 768, Qt::blue)});
        Show show(0, source, 1);
        show.record().setPanAndScan(true);
        ScriptedRandom random({0, 0}); // the start position of the first object
        show.player.initSlideshowByType(0);
        ASSERT_EQ(show.player.panAndScanImages().size(), 1u);
        for (int draw : c.draws)
            random.push(draw);
        tick(show.player, show.time, 1);
        const auto info = show.player.panAndScanImages().front();
        EXPECT_EQ(info->loadingStatus(), 3);
        float x, y, z;
        info->startWithXYZ(&x, &y, &z);
        EXPECT_FLOAT_EQ(x, c.x);
        EXPECT_FLOAT_EQ(y, c.y);
        EXPECT_EQ(show.player.slideshowState(), 1);
        EXPECT_EQ(show.player.slideIndex(), 1);
    }
}

TEST(PanAndScan, UnreadablePicturesAndTheWatchedNotice)
{
    ScriptedRandom random;
    // An unreadable picture gives empty ranges: no offset, no division by zero.
    auto source = std::make_shared<MemoryPictureSource>(std::vector<QImage> {QImage(), solid(64, 48, Qt::red)});
    Show show(0, source, 1);
    int watched = 0;
    const auto token = panAndScanOfOneSecond(show, watched);
    show.player.initSlideshowByType(0);
    tick(show.player, show.time, 1);
    float x, y, z;
    show.player.panAndScanImages().front()->startWithXYZ(&x, &y, &z);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    // Two photos: the displayed index wraps after two transitions (display and transition 1 s each).
    tick(show.player, show.time, 25, 0.1);
    EXPECT_EQ(watched, 0);
    tick(show.player, show.time, 30, 0.1);
    EXPECT_EQ(watched, 1);
}

TEST(MultiImage, DriftReplacementPhasesAndCap)
{
    ScriptedRandom random;
    // The phases: drifting for multiImageLength, then 1 + 4 + 1 s.
    Show phases(1, photos(3), 1);
    phases.record().setMultiImageLength(5);
    phases.player.initSlideshowByType(0);
    std::vector<std::pair<double, int>> changes;
    double t = 0;
    int state = phases.player.slideshowState();
    for (int i = 0; i < 12 * 10; ++i) {
        tick(phases.player, phases.time, 1, 0.1);
        t += 0.1;
        if (phases.player.slideshowState() != state) {
            state = phases.player.slideshowState();
            changes.emplace_back(t, state);
        }
    }
    ASSERT_GE(changes.size(), 4u);
    EXPECT_EQ(changes[0].second, 4);
    EXPECT_NEAR(changes[0].first, 5.0, 0.11);
    EXPECT_EQ(changes[3].second, 2);
    EXPECT_NEAR(changes[3].first, 11.0, 0.5);
    // The timed addition wraps the cursor: photos 1, 2, 0, 1 ...
    EXPECT_EQ(phases.player.multiImageInfo().size(), 1u + 12 / 5);

    // Brightness by depth, and the axis written into the record.
    Show drift(1, photos(3), 1);
    drift.record().setMultiImageDirection(2);
    drift.player.initSlideshowByType(0);
    EXPECT_EQ(drift.record().multiImageAxis(), 1);
    const auto first = drift.player.multiImageInfo().front();
    EXPECT_FLOAT_EQ(first->cornerColor(0)[0], 1.0f);
    EXPECT_FLOAT_EQ(first->cornerColor(0)[3], 0.0f);

    // Direction 2, 15 photos or fewer: a finished photo comes back upwards (starting below).
    first->updateWithInterval(100);
    tick(drift.player, drift.time, 1);
    float x, y, z;
    first->startWithXYZ(&x, &y, &z);
    EXPECT_LT(y, 0);
    float tx, ty, tz;
    first->targetWithXYZ(&tx, &ty, &tz);
    EXPECT_GT(ty, 0);
    EXPECT_EQ(first->loadingStatus(), 0);

    // More than 15 photos: a finished photo is replaced by the next of the list, off screen.
    Show many(1, photos(16), 1);
    many.player.initSlideshowByType(0);
    const auto replaced = many.player.multiImageInfo().front();
    replaced->updateWithInterval(100);
    tick(many.player, many.time, 1);
    ASSERT_EQ(many.player.multiImageInfo().size(), 1u);
    EXPECT_NE(many.player.multiImageInfo().front(), replaced);

    // The moving photos stop growing at the cap.
    Show capped(1, photos(3), 1);
    capped.record().setMultiImageLength(100000);
    capped.player.initSlideshowByType(0);
    tick(capped.player, capped.time, 60, 5.0);
    EXPECT_EQ(int(capped.player.multiImageInfo().size()), SlideshowController::kMaximumMovingPhotos);
}

TEST(MultiImage, DepthBrightness)
{
    ScriptedRandom random({0, 0, 999}); // a depth step of 4.995 after the first photo
    Show show(1, photos(3), 1);
    show.player.initSlideshowByType(0);
    show.player.addMultiImageObject(1, false);
    const auto second = show.player.multiImageInfo().back();
    EXPECT_NEAR(second->cornerColor(0)[0], 1.0f - 4.995f * 0.0125f, 1e-5);
}

TEST(CoverFlow, SwingTableQuadsAndWrapping)
{
    ScriptedRandom random;
    auto source = std::make_shared<MemoryPictureSource>(
        std::vector<QImage> {solid(40, 30, Qt::red), solid(30, 40, Qt::blue), solid(40, 30, Qt::green)});
    Show show(2, source, 1);
    show.player.initSlideshowByType(0);
    // Eight pictures from three photos: the list repeats from its start.
    ASSERT_EQ(show.player.multiImageInfo().size(), 8u);
    EXPECT_EQ(show.player.multiImageInfo()[3]->photoIndex(), 0);
    EXPECT_EQ(show.player.multiImageIndex(), 8);
    tick(show.player, show.time, 1, 0); // sprites made
    const auto portrait = show.player.multiImageInfo()[1];
    const auto reflection = show.player.mirrorImageInfo()[1];
    EXPECT_EQ(portrait->sprite()->corner(2), (std::array<float, 3> {12, 16, 0}));
    float x, y, z;
    reflection->positionWithXYZ(&x, &y, &z);
    EXPECT_EQ(y, -32);
    EXPECT_EQ(reflection->sprite(), portrait->sprite());

    // Turn and depth at chosen x: a picture is moved to x, then one tick of 0 s places it.
    struct Case
    {
        float x;
        float turn;
        float depth;
    };
    const Case cases[] = {{-20, 150, 30}, {-10.75f, 165, 22.5f}, {0, 180, 22.5f}, {9.5f, 195, 22.5f}, {40, 195, 22.5f}};
    const auto front = show.player.multiImageInfo()[0];
    for (const Case &c : cases) {
        front->setPositionWithXYZ(c.x, 0, front->sortDepth());
        tick(show.player, show.time, 1, 0);
        float rx, ry, rz;
        front->localRotationWithXYZ(&rx, &ry, &rz);
        EXPECT_NEAR(ry, c.turn, 0.05) << c.x;
        EXPECT_NEAR(front->sortDepth(), c.depth, 0.05) << c.x;
    }
    EXPECT_EQ(show.player.coverFlowQuadSize(false), QSizeF(32, 24));

    Show preview(2, photos(2), 1, 150, 112);
    preview.player.initSlideshowByType(0);
    EXPECT_EQ(preview.player.coverFlowQuadSize(false), QSizeF(8, 6));
    EXPECT_EQ(preview.player.coverFlowQuadSize(true), QSizeF(6, 8));
}

TEST(Mosaic, TileLayoutAndTheChange)
{
    ScriptedRandom random({}, 1000003);
    auto source = std::make_shared<MemoryPictureSource>(
        std::vector<QImage> {solid(400, 300, Qt::red), solid(300, 400, Qt::blue)});
    Show show(3, source, 1);
    show.player.initSlideshowByType(0);
    const auto &tiles = show.player.mosaicA();
    ASSERT_EQ(tiles.size(), 12u);
    EXPECT_EQ(tiles[0]->sprite()->corner(2), (std::array<float, 3> {96, 96, 0}));
    std::set<double> xs, ys;
    for (const auto &tile : tiles) {
        xs.insert(tile->endPosition().x());
        ys.insert(tile->endPosition().y());
        EXPECT_GE(tile->startPosition().x(), -512);
        EXPECT_LT(tile->startPosition().x(), 512);
        EXPECT_GE(tile->startPosition().y(), -384);
        EXPECT_LT(tile->startPosition().y(), 384);
    }
    EXPECT_EQ(xs, (std::set<double> {-288, -96, 96, 288}));
    EXPECT_EQ(ys, (std::set<double> {-192, 0, 192}));
    EXPECT_EQ(tiles[0]->endPosition(), QPointF(-288, 192)); // the top row first, left first
    EXPECT_EQ(tiles[0]->sprite()->textureCoordinate(3), QPointF(0, 0));
    EXPECT_EQ(tiles[11]->sprite()->textureCoordinate(1), QPointF(1, 1));

    // Halfway through the change every tile shows at alpha 0.5, halfway between its places.
    show.record().setTransitionLength(2);
    tick(show.player, show.time, 1, 1.0);
    EXPECT_EQ(show.player.slideshowState(), 3);
    for (const auto &tile : tiles) {
        EXPECT_FLOAT_EQ(tile->sprite()->alpha(), 0.5f);
        EXPECT_NEAR(positionX(*tile->sprite()), (tile->startPosition().x() + tile->endPosition().x()) / 2, 1e-3);
    }
    // The change ends, then the hidden set is rebuilt from the next photo: portrait, 3 x 4 tiles.
    tick(show.player, show.time, 2, 1.0);
    ASSERT_EQ(show.player.mosaicB().size(), 12u);
    EXPECT_EQ(show.player.mosaicIndex(), 0);
    EXPECT_NEAR(show.player.mosaicB()[0]->sprite()->corner(2)[0], 179.2 / 2, 1e-3);

    // A photo that cannot be read leaves its set empty.
    Show broken(3, std::make_shared<MemoryPictureSource>(std::vector<QImage> {QImage()}), 1);
    broken.player.initSlideshowByType(0);
    EXPECT_TRUE(broken.player.mosaicA().empty());
    tick(broken.player, broken.time, 5, 1.0);
}

// --- The movie renderer's variant of the player

TEST(MovieVariant, PanAndScanAimsAtTheCentreHalfInPixels)
{
    // A 1000 x 800 picture on 640 x 480. The movie aims at (250, 200, 500, 400) whatever the faces, so its
    // ranges are 250 and 200 pixels; the program scales the unit box by the view and falls back to 3/4 of
    // the picture. Draws: chance 45 YES, offset 260, chance 65 NO, offset 210; then clamped to 80 x 60.
    struct Case
    {
        bool movie;
        QRectF faces;
        float x;
        float y;
    };
    const Case cases[] = {
        {false, {}, 80, 60},
        {true, {}, -10, -10},
        {true, {900, 700, 50, 50}, -10, -10},
    };
    for (const Case &c : cases) {
        auto source = std::make_shared<MemoryPictureSource>(
            std::vector<QImage> {solid(1000, 800, Qt::red), solid(1000, 800, Qt::blue)});
        if (!c.faces.isEmpty())
            source->faces = {c.faces, c.faces};
        Show show(0, source, 1, 640, 480, c.movie ? SlideshowVariant::movieRenderer() : SlideshowVariant());
        show.record().setPanAndScan(true);
        ScriptedRandom random({0, 0});
        show.player.initSlideshowByType(0);
        for (int draw : {0, 260, 999, 210})
            random.push(draw);
        tick(show.player, show.time, 1);
        float x, y, z;
        show.player.panAndScanImages().front()->startWithXYZ(&x, &y, &z);
        EXPECT_EQ(x, c.x) << c.movie;
        EXPECT_EQ(y, c.y) << c.movie;
    }
}

TEST(MovieVariant, PanAndScanCountsThePicturesItBringsOnAndDriftsByTheUpdateInterval)
{
    for (bool movie : {false, true}) {
        ScriptedRandom random;
        Show show(0, photos(3), 1, 640, 480, movie ? SlideshowVariant::movieRenderer() : SlideshowVariant());
        int watched = 0;
        const auto token = panAndScanOfOneSecond(show, watched);
        show.player.initSlideshowByType(0);
        // The first picture moves from the second frame on: 30 steps of 1/60 s (the record's update
        // interval) in the movie, of 1/30 s (the frame's length) in the program, of its 10 s.
        tick(show.player, show.time, 31);
        EXPECT_NEAR(show.player.panAndScanImages().front()->progress(), movie ? 0.05 : 0.1, 1e-4) << movie;

        int frames = 31;
        for (; frames < 400 && show.player.imageDisplayCount() < 3; ++frames)
            tick(show.player, show.time, 1);
        if (movie) {
            // Three pictures of 1 s with two fades of 1 s between them: the third fade starts the end.
            EXPECT_EQ(show.player.imageDisplayCount(), 3);
            EXPECT_NEAR(frames, 151, 2);
            EXPECT_EQ(watched, 0);
        } else {
            EXPECT_EQ(show.player.imageDisplayCount(), 0);
            EXPECT_GE(watched, 1);
        }
    }
}

TEST(MovieVariant, MultipleImagePhotosEnterAndTravel45FromTheCentre)
{
    // Depth 40; draws: offset 10 (or 5 on a reset), y 20 (0), no depth step.
    struct Case
    {
        bool movie;
        int direction;
        float start;
        float target;
        float resetStart;
    };
    const Case cases[] = {
        {false, 0, -(10 + 75), 75, -(5 + 75)},
        {true, 0, -(10 + 45), 45, -(5 + 45)},
        {true, 1, 10 + 45, -45, 5 + 45},
    };
    for (const Case &c : cases) {
        ScriptedRandom random({10, 20, 0, 5, 20, 0});
        Show show(1, photos(3), 1, 1024, 768, c.movie ? SlideshowVariant::movieRenderer() : SlideshowVariant());
        show.record().setMultiImageDirection(c.direction);
        show.player.addMultiImageObject(0, true);
        const auto info = show.player.multiImageInfo().back();
        float x, y, z;
        info->startWithXYZ(&x, &y, &z);
        EXPECT_EQ(x, c.start) << c.movie << c.direction;
        info->targetWithXYZ(&x, &y, &z);
        EXPECT_EQ(x, c.target) << c.movie << c.direction;
        show.player.resetMultiImageObject(info);
        info->startWithXYZ(&x, &y, &z);
        EXPECT_EQ(x, c.resetStart) << c.movie << c.direction;
        info->targetWithXYZ(&x, &y, &z);
        EXPECT_EQ(x, -c.resetStart) << c.movie << c.direction;
    }
}

TEST(MovieVariant, TheMoviePlayerFollowsNoViewNotices)
{
    for (bool movie : {false, true}) {
        Show show(0, photos(2), 1, 640, 480, movie ? SlideshowVariant::movieRenderer() : SlideshowVariant());
        show.player.initSlideshowByType(0);
        platform::NotificationCenter::defaultCenter().postNotificationName(SlideshowNotifications::Pause,
                                                                           show.surface.get());
        EXPECT_EQ(show.player.paused(), !movie);
        platform::NotificationCenter::defaultCenter().postNotificationName(SlideshowNotifications::DidStop,
                                                                           show.surface.get());
        EXPECT_EQ(show.player.running(), movie);
    }
}

} // namespace display_types_test
