#include "ImageFlip.h"

#include <GraphicsContext.h>

using namespace platform;

BitmapImageRep flippedImageRep(const BitmapImageRep &rep)
{
    if (!rep)
        return BitmapImageRep();
    const int w = rep.pixelsWide();
    const int h = rep.pixelsHigh();
    const_cast<BitmapImageRep &>(rep).setSize(QSizeF(w, h));
    BitmapImageRep flipped
        = BitmapImageRep::create(w, h, 8, 4, true, false, BitmapImageRep::CalibratedRGBColorSpace, 0, w * 4, 32);
    auto context = flipped.makeGraphicsContext(false);
    if (!context)
        return BitmapImageRep();
    GraphicsContext::saveGraphicsState();
    GraphicsContext::setCurrentContext(context.get());
    QTransform t;
    t.scale(1, -1);
    t.translate(0, -h);
    context->concat(t);
    context->drawImage(rep.image(), false, QRectF(0, 0, w, h), QRectF(), CompositingOperation::SourceOver, 1.0);
    GraphicsContext::restoreGraphicsState();
    return flipped;
}

Image flippedImage(const Image &image)
{
    if (!image)
        return Image();
    Image result(image.size());
    result.addRepresentation(flippedImageRep(image.bestRepresentation()));
    return result;
}
