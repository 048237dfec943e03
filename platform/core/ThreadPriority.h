#pragma once

namespace platform {

// Scheduling priorities on the scale of 0.0 (lowest) to 1.0 (highest), 0.5 being a thread's usual one.
// Linux keeps a nice value for each thread, and a thread starts with the nice value of the thread that
// started it: threads that a library starts for the caller afterwards (a software rasteriser's, say) run
// at the lowered priority too.
namespace ThreadPriority {

// The nice value for a priority: 0 at 0.5 and above (an ordinary user cannot raise a thread above its
// usual priority), 19 at 0.0, in proportion between.
int niceValue(double priority);
// Lowers the calling thread's priority to the given one (a thread already below it stays where it is); false
// when the system refused it (the thread keeps the one it had).
bool setForCurrentThread(double priority);

} // namespace ThreadPriority

} // namespace platform
