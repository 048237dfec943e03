/*
 * Walks a list of photos on a worker thread, going over to the main thread to look at or change
 * them. For each photo a first main-thread step takes its path, name and metadata, its files are
 * then read on the worker, and a second main-thread step applies what was found. One Outcome
 * gathers the counts and notes of all the photos and goes to the callback after the bar has
 * closed.
 */
#include "NamesReadDriver.h"

#include "WorkerActivity.h"
#include "WorkerHost.h"

#include <MainThread.h>
#include <Metadata.h>
#include <NamesFromFiles.h>
#include <ObjectManager.h>
#include <XmpNames.h>

#include <QCoreApplication>
#include <QFileInfo>

using platform::MainThread;
using Work = WorkerHost::Work;

NamesReadDriver::NamesReadDriver(WorkerHost &host, WorkerActivity &activity)
    : m_host(host)
    , m_activity(activity)
{ }

bool NamesReadDriver::read(const QList<PhotoPtr> &photos, Ended ended)
{
    if (busy() || m_threads.stopping() || photos.isEmpty())
        return false;
    m_host.showProgress(Work::Names, photos.size());
    // Entered before the thread starts, so the activity counts the reading by the time read()
    // returns; the leave() at the thread's end balances it.
    m_activity.enter(WorkerActivity::Worker::Names);
    m_threads.start([this, photos, ended = std::move(ended)] {
        readAll(photos, ended);
        m_activity.leave(WorkerActivity::Worker::Names);
    });
    return true;
}

void NamesReadDriver::readAll(const QList<PhotoPtr> &photos, const Ended &ended)
{
    Outcome outcome;
    outcome.photos = int(photos.size());
    const std::shared_ptr<WorkerHost::Progress> bar = m_host.progress(Work::Names);
    for (qsizetype i = 0; i < photos.size() && !m_threads.stopping(); ++i) {
        if (bar->cancelled()) {
            outcome.cancelled = true;
            break;
        }
        const PhotoPtr &photo = photos[i];
        // What the files are read against is taken on the main thread: the photo may have left the library.
        QString path, name;
        std::shared_ptr<Metadata> metadata;
        MainThread::performAndWait([&] {
            if (!ObjectManager::sharedManager().photos().containsObject(photo))
                return;
            path = photo->imagePath();
            name = photo->lastKnownImageFileName();
            // The worker reads against its own Metadata object. It stays null when the photo has
            // left, and the check below skips the photo then.
            metadata = std::make_shared<Metadata>(*photo->metadata());
        });
        ++outcome.read;
        if (!metadata)
            continue;
        if (path.isEmpty() || !QFileInfo(path).isFile()) {
            outcome.report.nameNotes.append(
                {name, QCoreApplication::translate("NamesReadDriver", "the picture is missing")});
            continue;
        }
        const platform::XmpPeople people = XmpNames::read(path, *metadata);
        // The photo takes all its files hold, in one turn of the event loop, or nothing.
        MainThread::performAndWait([&] {
            // Both threads write to outcome without a lock: the worker waits in performAndWait
            // while this step runs.
            if (ObjectManager::sharedManager().photos().containsObject(photo)) {
                XmpNames::addPosition(*photo->metadata(), people);
                outcome.report.addNames(path, people.problems, NamesFromFiles::apply(photo, people, false));
            }
            bar->show(float(i + 1) / float(photos.size()));
        });
    }
    // Photos found missing or gone count too; a cancel before the first photo leaves the library
    // unmarked.
    if (outcome.read > 0)
        m_host.markLibraryDue();
    const bool quitting = m_threads.stopping();
    MainThread::performAndWait([&] {
        m_host.closeProgress(Work::Names);
        if (!quitting && ended)
            ended(outcome);
    });
}
