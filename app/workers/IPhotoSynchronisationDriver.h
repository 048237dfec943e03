#pragma once

#include "WorkerThreads.h"

#include <QDateTime>
#include <QString>

#include <functional>

class FaceDetectionDriver;
class WorkerActivity;
class WorkerHost;

// Keeps a library in iPhoto mode in step with iPhoto's library: reads its "AlbumData.xml" when it changed
// since the last completed synchronisation (or when the library is empty), merges every photo whose picture
// is there and every roll, moves the photos iPhoto no longer has to the trash, and then runs face detection
// on its own thread. Progress and Cancel as for an import.
class IPhotoSynchronisationDriver
{
public:
    IPhotoSynchronisationDriver(WorkerHost &host, WorkerActivity &activity, FaceDetectionDriver &faces);

    // Where "AlbumData.xml" is: in the folder the setting "KXPrefIPhotoLibraryFolder" names when it is set,
    // else in the library folder named by iPhoto's preferences file under the home folder.
    static QString iPhotoAlbumDataPath();
    // iPhoto's major version from its version text ("6.0.5" gives 6); 0 without one.
    static int majorVersion(const QString &versionText);

    // Main thread: starts the worker on a thread of its own.
    void synchWithIPhotoInBackground(bool force = false);
    // The worker's body, on the calling thread. force reads iPhoto's file even when it has not changed.
    void synchWithIPhoto(bool force = false);

    // The program is quitting: a running worker ends after its current item and none starts any more.
    void stop() { m_threads.stop(); }
    // Main thread: returns once every thread the driver started has ended (the event loop turns meanwhile).
    void join() const { m_threads.join(); }
    bool busy() const;

    // Called on the worker before each iPhoto photo is merged, so that a test can hold the worker there.
    void setWillMergePhotoForTesting(std::function<void(int index)> hook) { m_willMergePhoto = std::move(hook); }

    static const QString LibraryFolderKey;
    static const QString LibModDateKey;

private:
    bool merge(const QString &albumData, const QDateTime &fileDate, bool libraryWasEmpty);
    // The host tells the user that the version is too old; the file is not read again until it changes.
    void refuseVersion(const QString &version, const QDateTime &fileDate);
    WorkerHost &m_host;
    WorkerActivity &m_activity;
    FaceDetectionDriver &m_faces;
    WorkerThreads m_threads;
    std::function<void(int index)> m_willMergePhoto;
};
