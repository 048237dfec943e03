#include "HUDPathAdditions.h"

void appendArcFromPoint(QPainterPath &path, const QPointF &corner, const QPointF &to, double radius)
{
    if (radius <= 0) {
        path.lineTo(corner);
        path.lineTo(to);
        return;
    }
    // A quarter circle as one cubic: the control points lie on the two tangents, at this fraction of
    // the radius from the ends.
    constexpr double kappa = 0.5522847498;
    const QPointF from = path.currentPosition();
    path.cubicTo(from + (corner - from) * kappa, to + (corner - to) * kappa, to);
}
