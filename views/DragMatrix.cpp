/*
 * Lays out pictures in a grid, handles clicks on them and turns a drag within the grid into a move
 * request. A press is stored, the first drag event starts the drag from that stored press, and a
 * release sets the selection. While the drag is over the grid, trackInsertionAt turns the location
 * into dstRow, dstCol and a marker rectangle, which drawRect paints over the cells. The drop posts
 * source and destination and leaves m_images as it is, so an observer has to carry out the move.
 * Pictures and selection are kept by flat index, row * columns + column.
 */
#include "DragMatrix.h"

#include <DragService.h>
#include <GraphicsContext.h>
#include <NotificationCenter.h>
#include <Pasteboard.h>

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

DragMatrix::DragMatrix(const QRectF &frame)
    : platform::View(frame)
{
    registerForDraggedTypes({pasteBoardTypeCover});
}

void DragMatrix::renewRows(int rows, int columns)
{
    m_rows = std::max(rows, 0);
    m_columns = std::max(columns, 0);
    // Pictures keep their flat index, not their row and column: going from 2 x 3 to 2 x 4 cells
    // moves the picture at index 3 from row 1, column 0 to row 0, column 3.
    m_images.resize(m_rows * m_columns);
    // Has to follow the resize, because the test reads the new size to drop selected cells that
    // are gone.
    m_selected.removeIf([this](int index) { return index >= m_images.size(); });
    setNeedsDisplay(true);
}

void DragMatrix::setCellSize(const QSizeF &size)
{
    m_cellSize = size;
    setNeedsDisplay(true);
}

void DragMatrix::setIntercellSpacing(const QSizeF &spacing)
{
    m_spacing = spacing;
    setNeedsDisplay(true);
}

void DragMatrix::setImageAt(int index, const QImage &image)
{
    if (index < 0 || index >= m_images.size())
        return;
    m_images[index] = image;
    setNeedsDisplayInRect(cellFrameAtRowColumn(index / std::max(m_columns, 1), index % std::max(m_columns, 1)));
}

QRectF DragMatrix::cellFrameAtRowColumn(int row, int column) const
{
    return QRectF(column * (m_cellSize.width() + m_spacing.width()), row * (m_cellSize.height() + m_spacing.height()),
                  m_cellSize.width(), m_cellSize.height());
}

bool DragMatrix::getRowColumnForPoint(const QPointF &point, int *row, int *column) const
{
    // Negative points must be turned away before the casts: int() rounds toward zero and would put
    // x = -5 in column 0.
    if (m_rows == 0 || m_columns == 0 || point.x() < 0 || point.y() < 0)
        return false;
    const int c = int(point.x() / (m_cellSize.width() + m_spacing.width()));
    const int r = int(point.y() / (m_cellSize.height() + m_spacing.height()));
    // The division counts a gap with the cell before it, so contains() sorts the gaps out: with
    // 64-wide cells 10 apart, x = 70 gives column 0, which ends at 64. The outputs are written
    // only on success.
    if (r >= m_rows || c >= m_columns || !cellFrameAtRowColumn(r, c).contains(point))
        return false;
    *row = r;
    *column = c;
    return true;
}

void DragMatrix::selectCell(int index)
{
    m_selected = {index};
    setNeedsDisplay(true);
}

void DragMatrix::setSelectionFrom(int from, int to)
{
    m_selected.clear();
    for (int index = std::min(from, to); index <= std::max(from, to); ++index)
        m_selected.append(index);
    setNeedsDisplay(true);
}

// --- Mouse

void DragMatrix::mouseDown(const platform::Event &event)
{
    // Nothing is selected yet: the press may start a drag.
    m_downEvent = event;
}

void DragMatrix::mouseDragged(const platform::Event &event)
{
    int row = 0, column = 0;
    // The stored press, not the current location, decides which cell is dragged. It is dropped
    // afterwards even if no drag started, so one press gets one attempt.
    if (m_downEvent && getRowColumnForPoint(pointInView(event), &row, &column))
        startDrag(*m_downEvent);
    m_downEvent.reset();
}

void DragMatrix::mouseUp(const platform::Event &event)
{
    int row = 0, column = 0;
    if (!getRowColumnForPoint(pointInView(event), &row, &column))
        return;
    const int index = row * m_columns + column;
    const unsigned flags = event.modifierFlags();
    // Shift extends from the first selected index. Ranges are stored in ascending order, so after
    // cell 5 is extended to cell 2, the next Shift click extends from 2.
    if (flags & platform::CommandKeyMask)
        setSelectionFrom(index, index);
    else if ((flags & platform::ShiftKeyMask) && selectedCell() >= 0)
        setSelectionFrom(selectedCell(), index);
    else
        selectCell(index);
}

void DragMatrix::startDrag(const platform::Event &event)
{
    // Fills srcRow and srcCol directly; performDragOperation reports them when the drop comes.
    if (!getRowColumnForPoint(pointInView(event), &srcRow, &srcCol))
        return;
    const QImage cell = imageAt(srcRow * m_columns + srcCol);
    auto board = std::make_shared<platform::Pasteboard>();
    board->declareTypes({pasteBoardTypeCover});
    // The drop looks at the declared type and the drag's source, not at this string.
    board->setString(QString(), pasteBoardTypeCover);
    QImage dragImage(m_cellSize.toSize(), QImage::Format_ARGB32_Premultiplied);
    dragImage.fill(Qt::transparent);
    {
        QPainter painter(&dragImage);
        painter.setOpacity(0.5);
        painter.drawImage(QRectF(QPointF(), m_cellSize), cell);
    }
    const QRectF frame = cellFrameAtRowColumn(srcRow, srcCol);
    platform::DragService::shared().dragImage(dragImage, QPointF(frame.left(), frame.bottom()), QSizeF(), board, this,
                                              true);
}

// --- Drops

unsigned DragMatrix::draggingEntered(const platform::DraggingInfo &info)
{
    clearDragDestinationMembers();
    return info.draggingSource() == this ? platform::DragOperationEvery : platform::DragOperationNone;
}

unsigned DragMatrix::draggingUpdated(const platform::DraggingInfo &info)
{
    if (info.draggingSource() != this)
        return platform::DragOperationNone;
    trackInsertionAt(convertPointFromView(info.draggingLocation(), nullptr));
    return platform::DragOperationEvery;
}

void DragMatrix::trackInsertionAt(const QPointF &p)
{
    if (m_rows == 0 || m_columns == 0)
        return;
    const double w = m_cellSize.width(), h = m_cellSize.height();
    const double sx = m_spacing.width(), sy = m_spacing.height();
    // Here a gap counts with the cell after it, unlike in getRowColumnForPoint: with 64-wide cells
    // 10 apart, x = 70 gives int(6 / 74) + 1 = column 1. The clamp keeps points beyond the grid on
    // its outermost cells.
    const int row = std::clamp(p.y() < h ? 0 : int((p.y() - h) / (h + sy)) + 1, 0, m_rows - 1);
    const int column = std::clamp(p.x() < w ? 0 : int((p.x() - w) / (w + sx)) + 1, 0, m_columns - 1);
    const QRectF cell = cellFrameAtRowColumn(row, column);
    double markerX = 0;
    // Both sides of a gap lead to the same target: with those sizes, x = 50 (right half of column
    // 0) and x = 70 (before the middle of column 1) both give dstCol 1 and a marker at 68, centred
    // in the gap from 64 to 74. At the outer edges the marker lies inside the cell instead. dstCol
    // can equal m_columns, meaning after the last cell of the row.
    if (p.x() < cell.x() + w / 2) {
        dstCol = column;
        markerX = column == 0 ? cell.x() : cell.x() - (sx - INS_WIDTH) / 2 - 2;
    } else {
        dstCol = column + 1;
        markerX = column == m_columns - 1 ? cell.right() - 2 : cell.right() + (sx - INS_WIDTH) / 2;
    }
    dstRow = row;
    shouldDraw = true;
    const QRectF marker(markerX, cell.y(), INS_WIDTH, cell.height());
    // Updates that leave the marker in place cause no redraw.
    if (marker != oldDrawRect) {
        newDrawRect = marker;
        oldDrawRect = marker;
        setNeedsDisplay(true);
    }
}

void DragMatrix::draggingExited(const platform::DraggingInfo &)
{
    clearDragDestinationMembers();
    setNeedsDisplay(true);
}

bool DragMatrix::performDragOperation(const platform::DraggingInfo &info)
{
    if (info.draggingPasteboard().types().contains(pasteBoardTypeCover) && info.draggingSource() == this) {
        // The column count goes along so that an observer can form flat indexes: row 1, column 2
        // of 4 columns is 6.
        platform::NotificationCenter::defaultCenter().postNotificationName(
            DragMatrixImageMoved, this,
            QVariantMap {{QStringLiteral("srcRow"), srcRow},
                         {QStringLiteral("srcCol"), srcCol},
                         {QStringLiteral("dstRow"), dstRow},
                         {QStringLiteral("dstCol"), dstCol},
                         {QStringLiteral("columns"), m_columns}});
    }
    clearDragDestinationMembers();
    setNeedsDisplay(true);
    return true;
}

void DragMatrix::clearDragDestinationMembers()
{
    shouldDraw = false;
    // With this emptied, the next drag's first marker counts as changed even where the last one
    // stood.
    oldDrawRect = QRectF();
    newDrawRect = QRectF();
}

// --- Drawing

void DragMatrix::drawCells()
{
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    if (!context)
        return;
    // m_images holds rows * columns entries, so the body runs only when m_columns is above zero
    // and the divisions are defined.
    for (int index = 0; index < m_images.size(); ++index) {
        const QImage &image = m_images.at(index);
        if (!image.isNull())
            context->drawImage(image, true, cellFrameAtRowColumn(index / m_columns, index % m_columns), QRectF(),
                               platform::CompositingOperation::SourceOver, 1.0);
    }
}

void DragMatrix::drawRect(const QRectF &)
{
    drawCells();
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    if (!context || !shouldDraw)
        return;
    context->setFillColor(m_insertColor);
    context->fillRect(newDrawRect);
    QPainterPath circle;
    // The circle is centred on the marker and rests on its top: a marker at x = 68 has its middle
    // at 69, so the circle spans 66 to 72.
    circle.addEllipse(QRectF(newDrawRect.x() + INS_WIDTH / 2 - CIRCLE_SIZE / 2, newDrawRect.y() - CIRCLE_SIZE,
                             CIRCLE_SIZE, CIRCLE_SIZE));
    context->setStrokeColor(m_insertColor);
    context->strokePath(circle);
}
