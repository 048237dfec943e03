#pragma once

#include <BitmapImageRep.h>
#include <CoreImage.h>
#include <GraphicsContext.h>
#include <Image.h>
#include <Shadow.h>

#include <QByteArray>
#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QVariantMap>

// Operations the program adds to images: loading interface images by name, turning an image into a
// bitmap, a Core Image image or JPEG data, cropping, turning, and drawing photos, faces and tags framed.

// The corner radius of every rounded rectangle of framed images and tags.
constexpr float KXRoundRectRadius = 5.0f;

// The image registered under the name, else the image resource of that name (registered then).
platform::Image imageWithName(const QString &name);
// Nil when the image is below one point in either direction; otherwise a bitmap of the size of its
// best representation with the image drawn in at the origin.
platform::BitmapImageRep bitmapRepresentation(const platform::Image &image);
platform::CIImage ciImage(const platform::Image &image);
// The part of the image inside the rectangle (in its points), as a new image of the rectangle's size.
platform::Image croppedImageInRect(const platform::Image &image, const QRectF &rect);
// JPEG data of the bitmap representation at a quality from 0 to 1, carrying the EXIF dictionary when
// one is given. Empty for images below one point.
QByteArray JPEGRepresentationWithQuality(const platform::Image &image, float quality,
                                         const QVariantMap &exifMetadata = QVariantMap());
// The image turned by the angle (counter-clockwise in y-up space) about its centre: h x w for quarter
// turns, w x h with the corners cut for other angles; an angle of exactly 0 answers the image itself.
platform::Image rotateImageByAngle(const platform::Image &image, float degrees);

// The unselected tag frames composed once per width; the object manager keeps them. Installed by the
// object manager; without one, frames are composed on every draw.
class KXOverlayImageCache
{
public:
    virtual ~KXOverlayImageCache() = default;
    virtual platform::Image overlayImageForSize(int width) const = 0;
    virtual void setOverlayImageForSize(const platform::Image &image, int width) = 0;
};
void setTagOverlayImageCache(KXOverlayImageCache *cache);

// The image turned by `rotation` degrees, clipped to a plain or rounded rectangle, with an optional
// shadow and outline, into the current context. Answers the frame path.
QPainterPath drawInRect(const platform::Image &image, const QRectF &destination, const QRectF &source,
                        platform::CompositingOperation operation, float fraction, float rotation, bool rounded,
                        bool shadowed, const platform::Shadow &shadow, bool outlined, float outlineWidth,
                        const QColor &outlineColor);
// A person's or tag's thumbnail in a rounded clip with its nine-piece frame ("overlay_tag_selected-*"
// or "overlay_tag_unselected-*"), and the not-found overlay when the photo is missing. Answers the clip.
QPainterPath drawTagInRect(const platform::Image &image, const QRectF &destination, bool selected, bool flipImage,
                           bool flipOverlay, bool photoExists, float alpha = 1.0f);
