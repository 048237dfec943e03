#include "FacePictureCache.h"

#include "Box.h"
#include "ObjectManager.h"
#include "Photo.h"
#include "Utilities.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

constexpr int Readers = 2;

qint64 keyFor(double boxId)
{
    return qint64(boxId);
}

qsizetype costInKiB(const platform::Image &image)
{
    if (!image)
        return 1;
    const QSizeF size = image.size();
    return std::max<qsizetype>(1, qsizetype(size.width() * size.height() * 4 / 1024));
}

} // namespace

FacePictureCache::FacePictureCache(qsizetype maxKiB)
    : m_pictures(maxKiB)
{
    m_readers.setMaxThreadCount(Readers);
    // Arrivals are handled on the main thread, whichever thread made the cache.
    if (QCoreApplication *app = QCoreApplication::instance(); app && thread() != app->thread())
        moveToThread(app->thread());
}

FacePictureCache::~FacePictureCache()
{
    m_readers.clear();
    m_readers.waitForDone();
}

FacePictureCache::Picture FacePictureCache::pictureForBox(const std::shared_ptr<Box> &box)
{
    if (!box || !box->hasFaceScaleRect())
        return {State::Ready, {}};
    const qint64 key = keyFor(box->boxId());
    if (const platform::Image *kept = m_pictures.object(key))
        return {State::Ready, *kept};
    if (m_reading.contains(key))
        return {};
    const quint64 read = ++m_reads;
    m_reading.insert(key, {read, box});
    m_readers.start([this, key, read, path = box->imagePath()] {
        const bool found = QFileInfo(path).isFile();
        const platform::Image image = found ? Utilities::thumbnailFromPath(path, -1) : platform::Image();
        QMetaObject::invokeMethod(
            this, [this, key, read, image, found] { arrived(key, read, image, found); }, Qt::QueuedConnection);
    });
    return {};
}

void FacePictureCache::arrived(qint64 key, quint64 read, const platform::Image &image, bool fileFound)
{
    const auto reading = m_reading.constFind(key);
    // A read that was forgotten meanwhile has been asked for again (or not at all).
    if (reading == m_reading.constEnd() || reading->read != read)
        return;
    platform::Image picture = image;
    // Without its file the face shows its small stored picture, as the box's image does.
    if (!fileFound)
        if (const std::shared_ptr<Box> box = reading->box.lock())
            picture = Photo::redrawnFastThumbnail(
                ObjectManager::sharedManager().fastBoxGridThumbnailBitmapImageRepForBox(box));
    m_reading.erase(reading);
    m_pictures.insert(key, new platform::Image(picture), costInKiB(picture));
    emit pictureArrived(key);
}

void FacePictureCache::forget(double boxId)
{
    const qint64 key = keyFor(boxId);
    const bool known = m_pictures.remove(key);
    if (m_reading.remove(key) || known)
        emit pictureArrived(key); // whoever showed or awaited it asks again
}

void FacePictureCache::clear()
{
    m_pictures.clear();
    m_reading.clear();
}

void FacePictureCache::waitForReads()
{
    m_readers.waitForDone();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}
