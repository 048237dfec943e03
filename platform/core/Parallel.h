#pragma once

#include <cstddef>
#include <functional>

namespace platform {

// How many shares a large piece of work is split into: one per core, at most eight.
size_t parallelShares();

// Runs work(0) ... work(shares - 1), each share on a thread of its own and share 0 on the calling thread,
// and returns when all are done. Shares that get no thread (the system has none to give) run here too.
void runShares(size_t shares, const std::function<void(size_t)> &work);

// Runs work(piece, worker) for every piece 0 ... pieces - 1 on up to parallelShares() workers (worker 0 the
// calling thread), each worker taking the next piece in order as it finishes one: with more pieces than
// workers, a slow piece does not leave the other workers idle at the end.
void runPieces(size_t pieces, const std::function<void(size_t piece, size_t worker)> &work);

} // namespace platform
