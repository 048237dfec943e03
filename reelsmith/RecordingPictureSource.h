#pragma once

#include <PictureSource.h>

#include <QStringList>

#include <memory>
#include <mutex>
#include <set>

// A job's pictures as the player reads them, noting each one that could not be read (it shows as a black
// slide). The player may read on its loading threads, so the notes are kept under a lock.
class RecordingPictureSource : public PictureSource
{
public:
    RecordingPictureSource(std::shared_ptr<PictureSource> pictures, QStringList paths);

    int count() const override { return m_pictures->count(); }
    QImage picture(int index, int maxPixelSize) const override;
    QImage thumbnail(int index) const override;
    QSize pixelSize(int index) const override { return m_pictures->pixelSize(index); }
    int directionInDegrees(int index) const override { return m_pictures->directionInDegrees(index); }
    QRectF masterBoxForImageSize(int index, const QSizeF &size) const override
    {
        return m_pictures->masterBoxForImageSize(index, size);
    }

    // The paths of the pictures that could not be read so far, in the job's order.
    QStringList unreadablePaths() const;

private:
    QImage noted(int index, QImage picture) const;

    std::shared_ptr<PictureSource> m_pictures;
    QStringList m_paths;
    mutable std::mutex m_mutex;
    mutable std::set<int> m_unreadable;
};
