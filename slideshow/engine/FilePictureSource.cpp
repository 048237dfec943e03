/*
 * Serves pictures by index from a list of file paths and keeps no pixels itself. An index out of
 * range gives a null image, an empty size or 0 degrees.
 */
#include "FilePictureSource.h"

#include <ImageSource.h>

#include <QImageReader>

// Turns of another count than the paths are dropped whole, so no picture gets its neighbour's.
FilePictureSource::FilePictureSource(const QStringList &paths, const QList<int> &turns)
    : m_paths(paths)
    , m_turns(turns.size() == paths.size() ? turns : QList<int>())
{ }

int FilePictureSource::directionInDegrees(int index) const
{
    return index >= 0 && index < m_turns.size() ? m_turns[index] : 0;
}

QImage FilePictureSource::picture(int index, int maxPixelSize) const
{
    if (index < 0 || index >= m_paths.size())
        return {};
    const platform::ImageSource source = platform::ImageSource::createWithPath(m_paths[index]);
    // In sRGB, as the library's thumbnails and the still views show the photo.
    return source ? platform::ImageSource::convertedToSRGB(source.createThumbnail(maxPixelSize)) : QImage();
}

QSize FilePictureSource::pixelSize(int index) const
{
    if (index < 0 || index >= m_paths.size())
        return {};
    QImageReader reader(m_paths[index]);
    platform::ImageSource::configureReader(reader);
    const QSize stored = reader.size();
    // The reader gives the size as stored; a quarter turn makes 4000 x 3000 into 3000 x 4000.
    return reader.transformation().testFlag(QImageIOHandler::TransformationRotate90) ? stored.transposed() : stored;
}
