#pragma once

#include <QColor>
#include <QSizeF>

namespace platform {

// A drop shadow as part of the graphics state. The offset is in device space with y growing upward
// and ignores the current transformation, so (2, -2) always falls right and below on the screen,
// flipped context or not. A blur radius of 0 gives a hard copy of the shape.
struct Shadow
{
    QColor color = defaultColor();
    QSizeF offset;
    qreal blurRadius = 0.0;

    // The platform's default shadow colour: black at one third opacity.
    static QColor defaultColor() { return QColor::fromRgbF(0, 0, 0, 1.0 / 3.0); }

    bool operator==(const Shadow &) const = default;
};

} // namespace platform
