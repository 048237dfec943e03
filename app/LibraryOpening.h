#pragma once

#include <LibraryArchive.h>

#include <QString>

#include <functional>

class LibraryLoadingIndicator;

// Opens the library file on a thread of its own while the main thread keeps turning its event loop: the
// window repaints, resizes and moves, and the loading tab's bar shows how far the load has come.
//
// The load fills the shared object manager, which nothing on the main thread may read until it has ended:
// the library's observers hear of it once the load is over (the manager announces nothing off their
// thread), and the user's keys and clicks wait in the queue meanwhile; they are handled, in order, once the
// library is open. A quit that comes another way (closing the window, a signal) waits for the end of the
// load as well (AppController::deferQuitWhileOpening).
class LibraryOpening
{
public:
    // Loads the package folder's library, answering what LibraryArchive::load answers; `indicator` shows
    // the progress. `prepare` runs on the loading thread once the library is in, while it is still that
    // thread's alone: what the first screen needs of the whole library (counts, sorted lists) is made there
    // rather than on the main thread, which goes on drawing meanwhile.
    static LibraryArchive::LoadResult run(const QString &folder, QString *error, LibraryLoadingIndicator *indicator,
                                          const std::function<void()> &prepare = {});
    // True while a load runs (main thread).
    static bool isRunning();
};
