#include "KXImageAdditions.h"

#include "BitmapContext.h"
#include "GraphicsContextTransformRect.h"
#include "Utilities.h"

#include <ImageSource.h>

#include <QCache>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <optional>

using namespace platform;

namespace {

bool belowOnePoint(const Image &image)
{
    return !image || image.size().width() < 1.0 || image.size().height() < 1.0;
}

KXOverlayImageCache *g_overlayCache = nullptr;

// The tag's picture in its rounded clip, already clipped.
void drawPictureInClip(const Image &image, const QRectF &destination, bool flipImage, float alpha)
{
    if (flipImage)
        flipRect(destination);
    image.drawInRect(destination, QRectF(), CompositingOperation::SourceOver, alpha);
    if (flipImage)
        unflipRect();
}

// Tags' pictures cut to their rounded rectangles at the size they are drawn, kept for the next drawing: a
// scaled picture in a rounded clip takes the painter's slow path, which hands every picture taller than
// about 96 pixels to other threads and waits for them, while a kept one is a single copy.
struct KeptPictureKey
{
    qint64 picture;
    int width, height;
    bool flipImage, pictureFlipped;
    int hints;
    bool operator==(const KeptPictureKey &) const = default;
};

size_t qHash(const KeptPictureKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.picture, key.width, key.height, key.flipImage, key.pictureFlipped, key.hints);
}

constexpr qsizetype KeptPicturesBytes = 24 * 1024 * 1024;

QCache<KeptPictureKey, QImage> &keptPictures()
{
    // The views draw on the main thread; a drawing elsewhere (a drag image made on a thread) keeps its own.
    thread_local QCache<KeptPictureKey, QImage> kept(KeptPicturesBytes);
    return kept;
}

// Draws the tag's picture from the kept ones (making it the first time) where it lands on whole device pixels
// one to one, as it was made; false, drawing nothing, elsewhere.
bool drawKeptPicture(GraphicsContext &context, const Image &image, const QRectF &destination, bool flipImage)
{
    QPainter &painter = context.painter();
    const QTransform device = painter.deviceTransform();
    const QRectF onDevice = device.mapRect(destination);
    auto whole = [](qreal v) { return v == std::floor(v); };
    if (!context.isFlipped() || context.shadow() || context.alpha() != 1.0 || !painter.device()
        || painter.device()->devicePixelRatio() != 1.0 || device.type() > QTransform::TxTranslate
        || !whole(onDevice.x()) || !whole(onDevice.y()) || !whole(onDevice.width()) || !whole(onDevice.height())
        || onDevice.isEmpty() || onDevice.width() > 4096 || onDevice.height() > 4096)
        return false;
    const BitmapImageRep rep = image ? image.bestRepresentation() : BitmapImageRep();
    if (!rep)
        return false;
    const KeptPictureKey key {rep.image().cacheKey(),          int(onDevice.width()), int(onDevice.height()),
                              flipImage,                       image.isFlipped(),     int(painter.renderHints())};
    QCache<KeptPictureKey, QImage> &kept = keptPictures();
    const QImage *picture = kept.object(key);
    if (!picture) {
        // Drawn as it would be in place, with the same hints, into a clear picture of the destination's size.
        QImage made(key.width, key.height, QImage::Format_ARGB32_Premultiplied);
        made.fill(Qt::transparent);
        {
            GraphicsContext offscreen(&made, true);
            offscreen.painter().setRenderHints(painter.renderHints());
            GraphicsContext *previous = GraphicsContext::currentContext();
            GraphicsContext::setCurrentContext(&offscreen);
            const QRectF local(0, 0, key.width, key.height);
            QPainterPath clip;
            clip.addRoundedRect(local, KXRoundRectRadius, KXRoundRectRadius);
            clip.closeSubpath();
            offscreen.clipToPath(clip);
            drawPictureInClip(image, local, flipImage, 1.0f);
            GraphicsContext::setCurrentContext(previous);
        }
        auto *copy = new QImage(made.copy()); // without the painter's engine
        picture = copy;
        if (!kept.insert(key, copy, std::max<qsizetype>(1, copy->sizeInBytes())))
            return false; // too large to keep: drawn in place instead
    }
    context.drawImage(*picture, true, destination, QRectF(), CompositingOperation::SourceOver, 1.0);
    return true;
}

} // namespace

Image imageWithName(const QString &name)
{
    return Image::imageNamed(name);
}

BitmapImageRep bitmapRepresentation(const Image &image)
{
    if (belowOnePoint(image))
        return BitmapImageRep();
    const BitmapImageRep best = image.bestRepresentation();
    const QSizeF size = best ? best.size() : image.size();
    BitmapImageRep bitmap = startBitmapContextWithSize(size);
    if (!bitmap)
        return bitmap;
    image.drawAtPoint(QPointF(0, 0), QRectF(), CompositingOperation::Copy, 1.0);
    endBitmapContext(bitmap);
    return bitmap;
}

CIImage ciImage(const Image &image)
{
    const BitmapImageRep bitmap = bitmapRepresentation(image);
    return bitmap ? CIImage::imageWithQImage(bitmap.image()) : CIImage();
}

Image croppedImageInRect(const Image &image, const QRectF &rect)
{
    if (belowOnePoint(image))
        return Image();
    Image result(rect.size());
    result.lockFocus();
    image.drawInRect(QRectF(QPointF(-rect.x(), -rect.y()), image.size()), QRectF(), CompositingOperation::SourceOver,
                     1.0);
    result.unlockFocus();
    return result;
}

QByteArray JPEGRepresentationWithQuality(const Image &image, float quality, const QVariantMap &exifMetadata)
{
    const BitmapImageRep bitmap = bitmapRepresentation(image);
    if (!bitmap)
        return QByteArray();
    QVariantMap properties;
    if (!exifMetadata.isEmpty())
        properties.insert(ImageProperty::ExifDictionary, exifMetadata);
    return ImageDestination::jpegData(bitmap.image(), quality, properties);
}

Image rotateImageByAngle(const Image &image, float degrees)
{
    if (degrees == 0.0f || !image)
        return image;
    const BitmapImageRep best = image.bestRepresentation();
    const QSizeF size = best ? best.size() : image.size();
    const qreal w = size.width(), h = size.height();
    const bool quarter = degrees == 90.0f || degrees == 270.0f || degrees == -90.0f || degrees == -270.0f;
    Image result(quarter ? QSizeF(h, w) : QSizeF(w, h));
    result.lockFocus();
    if (GraphicsContext *context = GraphicsContext::currentContext()) {
        QTransform t;
        t.translate(result.size().width() / 2, result.size().height() / 2);
        t.rotate(degrees);
        t.translate(-w / 2, -h / 2);
        context->concat(t);
        image.drawInRect(QRectF(0, 0, w, h), QRectF(), CompositingOperation::Copy, 1.0);
    }
    result.unlockFocus();
    return result;
}

void setTagOverlayImageCache(KXOverlayImageCache *cache)
{
    g_overlayCache = cache;
}

QPainterPath drawInRect(const Image &image, const QRectF &destination, const QRectF &source,
                        CompositingOperation operation, float fraction, float rotation, bool rounded, bool shadowed,
                        const Shadow &shadow, bool outlined, float outlineWidth, const QColor &outlineColor)
{
    GraphicsContext *context = GraphicsContext::currentContext();
    QPainterPath shadowPath, framePath;
    const QRectF inset = destination.adjusted(1, 1, -1, -1);
    if (rounded) {
        shadowPath.addRoundedRect(inset, KXRoundRectRadius, KXRoundRectRadius);
        framePath.addRoundedRect(destination, KXRoundRectRadius, KXRoundRectRadius);
    } else {
        shadowPath.addRect(inset);
        framePath.addRect(destination);
    }
    shadowPath.closeSubpath();
    if (!context)
        return framePath;
    context->saveState();
    Image toDraw = image;
    if (rotation != 0.0f)
        toDraw = rotateImageByAngle(image, image.isFlipped() ? rotation : -rotation);
    if (shadowed) {
        context->setShadow(shadow);
        context->setFillColor(Qt::white);
        context->fillPath(shadowPath);
        context->clearShadow();
    }
    context->clipToPath(framePath);
    toDraw.drawInRect(destination, source, operation, fraction);
    context->restoreState();
    if (outlined) {
        context->saveState();
        context->setStrokeColor(outlineColor);
        context->setFillColor(outlineColor);
        if (rounded)
            context->strokePath(framePath, outlineWidth);
        else
            context->frameRect(destination, outlineWidth);
        context->restoreState();
    }
    return framePath;
}

namespace {

struct FramePieces
{
    Image nw, n, ne, e, se, s, sw, w;
    bool complete() const { return nw && n && ne && e && se && s && sw && w; }
};

FramePieces loadPieces(bool selected)
{
    const QString look = selected ? QStringLiteral("selected") : QStringLiteral("unselected");
    auto piece = [&](const char *where) {
        return imageWithName(QStringLiteral("overlay_tag_%1-%2").arg(look, QLatin1String(where)));
    };
    return {piece("nw"), piece("n"), piece("ne"), piece("e"), piece("se"), piece("s"), piece("sw"), piece("w")};
}

// A strip of the given size filled with the piece: stretched or tiled.
Image strip(const Image &piece, const QSizeF &size, bool tiled, float alpha)
{
    if (size.width() < 1 || size.height() < 1)
        return Image();
    Image result(size);
    result.lockFocus();
    if (GraphicsContext *context = GraphicsContext::currentContext()) {
        if (tiled) {
            context->setFillPattern(piece);
            context->setAlpha(alpha);
            context->fillRect(QRectF(QPointF(0, 0), size));
        } else {
            piece.drawInRect(QRectF(QPointF(0, 0), size), QRectF(), CompositingOperation::Copy, alpha);
        }
    }
    result.unlockFocus();
    return result;
}

// The frame composed from its eight pieces: corners at natural size, top and bottom stretched, sides
// tiled. The frame is W x H (the pieces are placed by H, so the image must be that high too).
Image composeFrame(bool selected, const QSizeF &frame, float alpha)
{
    const FramePieces p = loadPieces(selected);
    if (!p.complete())
        return Image();
    const qreal W = frame.width(), H = frame.height();
    Image result(frame);
    result.lockFocus();
    const auto over = CompositingOperation::SourceOver;
    p.nw.drawAtPoint(QPointF(0, H - p.nw.size().height()), QRectF(), over, alpha);
    p.ne.drawAtPoint(QPointF(W - p.ne.size().width(), H - p.ne.size().height()), QRectF(), over, alpha);
    p.se.drawAtPoint(QPointF(W - p.se.size().width(), 0), QRectF(), over, alpha);
    p.sw.drawAtPoint(QPointF(0, 0), QRectF(), over, alpha);
    const Image bottom
        = strip(p.s, QSizeF(W - p.sw.size().width() - p.se.size().width(), p.s.size().height()), false, alpha);
    const Image right
        = strip(p.e, QSizeF(p.e.size().width(), H - p.ne.size().height() - p.se.size().height()), true, alpha);
    const Image top
        = strip(p.n, QSizeF(W - p.nw.size().width() - p.ne.size().width(), p.n.size().height()), false, alpha);
    const Image left
        = strip(p.w, QSizeF(p.w.size().width(), H - p.nw.size().height() - p.sw.size().height()), true, alpha);
    bottom.drawAtPoint(QPointF(p.sw.size().width(), 0), QRectF(), over, alpha);
    right.drawAtPoint(QPointF(W - p.e.size().width(), p.se.size().height()), QRectF(), over, alpha);
    top.drawAtPoint(QPointF(p.nw.size().width(), H - p.n.size().height()), QRectF(), over, alpha);
    left.drawAtPoint(QPointF(0, p.sw.size().height()), QRectF(), over, alpha);
    result.unlockFocus();
    return result;
}

// Where a frame is kept in the overlay cache: an unselected square frame under its width, as the cache's
// users know it; any other frame (a selected one, or an icon one point taller than wide, which centring on
// half points gives) under a negative key made of its look and size, which no width can take.
std::optional<int> overlayKey(bool selected, const QSizeF &frame)
{
    const int w = int(frame.width()), h = int(frame.height());
    if (w != frame.width() || h != frame.height() || w < 1 || h < 1 || w >= 1 << 14 || h >= 1 << 14)
        return std::nullopt;
    if (!selected && w == h)
        return w;
    return -((selected ? 1 << 28 : 0) | w << 14 | h);
}

} // namespace

QPainterPath drawTagInRect(const Image &image, const QRectF &destination, bool selected, bool flipImage,
                           bool flipOverlay, bool photoExists, float alpha)
{
    QPainterPath clip;
    clip.addRoundedRect(destination, KXRoundRectRadius, KXRoundRectRadius);
    clip.closeSubpath();
    GraphicsContext *context = GraphicsContext::currentContext();
    if (!context)
        return clip;
    context->saveState();
    if (alpha != 1.0f || !drawKeptPicture(*context, image, destination, flipImage)) {
        context->clipToPath(clip);
        drawPictureInClip(image, destination, flipImage, alpha);
    }
    if (!photoExists) {
        if (!flipImage)
            flipRect(destination);
        Utilities::drawImageNotFoundOverlayInRect(destination);
        if (!flipImage)
            unflipRect();
    }
    context->restoreState();

    const QRectF frame = destination.adjusted(-3, -3, 3, 3);
    const std::optional<int> key = overlayKey(selected, frame.size());
    // Only opaque frames are shared: a frame composed for a translucent drag image must not stand in for
    // the others.
    const bool cacheable = alpha == 1.0f && key && g_overlayCache;
    Image overlay = cacheable ? g_overlayCache->overlayImageForSize(*key) : Image();
    if (!overlay) {
        overlay = composeFrame(selected, frame.size(), alpha);
        if (cacheable && overlay)
            g_overlayCache->setOverlayImageForSize(overlay, *key);
    }
    if (flipOverlay)
        flipRect(frame);
    overlay.drawInRect(frame, QRectF(), CompositingOperation::SourceOver, alpha);
    if (flipOverlay)
        unflipRect();
    return clip;
}
