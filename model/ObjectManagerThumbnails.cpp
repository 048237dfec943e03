// Thumbnail files and the two fast grid stores of the object manager.
#include "ObjectManager.h"

#include "BitmapFastArchive.h"
#include "FacePictureCache.h"
#include "KXDataDictionary.h"
#include "KXException.h"
#include "KXImageAdditions.h"
#include "LibraryFolders.h"
#include "LibraryPictureServices.h"
#include "Metadata.h"
#include "PictureServices.h"
#include "ReplaceFile.h"
#include "Utilities.h"

#include <QDebug>
#include <QSet>

#include <mutex>
#include <thread>

namespace {

constexpr int KXThumbMaxSize = 360;
constexpr int KXFastPhotoMaxSize = 48;
constexpr int KXFastBoxMaxSize = 48;
constexpr int kRebuildBatch = 100;

// Turns stored bytes into bitmaps that read their pixels straight from the bytes; bytes that are no valid
// fast archive (a damaged file) give nothing, and the grid makes the image again.
class FastGridDelegate : public KXDataDictionaryDelegate
{
public:
    QVariant objectWithData(const QByteArray &data, KXDataDictionary &) override
    {
        platform::BitmapImageRep rep = initWithFastArchiveData(NSData_FreePointer::fromByteArray(data), false);
        if (!rep)
            return {};
        return QVariant::fromValue(FastGridBitmap {rep});
    }
};

std::function<void(int)> &rebuildObserver()
{
    static std::function<void(int)> observer;
    return observer;
}

std::shared_ptr<KXDataDictionary> makeStore(const QString &path, KXDataDictionaryDelegate *delegate)
{
    auto store = std::make_shared<KXDataDictionary>(path);
    store->setDelegate(delegate);
    return store;
}

// A store whose data file cannot be opened or written (a symbolic link, a FIFO, a folder, no permission)
// costs the grids their fast images, never the work at hand: the failure is logged once per store and the
// caller goes on without the image.
void reportStoreFailure(KXDataDictionary &store, const KXException &failure)
{
    static std::mutex mutex;
    static QSet<QString> reported;
    const QString path = store.persistentStoreFilePath();
    std::lock_guard<std::mutex> lock(mutex);
    if (reported.contains(path))
        return;
    reported.insert(path);
    qWarning().noquote() << "The thumbnail store" << path << "cannot be used; going on without it:" << failure.what();
}

template<class Use> bool usingStore(KXDataDictionary &store, Use &&use)
{
    try {
        use();
        return true;
    } catch (const KXException &failure) {
        reportStoreFailure(store, failure);
        return false;
    }
}

bool storeFastImage(KXDataDictionary &store, const QString &path, int maxSize, double key)
{
    const KXImage image = Utilities::thumbnailFromPath(path, maxSize);
    if (!image)
        return false;
    const platform::BitmapImageRep rep = bitmapRepresentation(image);
    if (!rep)
        return false;
    QByteArray bytes;
    try {
        bytes = fastArchiveData(rep);
    } catch (const FastArchiveAssertion &) {
        return false;
    }
    return usingStore(store, [&] { store.setData(bytes, key); });
}

platform::BitmapImageRep bitmapFor(KXDataDictionary &store, double key, const std::function<bool()> &prepare)
{
    try {
        const QVariant object = store.objectForKey(key);
        if (object.canConvert<FastGridBitmap>())
            return object.value<FastGridBitmap>().rep;
    } catch (const KXException &) {
        usingStore(store, [&] { store.removeAllData(); }); // every image is made again on demand
    }
    if (!prepare())
        return {};
    platform::BitmapImageRep rep;
    usingStore(store, [&] {
        const QVariant object = store.objectForKey(key);
        if (object.canConvert<FastGridBitmap>())
            rep = object.value<FastGridBitmap>().rep;
    });
    return rep;
}

} // namespace

QString ObjectManager::fastPhotoGridThumbnailsPersistentStoreFilePath()
{
    return LibraryFolders::libraryDir() + QStringLiteral("/FastPhotoGridThumbnails.data");
}

QString ObjectManager::fastBoxGridThumbnailsPersistentStoreFilePath()
{
    return LibraryFolders::libraryDir() + QStringLiteral("/FastBoxGridThumbnails.data");
}

void ObjectManager::makeStores()
{
    // One converter serves every library: it holds no state, and a reader thread that still holds a store of
    // a library closed meanwhile may still turn its bytes into bitmaps.
    static const auto converter = std::make_shared<FastGridDelegate>();
    m_storeDelegate = converter;
    m_fastPhotoGridThumbnails = makeStore(fastPhotoGridThumbnailsPersistentStoreFilePath(), m_storeDelegate.get());
    m_fastBoxGridThumbnails = makeStore(fastBoxGridThumbnailsPersistentStoreFilePath(), m_storeDelegate.get());
}

std::shared_ptr<KXDataDictionary> ObjectManager::fastPhotoGridThumbnails() const
{
    std::lock_guard<std::mutex> lock(m_storesLock);
    return m_fastPhotoGridThumbnails;
}

std::shared_ptr<KXDataDictionary> ObjectManager::fastBoxGridThumbnails() const
{
    std::lock_guard<std::mutex> lock(m_storesLock);
    return m_fastBoxGridThumbnails;
}

void ObjectManager::generateThumbForPhoto(const PhotoPtr &photo, const QImage &decoded)
{
    if (!photo)
        return;
    // iPhoto's photos come with iPhoto's thumbnail and proportions; one that came without either gets both from
    // its picture, as an imported photo does, or its cell would wait for them for good.
    if (photo->guid().isEmpty() || !(photo->aspectRatio() > 0.0f) || !photo->thumbExists()) {
        const KXImage thumb = decoded.isNull() ? Utilities::thumbnailFromPath(photo->imagePath(), KXThumbMaxSize)
                                               : Utilities::thumbnailFromDecoded(decoded, KXThumbMaxSize);
        if (thumb) {
            const QSizeF size = thumb.size();
            if (photo->aspectRatio() == 0.0f && size.height() > 0)
                photo->setAspectRatio(float(size.width() / size.height()));
            // The picture's EXIF goes along (the image layer leaves out the maker's notes and the embedded
            // thumbnail, sets the written size and writes no orientation: the pixels are already turned).
            // Written over whatever stands at the thumbnail's place, an alias included: never through it.
            const QByteArray jpeg = JPEGRepresentationWithQuality(thumb, 0.6f, photo->metadata()->exifData());
            if (!jpeg.isEmpty())
                replaceFileAtomically(photo->aliasThumbPath(), jpeg);
        }
    }
    prepareFastPhotoGridThumbnailForPhoto(photo);
}

bool ObjectManager::prepareFastPhotoGridThumbnailForPhoto(const PhotoPtr &photo)
{
    return photo
        && storeFastImage(*fastPhotoGridThumbnails(), photo->thumbPath(), KXFastPhotoMaxSize, photo->objectId());
}

bool ObjectManager::prepareFastBoxGridThumbnailForBox(const BoxPtr &box)
{
    return box && storeFastImage(*fastBoxGridThumbnails(), box->imagePath(), KXFastBoxMaxSize, box->objectId());
}

platform::BitmapImageRep ObjectManager::fastPhotoGridThumbnailBitmapImageRepForPhoto(const PhotoPtr &photo)
{
    if (!photo)
        return {};
    return fastPhotoGridThumbnailBitmapImageRepFromStore(*fastPhotoGridThumbnails(), photo->objectId(),
                                                         photo->aliasThumbPath());
}

platform::BitmapImageRep ObjectManager::fastPhotoGridThumbnailBitmapImageRepFromStore(KXDataDictionary &store,
                                                                                      double photoId,
                                                                                      const QString &aliasThumbPath)
{
    return bitmapFor(store, photoId, [&] {
        return storeFastImage(store, PictureServices::current().resolveAlias(aliasThumbPath), KXFastPhotoMaxSize,
                              photoId);
    });
}

platform::BitmapImageRep ObjectManager::fastBoxGridThumbnailBitmapImageRepForBox(const BoxPtr &box)
{
    if (!box)
        return {};
    return bitmapFor(*fastBoxGridThumbnails(), box->objectId(), [&] { return prepareFastBoxGridThumbnailForBox(box); });
}

KXImage ObjectManager::fastPhotoGridThumbnailImageForPhoto(const PhotoPtr &photo)
{
    const platform::BitmapImageRep rep = fastPhotoGridThumbnailBitmapImageRepForPhoto(photo);
    return rep ? KXImage::imageWithRep(rep) : KXImage();
}

KXImage ObjectManager::fastBoxGridThumbnailImageForBox(const BoxPtr &box)
{
    const platform::BitmapImageRep rep = fastBoxGridThumbnailBitmapImageRepForBox(box);
    return rep ? KXImage::imageWithRep(rep) : KXImage();
}

platform::Image ObjectManager::overlayImageForSize(int width) const
{
    return m_overlayImageMap.value(width);
}

void ObjectManager::setOverlayImageForSize(const platform::Image &image, int width)
{
    m_overlayImageMap.insert(width, image);
}

FacePictureCache &ObjectManager::facePictures()
{
    if (!m_facePictures)
        m_facePictures = std::make_unique<FacePictureCache>();
    return *m_facePictures;
}

void ObjectManager::removeFastPhotoGridThumbnail(double photoId)
{
    const auto store = fastPhotoGridThumbnails();
    usingStore(*store, [&] { store->removeDataForKey(photoId); });
}

void ObjectManager::setFastPhotoGridThumbnailsPersistentStoreCommitAllowed(bool allowed)
{
    const auto store = fastPhotoGridThumbnails();
    usingStore(*store, [&] { store->setPersistentStoreCommitAllowed(allowed); });
}

void ObjectManager::setFastBoxGridThumbnailsPersistentStoreCommitAllowed(bool allowed)
{
    const auto store = fastBoxGridThumbnails();
    usingStore(*store, [&] { store->setPersistentStoreCommitAllowed(allowed); });
}

void ObjectManager::setThumbnailRebuildObserverForTesting(std::function<void(int)> observer)
{
    rebuildObserver() = std::move(observer);
}

void ObjectManager::recreateThumbnailCaches()
{
    if (m_rebuildRunning.exchange(true))
        return; // one rebuild at a time
    // The thread walks copies taken here on the main thread, never the live collections.
    const PhotoList photos = m_photos.allObjects();
    const BoxList boxes = m_boxes.allObjects();
    m_rebuildExitRequested = false;
    endBackgroundWorkWithApplication();
    std::thread([this, photos, boxes] { threadRecreateThumbnailCaches(photos, boxes); }).detach();
}

void ObjectManager::threadRecreateThumbnailCaches(const PhotoList &photos, const BoxList &boxes)
{
    auto photoStore = fastPhotoGridThumbnails();
    auto boxStore = fastBoxGridThumbnails();
    try {
        photoStore->removeAllData();
        boxStore->removeAllData();
        photoStore->setPersistentStoreCommitAllowed(false);
        boxStore->setPersistentStoreCommitAllowed(false);
        int done = 0;
        for (const PhotoPtr &photo : photos) {
            storeFastImage(*photoStore, photo->thumbPath(), KXFastPhotoMaxSize, photo->objectId());
            if (++done % kRebuildBatch == 0) {
                photoStore->setPersistentStoreCommitAllowed(true);
                photoStore->setPersistentStoreCommitAllowed(false);
            }
            if (rebuildObserver())
                rebuildObserver()(done);
            if (m_rebuildExitRequested)
                throw KXException(QStringLiteral("stopped"));
        }
        boxStore->setPersistentStoreCommitAllowed(false);
        done = 0;
        for (const BoxPtr &box : boxes) {
            storeFastImage(*boxStore, box->imagePath(), KXFastBoxMaxSize, box->objectId());
            if (m_rebuildExitRequested)
                throw KXException(QStringLiteral("stopped"));
            if (++done % kRebuildBatch == 0) {
                boxStore->setPersistentStoreCommitAllowed(true);
                boxStore->setPersistentStoreCommitAllowed(false);
            }
        }
    } catch (const KXException &) {
        // ended early: what was made so far is kept
    }
    try {
        photoStore->setPersistentStoreCommitAllowed(true);
        boxStore->setPersistentStoreCommitAllowed(true);
    } catch (const KXException &) { }
    std::lock_guard<std::mutex> lock(m_rebuildLock);
    m_rebuildRunning = false;
    m_rebuildEnded.notify_all();
}

void ObjectManager::blockUntilThreadRecreateThumbnailCachesExits()
{
    std::unique_lock<std::mutex> lock(m_rebuildLock);
    if (!m_rebuildRunning)
        return;
    m_rebuildExitRequested = true;
    m_rebuildEnded.wait(lock, [this] { return !m_rebuildRunning.load(); });
    m_rebuildExitRequested = false;
}
