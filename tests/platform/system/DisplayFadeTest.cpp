// The display fade without a compositor (the offscreen platform): the screens go dark and come back in the
// order of the calls, and the reservation brings them back when the caller never does.
#include <DisplayFade.h>
#include <ManualClock.h>

#include <gtest/gtest.h>

TEST(DisplayFadeTest, DarkBetweenTheFadesAndNeverLongerThanTheReservation)
{
    platform::ManualClock clock;
    platform::Clock::setCurrentForTesting(&clock);
    platform::DisplayFade::setSleeperForTesting([](double) {});
    {
        platform::DisplayFade fade;
        ASSERT_FALSE(platform::DisplayFade::compositorRuns());
        EXPECT_TRUE(fade.acquireReservation(1.0));
        EXPECT_FALSE(fade.acquireReservation(1.0));
        fade.fadeToBlack(0.5);
        EXPECT_TRUE(fade.dark());
        fade.fadeFromBlack(0.5);
        EXPECT_FALSE(fade.dark());
        fade.releaseReservation();
        EXPECT_FALSE(fade.reserved());

        // A caller that never fades back: the screens come back when the reservation runs out.
        EXPECT_TRUE(fade.acquireReservation(1.0));
        fade.fadeToBlack(0.5);
        clock.advance(0.9);
        EXPECT_TRUE(fade.dark());
        clock.advance(0.2);
        EXPECT_FALSE(fade.dark());
        EXPECT_FALSE(fade.reserved());
        EXPECT_TRUE(fade.acquireReservation(1.0));
    }
    clock.advance(5.0); // the timer of a fade that is gone does nothing
    platform::DisplayFade::setSleeperForTesting(nullptr);
    platform::Clock::setCurrentForTesting(nullptr);
}
