// The images of the toolkit's own controls: the alert bar's scanlines and the image strips of the
// image-drawn controls.
#include "Artwork.h"

#include <QPainter>

namespace {

// Alternate white and clear rows, tiled across the alert bar at low opacity: the bar's faint lines.
QImage alertScanline()
{
    QImage image = artworkCanvas(4, 30);
    QPainter painter(&image);
    for (int y = 0; y < image.height(); y += 2)
        painter.fillRect(0, y, image.width(), 1, Qt::white);
    return image;
}

std::vector<Artwork> controlArtwork()
{
    return {
        {"alert_scanline", alertScanline},
    };
}

const ArtworkSection controls(controlArtwork);

} // namespace
