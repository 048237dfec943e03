#pragma once

#include <Box.h>
#include <FacePictureCache.h>
#include <Tag.h>

#include <QHash>
#include <QPointer>

#include <functional>

// A grid's face pictures: asked of the library's cache while the grid draws, with the cells that wait for
// one, or show one, noted, so that a picture's arrival, or a picture made again (a face moved, its photo turned),
// redraws just the cell that shows it.
class FacePictureRequests
{
public:
    // Told the box and the cell that waited for its picture or showed the one made again; the cell may hold
    // another face by then.
    using Arrived = std::function<void(qint64 boxId, qsizetype index)>;
    explicit FacePictureRequests(Arrived arrived);
    ~FacePictureRequests();
    FacePictureRequests(const FacePictureRequests &) = delete;
    FacePictureRequests &operator=(const FacePictureRequests &) = delete;

    // The box's picture for the cell at `index`; while it is read, the cell waits for it.
    FacePictureCache::Picture pictureForBox(const BoxPtr &box, qsizetype index);
    // The tag's picture as Tag::image chooses it, without reading a file on this thread: the placeholder
    // for a tag without a face, the face once it is in, and meanwhile what `standIn` gives for the face
    // (its small stored picture), the cell waiting for the face.
    using StandIn = std::function<platform::Image(const BoxPtr &box)>;
    platform::Image pictureForTag(const TagPtr &tag, qsizetype index, const StandIn &standIn);
    bool waiting() const { return !m_waiting.isEmpty(); }

private:
    void follow(FacePictureCache *cache);

    Arrived m_arrived;
    QPointer<FacePictureCache> m_cache;
    QMetaObject::Connection m_connection;
    QHash<qint64, qsizetype> m_waiting;
    QHash<qint64, qsizetype> m_shown; // the last cell each picture was drawn in, within a bound
};
