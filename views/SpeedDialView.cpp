#include "SpeedDialView.h"

#include "SpeedDialSlots.h"

#include <GraphicsContext.h>
#include <KXImageAdditions.h>
#include <ObjectManager.h>
#include <Pasteboard.h>
#include <PlaceTags.h>

#include <QFontDatabase>
#include <QPainter>
#include <QtMath>

SpeedDialView::SpeedDialView(const QRectF &frame)
    : View(frame)
{
    registerForDraggedTypes({platform::Pasteboard::tagType});
}

QRectF SpeedDialView::slotRect(int slot, const QSizeF &size)
{
    const int c = int((size.width() - 22) / 3);
    const int d = int((size.height() - 22) / 3);
    const int column = slot % 3, row = slot / 3;
    return QRectF(column * (c + 11), row * (d + 11), c, d);
}

int SpeedDialView::hoveredSlot(const QPointF &point, const QSizeF &size)
{
    if (size.width() <= 0 || size.height() <= 0)
        return -1;
    const int column = std::clamp(int(point.x() / (size.width() / 3)), 0, 2);
    const int row = std::clamp(int(point.y() / (size.height() / 3)), 0, 2);
    return column + 3 * row + 1;
}

std::optional<qint64> SpeedDialView::draggedTagId(const platform::DraggingInfo &info)
{
    const QVariantList ids = info.draggingPasteboard().propertyListForType(platform::Pasteboard::tagType).toList();
    if (ids.size() != 1)
        return std::nullopt;
    const QVariant &id = ids.first();
    if (id.typeId() != QMetaType::Double && id.typeId() != QMetaType::LongLong && id.typeId() != QMetaType::Int)
        return std::nullopt;
    const double value = id.toDouble();
    if (!std::isfinite(value) || value != std::floor(value) || value < 0 || value > 9.0e15)
        return std::nullopt;
    if (!std::dynamic_pointer_cast<Tag>(ObjectManager::sharedManager().tagForId(value)))
        return std::nullopt;
    // The digit keys name people: a place the program named from photos' positions takes no slot.
    if (PlaceTags::shared().isPlaceTag(value))
        return std::nullopt;
    return qint64(value);
}

unsigned SpeedDialView::draggingEntered(const platform::DraggingInfo &info)
{
    return draggedTagId(info) ? platform::DragOperationCopy : platform::DragOperationNone;
}

unsigned SpeedDialView::draggingUpdated(const platform::DraggingInfo &info)
{
    if (!draggedTagId(info))
        return platform::DragOperationNone;
    const int slot = hoveredSlot(convertPointFromView(info.draggingLocation(), nullptr), frame().size());
    if (slot != m_currentHover) {
        m_currentHover = slot;
        setNeedsDisplay(true);
    }
    return platform::DragOperationCopy;
}

void SpeedDialView::draggingExited(const platform::DraggingInfo &)
{
    m_currentHover = -1;
    setNeedsDisplay(true);
}

bool SpeedDialView::performDragOperation(const platform::DraggingInfo &info)
{
    const std::optional<qint64> tagId = draggedTagId(info);
    if (!tagId || m_currentHover < 1 || m_currentHover > SpeedDialSlots::SlotCount)
        return false;
    SpeedDialSlots::setTagIdForSlot(m_currentHover - 1, *tagId);
    m_currentHover = -1;
    setNeedsDisplay(true);
    return true;
}

void SpeedDialView::drawRect(const QRectF &)
{
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    if (!context)
        return;
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(50);
    for (int i = 0; i < SpeedDialSlots::SlotCount; ++i) {
        const QRectF square = slotRect(i, frame().size());
        // A slot whose tag left the library (deleted or in the trash) reads as free.
        if (const TagPtr tag = SpeedDialSlots::tagInSlot(i)) {
            drawTagInRect(tag->image(), square, false, true, true, true);
            continue;
        }
        QPainterPath outline;
        outline.addRoundedRect(square, KXRoundRectRadius, KXRoundRectRadius);
        context->setStrokeColor(m_currentHover == i + 1 ? QColor(Qt::yellow) : QColor(Qt::white));
        context->strokePath(outline, 2.0);
        context->drawCustom(square, [&](QPainter &p) {
            p.setFont(font);
            p.setPen(Qt::gray);
            p.drawText(square, Qt::AlignCenter, QString::number(i + 1));
        });
    }
}
