#include "SlideshowTestSupport.h"

#include <KeyedUnarchiver.h>
#include <ManualClock.h>
#include <NotificationCenter.h>

#include <gtest/gtest.h>

using namespace slideshowtest;

namespace {

struct Player
{
    explicit Player(int displayType, int photoCount = 5, int transitionType = 1)
        : records(recordsWith(displayType, transitionType))
        , player(records)
        , surface(std::make_shared<PlainSurface>())
    {
        player.setSlideshowPhotos(photos(photoCount));
        player.setSlideshowView(surface);
    }
    Slideshow &record() { return *records->slideshowForIndex(0); }

    FakeTime time;
    ScriptedRandom random {{}, 0};
    std::shared_ptr<SlideshowRecordList> records;
    SlideshowController player;
    std::shared_ptr<PlainSurface> surface;
};

} // namespace

TEST(SlideshowController, IndexesChanceAndRecordFallback)
{
    Player p(0);
    p.player.setSlideshowIndex(4);
    EXPECT_EQ(p.player.slideIndex(), 4);
    for (int outside : {5, -1}) {
        p.player.setSlideshowIndex(outside);
        EXPECT_EQ(p.player.slideIndex(), 0);
        EXPECT_EQ(p.player.currentlyDisplayedSlideIndex(), 0u);
    }
    {
        ScriptedRandom draws({999}, 999);
        EXPECT_FALSE(SlideshowController::chance(0));
        EXPECT_FALSE(SlideshowController::chance(101));
        EXPECT_TRUE(SlideshowController::chance(100));
        EXPECT_FALSE(SlideshowController::chance(99));
    }
    // A settings index equal to the number of records starts record 0 as a single-image show.
    p.record().setSlideshowDisplayType(SlideshowController::Mosaic);
    p.player.initSlideshowByType(1);
    EXPECT_EQ(p.player.preferencesIndex(), 0);
    EXPECT_TRUE(p.player.nextImage() != nullptr);
    EXPECT_TRUE(p.player.mosaicA().empty());
}

TEST(SlideshowController, PausedTimeNeverCounts)
{
    Player p(0);
    p.player.initSlideshowByType(0);
    tick(p.player, p.time, 1, 0.5);
    EXPECT_FLOAT_EQ(p.player.timeInterval(), 0.5f);
    p.player.togglePause();
    tick(p.player, p.time, 10, 0.5);
    EXPECT_FLOAT_EQ(p.player.timeInterval(), 0.5f);
    p.player.togglePause();
    tick(p.player, p.time, 1, 0.25);
    EXPECT_FLOAT_EQ(p.player.timeInterval(), 0.75f);
}

TEST(SlideshowController, PreviousAndNextPerDisplayType)
{
    struct Case
    {
        int displayType;
        int transitionType;
        bool pan;
        bool next;
        int stateAfter;
        int slideIndexAfter;
    };
    // The single-image plain show holds photo 1 ready after the first tick (photo 0 on screen).
    const Case cases[] = {
        {0, 1, false, true, 3, 1}, // a fade begins at once
        {0, 0, false, true, 1, 1}, // a cut: the next tick advances
        {0, 1, false, false, 3, 4}, // back two: photo 4 is prepared, the change begins
        {1, 1, false, true, 2, 0}, // multiple image: ignored
        {2, 1, false, false, 3, 0}, // cover flow: ignored
        {3, 1, false, true, 3, 1}, // mosaic: ignored while its first change runs
    };
    for (const Case &c : cases) {
        Player p(c.displayType, 5, c.transitionType);
        p.record().setPanAndScan(c.pan);
        p.player.initSlideshowByType(0);
        tick(p.player, p.time, 1);
        const int slideBefore = p.player.slideIndex();
        if (c.displayType == 2) {
            EXPECT_EQ(p.player.slideshowState(), 3);
        }
        c.next ? p.player.nextButton() : p.player.prevButton();
        EXPECT_EQ(p.player.slideshowState(), c.stateAfter) << c.displayType << " " << c.transitionType;
        if (c.displayType != 2 && c.displayType != 1) {
            EXPECT_EQ(p.player.slideIndex(), c.slideIndexAfter) << c.displayType << " from " << slideBefore;
        }
    }

    // During a running single-image transition, next is ignored.
    Player p(0);
    p.player.initSlideshowByType(0);
    tick(p.player, p.time, 1);
    p.player.nextButton();
    ASSERT_EQ(p.player.slideshowState(), 3);
    const auto transition = p.player.transition();
    p.player.nextButton();
    EXPECT_EQ(p.player.transition(), transition);
}

TEST(SlideshowController, NotificationsAndTheRemoteDriveThePlayer)
{
    Player p(0);
    p.player.initSlideshowByType(0);
    auto &center = platform::NotificationCenter::defaultCenter();
    // Another view's notices (a full-screen show beside a preview) are not this player's.
    int other = 0;
    for (const QString &name : {SlideshowNotifications::Pause, SlideshowNotifications::Next,
                                SlideshowNotifications::Prev, SlideshowNotifications::DidStop})
        center.postNotificationName(name, &other);
    EXPECT_FALSE(p.player.paused());
    EXPECT_TRUE(p.player.running());
    EXPECT_EQ(p.player.slideshowState(), 1);
    center.postNotificationName(SlideshowNotifications::Pause, p.surface.get());
    EXPECT_TRUE(p.player.paused());
    p.player.sendRemoteButtonEvent(SlideshowController::RemoteMenu, false); // releases do nothing
    EXPECT_TRUE(p.player.running());

    int stops = 0;
    auto token = center.addObserver(SlideshowNotifications::DidStop, nullptr,
                                    [&](const platform::Notification &) { ++stops; });
    p.player.sendRemoteButtonEvent(SlideshowController::RemotePlay, true);
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(p.player.running()); // without a shell around it, the stop request stops at once
    EXPECT_EQ(p.surface->closed, 1);
    EXPECT_EQ(p.player.slideshowView(), nullptr);
}

TEST(SlideshowController, NothingToShowAndBrokenRecordsNeverStallOrCrash)
{
    // An empty photo list: state 0, ticks and controls do nothing.
    Player empty(0, 0);
    empty.player.initSlideshowByType(0);
    EXPECT_EQ(empty.player.slideshowState(), 0);
    tick(empty.player, empty.time, 3);
    empty.player.nextButton();
    empty.player.prevButton();
    EXPECT_EQ(empty.player.slideshowState(), 0);

    // Zero lengths (as an archive may carry them): each tick still moves the show along.
    Player zero(0, 3);
    zero.records = std::make_shared<SlideshowRecordList>();
    auto record = std::make_shared<Slideshow>();
    record->initWithCoder(*std::make_unique<platform::KeyedUnarchiver>(QByteArray()).get());
    record->setTransitionType(1);
    zero.records->append(record);
    zero.player.setRecords(zero.records);
    EXPECT_EQ(record->displayLength(), 0.0f);
    EXPECT_EQ(record->updateInterval(), 0.0f);
    zero.player.initSlideshowByType(0);
    std::vector<int> states;
    for (int i = 0; i < 6; ++i) {
        tick(zero.player, zero.time, 1);
        states.push_back(zero.player.slideshowState());
    }
    EXPECT_EQ(states, (std::vector<int> {3, 1, 3, 1, 3, 1}));

    // The frame timer never runs faster than 1/60 s, whatever the record says.
    platform::ManualClock clock;
    platform::ManualClock::Installer installed(clock);
    zero.player.startSlideshow();
    EXPECT_EQ(clock.pendingTimers(), 1);
    clock.advance(0.01);
    EXPECT_EQ(zero.player.slideshowState(), 1);
    clock.advance(0.01);
    EXPECT_EQ(zero.player.slideshowState(), 3);
    zero.player.stopSlideshow();
    EXPECT_EQ(clock.pendingTimers(), 0);

    // A record deleted while playing ends the show.
    Player gone(0);
    gone.records->append(std::make_shared<Slideshow>());
    gone.player.initSlideshowByType(1);
    gone.player.setRecords(recordsWith(0));
    tick(gone.player, gone.time, 1);
    EXPECT_FALSE(gone.player.running());
}
