#include "LibraryOpening.h"

#include "LibraryLoadingIndicator.h"

#include <ObjectManager.h>
#include <Record.h>

#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <thread>

namespace {

bool running = false;

constexpr int ProgressMilliseconds = 40;

// The six collections the load fills, announced in the order the manager announces them when it reads itself.
const QString LibraryKeys[] = {ObjectManager::PhotosKey, ObjectManager::BoxesKey,  ObjectManager::TagsKey,
                               ObjectManager::GroupsKey, ObjectManager::EventsKey, ObjectManager::TrashKey};

// What the loading thread found, handed to the main thread once it has ended.
struct Outcome
{
    LibraryArchive::LoadResult result = LibraryArchive::LoadResult::Failed;
    QString error;
    // False when the load dropped the manager it filled (a damaged library leaves a fresh one).
    bool sameManager = true;
    std::atomic<bool> ended {false};
};

} // namespace

bool LibraryOpening::isRunning()
{
    return running;
}

LibraryArchive::LoadResult LibraryOpening::run(const QString &folder, QString *error,
                                               LibraryLoadingIndicator *indicator, const std::function<void()> &prepare)
{
    ObjectManager &library = ObjectManager::sharedManager(); // made here, on the main thread
    const RecordLookup *const filled = &library;
    running = true;

    LibraryArchive::LoadProgress progress;
    Outcome outcome;
    QEventLoop loop;
    QTimer ticker;
    ticker.setInterval(ProgressMilliseconds);
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        if (indicator)
            indicator->setFraction(progress.fraction());
        if (outcome.ended)
            loop.quit();
    });
    ticker.start();
    std::thread worker([&] {
        outcome.result = LibraryArchive::load(folder, &outcome.error, &progress);
        // Nothing makes a new manager before this: the main thread keeps its hands off the library.
        outcome.sameManager = RecordLookup::shared() == filled;
        if (prepare && outcome.sameManager && outcome.result == LibraryArchive::LoadResult::Loaded)
            prepare();
        outcome.ended = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // The loop also ends when the application is told to exit; the load is then waited for here.
    while (!outcome.ended && loop.exec(QEventLoop::ExcludeUserInputEvents) == 0 && !outcome.ended) { }
    worker.join();
    ticker.stop();
    if (indicator)
        indicator->setFraction(progress.fraction());
    running = false;

    // The manager leaves the announcement of what it read to the thread of its observers.
    if (outcome.sameManager && outcome.result == LibraryArchive::LoadResult::Loaded) {
        for (const QString &key : LibraryKeys)
            library.willChangeValueForKey(key);
        for (const QString &key : LibraryKeys)
            library.didChangeValueForKey(key);
        library.startFaceImagesHeldByRead();
    }
    if (error)
        *error = outcome.error;
    return outcome.result;
}
