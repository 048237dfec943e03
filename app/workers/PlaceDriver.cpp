#include "PlaceDriver.h"

#include "WorkerHost.h"

#include <MainThread.h>
#include <ObjectManager.h>
#include <PlaceTags.h>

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
    QList<double> ids;
    MainThread::performAndWait([&ids] {
        for (const PhotoPtr &photo : ObjectManager::sharedManager().photos())
            ids.append(photo->objectId());
    });
    for (qsizetype first = 0; first < ids.size(); first += PhotosPerBatch) {
        if (m_threads.stopping())
            return;
        // The photos are looked up again on the main thread: one may have left the library meanwhile.
        QList<PhotoPtr> batch;
        MainThread::performAndWait([&] {
            batch = ObjectManager::sharedManager().photosForIds(ids.mid(first, PhotosPerBatch));
        });
        const auto places = PlaceTags::placesOf(batch);
        if (places.isEmpty())
            continue;
        int placed = 0;
        MainThread::performAndWait([&] { placed = PlaceTags::shared().tagPhotos(places); });
        if (placed > 0)
            m_host.markLibraryDue();
    }
    // The record says so with the next save, which writes it even when the library did not change.
    MainThread::performAndWait([] { PlaceTags::shared().setExistingPhotosPlaced(); });
}
