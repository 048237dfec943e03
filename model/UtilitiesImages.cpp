// Utilities: images (thumbnails, face images, the keyword picture).
#include "Utilities.h"

#include "KXImageAdditions.h"
#include "PictureFileCheck.h"

#include <Bundle.h>
#include <ImageSource.h>
#include <PropertyList.h>
#include <TemporaryFiles.h>

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <mutex>

using namespace platform;

namespace {

std::mutex g_geometryMutex;
Utilities::BoxGeometry g_geometry;

Utilities::BoxGeometry boxGeometry()
{
    std::lock_guard lock(g_geometryMutex);
    return g_geometry;
}

// A representation of the pixels at one point per pixel, whatever density the file declared: drawing and
// re-encoding go by points, so a 96- or 300-dpi picture would otherwise come out smaller.
BitmapImageRep onePointPerPixel(const QImage &pixels)
{
    BitmapImageRep rep(pixels);
    rep.setSize(QSizeF(rep.pixelsWide(), rep.pixelsHigh()));
    return rep;
}

QImage scaledDown(const QImage &pixels, int maxSize)
{
    const int longer = std::max(pixels.width(), pixels.height());
    if (maxSize < 0 || longer <= maxSize || maxSize == 0)
        return pixels;
    const double scale = double(maxSize) / longer;
    const QSize size(std::max(1, int(std::lround(pixels.width() * scale))),
                     std::max(1, int(std::lround(pixels.height() * scale))));
    return pixels.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

void Utilities::setBoxGeometry(const BoxGeometry &geometry)
{
    std::lock_guard lock(g_geometryMutex);
    g_geometry = geometry;
}

bool Utilities::validImageAtPath(const QString &path)
{
    return PictureFileCheck::isReadablePicture(path);
}

KXImage Utilities::thumbnailFromPath(const QString &path, int maxSize)
{
    const ImageSource source = ImageSource::createWithPath(path);
    if (!source)
        return KXImage();
    const QImage pixels = source.createThumbnail(maxSize < 0 ? 0 : std::max(1, maxSize));
    if (pixels.isNull())
        return KXImage();
    return KXImage::imageWithRep(onePointPerPixel(ImageSource::convertedToSRGB(pixels)));
}

KXImage Utilities::thumbnailFromDecoded(const QImage &decoded, int maxSize)
{
    if (decoded.isNull())
        return KXImage();
    // The decoder scales so too: smoothly, to the rounded sides.
    const QImage pixels = scaledDown(decoded, maxSize < 0 ? 0 : std::max(1, maxSize));
    return KXImage::imageWithRep(onePointPerPixel(ImageSource::convertedToSRGB(pixels)));
}

KXImage Utilities::thumbnailFromImage(const Image &image, int maxSize)
{
    KXImage result {std::optional<double>()};
    const QImage pixels = image.toQImage();
    if (pixels.isNull())
        return result;
    const BitmapImageRep rep = onePointPerPixel(scaledDown(pixels, maxSize));
    result.addRepresentation(rep);
    result.setSize(QSizeF(rep.pixelsWide(), rep.pixelsHigh()));
    return result;
}

KXImage Utilities::imageWithCGImage(const QImage &pixels)
{
    if (pixels.isNull())
        return KXImage();
    BitmapImageRep bitmap = BitmapImageRep::create(pixels.width(), pixels.height(), 8, 4, true, false,
                                                   BitmapImageRep::CalibratedRGBColorSpace, 0, 4 * pixels.width(), 32);
    auto context = bitmap.makeGraphicsContext(true);
    if (!context)
        return KXImage();
    {
        context->setImageInterpolation(ImageInterpolation::None);
        // The context is flipped so that the pixels land in the bitmap as they lie in the picture.
        context->drawImage(ImageSource::convertedToSRGB(pixels), true, QRectF(0, 0, pixels.width(), pixels.height()),
                           QRectF(), CompositingOperation::Copy, 1.0);
    }
    context.reset();
    KXImage image {std::optional<double>()};
    image.setSize(QSizeF(pixels.width(), pixels.height()));
    image.addRepresentation(bitmap);
    return image;
}

Image Utilities::scalePhoto(Image image)
{
    const BitmapImageRep rep = image.bestRepresentation();
    if (rep) {
        image.setScalesWhenResized(true);
        image.setSize(QSizeF(rep.pixelsWide(), rep.pixelsHigh()));
    }
    return image;
}

KXImage Utilities::subImageFromPhoto(const PhotoImageInfo &photo, const QRectF &scaleRect)
{
    return subImagesFromPhoto(photo, {scaleRect}).front();
}

int Utilities::faceDecodeSide(QSize storedSize, const std::vector<QRectF> &cropRects)
{
    const int longer = std::max(storedSize.width(), storedSize.height());
    if (longer <= 0 || cropRects.empty())
        return int(KXUploadMaxSize);
    const double a = double(storedSize.width()) / longer, b = double(storedSize.height()) / longer;
    double side = KXIconMaxSize;
    for (const QRectF &r : cropRects) {
        // The crop's longer side on a picture whose longer side is 1, the photo shown either way up.
        const double fraction
            = std::min(std::max(r.width() * a, r.height() * b), std::max(r.width() * b, r.height() * a));
        if (!(fraction > 0))
            return int(KXUploadMaxSize);
        side = std::max(side, KXIconMaxSize / fraction);
    }
    // A pixel or two over, as the crop's edges fall on whole pixels.
    return int(std::min(std::ceil(side) + 2, double(KXUploadMaxSize)));
}

std::vector<QRectF> Utilities::faceCropRects(const std::vector<QRectF> &scaleRects)
{
    const BoxGeometry geometry = boxGeometry();
    std::vector<QRectF> crops;
    crops.reserve(scaleRects.size());
    for (const QRectF &rect : scaleRects)
        crops.push_back(geometry.iconScaleRectForFaceScaleRect ? geometry.iconScaleRectForFaceScaleRect(rect) : rect);
    return crops;
}

std::vector<KXImage> Utilities::subImagesFromPhoto(const PhotoImageInfo &photo, const std::vector<QRectF> &scaleRects)
{
    if (scaleRects.empty())
        return {};
    const ImageSource source = ImageSource::createWithPath(photo.imagePath);
    if (!source)
        return std::vector<KXImage>(scaleRects.size(), KXImage {std::optional<double>()});
    return subImagesFromDecoded(source.createThumbnail(faceDecodeSide(source.pixelSize(), faceCropRects(scaleRects))),
                                photo, scaleRects);
}

std::vector<KXImage> Utilities::subImagesFromDecoded(const QImage &decoded, const PhotoImageInfo &photo,
                                                     const std::vector<QRectF> &scaleRects)
{
    std::vector<KXImage> faces(scaleRects.size(), KXImage {std::optional<double>()});
    if (scaleRects.empty() || decoded.isNull())
        return faces;
    const std::vector<QRectF> crops = faceCropRects(scaleRects);
    const qreal W = decoded.width(), H = decoded.height();
    // Each face as cut from a decode at the size faceDecodeSide gives (its aspect is the decode's either way up).
    const double scale = std::min(1.0, faceDecodeSide(decoded.size(), crops) / std::max(W, H));
    // The photo is shown turned clockwise by its degrees; turn the pixels the same way (row 0 at the top) and cut
    // the rectangles, measured from the top-left corner, out of them.
    QTransform turn;
    turn.rotate(photo.rotatedDegrees);
    const QImage shown = turn.isIdentity() ? decoded : decoded.transformed(turn, Qt::SmoothTransformation);
    // The rectangles are in the photo as shown: a quarter turn swaps the decoded picture's axes.
    const bool quarter = photo.rotation == 1 || photo.rotation == 3;
    for (size_t i = 0; i < crops.size(); ++i) {
        const QRectF &r = crops[i];
        const QRectF crop = quarter ? QRectF(H * r.x(), W * r.y(), H * r.width(), W * r.height())
                                    : QRectF(W * r.x(), H * r.y(), W * r.width(), H * r.height());
        const QRect pixels = crop.toAlignedRect().intersected(shown.rect());
        if (pixels.isEmpty())
            continue;
        // Each face is brought to sRGB on its own, not the whole picture, and scaled once to its size.
        QImage cut = ImageSource::convertedToSRGB(shown.copy(pixels));
        QSizeF size = QSizeF(cut.size()) * scale;
        if (std::max(size.width(), size.height()) > KXIconMaxSize)
            size *= KXIconMaxSize / std::max(size.width(), size.height());
        const QSize pixelsWanted(std::max(1, int(std::lround(size.width()))), std::max(1, int(std::lround(size.height()))));
        if (pixelsWanted != cut.size())
            cut = cut.scaled(pixelsWanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        faces[i] = KXImage::imageWithRep(onePointPerPixel(cut));
    }
    return faces;
}

void Utilities::saveIconImage(const Image &image, const PhotoImageInfo &photo, double boxId)
{
    if (!image || image.size().width() < 1.0 || image.size().height() < 1.0)
        return;
    const BoxGeometry geometry = boxGeometry();
    const QString path = geometry.imagePathWithId ? geometry.imagePathWithId(boxId, photo.photoId) : QString();
    if (path.isEmpty())
        return;
    const QByteArray jpeg = JPEGRepresentationWithQuality(image, 0.75f, photo.exifData);
    if (jpeg.isEmpty())
        return;
    platform::writeFileAtomically(path, jpeg);
}

QString Utilities::iPhotoKeywordPhotoWithKeywords(const QStringList &keywords)
{
    const QString carrier
        = Bundle::mainBundle().pathForResource(QStringLiteral("keyword_synch_vrk"), QStringLiteral("jpg"));
    const ImageSource source = ImageSource::createWithPath(carrier);
    if (!source)
        return QString();
    const QVariantMap properties {
        {ImageProperty::IPTCDictionary, QVariantMap {{ImageProperty::IPTCKeywords, QVariant(keywords)}}}};
    const QByteArray data = ImageDestination::dataFromSource(source, properties);
    const QString folder = privateTemporaryDirectory();
    if (data.isEmpty() || folder.isEmpty())
        return QString();
    const QString path = folder + QStringLiteral("/keyword_synch_vrk.jpg");
    return platform::writeFileAtomically(path, data) ? path : QString();
}
