#include "WorkingImage.h"

#include <QImageReader>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

QSize fittedSize(QSize size, int maxSide)
{
    const int longer = std::max(size.width(), size.height());
    if (longer <= maxSide)
        return size;
    const double s = double(maxSide) / longer;
    return QSize(std::max(1, int(std::lround(size.width() * s))), std::max(1, int(std::lround(size.height() * s))));
}

} // namespace

QImage WorkingImage::uprightImage(const QString &path, int rotation, int maxSide)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    // Scaling before the orientation is applied gives the same longer side, and lets the decoder skip work.
    if (stored.isValid())
        reader.setScaledSize(fittedSize(stored, maxSide));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (std::max(image.width(), image.height()) > maxSide)
        image = image.scaled(fittedSize(image.size(), maxSide), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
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
