#include "MapPinGatherer.h"

#include <MainThread.h>
#include <Metadata.h>

using platform::MainThread;

MapPinGatherer::~MapPinGatherer()
{
    stopAndJoin();
}

void MapPinGatherer::gather(QList<PhotoPtr> photos, Deliver deliver)
{
    if (m_run)
        m_run->dropped = true;
    auto run = std::make_shared<Run>();
    m_run = run;
    m_threads.start([run, photos = std::move(photos), deliver = std::move(deliver)] {
        qsizetype first = 0;
        do {
            QList<Position> slice;
            const qsizetype end = std::min(photos.size(), first + PhotosPerSlice);
            for (; first < end && !run->dropped; ++first) {
                const PhotoPtr &photo = photos.at(first);
                const std::shared_ptr<Metadata> metadata = photo ? photo->metadata() : nullptr;
                if (const auto position = metadata ? metadata->position() : std::nullopt)
                    slice.append({position->latitude, position->longitude, photo->objectId()});
            }
            if (run->dropped)
                return;
            const bool last = first >= photos.size();
            // Delivered on a later turn of the main thread, unless the run was dropped meanwhile.
            MainThread::performAsync([run, deliver, slice = std::move(slice), last] {
                if (!run->dropped)
                    deliver(slice, last);
            });
        } while (first < photos.size());
    });
}

void MapPinGatherer::stopAndJoin()
{
    if (m_run)
        m_run->dropped = true;
    m_threads.join();
}
