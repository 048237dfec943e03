#include "KXSlideshowPlaylistTableCell.h"

#include "KXSlideshowPlaylistTableView.h"
#include "KXSlideshowPlaylistTableViewDelegate.h"

#include <GraphicsContext.h>

#include <cmath>

QVariant KXSlideshowPlaylistTableCell::tableValueForAttribute(int attribute, int row) const
{
    KXSlideshowPlaylistTableViewDelegate *delegate = m_table->delegate();
    return delegate ? delegate->slideshowPlaylistTableViewValueForAttribute(m_table, attribute, row) : QVariant();
}

void KXSlideshowPlaylistTableCell::drawWithFrame(const QRectF &frame, bool highlighted) const
{
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    const int row = m_table->rowAtPoint(frame.topLeft());
    if (!context || row < 0)
        return;
    const auto &r = KXSlideshowPlaylistTableView::resources();
    const platform::AttributedString name(tableValueForAttribute(1, row).toString(), r.nameAttributes);
    const platform::AttributedString date(tableValueForAttribute(2, row).toString(), r.dateAttributes);
    const bool notViewed = tableValueForAttribute(0, row).toBool();
    const bool rated = tableValueForAttribute(3, row).toBool();

    m_table->drawBackgroundInClipRect(frame);
    if (highlighted)
        context->drawImage(m_table->selectedRowBackgroundGradientImage(), true, m_table->rowRectForRowIndex(row),
                           QRectF(), platform::CompositingOperation::SourceOver, 1.0);

    const qreal offset = KXSlideshowPlaylistTableView::kNewSlideshowImageOffset;
    const platform::Image &mark = highlighted ? r.newSelectedImage : r.newImage;
    const QSizeF markSize = mark.size();
    if (notViewed && mark)
        mark.drawInRect(QRectF(
            QPointF(frame.x() + offset, frame.y() + std::floor((frame.height() - markSize.height()) / 2)), markSize));

    const qreal textX = frame.x() + 2 * offset + markSize.width();
    name.drawAtPoint(QPointF(textX, frame.y() + 1.0));
    date.drawAtPoint(QPointF(textX, frame.y() + 1.0 + KXSlideshowPlaylistTableView::kCreationDateTextOffset));

    const platform::Image &heart = rated ? r.heartActivatedImage : r.heartImage;
    if (heart)
        heart.drawInRect(m_table->heartImageRectForRowIndex(row));
    if (highlighted) {
        const platform::Image &play = m_table->mouseInPlayButtonImageRect() ? r.playDownImage : r.playImage;
        if (play)
            play.drawInRect(m_table->playButtonImageRectForRowIndex(row));
    }
}
