#pragma once

#include "WorkerThreads.h"

class WorkerHost;

// Gives the photos a library held before it named places their place tags (PlaceTags), once for each library,
// on a thread of its own: the pictures' positions are read and named there, a batch at a time, and each batch is
// handed to the library on the main thread. A run stopped by a quit goes on where it stopped at the next opening.
class PlaceDriver
{
public:
    explicit PlaceDriver(WorkerHost &host);

    // Main thread: starts the run unless this library's photos were placed already or a run is going.
    void placeExistingPhotosInBackground();
    void stop() { m_threads.stop(); }
    void join() const { m_threads.join(); }
    bool busy() const { return m_threads.running() > 0; }

    static constexpr int PhotosPerBatch = 500;

private:
    void placeExistingPhotos();

    WorkerHost &m_host;
    WorkerThreads m_threads;
};
