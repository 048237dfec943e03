#pragma once

#include <DraggingDestination.h>
#include <DraggingInfo.h>
#include <View.h>
#include <platform/ui/Event.h>

#include <QColor>
#include <QImage>
#include <QList>
#include <QSizeF>

#include <optional>

// A grid of picture cells whose cells are reordered by dragging one into the gap between two others; while
// such a drag is over the grid a marker shows where the cell would land. Only drags that started in this
// grid are taken. Subclasses start their own drags and act on their own drops.
class DragMatrix : public platform::View, public platform::DraggingDestination, public platform::DraggingSource
{
    Q_OBJECT

public:
    static constexpr double INS_WIDTH = 2.0;
    static constexpr double CIRCLE_SIZE = 6.0;
    inline static const QString pasteBoardTypeCover = QStringLiteral("Cover");
    inline static const QString DragMatrixImageMoved = QStringLiteral("DragMatrixImageMoved");

    explicit DragMatrix(const QRectF &frame = QRectF());

    bool isFlipped() const override { return true; }
    bool acceptsFirstResponder() const override { return true; }

    // --- The grid
    int numberOfRows() const { return m_rows; }
    int numberOfColumns() const { return m_columns; }
    // Keeps the pictures of the cells that remain.
    void renewRows(int rows, int columns);
    QSizeF cellSize() const { return m_cellSize; }
    void setCellSize(const QSizeF &size);
    QSizeF intercellSpacing() const { return m_spacing; }
    void setIntercellSpacing(const QSizeF &spacing);
    QImage imageAt(int index) const { return m_images.value(index); }
    void setImageAt(int index, const QImage &image);
    QRectF cellFrameAtRowColumn(int row, int column) const;
    // The cell at a point; false between and outside the cells.
    bool getRowColumnForPoint(const QPointF &point, int *row, int *column) const;

    // --- Selection (cell indexes, row by row)
    QList<int> selectedCells() const { return m_selected; }
    int selectedCell() const { return m_selected.isEmpty() ? -1 : m_selected.first(); }
    void selectCell(int index);
    void setSelectionFrom(int from, int to);

    QColor insertColor() const { return m_insertColor; }
    void setInsertColor(const QColor &color) { m_insertColor = color; }

    // --- Mouse
    void mouseDown(const platform::Event &event) override;
    void mouseDragged(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;
    // Starts dragging the cell under the event.
    virtual void startDrag(const platform::Event &event);

    // --- Drops
    unsigned draggingEntered(const platform::DraggingInfo &info) override;
    unsigned draggingUpdated(const platform::DraggingInfo &info) override;
    void draggingExited(const platform::DraggingInfo &info) override;
    bool performDragOperation(const platform::DraggingInfo &info) override;
    void clearDragDestinationMembers();
    // Moves the insertion marker to the gap nearest to a point of the grid.
    void trackInsertionAt(const QPointF &point);

    int srcRow = 0, srcCol = 0;
    int dstRow = 0, dstCol = 0;
    bool shouldDraw = false;
    QRectF oldDrawRect, newDrawRect;

protected:
    void drawRect(const QRectF &dirtyRect) override;
    // The grid's own cells; subclasses draw over them.
    void drawCells();
    QPointF pointInView(const platform::Event &event) const
    {
        return convertPointFromView(event.locationInWindow(), nullptr);
    }

    std::optional<platform::Event> m_downEvent;

private:
    int m_rows = 0, m_columns = 0;
    QSizeF m_cellSize {64, 64};
    QSizeF m_spacing {0, 0};
    QList<QImage> m_images;
    QList<int> m_selected;
    QColor m_insertColor = Qt::black;
};
