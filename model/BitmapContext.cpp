/*
 * Sends ordinary drawing calls into an off-screen bitmap. Starting saves the graphics state, makes
 * a context on the new bitmap current and pushes both on a per-thread stack; ending restores the
 * state and pops. Each start that returns a bitmap therefore needs one end on the same thread,
 * innermost first.
 */
#include "BitmapContext.h"

#include <GraphicsContext.h>

#include <memory>
#include <vector>

namespace {

struct OpenBitmap
{
    platform::BitmapImageRep bitmap;
    std::unique_ptr<platform::GraphicsContext> context;
};

thread_local std::vector<OpenBitmap> t_open;

} // namespace

platform::BitmapImageRep startBitmapContextWithSize(const QSizeF &size)
{
    const int width = int(size.width());
    const int height = int(size.height());
    if (width < 1 || height < 1)
        return platform::BitmapImageRep();
    // A width of 10.5 gives 10 pixels but int(42.0) = 42 bytes per row, so code walking the rows
    // must not assume width x 4.
    platform::BitmapImageRep bitmap = platform::BitmapImageRep::create(
        width, height, 8, 4, true, false, platform::BitmapImageRep::CalibratedRGBColorSpace, 0, int(size.width() * 4),
        32);
    auto context = bitmap.makeGraphicsContext(false);
    if (!context)
        return platform::BitmapImageRep();
    platform::GraphicsContext::saveGraphicsState();
    platform::GraphicsContext::setCurrentContext(context.get());
    t_open.push_back({bitmap, std::move(context)});
    return bitmap;
}

void endBitmapContext(const platform::BitmapImageRep &bitmap)
{
    Q_ASSERT_X(!t_open.empty() && t_open.back().bitmap.isSameObject(bitmap), "endBitmapContext",
               "bitmap contexts must end in the order they started, on their own thread");
    if (t_open.empty() || !t_open.back().bitmap.isSameObject(bitmap))
        return;
    // Restoring comes before the pop, because the pop destroys the context, which must no longer
    // be current by then.
    platform::GraphicsContext::restoreGraphicsState();
    t_open.pop_back();
}

platform::Image endBitmapContextAndCreateImage(const platform::BitmapImageRep &bitmap)
{
    endBitmapContext(bitmap);
    if (!bitmap)
        return platform::Image();
    platform::Image image(QSizeF(bitmap.pixelsWide(), bitmap.pixelsHigh()));
    image.addRepresentation(bitmap);
    return image;
}
