#pragma once

#include <QPainterPath>
#include <QRectF>

#include <functional>

// The band that joins the cells of one event under the "Event" sort: each event's run of cells, which may
// wrap over several rows, becomes one rounded shape with 7-point margins and concave fillets where it steps
// from one row to the next. Worked out per cell from its neighbours; the cell draws only its own piece.
class EventBand
{
public:
    static constexpr double Radius = 7.0;

    struct Neighbours
    {
        qsizetype columns = 1;
        qsizetype index = 0;
        qsizetype count = 0;
        // Whether cell j shows a photo of the event of this cell, by event identifier (cells above and below)
        // and by event record (the cells before and after); false for cells out of range.
        std::function<bool(qsizetype j)> sameEventId;
        std::function<bool(qsizetype j)> sameEvent;
    };

    struct Piece
    {
        QRectF band;
        bool roundTopLeft = false, roundTopRight = false, roundBottomLeft = false, roundBottomRight = false;
        bool filletTopLeft = false, filletBottomRight = false;
        bool leftEdge = false, topEdge = false, rightEdge = false, bottomEdge = false;
    };

    static Piece pieceForCell(const QRectF &gridRect, const Neighbours &neighbours);

    // The area to fill (band with its rounded corners, plus the fillets) and the lines to stroke.
    static QPainterPath fillPath(const QRectF &gridRect, const Piece &piece);
    static QPainterPath strokePath(const QRectF &gridRect, const Piece &piece);
};
