#include "FacePictureRequests.h"

#include <ObjectManager.h>

namespace {

// A grid of many faces forgets where it drew the older ones past this many: those are drawn anew only when
// they come into view again.
constexpr qsizetype MaxShownPictures = 4096;

} // namespace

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
    m_shown.clear();
    m_cache = cache;
    m_connection = QObject::connect(cache, &FacePictureCache::pictureArrived, [this](qint64 boxId) {
        for (QHash<qint64, qsizetype> *cells : {&m_waiting, &m_shown}) {
            const auto found = cells->constFind(boxId);
            if (found == cells->constEnd())
                continue;
            const qsizetype index = *found;
            cells->erase(found);
            m_arrived(boxId, index);
            return;
        }
    });
}

FacePictureCache::Picture FacePictureRequests::pictureForBox(const BoxPtr &box, qsizetype index)
{
    FacePictureCache &cache = ObjectManager::sharedManager().facePictures();
    follow(&cache);
    const FacePictureCache::Picture picture = cache.pictureForBox(box);
    const qint64 boxId = qint64(box->boxId());
    if (picture.state == FacePictureCache::State::Loading) {
        m_waiting.insert(boxId, index);
    } else {
        if (m_shown.size() >= MaxShownPictures && !m_shown.contains(boxId))
            m_shown.clear();
        m_shown.insert(boxId, index);
    }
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
