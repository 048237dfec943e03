/*
 * Draws a grid that mixes photos, tags and boxes, and picks the menu for a context click on it. An
 * item's kind is found by dynamic cast, so a new kind needs its own branch in the image, rectangle
 * and drawing code alike. photoRectForIndex derives the rectangle from the base grid's cell, and
 * drawRect paints into that same rectangle. The top padding depends on the first row and is
 * stored, so it goes stale when those items change, until updateTopPadding runs.
 */
#include "TrashView.h"

#include <GraphicsContext.h>
#include <KXImageAdditions.h>
#include <MenuItem.h>
#include <Photo.h>
#include <Tag.h>

#include <QCoreApplication>
#include <QtMath>

namespace {

// Aligned to whole device pixels (one point is one pixel here), then made integral.
QRectF scanAligned(const QRectF &rect)
{
    // Position and size are rounded separately, so a size does not vary with where it lies: x 10.4
    // with width 20.4 becomes x 10, width 20, though the right edge was at 30.8.
    const QRectF aligned(std::round(rect.x()), std::round(rect.y()), std::round(rect.width()),
                         std::round(rect.height()));
    return aligned.toAlignedRect();
}

} // namespace

TrashView::TrashView(const QRectF &frame)
    : KXPhotoView(frame)
{
    // Rounding is done in photoRectForIndex instead, where scanAligned brings both the cell and
    // the picture to whole coordinates.
    m_roundGridOrigin = false;
}

platform::Image TrashView::itemImage(const Item &item) const
{
    if (auto photo = std::dynamic_pointer_cast<Photo>(item))
        return photo->thumb();
    if (auto tag = std::dynamic_pointer_cast<Tag>(item))
        return tag->image();
    if (auto box = std::dynamic_pointer_cast<Box>(item))
        return box->image();
    // A null item, or one of another kind, gets a null image, which drawRect skips.
    return {};
}

void TrashView::updateTopPadding()
{
    m_phoobarPadding = wantedTopPadding();
}

double TrashView::wantedTopPadding() const
{
    double smallest = GridGeometry::NoAspectRatio;
    // Only the first row counts, and it may be shorter than the number of columns. Tags count as
    // ratio 2.0 and boxes not at all, so a photo of 1.5 beside a tag gives 1.5. A row without
    // photos or tags passes NoAspectRatio on.
    for (qsizetype i = 0; i < std::min(photoCount(), columns()); ++i) {
        const Item item = itemAtIndex(i);
        if (auto photo = std::dynamic_pointer_cast<Photo>(item))
            smallest = std::min<double>(smallest, photo->rotatedAspectRatio());
        else if (std::dynamic_pointer_cast<Tag>(item))
            smallest = std::min(smallest, 2.0);
    }
    return GridGeometry::landscapePadding(photoSize(), smallest);
}

QRectF TrashView::photoRectForIndex(qsizetype index) const
{
    const Item item = itemAtIndex(index);
    if (!item || index >= photoCount())
        return QRectF();
    const QRectF cell = scanAligned(gridRectForIndex(index));
    // Tags and boxes get a square of half the cell height, 60 by 60 in a cell 120 high; only
    // photos replace this size.
    QSizeF size(gridSize().height() / 2, gridSize().height() / 2);
    if (auto photo = std::dynamic_pointer_cast<Photo>(item))
        // The turned picture's own proportions, so that a quarter-turned photo is not squeezed.
        size = scaledPhotoSizeForSize(QSizeF(gridSize().height() * photo->rotatedAspectRatio(), gridSize().height()));
    return scanAligned(GridGeometry::centeredRect(cell, size));
}

void TrashView::drawRect(const QRectF &dirtyRect)
{
    // The layout has to be current before the index range and the rectangles below are read from
    // it.
    ensureLayoutForDrawing();
    KXPhotoView::drawRect(dirtyRect);
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    if (!context || photoCount() == 0)
        return;
    const GridGeometry::IndexRange range = photoIndexRangeForRect(dirtyRect);
    // The upper bound takes in location + length itself, and the photoCount test stops it at the
    // last item: location 4, length 3 and 6 items draw cells 4 and 5.
    for (qsizetype i = range.location; i <= range.location + range.length && i < photoCount(); ++i) {
        const Item item = itemAtIndex(i);
        const QRectF r = photoRectForIndex(i);
        const bool selected = isPhotoSelectedAtIndex(i);
        const platform::Image image = photoAtIndex(i);
        if (!image || image.size().isEmpty())
            continue;
        if (auto photo = std::dynamic_pointer_cast<Photo>(item)) {
            if (selected) {
                // The saved state confines the rounded clip to the selection backing, which
                // reaches 6 beyond the picture on each side; without the restore, the frames and
                // later items would be clipped too.
                context->saveState();
                const QRectF grown = r.adjusted(-6, -6, 6, 6);
                QPainterPath clip;
                clip.addRoundedRect(grown, 6.0, 6.0);
                context->clipToPath(clip);
                context->setFillColor(selectionColor());
                context->fillRect(grown);
                context->restoreState();
            }
            context->setFillColor(QColor::fromRgbF(0.25f, 0.25f, 0.25f));
            context->frameRect(r, -2.0);
            // Drawn second so that the darker frame wins where the two overlap.
            context->setFillColor(QColor::fromRgbF(0.05f, 0.05f, 0.05f));
            context->frameRect(r, -1.0);
            QImage pixels = image.toQImage();
            // Rotation counts quarter turns: 1 turns a 400 by 300 thumbnail into 300 by 400,
            // matching the rotated aspect ratio that shaped r.
            if (photo->rotation() != 0)
                pixels = pixels.transformed(QTransform().rotate(90.0 * photo->rotation()));
            context->drawImage(pixels, true, r, QRectF(), platform::CompositingOperation::Copy, 1.0);
        } else if (std::dynamic_pointer_cast<Box>(item)) {
            const QPainterPath path = drawTagInRect(image, r, selected, false, false, true);
            if (selected && useBorderSelection()) {
                context->setStrokeColor(selectionColor());
                context->strokePath(path, KXOutlineWidth);
            }
        } else if (std::dynamic_pointer_cast<Tag>(item)) {
            drawTagInRect(image, r, selected, true, true, true);
            if (selected) {
                QPainterPath ring;
                ring.addRoundedRect(r, KXRoundRectRadius, KXRoundRectRadius);
                context->setStrokeColor(selectionColor());
                context->strokePath(ring, KXOutlineWidth);
            }
        }
    }
}

std::shared_ptr<platform::Menu> TrashView::menuForPoint(const QPointF &point, unsigned flags)
{
    mouseDownAt(point, flags, 1);
    // The press served only to select; clearing the flag keeps later mouse moves from being taken
    // as part of a held press.
    m_mouseDown = false;
    return selectionIndexes().isEmpty() ? m_deleteMenu : m_restoreMenu;
}

void TrashView::rightMouseDown(const platform::Event &event)
{
    if (std::shared_ptr<platform::Menu> menu = menuForPoint(pointForEvent(event), event.modifierFlags()))
        platform::Menu::popUpContextMenu(*menu, event, this);
}

// Shares ownership of both menus. A null one means that rightMouseDown shows nothing in the case
// it stands for.
void TrashView::setMenus(std::shared_ptr<platform::Menu> restoreMenu, std::shared_ptr<platform::Menu> deleteMenu)
{
    m_restoreMenu = std::move(restoreMenu);
    m_deleteMenu = std::move(deleteMenu);
}
