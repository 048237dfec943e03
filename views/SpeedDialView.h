#pragma once

#include <DraggingDestination.h>
#include <View.h>

#include <QList>

// Nine numbered squares, one per digit key: a tag dragged from the tag grid onto a square takes that slot.
class SpeedDialView : public platform::View, public platform::DraggingDestination
{
    Q_OBJECT

public:
    explicit SpeedDialView(const QRectF &frame = QRectF());
    bool isFlipped() const override { return true; }

    // Slot i (0 to 8) for a view of the size: three columns and rows of equal squares, 11 points apart.
    static QRectF slotRect(int slot, const QSizeF &viewSize);
    // The slot under a point counted from 1; points on the right or bottom edge belong to the last column
    // or row.
    static int hoveredSlot(const QPointF &point, const QSizeF &viewSize);
    // The one tag identifier a drag carries, when it names a tag of the library.
    static std::optional<qint64> draggedTagId(const platform::DraggingInfo &info);

    int currentHover() const { return m_currentHover; }

    unsigned draggingEntered(const platform::DraggingInfo &info) override;
    unsigned draggingUpdated(const platform::DraggingInfo &info) override;
    void draggingExited(const platform::DraggingInfo &info) override;
    bool prepareForDragOperation(const platform::DraggingInfo &) override { return true; }
    bool performDragOperation(const platform::DraggingInfo &info) override;

protected:
    void drawRect(const QRectF &dirtyRect) override;

private:
    int m_currentHover = -1;
};
