#pragma once

#include "WorkerThreads.h"

#include "ImportReport.h"

#include <Photo.h>

#include <QList>
#include <QMutex>
#include <QStringList>
#include <QThreadPool>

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
// ahead of a cancel never enter it, and the files made for them are removed.
class ImportDriver
{
public:
    ImportDriver(WorkerHost &host, WorkerActivity &activity, FaceDetectionDriver &faces);
    ~ImportDriver();

    // Imports the paths: starts the worker, or hands them to the one running. Main thread.
    void importPaths(const QStringList &paths);
    // Expands the paths into picture files and queues them. Any thread.
    void addPathsToLoad(const QStringList &paths);
    // The worker's body, on the calling thread. A worker started by importPaths has already claimed the
    // running flag (claimed); any other caller returns at once while an import runs.
    void loadFromHD(const QStringList &paths, bool claimed = false);
    // The program is quitting: a running worker ends after its current item and none starts any more.
    void stop() { m_threads.stop(); }
    // Main thread: returns once every thread the driver started has ended (the event loop turns meanwhile).
    void join() const { m_threads.join(); }
    // Removes the files of the package that no photo or face of the library (the trash included) names.
    void consolidateLibrary();

    // Whether a worker is between its start and the end of its face detection.
    bool busy() const;
    QStringList pathsToLoad() const;
    int poolSize() const { return m_pool.maxThreadCount(); }
    void setPoolSize(int threads) { m_pool.setMaxThreadCount(threads); }

    // A picture read ahead of its turn (defined with the worker).
    struct PreparedPhoto;

    // Called on the main thread at the end of every import, after its face detection, with what it did.
    void setImportEndedHandler(std::function<void(const ImportReport &)> handler)
    {
        m_importEnded = std::move(handler);
    }
    // Called on the worker before each file is looked at, so that a test can hold the worker there.
    void setWillImportFileForTesting(std::function<void(int index)> hook) { m_willImportFile = std::move(hook); }

private:
    struct Prepared;
    // Imports the queued paths; answers those whose photos came in, and gives their photos.
    QStringList importQueue(QList<PhotoPtr> *added);
    // Paths queued after the worker had read its queue to the end are imported by a new run. Worker thread.
    void importLeftPaths();
    // What is not searched for pictures, and why: the library package or anything inside one. Empty otherwise.
    static QString refusal(const QString &path);
    void reportImport(const ImportReport &report);
    QString pathAt(int index, int *count) const;
    WorkerHost &m_host;
    WorkerActivity &m_activity;
    FaceDetectionDriver &m_faces;
    QThreadPool m_pool;
    WorkerThreads m_threads;
    mutable QMutex m_queueLock;
    QStringList m_pathsToLoad;
    QList<ImportReport::NotImported> m_notImported; // guarded by m_queueLock
    std::function<void(int index)> m_willImportFile;
    std::function<void(const ImportReport &)> m_importEnded;
};
