#pragma once

#include "BitmapImageRep.h"
#include "GraphicsContext.h"

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <vector>

namespace platform {

// An image with the platform's model: a size in points, a list of bitmap representations, a flipped
// flag and scaling when resized. It is a shared handle like the platform's image objects: copies of
// the handle refer to the same image (copy() makes a new one), a default-constructed handle is nil.
// An image may be read lazily from a file (byReferencingFile). Reading an image from several threads
// is safe; changing it is not.
class Image
{
public:
    Image() = default;
    // An empty image (no representations) of a size in points.
    explicit Image(const QSizeF &size);
    // An image with one bitmap representation whose size is the bitmap's.
    explicit Image(const BitmapImageRep &rep);

    static Image imageWithData(const QByteArray &data);
    static Image imageWithContentsOfFile(const QString &path);
    // Remembers the path and reads the file on first use.
    static Image imageByReferencingFile(const QString &path);
    static Image fromQImage(const QImage &pixels);

    // The image registered under a name, or else the bundle's image resource of that name (any
    // extension), which is then registered under it. Nil when there is neither.
    static Image imageNamed(const QString &name);
    // Registers the image under a name (an empty name unregisters it); answers false when another
    // image holds the name.
    bool setName(const QString &name);
    QString name() const;

    bool isNull() const { return !d; }
    explicit operator bool() const { return bool(d); }
    bool isSameObject(const Image &other) const { return d == other.d; }
    Image copy() const;

    QSizeF size() const;
    void setSize(const QSizeF &size);
    bool isFlipped() const;
    void setFlipped(bool flipped);
    bool scalesWhenResized() const;
    void setScalesWhenResized(bool scales);
    // The image has a representation that can draw.
    bool isValid() const;

    std::vector<BitmapImageRep> representations() const;
    void addRepresentation(const BitmapImageRep &rep);
    void removeRepresentation(const BitmapImageRep &rep);
    // The representation used for drawing on the screen: the one with the most pixels.
    BitmapImageRep bestRepresentation() const;

    // Makes the image the current drawing destination (a bitmap of its size, flipped when the image
    // is), until unlockFocus. Nests with the thread's graphics-state stack.
    void lockFocus();
    void unlockFocus();

    // Draws into the current context. `source` is in the image's points (an empty rectangle means the
    // whole image); the destination is in the context's user space.
    void drawInRect(const QRectF &destination, const QRectF &source = QRectF(),
                    CompositingOperation operation = CompositingOperation::SourceOver, qreal fraction = 1.0) const;
    // The same at the image's size, with the source's size.
    void drawAtPoint(const QPointF &point, const QRectF &source = QRectF(),
                     CompositingOperation operation = CompositingOperation::SourceOver, qreal fraction = 1.0) const;

    // The pixels of the best representation (row 0 at the top), null when there is none.
    QImage toQImage() const;

private:
    struct Data;
    void ensureLoaded() const;
    QRectF sourcePixels(const QRectF &source, const BitmapImageRep &rep) const;

    std::shared_ptr<Data> d;
};

} // namespace platform
