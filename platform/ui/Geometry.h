#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>

// The one place where the platform's geometry meets Qt's.
//
// Platform rectangles are (x, y, width, height) with y growing upward unless the coordinate space is
// flipped; Qt's widget and screen geometry always grows downward from the top-left corner. Views,
// windows and screens convert only through these functions, so a mistake shows up everywhere at
// once and the tests of this file cover every user.
namespace platform::geometry {

// How a coordinate space is laid out: its visible size, whether y grows downward, and the point of
// the space shown at its lower-left (unflipped) or upper-left (flipped) corner.
struct Space
{
    QSizeF size;
    bool flipped = false;
    QPointF origin;
};

// A point of the space in Qt pixels measured from the space's top-left corner, and back.
QPointF toQt(const Space &space, const QPointF &point);
QPointF fromQt(const Space &space, const QPointF &qtPoint);

// A rectangle of the space as a Qt rectangle measured from the space's top-left corner, and back.
QRectF toQt(const Space &space, const QRectF &rect);
QRectF fromQt(const Space &space, const QRectF &qtRect);

// Qt widget geometry is in whole pixels: edges are rounded, so adjacent frames stay adjacent.
QRect toPixels(const QRectF &rect);

// A point of a child space (whose frame, in the parent space, is `frame`) in the parent space.
// The child's bounds are as large as its frame; `child` gives its flippedness and bounds origin.
QPointF childToParent(const Space &child, const QRectF &frame, bool parentFlipped, const QPointF &point);
QPointF parentToChild(const Space &child, const QRectF &frame, bool parentFlipped, const QPointF &point);

// Rectangles follow their two corners, so a rectangle keeps its size whatever the flips.
QRectF childToParent(const Space &child, const QRectF &frame, bool parentFlipped, const QRectF &rect);
QRectF parentToChild(const Space &child, const QRectF &frame, bool parentFlipped, const QRectF &rect);

} // namespace platform::geometry
