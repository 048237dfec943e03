#pragma once

#include <QColor>
#include <QImage>

namespace platform {

// The shadow of a drawn layer: its alpha, blurred by a radius (0: none) and tinted with the colour.
// The result is larger than the layer by `margin` on every side.
QImage renderShadow(const QImage &layer, const QColor &color, qreal blurRadius, int *margin);

} // namespace platform
