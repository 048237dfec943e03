#include "FacePictureRequests.h"

#include <ObjectManager.h>

FacePictureRequests::FacePictureRequests(Arrived arrived)
    : m_arrived(std::move(arrived))
{ }

FacePictureRequests::~FacePictureRequests()
{
    QObject::disconnect(m_connection);
}

void FacePictureRequests::follow(FacePictureCache *cache)
{
    if (cache == m_cache)
        return;
    // A new library has a cache of its own; what was awaited from the old one will not come.
    QObject::disconnect(m_connection);
    m_waiting.clear();
    m_cache = cache;
    m_connection = QObject::connect(cache, &FacePictureCache::pictureArrived, [this](qint64 boxId) {
        const auto found = m_waiting.constFind(boxId);
        if (found == m_waiting.constEnd())
            return;
        const qsizetype index = *found;
        m_waiting.erase(found);
        m_arrived(boxId, index);
    });
}

FacePictureCache::Picture FacePictureRequests::pictureForBox(const BoxPtr &box, qsizetype index)
{
    FacePictureCache &cache = ObjectManager::sharedManager().facePictures();
    follow(&cache);
    const FacePictureCache::Picture picture = cache.pictureForBox(box);
    if (picture.state == FacePictureCache::State::Loading)
        m_waiting.insert(qint64(box->boxId()), index);
    return picture;
}

platform::Image FacePictureRequests::pictureForTag(const TagPtr &tag, qsizetype index, const StandIn &standIn)
{
    const BoxPtr box = tag ? tag->pictureBox() : nullptr;
    if (!box)
        return tag ? tag->placeholderImage() : platform::Image();
    const FacePictureCache::Picture picture = pictureForBox(box, index);
    if (picture.image)
        return picture.image;
    if (picture.state == FacePictureCache::State::Ready)
        return tag->placeholderImage();
    return standIn(box);
}
