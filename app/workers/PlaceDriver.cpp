#include "PlaceDriver.h"

#include "WorkerHost.h"

#include <MainThread.h>
#include <ObjectManager.h>
#include <PlaceTags.h>

#include <algorithm>
#include <cmath>

using platform::MainThread;

PlaceDriver::PlaceDriver(WorkerHost &host)
    : m_host(host)
{ }

void PlaceDriver::placeExistingPhotosInBackground()
{
    if (busy() || m_threads.stopping() || PlaceTags::shared().existingPhotosPlaced())
        return;
    m_threads.start([this] { placeExistingPhotos(); });
}

void PlaceDriver::placeExistingPhotos()
{
    // The photos still to place: those the run covers that an earlier run, stopped by a quit, did not reach.
    QList<double> ids;
    MainThread::performAndWait([&ids] {
        PlaceTags &tags = PlaceTags::shared();
        QList<double> held;
        for (const PhotoPtr &photo : ObjectManager::sharedManager().photos())
            if (const double id = photo->objectId(); !std::isnan(id))
                held.append(id);
        std::sort(held.begin(), held.end());
        if (!tags.existingPhotosThrough())
            tags.setExistingPhotosThrough(held.isEmpty() ? -1 : held.last());
        const double through = *tags.existingPhotosThrough();
        const double placedThrough = tags.existingPhotosPlacedThrough();
        for (const double id : std::as_const(held))
            if (id > placedThrough && id <= through)
                ids.append(id);
    });
    for (qsizetype first = 0; first < ids.size(); first += PhotosPerBatch) {
        if (m_threads.stopping())
            return;
        const QList<double> batchIds = ids.mid(first, PhotosPerBatch);
        // The photos are looked up again on the main thread: one may have left the library meanwhile.
        QList<PhotoPtr> batch;
        MainThread::performAndWait([&] { batch = ObjectManager::sharedManager().photosForIds(batchIds); });
        bool tableUnreadable = false;
        const auto places = PlaceTags::placesOf(batch, &tableUnreadable);
        if (tableUnreadable) {
            // Nothing is marked done: once the table can be read again, a later run places these photos.
            MainThread::performAndWait([this] { m_host.placesNotNamed(); });
            return;
        }
        int placed = 0;
        // The batch's tags and the mark of how far the run has gone change together: a save holds both or
        // neither.
        MainThread::performAndWait([&] {
            PlaceTags &tags = PlaceTags::shared();
            placed = tags.tagPhotos(places);
            tags.setExistingPhotosPlacedThrough(batchIds.last());
        });
        if (placed > 0)
            m_host.markLibraryDue();
    }
    // The record says so with the next save, which writes it even when the library did not change.
    MainThread::performAndWait([] { PlaceTags::shared().setExistingPhotosPlaced(); });
}
