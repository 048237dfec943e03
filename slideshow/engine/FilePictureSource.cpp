#include "FilePictureSource.h"

#include <ImageSource.h>

#include <QImageReader>

FilePictureSource::FilePictureSource(const QStringList &paths)
    : m_paths(paths)
{ }

QImage FilePictureSource::picture(int index, int maxPixelSize) const
{
    if (index < 0 || index >= m_paths.size())
        return {};
    const platform::ImageSource source = platform::ImageSource::createWithPath(m_paths[index]);
    return source ? source.createThumbnail(maxPixelSize) : QImage();
}

QSize FilePictureSource::pixelSize(int index) const
{
    if (index < 0 || index >= m_paths.size())
        return {};
    QImageReader reader(m_paths[index]);
    platform::ImageSource::configureReader(reader);
    const QSize stored = reader.size();
    return reader.transformation().testFlag(QImageIOHandler::TransformationRotate90) ? stored.transposed() : stored;
}
