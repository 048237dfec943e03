/*
 * Splits work over short-lived threads: runShares() starts and joins them, and runPieces() adds an
 * atomic counter from which the workers draw piece numbers until none are left.
 */
#include "Parallel.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {

size_t parallelShares()
{
    // hardware_concurrency() may answer 0 when the count is unknown; that becomes one share.
    return std::max<size_t>(1, std::min<size_t>(8, std::thread::hardware_concurrency()));
}

void runShares(size_t shares, const std::function<void(size_t)> &work)
{
    std::vector<std::thread> threads;
    try {
        for (size_t share = 1; share < shares; ++share)
            threads.emplace_back(work, share);
    } catch (const std::system_error &) {
        // No more threads to be had: the shares without one run below.
    }
    // With 5 shares and 2 threads started, shares 3 and 4 run here.
    for (size_t share = threads.size() + 1; share < shares; ++share)
        work(share);
    if (shares > 0)
        work(0);
    for (std::thread &thread : threads)
        thread.join();
}

void runPieces(size_t pieces, const std::function<void(size_t piece, size_t worker)> &work)
{
    std::atomic<size_t> next {0};
    runShares(std::min(pieces, parallelShares()), [&](size_t worker) {
        for (size_t piece = next++; piece < pieces; piece = next++)
            work(piece, worker);
    });
}

} // namespace platform
