#pragma once

#include <QRectF>

namespace platform {
class View;
}

// Whether the pointer is inside a rectangle of the view (in its coordinates), or inside its bounds,
// asked outside of any event: for hover states and cursors.
bool mouseInsideRect(const platform::View *view, const QRectF &rect);
bool mouseInside(const platform::View *view);
