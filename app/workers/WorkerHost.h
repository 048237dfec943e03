#pragma once

#include "ImportReport.h"

#include <Photo.h>

#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

// What the import, the iPhoto synchronisation, the face detection and the reading of names ask of the shell around them: a bar that
// shows a work's progress and carries the user's Cancel back, the library marked due for saving, the grids and
// the status line brought up to date around a batch of photos, and the shell's steps once a work has ended. The
// workers open no window of their own: what the user must hear beyond a bar, the host says.
// The program's host is the application controller; each body here is what a program without a window does.
class WorkerHost
{
public:
    enum class Work { Import, Synchronisation, Detection, Names };

    // A work's bar as its worker sees it.
    class Progress
    {
    public:
        virtual ~Progress() = default;
        // Moves the band to the share done (0 to 1). Main thread.
        virtual void show(float done) { (void)done; }
        // Whether the user asked the work to stop: its Cancel, and for the detection also its bar closed. Any
        // thread.
        virtual bool cancelled() const { return false; }
    };

    virtual ~WorkerHost() = default;

    // --- Progress. Any thread.
    // Raises the work's bar (the detection's counts the photos queued and the faces found).
    virtual void showProgress(Work work, qsizetype total)
    {
        (void)work;
        (void)total;
    }
    // What the worker reports to, as the bars are now: the import's bar wherever it waits, the
    // synchronisation's only when it is in front, the detection's for as long as it waits. A bar that is not
    // there has no band and no Cancel (the detection's then stops its run).
    virtual std::shared_ptr<Progress> progress(Work work)
    {
        (void)work;
        return std::make_shared<Progress>();
    }
    // The import's bar (raised when it is not there) says that the folder is being searched for pictures and how
    // many files were seen in it so far; an empty folder gives the bar back its own text.
    virtual void showSearchProgress(const QString &folder, qint64 files)
    {
        (void)folder;
        (void)files;
    }
    // Closes the work's bar: the detection's wherever it waits (a running detection stops at its next photo),
    // the import's and the synchronisation's when they are in front.
    virtual void closeProgress(Work work) { (void)work; }
    // A detection's run is over, its queue worked or stopped: the faces its bar counted are told. Main thread.
    virtual void tellFacesFound() { }

    // --- Saving. Any thread.
    // The library archive is due for the next save.
    virtual void markLibraryDue() { }
    // Faces were described (FaceDescriptorStore): their descriptors are due for a save. Main thread.
    virtual void facesDescribed(int count) { (void)count; }
    // Faces were to be described but the descriptor model is missing or damaged (the reason is in the log). Told
    // once a run of the program; the detection goes on. Main thread.
    virtual void recognitionUnavailable() { }
    // The library's descriptors were read (FaceDescriptorStore): what is known of its faces changed. Main thread.
    virtual void descriptorsOpened() { }

    // --- The grids and the window. Main thread.
    // Before a batch of photos enters the library: the photos are listed in the order they entered it.
    virtual void batchWillStart() { }
    // Adds to the library without the window redrawing for each change that the addition announces.
    virtual void addWithoutRedraw(const std::function<void()> &add) { add(); }
    // The library's photo count changed without the grids being told (the status line says it).
    virtual void photoCountChanged() { }
    // After a batch: the photos are listed in the user's order again.
    virtual void batchEnded() { }
    // The photo's cell shows what the detection found (while the photo grid is in front).
    virtual void photoDetected(const PhotoPtr &photo) { (void)photo; }
    // The photo grid is drawn again whole (its marks of photos that wait for a detection).
    virtual void redrawPhotoGrid() { }
    // Into the library's main view (out of the setup shown over an empty library).
    virtual void showLibrary() { }
    // The first step of the getting-started guide, once ever.
    virtual void showFirstGuideStep() { }
    // Puts the photos into the photo grid's order.
    virtual void sortLikePhotoGrid(QList<PhotoPtr> &photos) const { (void)photos; }

    // --- The end. Main thread.
    // The work has ended (the import and the synchronisation before their face detection): the window shows
    // what it brought, and when it changed the library and the program is not quitting, the library is written
    // at once (saveNow). Answers whether what the work brought is kept: false when that save failed.
    virtual bool workEnded(Work work, bool saveNow)
    {
        (void)work;
        (void)saveNow;
        return true;
    }
    // Why the last save failed, in the words the user reads (empty when it did not fail).
    virtual QString lastSaveCause() const { return QString(); }
    // An import is over, its face detection too: what it did, for the user (a bar names the files it did not take,
    // unless the program is quitting) and for whoever launched it.
    virtual void importEnded(const ImportReport &report, bool quitting)
    {
        (void)report;
        (void)quitting;
    }
    // iPhoto's library is of a version older than the synchronisation reads (its version text given): the user
    // hears that it is not synchronised.
    virtual void refuseSynchronisation(const QString &iPhotoVersion) { (void)iPhotoVersion; }
    // Photos have positions but the table that names places could not be read: the user hears it, once a run.
    virtual void placesNotNamed() { }
};
