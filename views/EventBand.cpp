/*
 * Works out and draws one cell's share of the outline around an event's run of cells. pieceForCell
 * turns the neighbours into a band rectangle and a set of flags, and fillPath and strokePath build
 * their paths from that piece and the same grid rectangle. Nothing is kept between calls. The
 * pieces meet because a band reaches the cell's edge wherever the event goes on, so grid
 * rectangles have to adjoin without gaps.
 */
#include "EventBand.h"

// Needs at least one column and an index below count; the callbacks are then asked only about
// cells in range. Take 4 columns and an event in cells 2 to 9. Cell 2 starts the run, so its band
// is inset at the left and top but reaches down to cell 6.
EventBand::Piece EventBand::pieceForCell(const QRectF &g, const Neighbours &n)
{
    const qsizetype i = n.index, C = n.columns;
    const bool firstInRow = C == 1 || i % C == 0;
    const bool lastInRow = C == 1 || (i + 1) % C == 0;
    const bool sameAbove = i - C >= 0 && n.sameEventId(i - C);
    const bool sameBelow = i + C < n.count && n.sameEventId(i + C);
    const bool start = i == 0 || !n.sameEvent(i - 1);
    const bool end = i + 1 == n.count || !n.sameEvent(i + 1);

    Piece p;
    // An inner corner arises where the cell above belongs to the event but the one to its left
    // does not. With cells 2 to 9 in 4 columns that is cell 6: 2 belongs, 1 does not.
    p.filletTopLeft = i - C > 0 && !firstInRow && sameAbove && !n.sameEventId(i - C - 1);
    // The mirror case near the end of the run: below cell 5, cell 9 belongs to the event and 10
    // does not. A missing cell past the end counts as not belonging.
    p.filletBottomRight = !lastInRow && sameBelow && (i + C + 1 >= n.count || !n.sameEventId(i + C + 1));
    const double r = Radius;
    const double left = g.left() + ((firstInRow || start) ? r : 0);
    const double right = g.right() - ((lastInRow || end) ? r : 0);
    const double top = g.top() + (sameAbove ? 0 : r);
    const double bottom = g.bottom() - (sameBelow ? 0 : r);
    p.band = QRectF(QPointF(left, top), QPointF(right, bottom));
    const bool leftSide = firstInRow || start, rightSide = lastInRow || end;
    // A corner is rounded only where both of its sides are outer edges, so a rounded corner always
    // comes with both edge flags set; strokePath relies on this.
    p.roundTopLeft = leftSide && !sameAbove;
    p.roundTopRight = rightSide && !sameAbove;
    p.roundBottomLeft = leftSide && !sameBelow;
    p.roundBottomRight = rightSide && !sameBelow;
    p.leftEdge = leftSide;
    p.topEdge = !sameAbove;
    p.rightEdge = rightSide;
    p.bottomEdge = !sameBelow;
    return p;
}

namespace {

// A rectangle whose flagged corners are quarter circles of radius r.
QPainterPath roundedPath(const QRectF &b, double r, bool tl, bool tr, bool br, bool bl)
{
    // Runs clockwise from the top left. Qt measures arc angles counter-clockwise, hence the sweeps
    // of -90. Each line stops where the next arc begins, otherwise arcTo would add a connecting
    // line.
    QPainterPath path;
    path.moveTo(b.left() + (tl ? r : 0), b.top());
    path.lineTo(b.right() - (tr ? r : 0), b.top());
    if (tr)
        path.arcTo(QRectF(b.right() - 2 * r, b.top(), 2 * r, 2 * r), 90, -90);
    path.lineTo(b.right(), b.bottom() - (br ? r : 0));
    if (br)
        path.arcTo(QRectF(b.right() - 2 * r, b.bottom() - 2 * r, 2 * r, 2 * r), 0, -90);
    path.lineTo(b.left() + (bl ? r : 0), b.bottom());
    if (bl)
        path.arcTo(QRectF(b.left(), b.bottom() - 2 * r, 2 * r, 2 * r), -90, -90);
    path.lineTo(b.left(), b.top() + (tl ? r : 0));
    if (tl)
        path.arcTo(QRectF(b.left(), b.top(), 2 * r, 2 * r), 180, -90);
    path.closeSubpath();
    return path;
}

QPainterPath discAt(const QPointF &corner, double r)
{
    // A full circle will do for cutting a cell's corner, as the other three quarters lie outside
    // the cell.
    QPainterPath disc;
    disc.addEllipse(corner, r, r);
    return disc;
}

// The r x r square at a corner less the quarter disc centred on that corner.
QPainterPath filletPath(const QPointF &corner, double r, bool topLeft)
{
    QPainterPath square;
    square.addRect(topLeft ? QRectF(corner, QSizeF(r, r)) : QRectF(corner - QPointF(r, r), QSizeF(r, r)));
    return square.subtracted(discAt(corner, r));
}

QPainterPath filletArc(const QPointF &corner, double r, bool topLeft)
{
    QPainterPath arc;
    const QRectF circle(corner.x() - r, corner.y() - r, 2 * r, 2 * r);
    // Screen angles: the top-left fillet runs from the right of its corner down to below it.
    if (topLeft) {
        arc.arcMoveTo(circle, 0);
        arc.arcTo(circle, 0, -90);
    } else {
        // The bottom-right fillet runs from the left of its corner up to above it.
        arc.arcMoveTo(circle, 180);
        arc.arcTo(circle, 180, -90);
    }
    return arc;
}

} // namespace

QPainterPath EventBand::fillPath(const QRectF &g, const Piece &p)
{
    QPainterPath path
        = roundedPath(p.band, Radius, p.roundTopLeft, p.roundTopRight, p.roundBottomRight, p.roundBottomLeft);
    // An inner corner's square is not filled whole: the quarter disc about the corner stays empty, so that
    // the band steps from one row to the next along a concave curve.
    if (p.filletTopLeft)
        path = path.subtracted(discAt(g.topLeft(), Radius)).united(filletPath(g.topLeft(), Radius, true));
    if (p.filletBottomRight)
        path = path.subtracted(discAt(g.bottomRight(), Radius)).united(filletPath(g.bottomRight(), Radius, false));
    return path;
}

QPainterPath EventBand::strokePath(const QRectF &g, const Piece &p)
{
    const QRectF &b = p.band;
    const double r = Radius;
    // Only outer edges are stroked, so no line shows where two cells of the event meet. Each edge
    // is a subpath of its own, and each corner arc belongs to just one: the left edge takes the
    // bottom-left arc, the top edge both top arcs, and the right edge the bottom-right one.
    QPainterPath path;
    if (p.leftEdge) {
        path.moveTo(b.left(), b.top() + (p.roundTopLeft ? r : 0));
        path.lineTo(b.left(), b.bottom() - (p.roundBottomLeft ? r : 0));
        if (p.roundBottomLeft)
            path.arcTo(QRectF(b.left(), b.bottom() - 2 * r, 2 * r, 2 * r), 180, 90);
    }
    if (p.topEdge) {
        if (p.roundTopLeft) {
            path.moveTo(b.left(), b.top() + r);
            path.arcTo(QRectF(b.left(), b.top(), 2 * r, 2 * r), 180, -90);
        } else {
            path.moveTo(b.left(), b.top());
        }
        path.lineTo(b.right() - (p.roundTopRight ? r : 0), b.top());
        if (p.roundTopRight)
            path.arcTo(QRectF(b.right() - 2 * r, b.top(), 2 * r, 2 * r), 90, -90);
    }
    if (p.rightEdge) {
        path.moveTo(b.right(), b.top() + (p.roundTopRight ? r : 0));
        path.lineTo(b.right(), b.bottom() - (p.roundBottomRight ? r : 0));
        if (p.roundBottomRight)
            path.arcTo(QRectF(b.right() - 2 * r, b.bottom() - 2 * r, 2 * r, 2 * r), 0, -90);
    }
    // No arcs here, as the left and right edges have already drawn both bottom corners.
    if (p.bottomEdge) {
        path.moveTo(b.right() - (p.roundBottomRight ? r : 0), b.bottom());
        path.lineTo(b.left() + (p.roundBottomLeft ? r : 0), b.bottom());
    }
    // The arc links the outlines of two other cells: it starts at the foot of the left edge in the
    // cell above and ends at the top edge of the cell to the left.
    if (p.filletTopLeft)
        path.addPath(filletArc(g.topLeft(), r, true));
    if (p.filletBottomRight)
        path.addPath(filletArc(g.bottomRight(), r, false));
    return path;
}
