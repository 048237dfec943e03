#pragma once

#include "WorkerThreads.h"

#include "ImportReport.h"

#include <Photo.h>

#include <QList>
#include <QMutex>
#include <QStringList>
#include <QThreadPool>
#include <QWaitCondition>

#include <functional>
#include <memory>

class FaceDetectionDriver;
class WorkerActivity;
class WorkerHost;

// Brings pictures into the library: the paths the user chose in the import panel or dropped on the photo
// grid are searched for picture files, and one worker adds a photo for each readable picture on the main
// thread, reports progress to the host's import bar (whose Cancel stops it after the current file), has
// events made for the new photos and then runs face detection on its own thread. Paths that arrive while
// it runs join its queue.
//
// Reading a picture (checking that it decodes, its properties, its thumbnail) runs ahead of the worker in a
// pool of one thread per core; photos still enter the library one by one, in queue order. Photos prepared
// ahead of a cancel never enter it, and the files made for them are removed. Once the face detection is over,
// the host hears what the import did (WorkerHost::importEnded).
class ImportDriver
{
public:
    ImportDriver(WorkerHost &host, WorkerActivity &activity, FaceDetectionDriver &faces);
    ~ImportDriver();

    // Imports the paths: the one way in. The import counts as running from this request on, so the paths join
    // the import under way (or one asked for just before, whose worker has not read its queue to the end), else a
    // worker starts for them. The paths are searched on a thread of the driver's. Main thread.
    void importPaths(const QStringList &paths);
    // The program is quitting: a running worker ends after its current item and none starts any more.
    void stop() { m_threads.stop(); }
    // Main thread: returns once every thread the driver started has ended (the event loop turns meanwhile).
    void join() const { m_threads.join(); }
    // Removes the files of the package that no photo or face of the library (the trash included) names.
    void consolidateLibrary();

    // Whether a request or a worker is between its start and the end of its face detection.
    bool busy() const;
    QStringList pathsToLoad() const;
    int poolSize() const { return m_pool.maxThreadCount(); }
    void setPoolSize(int threads) { m_pool.setMaxThreadCount(threads); }

    // A picture read ahead of its turn (defined with the worker).
    struct PreparedPhoto;

    // Called on the worker before it looks at the queue's file at the index, and once more with the index past
    // the files it has taken in (at the queue's end, or before it waits for requests still searching), so that a
    // test can hold the worker there.
    void setWillImportFileForTesting(std::function<void(int index)> hook) { m_willImportFile = std::move(hook); }
    // Called on a request's thread before its paths are searched, so that a test can hold the request there.
    void setWillSearchPathsForTesting(std::function<void(const QStringList &paths)> hook)
    {
        m_willSearchPaths = std::move(hook);
    }

private:
    struct Prepared;
    // Expands the paths into picture files and queues them, with the reasons for what is not taken. The request
    // that starts the import raises its bar at once, which tells how the search goes. Request's thread.
    void addPathsToLoad(const QStringList &paths, bool showsBar);
    // The worker's body, on the calling thread, which has claimed the import.
    void importClaimed();
    // Imports the queued paths; answers those whose photos came in, and gives their photos.
    QStringList importQueue(QList<PhotoPtr> *added, ImportReport &report);
    // Paths queued after the worker had read its queue to the end are imported by a new run. Worker thread.
    void importLeftPaths();
    // What is not searched for pictures, and why: the library package or anything inside one. Empty otherwise.
    static QString refusal(const QString &path);
    static QString libraryItselfReason();
    // How often the bar tells how far the search of a folder has come.
    static constexpr int SearchProgressMilliseconds = 150;
    QString pathAt(int index, int *count) const;
    // As pathAt, but while requests are still searching their paths and the queue holds none at the index, waits
    // for them: what they find joins this run. Worker thread.
    QString nextPathAt(int index, int *count);
    WorkerHost &m_host;
    WorkerActivity &m_activity;
    FaceDetectionDriver &m_faces;
    QThreadPool m_pool;
    WorkerThreads m_threads;
    mutable QMutex m_queueLock;
    QWaitCondition m_pathsQueued; // with m_queueLock
    QStringList m_pathsToLoad;
    QList<ImportReport::NotImported> m_notImported; // guarded by m_queueLock
    int m_requestsSearching = 0; // guarded by m_queueLock
    std::function<void(int index)> m_willImportFile;
    std::function<void(const QStringList &paths)> m_willSearchPaths;
};
