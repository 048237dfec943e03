#include "ThreadPriority.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform::ThreadPriority {

int niceValue(double priority)
{
    if (std::isnan(priority) || priority >= 0.5)
        return 0;
    return int(std::lround((0.5 - std::max(priority, 0.0)) / 0.5 * 19));
}

bool setForCurrentThread(double priority)
{
    // On Linux the "process" of setpriority is a thread id, so this reaches the calling thread only.
    const auto thread = id_t(syscall(SYS_gettid));
    const int wanted = niceValue(priority);
    // A thread that already runs lower (the whole program started with nice, say) stays there.
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, thread);
    if (errno == 0 && current >= wanted)
        return true;
    return setpriority(PRIO_PROCESS, thread, wanted) == 0;
}

} // namespace platform::ThreadPriority
