#pragma once

#include "ImportReport.h"
#include "WorkerThreads.h"

#include <Photo.h>

#include <QList>

#include <functional>

class WorkerActivity;
class WorkerHost;

// Reads the names, ratings and places other organisers wrote for photos already in the library (File > Read Names
// from Files) on a thread of its own: each picture and its sidecars are read there, and what they hold is put on
// its photo on the main thread, whole, one photo at a time, so that the window stays responsive. The work's bar
// moves with the photos; its Cancel stops the reading before the next photo: the photos read keep what they took
// (each photo one step of undo), the others are left as they were.
class NamesReadDriver
{
public:
    struct Outcome
    {
        ImportReport report;
        int photos = 0; // asked for
        int read = 0; // gone through: read, found missing or gone from the library meanwhile
        bool cancelled = false;
    };
    using Ended = std::function<void(const Outcome &outcome)>;

    NamesReadDriver(WorkerHost &host, WorkerActivity &activity);

    // Main thread: raises the bar and reads the photos' files, unless a reading runs already (false then). `ended`
    // is called on the main thread once the reading is over, whole or cancelled; not when the quit stopped it.
    bool read(const QList<PhotoPtr> &photos, Ended ended);
    bool busy() const { return m_threads.running() > 0; }
    void stop() { m_threads.stop(); }
    void join() const { m_threads.join(); }

private:
    void readAll(const QList<PhotoPtr> &photos, const Ended &ended);

    WorkerHost &m_host;
    WorkerActivity &m_activity;
    WorkerThreads m_threads;
};
