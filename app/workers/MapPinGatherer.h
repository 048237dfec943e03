#pragma once

#include "WorkerThreads.h"

#include <Photo.h>

#include <QList>

#include <atomic>
#include <functional>
#include <memory>

// Reads the positions of the photos for the map on a thread of its own, a slice at a time, and hands each slice
// to the main thread as it comes: a picture whose metadata is not in memory yet has its file read, which for a
// large library would hold the window for seconds.
class MapPinGatherer
{
public:
    struct Position
    {
        double latitude;
        double longitude;
        double photoId;
    };
    // Main thread: a slice of positions, and whether it is the run's last.
    using Deliver = std::function<void(const QList<Position> &slice, bool last)>;

    MapPinGatherer() = default;
    ~MapPinGatherer();
    MapPinGatherer(const MapPinGatherer &) = delete;
    MapPinGatherer &operator=(const MapPinGatherer &) = delete;

    // Main thread: gathers the photos' positions. A run under way is dropped: none of its slices comes after.
    void gather(QList<PhotoPtr> photos, Deliver deliver);
    bool busy() const { return m_threads.running() > 0; }
    // Main thread: drops the run under way and waits for its thread to end.
    void stopAndJoin();

    static constexpr int PhotosPerSlice = 2000;

private:
    struct Run
    {
        std::atomic<bool> dropped {false};
    };

    WorkerThreads m_threads;
    std::shared_ptr<Run> m_run;
};
