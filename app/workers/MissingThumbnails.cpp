#include "MissingThumbnails.h"

#include <MainThread.h>
#include <PictureServices.h>

#include <QThread>

MissingThumbnails::MissingThumbnails(MadeHandler made)
    : m_made(std::move(made))
{ }

MissingThumbnails::~MissingThumbnails()
{
    if (m_cancel)
        *m_cancel = true;
    stop();
    // The worker never waits for the main thread, so its end is waited for without turning the event loop,
    // which would run queued work of an owner that is going away.
    while (running())
        QThread::msleep(1);
}

bool MissingThumbnails::lacksThumbnail(Photo &photo)
{
    // An iPhoto photo has iPhoto's thumbnail unless its entry came without proportions (see generateThumbForPhoto).
    return (photo.guid().isEmpty() || !(photo.aspectRatio() > 0.0f)) && !photo.thumbExists() && photo.imageExists();
}

template<class List> void MissingThumbnails::startWith(const List &photos)
{
    if (m_cancel)
        *m_cancel = true; // a library opened again: the earlier run's photos are no longer the library's
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    if (photos.isEmpty())
        return;
    m_threads.start([this, photos, cancel = m_cancel] {
        for (const auto &record : photos) {
            if (*cancel || m_threads.stopping())
                return;
            const PhotoPtr photo = std::dynamic_pointer_cast<Photo>(record);
            if (!photo || !lacksThumbnail(*photo))
                continue;
            PictureServices::current().generateThumbForPhoto(photo);
            photo->thumbExists(); // the photo remembers that it has one now
            platform::MainThread::performAsync([this, photo, cancel] {
                if (!*cancel && m_made)
                    m_made(photo);
            });
        }
    });
}

void MissingThumbnails::start(const QList<PhotoPtr> &photos)
{
    startWith(photos);
}

void MissingThumbnails::start(const ItemList &records)
{
    startWith(records);
}
