#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <functional>

// Space above the first row of the photo, face and trash grids (the breadcrumb bar floats over it).
constexpr double KXGridViewPadding = 50.0;

// The grids' selection: ascending, distinct cell indexes.
using IndexSet = QList<qsizetype>;

// The pure arithmetic of the grids: how many columns and rows, how large a cell, how tall the view,
// which cells a rectangle touches, where scrolling comes to rest. The views call these; tests check them
// by tables.
class GridGeometry
{
public:
    GridGeometry() = delete;

    struct LayoutInput
    {
        double width = 0; // the view's own frame width
        qsizetype count = 0; // items
        double photoSize = 0; // side of the square a picture is fitted into
        double horizontalSpacing = 30;
        double verticalSpacing = 30;
        double clipHeight = -1; // height of the scroll view's content area; negative outside a scroll view
        double topPadding = 0; // space above the first row
    };
    struct Layout
    {
        qsizetype columns = 0;
        qsizetype rows = 0;
        QSizeF cellSize;
        double frameHeight = 0;
    };
    static Layout layout(const LayoutInput &input);

    // The space above the first row of the photo and trash grids: the band of empty cell above the widest
    // picture is taken off when the whole first row is landscape (smallest aspect ratio above 1).
    static double landscapePadding(double photoSize, double smallestAspectRatio);
    // Where the smallest-ratio search starts.
    static constexpr double NoAspectRatio = 2147483648.0;

    // The cells a drawing pass must draw for a rectangle: first index and distance to the last, inclusive.
    struct IndexRange
    {
        qsizetype location = 0;
        qsizetype length = 0;
        bool operator==(const IndexRange &other) const = default;
    };
    static IndexRange indexRangeForRect(const QRectF &rect, qsizetype count,
                                        const std::function<qsizetype(const QPointF &)> &indexForPoint);

    // A picture of `size` scaled so that its longer side is `photoSize`.
    static QSizeF scaledSize(const QSizeF &size, double photoSize);
    // A rectangle of `size` centred in `rect`, unrounded.
    static QRectF centeredRect(const QRectF &rect, const QSizeF &size);
    // Each of x, y, width and height rounded down.
    static QRectF floored(const QRectF &rect);

    // The picture rectangle turned about its centre by a rotation code (0: 0°, 1: -90°, 2: 180°, 3: 90°),
    // on whole points, with a positive size.
    static QRectF rotatedRect(const QRectF &rect, int rotationCode);
    static float degreesForRotationCode(int rotationCode);

    // The bounds of the union of the cells' rectangles.
    static QRectF unitedRects(const QList<QRectF> &rects);
};
