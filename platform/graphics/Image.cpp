/*
 * Holds pictures as a point size plus a set of bitmap representations, which may come from memory,
 * a file or drawing. File-backed images can postpone decoding; the accessors that need pixels go
 * through ensureLoaded first. Drawing picks the representation with the most pixels, converts the
 * source rectangle from points to its pixels and passes both to the thread's current
 * GraphicsContext. lockFocus and unlockFocus must be paired, since between them the image's own
 * bitmap is the current drawing target. A process-wide registry, guarded by a mutex, maps names to
 * images.
 */
#include "Image.h"

#include "ImageSource.h"

#include <Bundle.h>

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QImageReader>

#include <cmath>
#include <mutex>

namespace platform {

struct Image::Data
{
    // In points; each representation has its own pixel dimensions, and sourcePixels derives the
    // scale between the two.
    QSizeF size;
    bool flipped = false;
    bool scales = false;
    std::vector<BitmapImageRep> reps;
    QString name;

    // A file read on first use (imageByReferencingFile).
    QString referencedFile;
    // True by default so that ensureLoaded does nothing for images without a referenced file; only
    // imageByReferencingFile clears it.
    bool loaded = true;
    std::mutex loadMutex;

    // The bitmap being drawn into between lockFocus and unlockFocus.
    std::unique_ptr<GraphicsContext> focusContext;
};

namespace {

struct Registry
{
    // Guards the map, and is also held while an image's name is changed so that name and map entry
    // stay in step.
    std::mutex mutex;
    QHash<QString, Image> images;
};

Registry &registry()
{
    static Registry r;
    return r;
}

BitmapImageRep repFromReader(QImageReader &reader)
{
    ImageSource::configureReader(reader);
    QImage pixels;
    if (!reader.read(&pixels))
        return BitmapImageRep();
    return BitmapImageRep(pixels);
}

BitmapImageRep repFromFile(const QString &path)
{
    QFile file;
    if (!ImageSource::openPictureFile(path, file))
        return BitmapImageRep();
    // The reader keeps a pointer to the file, so the file is declared first and outlives it.
    QImageReader reader(&file);
    return repFromReader(reader);
}

} // namespace

Image::Image(const QSizeF &size)
    : d(std::make_shared<Data>())
{
    d->size = size;
}

Image::Image(const BitmapImageRep &rep)
    : d(std::make_shared<Data>())
{
    // A null representation leaves an image with data but no size or pixels, which is why the
    // factories test the representation first and return a default Image instead.
    if (rep) {
        d->size = rep.size();
        d->reps.push_back(rep);
    }
}

Image Image::fromQImage(const QImage &pixels)
{
    if (pixels.isNull())
        return Image();
    return Image(BitmapImageRep(pixels));
}

Image Image::imageWithData(const QByteArray &data)
{
    QBuffer buffer;
    // QBuffer accepts new data only while closed, so this precedes open.
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const BitmapImageRep rep = repFromReader(reader);
    return rep ? Image(rep) : Image();
}

Image Image::imageWithContentsOfFile(const QString &path)
{
    const BitmapImageRep rep = repFromFile(path);
    return rep ? Image(rep) : Image();
}

Image Image::imageByReferencingFile(const QString &path)
{
    Image image;
    image.d = std::make_shared<Data>();
    image.d->referencedFile = path;
    image.d->loaded = false;
    // The size is known without decoding.
    QFile file;
    if (ImageSource::openPictureFile(path, file)) {
        QImageReader reader(&file);
        const QSize pixels = reader.size();
        // If the format does not report its size up front, the size stays empty and ensureLoaded
        // fills it in after decoding.
        if (pixels.isValid())
            image.d->size = QSizeF(pixels);
    }
    return image;
}

void Image::ensureLoaded() const
{
    if (!d)
        return;
    // Held through the decode, so a second thread asking for the pixels waits for the result
    // instead of reading the file again.
    std::lock_guard lock(d->loadMutex);
    if (d->loaded)
        return;
    // Set before reading, so a file that fails to decode is not tried again on each access.
    d->loaded = true;
    const BitmapImageRep rep = repFromFile(d->referencedFile);
    if (rep) {
        d->reps.push_back(rep);
        if (d->size.isEmpty())
            d->size = rep.size();
    }
}

Image Image::imageNamed(const QString &name)
{
    if (name.isEmpty())
        return Image();
    Registry &r = registry();
    {
        // The lock covers only the lookup; it is released before the file is found and decoded so
        // that other names are not held up.
        std::lock_guard lock(r.mutex);
        const auto it = r.images.constFind(name);
        if (it != r.images.constEnd())
            return *it;
    }
    const QString path = Bundle::mainBundle().pathForImageResource(name);
    if (path.isEmpty())
        return Image();
    Image image = imageWithContentsOfFile(path);
    if (!image)
        return Image();
    std::lock_guard lock(r.mutex);
    // Another thread may have registered it meanwhile: everyone gets the same image.
    const auto it = r.images.constFind(name);
    if (it != r.images.constEnd())
        return *it;
    image.d->name = name;
    r.images.insert(name, image);
    return image;
}

bool Image::setName(const QString &name)
{
    if (!d)
        return false;
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    if (!name.isEmpty()) {
        const auto it = r.images.constFind(name);
        // Fails when a different image holds the name; giving an image the name it already has
        // succeeds.
        if (it != r.images.constEnd() && !it->isSameObject(*this))
            return false;
    }
    // The old entry goes first, so an image is registered under one name at most. An empty new
    // name just unregisters it.
    if (!d->name.isEmpty())
        r.images.remove(d->name);
    d->name = name;
    if (!name.isEmpty())
        r.images.insert(name, *this);
    return true;
}

QString Image::name() const
{
    return d ? d->name : QString();
}

Image Image::copy() const
{
    if (!d)
        return Image();
    ensureLoaded();
    // The copy starts out as loaded and has no name, so it neither depends on the referenced file
    // nor touches the registry.
    Image image(d->size);
    image.d->flipped = d->flipped;
    image.d->scales = d->scales;
    for (const BitmapImageRep &rep : d->reps)
        image.d->reps.push_back(rep.copy());
    return image;
}

QSizeF Image::size() const
{
    return d ? d->size : QSizeF();
}

void Image::setSize(const QSizeF &size)
{
    if (d)
        d->size = size;
}

bool Image::isFlipped() const
{
    return d && d->flipped;
}

void Image::setFlipped(bool flipped)
{
    if (d)
        d->flipped = flipped;
}

bool Image::scalesWhenResized() const
{
    return d && d->scales;
}

void Image::setScalesWhenResized(bool scales)
{
    if (d)
        d->scales = scales;
}

bool Image::isValid() const
{
    return bool(bestRepresentation());
}

std::vector<BitmapImageRep> Image::representations() const
{
    ensureLoaded();
    return d ? d->reps : std::vector<BitmapImageRep>();
}

void Image::addRepresentation(const BitmapImageRep &rep)
{
    if (d && rep)
        d->reps.push_back(rep);
}

void Image::removeRepresentation(const BitmapImageRep &rep)
{
    if (!d)
        return;
    // Matches by identity, not by content: an equal bitmap in another object stays.
    std::erase_if(d->reps, [&](const BitmapImageRep &r) { return r.isSameObject(rep); });
}

BitmapImageRep Image::bestRepresentation() const
{
    ensureLoaded();
    if (!d)
        return BitmapImageRep();
    BitmapImageRep best;
    qint64 bestPixels = -1;
    for (const BitmapImageRep &rep : d->reps) {
        const qint64 pixels = qint64(rep.pixelsWide()) * rep.pixelsHigh();
        // The strict comparison keeps the earliest of equally large representations. With none at
        // all, the result is a null representation.
        if (pixels > bestPixels) {
            best = rep;
            bestPixels = pixels;
        }
    }
    return best;
}

void Image::lockFocus()
{
    // A nested call is ignored, so a single unlockFocus ends the drawing.
    if (!d || d->focusContext)
        return;
    // Rounds up to whole pixels with a minimum of one: 10.2 by 0 points gives 11 by 1 pixels.
    const QSize pixels(std::max(1, int(std::ceil(d->size.width()))), std::max(1, int(std::ceil(d->size.height()))));
    BitmapImageRep rep = BitmapImageRep::create(pixels.width(), pixels.height(), 8, 4, true, false,
                                                BitmapImageRep::CalibratedRGBColorSpace);
    rep.setSize(d->size);
    auto context = rep.makeGraphicsContext(d->flipped);
    // Leaving here, before the representations are cleared, keeps the image's content intact.
    if (!context)
        return;
    // What the image showed so far stays: it is the background of the new drawing.
    const BitmapImageRep previous = bestRepresentation();
    if (previous) {
        const QRectF all(QPointF(0, 0), d->size);
        context->drawImage(previous.image(), d->flipped, all, QRectF(), CompositingOperation::Copy, 1.0);
    }
    d->reps.clear();
    d->reps.push_back(rep);
    GraphicsContext::saveGraphicsState();
    GraphicsContext::setCurrentContext(context.get());
    d->focusContext = std::move(context);
}

void Image::unlockFocus()
{
    if (!d || !d->focusContext)
        return;
    // Restoring comes before the reset, because the focus context is still current until then and
    // must not be destroyed while in use.
    GraphicsContext::restoreGraphicsState();
    d->focusContext.reset();
}

// An empty result means the whole bitmap to drawImage. For a 100 by 50 point image with 200 by 100
// pixels, unflipped, the source (10, 5, 20, 10) has its top at 50 - 15 = 35 and becomes the pixels
// (20, 70, 40, 20).
QRectF Image::sourcePixels(const QRectF &source, const BitmapImageRep &rep) const
{
    const QSizeF points = d->size.isEmpty() ? rep.size() : d->size;
    if (source.isEmpty() || points.isEmpty())
        return QRectF();
    const qreal sx = rep.pixelsWide() / points.width();
    const qreal sy = rep.pixelsHigh() / points.height();
    // The source is in the image's own coordinates: y up from the bottom unless the image is flipped.
    const qreal top = d->flipped ? source.top() : points.height() - source.bottom();
    return QRectF(source.left() * sx, top * sy, source.width() * sx, source.height() * sy);
}

void Image::drawInRect(const QRectF &destination, const QRectF &source, CompositingOperation operation,
                       qreal fraction) const
{
    GraphicsContext *context = GraphicsContext::currentContext();
    if (!context || !d)
        return;
    const BitmapImageRep rep = bestRepresentation();
    if (!rep)
        return;
    const QRectF pixels = sourcePixels(source, rep);
    // A requested part that maps to nothing must stop here, since drawImage would take the empty
    // rectangle as all pixels.
    if (!source.isEmpty() && pixels.isEmpty())
        return;
    context->drawImage(rep.image(), d->flipped, destination, pixels, operation, fraction);
}

void Image::drawAtPoint(const QPointF &point, const QRectF &source, CompositingOperation operation,
                        qreal fraction) const
{
    if (!d)
        return;
    // Drawn at natural size: one point of the source covers one unit of user space.
    const QSizeF extent = source.isEmpty() ? d->size : source.size();
    drawInRect(QRectF(point, extent), source, operation, fraction);
}

QImage Image::toQImage() const
{
    const BitmapImageRep rep = bestRepresentation();
    return rep ? rep.image() : QImage();
}

} // namespace platform
