#pragma once

#include <GraphicsContext.h>

#include <QColor>
#include <QImage>

#include <functional>

// Helpers of the graphics tests: drawing into an offscreen image and reading its pixels.
namespace graphicstest {

// Draws into a transparent w x h image through a current context (y up unless flipped).
inline QImage render(int w, int h, bool flipped, const std::function<void(platform::GraphicsContext &)> &draw)
{
    QImage image(w, h, QImage::Format_RGBA8888_Premultiplied);
    image.fill(Qt::transparent);
    {
        platform::GraphicsContext context(&image, flipped);
        platform::GraphicsContext::saveGraphicsState();
        platform::GraphicsContext::setCurrentContext(&context);
        draw(context);
        platform::GraphicsContext::restoreGraphicsState();
    }
    return image;
}

// A picture whose four quadrants differ: red top-left, green top-right, blue bottom-left, yellow
// bottom-right (row 0 at the top). Orientation and flips show in which colour lands where.
inline QImage quadrants(int w, int h)
{
    QImage image(w, h, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool right = x >= w / 2, bottom = y >= h / 2;
            image.setPixelColor(x, y, bottom ? (right ? Qt::yellow : Qt::blue) : (right ? Qt::green : Qt::red));
        }
    return image;
}

// The name of the dominant colour at a pixel, so failures read as "red" rather than numbers.
inline const char *colourName(const QImage &image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    if (c.alpha() < 128)
        return "clear";
    const bool r = c.red() > 160, g = c.green() > 160, b = c.blue() > 160;
    if (r && g && !b)
        return "yellow";
    if (r && !g && !b)
        return "red";
    if (!r && g && !b)
        return "green";
    if (!r && !g && b)
        return "blue";
    if (r && g && b)
        return "white";
    if (!r && !g && !b)
        return "black";
    return "mixed";
}

} // namespace graphicstest
