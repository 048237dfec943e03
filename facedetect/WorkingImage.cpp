#include "WorkingImage.h"

#include <ImageSource.h>

#include <opencv2/imgproc.hpp>

#include <QImageReader>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

// A unit rectangle of a picture turned by `turns` quarter turns clockwise, on the picture before the turns.
QRectF beforeTurns(const QRectF &rect, int turns)
{
    QRectF r = rect;
    for (int i = 0; i < turns; ++i) // a quarter turn took (x, y) to (1 - y, x)
        r = QRectF(r.top(), 1.0 - r.right(), r.height(), r.width());
    return r;
}

// The same rectangle after the turns.
QRectF afterTurns(const QRectF &rect, int turns)
{
    QRectF r = rect;
    for (int i = 0; i < turns; ++i)
        r = QRectF(1.0 - r.bottom(), r.left(), r.height(), r.width());
    return r;
}

// The rectangles widened by their margins, in unit coordinates of a picture of `size` pixels, within it.
QRectF partAround(const std::vector<QRectF> &around, double margin, QSizeF size)
{
    QRectF part;
    for (const QRectF &rect : around) {
        const double widen = margin * std::sqrt(rect.width() * size.width() * rect.height() * size.height()) + 2.0;
        const QRectF widened = rect.adjusted(-widen / size.width(), -widen / size.height(), widen / size.width(),
                                             widen / size.height());
        part = part.isNull() ? widened : part.united(widened);
    }
    return part & QRectF(0, 0, 1, 1);
}

} // namespace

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

QImage WorkingImage::uprightImage(const QImage &decoded, int rotation, int maxSide)
{
    if (decoded.isNull())
        return {};
    QImage image = decoded;
    const int longer = std::max(decoded.width(), decoded.height());
    if (maxSide > 0 && longer > maxSide) {
        const double scale = double(maxSide) / longer;
        image = decoded.scaled(std::max(1, int(std::lround(decoded.width() * scale))),
                               std::max(1, int(std::lround(decoded.height() * scale))), Qt::IgnoreAspectRatio,
                               Qt::SmoothTransformation);
    }
    if (rotation >= 1 && rotation <= 3)
        image = image.transformed(QTransform().rotate(90.0 * rotation));
    return image;
}

WorkingImage::Part WorkingImage::uprightPart(const QString &path, int rotation, const std::vector<QRectF> &around,
                                             double margin, int maxSide)
{
    const int turns = rotation >= 1 && rotation <= 3 ? rotation : 0;
    QImageReader reader(path);
    const QSize stored = reader.size();
    if (reader.format() == "jpeg" && stored.isValid()
        && reader.transformation() == QImageIOHandler::TransformationNone) {
        const QSizeF upright = turns % 2 ? QSizeF(stored.height(), stored.width()) : QSizeF(stored);
        const QRectF unit = beforeTurns(partAround(around, margin, upright), turns);
        // Read at a half, a quarter or an eighth of its size (the JPEG decoder's own scaling, which costs
        // nothing more) when that still gives the scale of the whole picture read at maxSide, else at full size.
        // The decoder scales a part only when its corners lie on whole scaled pixels.
        const double wanted = double(maxSide) / std::max(stored.width(), stored.height());
        int reduce = 1;
        while (reduce < 8 && 1.0 / (2 * reduce) >= wanted)
            reduce *= 2;
        QRect clip;
        for (;; reduce /= 2) {
            const int left = int(std::floor(unit.left() * stored.width())) / reduce * reduce;
            const int top = int(std::floor(unit.top() * stored.height())) / reduce * reduce;
            const int right = std::min((int(std::ceil(unit.right() * stored.width())) + reduce - 1) / reduce * reduce,
                                       stored.width());
            const int bottom = std::min((int(std::ceil(unit.bottom() * stored.height())) + reduce - 1) / reduce * reduce,
                                        stored.height());
            clip = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)) & QRect(QPoint(0, 0), stored);
            if (reduce == 1 || (clip.width() % reduce == 0 && clip.height() % reduce == 0))
                break;
        }
        if (clip.isEmpty())
            return {};
        reader.setClipRect(clip);
        const QSize size(clip.width() / reduce, clip.height() / reduce);
        if (reduce > 1)
            reader.setScaledSize(size);
        QImage image;
        if (!reader.read(&image) || image.size() != size)
            return {};
        if (turns)
            image = image.transformed(QTransform().rotate(90.0 * turns));
        const QRectF read(double(clip.x()) / stored.width(), double(clip.y()) / stored.height(),
                          double(clip.width()) / stored.width(), double(clip.height()) / stored.height());
        return {image, afterTurns(read, turns)};
    }
    const QImage whole = uprightImage(path, rotation, maxSide);
    if (whole.isNull())
        return {};
    const QRectF unit = partAround(around, margin, QSizeF(whole.size()));
    const QRect cut = QRect(QPoint(int(std::floor(unit.left() * whole.width())), int(std::floor(unit.top() * whole.height()))),
                            QPoint(int(std::ceil(unit.right() * whole.width())) - 1,
                                   int(std::ceil(unit.bottom() * whole.height())) - 1))
        & whole.rect();
    if (cut.isEmpty())
        return {};
    return {whole.copy(cut), QRectF(double(cut.x()) / whole.width(), double(cut.y()) / whole.height(),
                                    double(cut.width()) / whole.width(), double(cut.height()) / whole.height())};
}

cv::Mat WorkingImage::toGrey(const QImage &image)
{
    const cv::Mat bgr = toBgr(image);
    if (bgr.empty())
        return {};
    cv::Mat grey;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    return grey;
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
