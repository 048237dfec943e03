#pragma once

#include "WorkerThreads.h"

#include <ItemList.h>
#include <Photo.h>

#include <QList>

#include <functional>

// Makes the thumbnail files and fast grid images that the library's photos lack (an old library, a copied
// one, thumbnails deleted) in the background once the library is open, through the same picture services
// as the import; each photo is handed back on the main thread as its thumbnail arrives, so that the grid
// redraws it. The main thread only hands over the list of photos.
class MissingThumbnails
{
public:
    // Main thread: a photo whose thumbnail was just made.
    using MadeHandler = std::function<void(const PhotoPtr &photo)>;

    explicit MissingThumbnails(MadeHandler made);
    ~MissingThumbnails();

    // Main thread: looks for the photos without a thumbnail file on a thread of its own and makes theirs.
    // A run still going is stopped first.
    void start(const QList<PhotoPtr> &photos);
    // The same for a grid's list, as it is (shared, not copied); what is no photo in it is passed over.
    void start(const ItemList &records);
    // The program is quitting: the worker ends after its current photo.
    void stop() { m_threads.stop(); }
    // Main thread: returns once the worker has ended (the event loop turns meanwhile).
    void join() const { m_threads.join(); }
    bool running() const { return m_threads.running() > 0; }

    // Whether the photo needs a thumbnail made: its picture is there, its thumbnail file is not, and it
    // is no iPhoto photo (whose thumbnail is iPhoto's). Any thread.
    static bool lacksThumbnail(Photo &photo);

private:
    template<class List> void startWith(const List &photos);

    MadeHandler m_made;
    WorkerThreads m_threads;
    std::shared_ptr<std::atomic<bool>> m_cancel;
};
