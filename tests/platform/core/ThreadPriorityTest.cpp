#include <ThreadPriority.h>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

int currentNice()
{
    return getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)));
}

} // namespace

TEST(ThreadPriority, NiceValues)
{
    const struct
    {
        double priority;
        int nice;
    } cases[] = {{1.0, 0}, {0.5, 0}, {0.3, 8}, {0.0, 19}, {-2.0, 19}, {std::nan(""), 0}};
    for (const auto &c : cases)
        EXPECT_EQ(platform::ThreadPriority::niceValue(c.priority), c.nice) << c.priority;
}

// The priority is the calling thread's alone, and the threads it starts afterwards take it on (the movie
// renderer relies on that for the rasteriser's threads).
TEST(ThreadPriority, ReachesTheCallingThreadAndTheThreadsItStarts)
{
    const int before = currentNice();
    int lowered = -100;
    int started = -100;
    std::thread([&] {
        ASSERT_TRUE(platform::ThreadPriority::setForCurrentThread(0.3));
        lowered = currentNice();
        std::thread([&] { started = currentNice(); }).join();
    }).join();
    EXPECT_EQ(lowered, std::max(before, 8));
    EXPECT_EQ(started, lowered);
    EXPECT_EQ(currentNice(), before);
}
