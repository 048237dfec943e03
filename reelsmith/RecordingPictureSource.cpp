/*
 * Forwards picture reads to another source and remembers the indexes that came back as null
 * images, which unreadablePaths() later turns into paths.
 */
#include "RecordingPictureSource.h"

RecordingPictureSource::RecordingPictureSource(std::shared_ptr<PictureSource> pictures, QStringList paths)
    : m_pictures(std::move(pictures))
    , m_paths(std::move(paths))
{ }

QImage RecordingPictureSource::picture(int index, int maxPixelSize) const
{
    return noted(index, m_pictures->picture(index, maxPixelSize));
}

QImage RecordingPictureSource::thumbnail(int index) const
{
    return noted(index, m_pictures->thumbnail(index));
}

QImage RecordingPictureSource::noted(int index, QImage picture) const
{
    // An index without a path is not noted, which keeps the lookup in unreadablePaths() within
    // range. The set drops repeats and sorts the rest.
    if (picture.isNull() && index >= 0 && index < m_paths.size()) {
        std::lock_guard lock(m_mutex);
        m_unreadable.insert(index);
    }
    return picture;
}

QStringList RecordingPictureSource::unreadablePaths() const
{
    std::lock_guard lock(m_mutex);
    QStringList paths;
    for (const int index : m_unreadable)
        paths << m_paths[index];
    return paths;
}
