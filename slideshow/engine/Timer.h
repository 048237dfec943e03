#pragma once

#include <functional>

// The slideshow's clock. Intervals come from a steady clock (the platform clock, which tests replace),
// so wall-clock jumps never make an elapsed time negative or huge; the movie renderer installs a frame
// clock instead.
class Timer
{
public:
    // Seconds on a steady scale.
    static double getCurrentTime();
    static double computeElapsedTimeFrom(double start) { return getCurrentTime() - start; }
    static double computeElapsedTimeFrom(double start, double end) { return end - start; }

    // Installs a clock for the calling thread (empty: back to the platform clock).
    static void setTimeSource(std::function<double()> source);
};
