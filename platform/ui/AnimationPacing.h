#pragma once

#include <functional>

namespace platform {

// Time and pauses for the blocking animations. They run on the main thread without running its event
// loop, so nothing queued can interfere; the time comes from platform::Clock (a test installs a
// ManualClock) and the pause between frames from a sleeper that a test replaces (typically with one
// that advances its ManualClock), so tests never wait for real time.
class AnimationPacing
{
public:
    static double now();
    static void sleep(double seconds);
    // nullptr goes back to really sleeping.
    static void setSleeperForTesting(std::function<void(double)> sleeper);

    // Draws every visible window whose views were marked for display: the display pass the event
    // loop would make, made from inside a blocking animation.
    static void displayAllWindows();

    // Raises the calling thread's priority for the run of an animation and restores it afterwards
    // (best effort: the system may refuse).
    class PriorityBoost
    {
    public:
        PriorityBoost();
        ~PriorityBoost();
        PriorityBoost(const PriorityBoost &) = delete;
        PriorityBoost &operator=(const PriorityBoost &) = delete;

    private:
        int m_previous;
    };
};

} // namespace platform
