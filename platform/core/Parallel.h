#pragma once

#include <cstddef>
#include <functional>

namespace platform {

// How many shares a large piece of work is split into: one per core, at most eight.
size_t parallelShares();

// Runs work(0) ... work(shares - 1), each share on a thread of its own and share 0 on the calling thread,
// and returns when all are done. Shares that get no thread (the system has none to give) run here too.
void runShares(size_t shares, const std::function<void(size_t)> &work);

} // namespace platform
