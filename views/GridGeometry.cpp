/*
 * Works out a grid's columns, rows, cell size and height, the cells a rectangle touches, and where
 * a picture lies once scaled, centred or turned. The functions keep no state, so they can be
 * called in any order; what they need of the view comes in as arguments, including the lookup from
 * a point to a cell.
 */
#include "GridGeometry.h"

#include <GraphicsContextTransformRect.h>

#include <QtMath>

#include <algorithm>

GridGeometry::Layout GridGeometry::layout(const LayoutInput &in)
{
    Layout out;
    const double cellWidth = in.photoSize + in.horizontalSpacing;
    const double cellHeight = in.photoSize + in.verticalSpacing;
    out.cellSize = QSizeF(cellWidth, std::floor(cellHeight));
    if (in.count <= 0 || cellWidth <= 0 || cellHeight <= 0) {
        out.frameHeight = in.clipHeight >= 0 ? in.clipHeight : 0;
        return out;
    }
    // The leftover width is shared among the columns of a full row, also when fewer items fill the row.
    const qsizetype fullColumns = std::max<qsizetype>(1, qsizetype(in.width / cellWidth));
    out.columns = std::min(fullColumns, in.count);
    out.rows = in.count / out.columns + (in.count % out.columns ? 1 : 0);
    // With width 1000, pictures of 150 and spacing 30, a cell of 180 fits 5 times; the 100 left
    // over widen each to 200. Twelve items then take 3 rows, 540 high before the padding. In a
    // view narrower than one cell the leftover is negative and the single column shrinks to the
    // width.
    const double widened = cellWidth + (in.width - cellWidth * double(fullColumns)) / double(fullColumns);
    out.cellSize = QSizeF(std::floor(widened), std::floor(cellHeight));
    out.frameHeight = double(out.rows) * out.cellSize.height() + in.topPadding;
    if (in.clipHeight >= 0 && out.frameHeight < in.clipHeight)
        out.frameHeight = in.clipHeight;
    return out;
}

double GridGeometry::landscapePadding(double photoSize, double smallestAspectRatio)
{
    // For pictures of 200 and a smallest ratio of 1.25, the picture is 160 high with 20 empty
    // above it, so 30 of the 50 remain.
    if (smallestAspectRatio > 1.0)
        return KXGridViewPadding - (photoSize - photoSize / smallestAspectRatio) / 2.0;
    return KXGridViewPadding;
}

GridGeometry::IndexRange GridGeometry::indexRangeForRect(const QRectF &rect, qsizetype count,
                                                         const std::function<qsizetype(const QPointF &)> &indexForPoint)
{
    qsizetype first = std::max<qsizetype>(0, indexForPoint(rect.topLeft()));
    qsizetype last
        = std::max<qsizetype>(0, indexForPoint(QPointF(rect.x() + rect.width() - 1, rect.y() + rect.height() - 1)));
    // Kept from before the clamping: with 20 items, a rectangle reaching from 30 to 35 lies past
    // the end and becomes the last cells, 14 to 19, returned as {14, 5}. A single cell has length
    // 0.
    const qsizetype span = last - first;
    if (last >= count)
        last = count > 0 ? count - 1 : 0;
    if (last < first)
        first = last >= span ? last - span : 0;
    return {first, last - first};
}

QSizeF GridGeometry::scaledSize(const QSizeF &size, double photoSize)
{
    const double longer = std::max(size.width(), size.height());
    if (longer <= 0)
        return QSizeF(0, 0);
    // Also enlarges: at 150, both 3000 x 2000 and 30 x 20 become 150 x 100.
    const double s = photoSize / longer;
    return QSizeF(size.width() * s, size.height() * s);
}

QRectF GridGeometry::centeredRect(const QRectF &rect, const QSizeF &size)
{
    return QRectF(rect.x() + (rect.width() - size.width()) * 0.5, rect.y() + (rect.height() - size.height()) * 0.5,
                  size.width(), size.height());
}

QRectF GridGeometry::floored(const QRectF &rect)
{
    return QRectF(std::floor(rect.x()), std::floor(rect.y()), std::floor(rect.width()), std::floor(rect.height()));
}

float GridGeometry::degreesForRotationCode(int rotationCode)
{
    switch (rotationCode) {
    case 1:
        return -90.0f;
    case 2:
        return 180.0f;
    case 3:
        return 90.0f;
    default:
        return 0.0f;
    }
}

QRectF GridGeometry::rotatedRect(const QRectF &rect, int rotationCode)
{
    const float degrees = degreesForRotationCode(rotationCode);
    if (degrees == 0.0f || rect.isNull())
        return rect;
    const QTransform transform = transformForRotatedIntegralRect(rect, degrees);
    return transform.mapRect(rect).normalized();
}

QRectF GridGeometry::unitedRects(const QList<QRectF> &rects)
{
    QRectF united;
    for (const QRectF &rect : rects)
        united = united.isNull() ? rect : united.united(rect);
    return united;
}
