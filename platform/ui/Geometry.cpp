/*
 * Converts points and rectangles between a view's own space and Qt's, and between a child view and
 * its parent. A space has its own origin and may have y growing up or, when flipped, down, while
 * Qt's starts at (0, 0) in the top left with y down. The rectangle versions convert two opposite
 * corners and normalize the result, because turning y over swaps top and bottom.
 */
#include "Geometry.h"

#include <cmath>

namespace platform::geometry {

QPointF toQt(const Space &space, const QPointF &point)
{
    const double x = point.x() - space.origin.x();
    const double y = point.y() - space.origin.y();
    // In an unflipped space of height 100 with origin (0, 0), y = 30 becomes 70; flipped, it stays
    // 30.
    return {x, space.flipped ? y : space.size.height() - y};
}

QPointF fromQt(const Space &space, const QPointF &qtPoint)
{
    const double y = space.flipped ? qtPoint.y() : space.size.height() - qtPoint.y();
    return {qtPoint.x() + space.origin.x(), y + space.origin.y()};
}

QRectF toQt(const Space &space, const QRectF &rect)
{
    const QRectF r = rect.normalized();
    const QPointF a = toQt(space, r.topLeft());
    const QPointF b = toQt(space, r.bottomRight());
    // At height 100, an unflipped rectangle with y 10 and height 20 has its corners at 90 and 70,
    // which normalize to y 70, height 20.
    return QRectF(a, b).normalized();
}

QRectF fromQt(const Space &space, const QRectF &qtRect)
{
    const QRectF r = qtRect.normalized();
    const QPointF a = fromQt(space, r.topLeft());
    const QPointF b = fromQt(space, r.bottomRight());
    return QRectF(a, b).normalized();
}

QRect toPixels(const QRectF &rect)
{
    // Edges are rounded, not the size, so neighbours that share an edge still meet: x 0.4 with
    // width 1.2 covers pixels 0 to 2, and a neighbour starting at 1.6 begins at 2.
    const int left = int(std::lround(rect.left()));
    const int top = int(std::lround(rect.top()));
    const int right = int(std::lround(rect.left() + rect.width()));
    const int bottom = int(std::lround(rect.top() + rect.height()));
    return QRect(left, top, right - left, bottom - top);
}

QPointF childToParent(const Space &child, const QRectF &frame, bool parentFlipped, const QPointF &point)
{
    const double dx = point.x() - child.origin.x();
    const double dy = point.y() - child.origin.y();
    // With opposite directions the offset counts back from the frame's far edge. For a frame at y
    // 20 with height 50 and dy 10, the result is 30 in the same direction and 60 in the opposite
    // one.
    const double y = child.flipped == parentFlipped ? frame.y() + dy : frame.y() + frame.height() - dy;
    return {frame.x() + dx, y};
}

QPointF parentToChild(const Space &child, const QRectF &frame, bool parentFlipped, const QPointF &point)
{
    const double dx = point.x() - frame.x();
    // Undoes childToParent(): in the opposite case above, 20 + 50 - 60 gives back 10.
    const double dy = child.flipped == parentFlipped ? point.y() - frame.y() : frame.y() + frame.height() - point.y();
    return {dx + child.origin.x(), dy + child.origin.y()};
}

QRectF childToParent(const Space &child, const QRectF &frame, bool parentFlipped, const QRectF &rect)
{
    const QRectF r = rect.normalized();
    return QRectF(childToParent(child, frame, parentFlipped, r.topLeft()),
                  childToParent(child, frame, parentFlipped, r.bottomRight()))
        .normalized();
}

QRectF parentToChild(const Space &child, const QRectF &frame, bool parentFlipped, const QRectF &rect)
{
    const QRectF r = rect.normalized();
    return QRectF(parentToChild(child, frame, parentFlipped, r.topLeft()),
                  parentToChild(child, frame, parentFlipped, r.bottomRight()))
        .normalized();
}

} // namespace platform::geometry
