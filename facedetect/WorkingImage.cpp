#include "WorkingImage.h"

#include <ImageSource.h>

#include <QTransform>

QImage WorkingImage::uprightImage(const QString &path, int rotation, int maxSide)
{
    // The reader of thumbnails and shows: camera RAW files decode too, JPEGs at a reduced scale, and every
    // picture with its orientation applied.
    const platform::ImageSource source = platform::ImageSource::createWithPath(path);
    if (!source)
        return {};
    QImage image = source.createThumbnail(maxSide);
    if (image.isNull())
        return {};
    if (rotation >= 1 && rotation <= 3)
        image = image.transformed(QTransform().rotate(90.0 * rotation));
    return image;
}

cv::Mat WorkingImage::toBgr(const QImage &image)
{
    if (image.isNull())
        return {};
    const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
    cv::Mat out(bgr.height(), bgr.width(), CV_8UC3);
    for (int y = 0; y < bgr.height(); ++y)
        std::copy_n(bgr.constScanLine(y), size_t(bgr.width()) * 3, out.ptr<uchar>(y));
    return out;
}
