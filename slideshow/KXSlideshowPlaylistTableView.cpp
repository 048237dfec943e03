/*
 * Shows a scrolling list's rows and turns mouse events into selections, heart clicks and play
 * requests. No row data is kept here: the count is asked of the delegate whenever it is needed,
 * and the cell draws the contents. The rectangle methods reject a row that no longer exists, so
 * the hit tests built on them fail quietly after the list shrinks. A press on the play button is
 * remembered from mouseDown through mouseDragged to mouseUp, which alone decides whether it
 * counts. Changes of state ask for a redraw instead of drawing directly.
 */
#include "KXSlideshowPlaylistTableView.h"

#include "KXSlideshowPlaylistTableViewDelegate.h"

#include <ImageFlip.h>

#include <GraphicsContext.h>
#include <platform/ui/Event.h>

#include <QCoreApplication>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace {

platform::Image playlistImage(const char *name)
{
    // The table is a flipped view with y growing downwards, so its pictures are flipped to match.
    // A picture that was not found is returned as it is, without touching its settings.
    platform::Image image = flippedImage(platform::Image::imageNamed(QString::fromLatin1(name)));
    if (image)
        image.setScalesWhenResized(false);
    return image;
}

platform::TextAttributes textAttributes(qreal size, const QColor &colour)
{
    platform::TextAttributes attributes;
    attributes.font = platform::Font::systemFontOfSize(size);
    attributes.foregroundColor = colour;
    platform::Shadow shadow;
    shadow.color = QColor::fromRgbF(0, 0, 0, 0.5);
    shadow.offset = QSizeF(1.1, -1.1);
    shadow.blurRadius = 0;
    attributes.shadow = shadow;
    return attributes;
}

} // namespace

const KXSlideshowPlaylistTableView::Resources &KXSlideshowPlaylistTableView::resources()
{
    // Built on the first call and kept for the life of the program. The translated texts are
    // therefore fixed in the language that is active at that moment.
    static const Resources shared = [] {
        Resources r;
        r.normalRowColor = QColor::fromRgbF(0.15686275, 0.15686275, 0.15686275, 1.0);
        r.alternateRowColor = QColor::fromRgbF(0.13333334, 0.13333334, 0.13333334, 1.0);
        r.selectedStartColor = QColor::fromRgbF(0.0, 0.63529414, 0.91764712, 0.75);
        r.selectedEndColor = QColor::fromRgbF(0.0, 0.39607847, 0.83921576, 0.75);
        r.newImage = playlistImage("slideshow_new");
        r.newSelectedImage = playlistImage("slideshow_new_selected");
        r.heartImage = playlistImage("slideshow_heart");
        r.heartActivatedImage = playlistImage("slideshow_heart_activated");
        r.playImage = playlistImage("slideshow_play_button");
        r.playDownImage = playlistImage("slideshow_play_button_down");
        r.nameAttributes = textAttributes(12, Qt::white);
        r.dateAttributes = textAttributes(10, QColor::fromRgbF(0.75, 0.75, 0.75));
        r.noSlideshowsText = platform::AttributedString(tr("No Slideshows Available"), textAttributes(20, Qt::white));
        r.tryImportingText = platform::AttributedString(tr("Try importing more photos"),
                                                        textAttributes(13, QColor::fromRgbF(0.75, 0.75, 0.75)));
        return r;
    }();
    return shared;
}

KXSlideshowPlaylistTableView::KXSlideshowPlaylistTableView(const QRectF &frame)
    : platform::View(frame)
{ }

int KXSlideshowPlaylistTableView::numberOfRows()
{
    return m_delegate ? qMax(0, m_delegate->slideshowPlaylistTableViewNumberOfRows(this)) : 0;
}

void KXSlideshowPlaylistTableView::setRowHeight(qreal height)
{
    m_rowHeight = height;
    // The cached gradient is as high as a row, so it is dropped here and made again at the new
    // height when next asked for.
    m_selectedRowBackgroundGradientImage = QImage();
    setNeedsDisplay(true);
}

void KXSlideshowPlaylistTableView::selectRow(int row)
{
    // A row outside the list clears the selection: with three rows, selectRow(5) stores -1, just
    // as selectRow(-1) does.
    m_selectedRow = validRow(row) ? row : -1;
    setNeedsDisplay(true);
}

void KXSlideshowPlaylistTableView::setEmptyNote(const QString &note)
{
    m_emptyNote = note;
    setNeedsDisplay(true);
}

void KXSlideshowPlaylistTableView::reloadData()
{
    // The selection is kept by index and not by content. After a reload the same number may stand
    // for another set; it is cleared only when it lies past the new end.
    if (!validRow(m_selectedRow))
        m_selectedRow = -1;
    setNeedsDisplay(true);
}

bool KXSlideshowPlaylistTableView::validRow(int row)
{
    return row >= 0 && row < numberOfRows();
}

int KXSlideshowPlaylistTableView::rowAtPoint(const QPointF &point)
{
    // The height test also protects the division below. With rows 40 high, y = 95 gives
    // floor(2.375) = row 2, and y = 80 is already row 2. Space below the last row answers -1.
    if (point.y() < 0 || m_rowHeight <= 0 || point.x() < 0 || point.x() >= bounds().width())
        return -1;
    const int row = int(std::floor(point.y() / m_rowHeight));
    return validRow(row) ? row : -1;
}

QRectF KXSlideshowPlaylistTableView::rowRectForRowIndex(int row)
{
    if (!validRow(row))
        return {};
    return QRectF(0, row * m_rowHeight, bounds().width(), m_rowHeight);
}

QRectF KXSlideshowPlaylistTableView::heartImageRectForRowIndex(int row)
{
    if (!validRow(row))
        return {};
    // The heart sits 7 points from the right edge, centred in height and rounded down to a whole
    // point within the row. With a 16 x 15 heart, a width of 300 and rows 40 high, row 2 gives x =
    // 300 - 16 - 7 = 277 and y = 80 + floor(12.5) = 92.
    const QSizeF heart = resources().heartImage.size();
    return QRectF(bounds().width() - heart.width() - kNewSlideshowImageOffset,
                  row * m_rowHeight + std::floor((m_rowHeight - heart.height()) / 2), heart.width(), heart.height());
}

QRectF KXSlideshowPlaylistTableView::playButtonImageRectForRowIndex(int row)
{
    const QRectF heart = heartImageRectForRowIndex(row);
    if (heart.isNull())
        return {};
    const QSizeF play = resources().playImage.size();
    // Placed to the left of the heart with the same gap and the same top edge, so moving the heart
    // moves this button too. With the heart at x = 277, a play picture 20 wide starts at 277 - 27
    // = 250.
    return QRectF(heart.x() - (play.width() + kNewSlideshowImageOffset), heart.y(), play.width(), play.height());
}

const QImage &KXSlideshowPlaylistTableView::selectedRowBackgroundGradientImage()
{
    if (m_selectedRowBackgroundGradientImage.isNull()) {
        // Rounded up so that a fractional height is fully covered, 40.5 giving 41 pixels, and kept
        // at 1 or more so that the image is never null.
        const int height = qMax(1, int(std::ceil(m_rowHeight)));
        QImage gradientImage(1, height, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, and the gradient colours are translucent and blend
        // with what lies beneath, so the image must be cleared before painting.
        gradientImage.fill(Qt::transparent);
        // Row 0 is the top of the row: the brighter blue there, the deeper one at the bottom.
        QLinearGradient gradient(0, 0, 0, height - 1);
        gradient.setColorAt(0, resources().selectedStartColor);
        gradient.setColorAt(1, resources().selectedEndColor);
        QPainter painter(&gradientImage);
        painter.fillRect(gradientImage.rect(), gradient);
        m_selectedRowBackgroundGradientImage = gradientImage;
    }
    return m_selectedRowBackgroundGradientImage;
}

void KXSlideshowPlaylistTableView::rowWasSelected()
{
    rowIndexWasSelected(m_clickedRow);
}

void KXSlideshowPlaylistTableView::rowIndexWasSelected(int row)
{
    if (row >= 0 && m_delegate)
        m_delegate->slideshowPlaylistTableViewRowIndexWasSelected(this, row);
}

void KXSlideshowPlaylistTableView::drawBackgroundInClipRect(const QRectF &clipRect)
{
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    // A height of zero would never advance the loop below.
    if (!context || m_rowHeight <= 0)
        return;
    const qreal bottom = bounds().height() - 1;
    int k = 0;
    // The bands go on below the last row to fill the view. The counter also advances for skipped
    // bands, so a band's colour depends on its position and not on the clip. With a height of 250
    // and rows of 40, seven bands start at 0 to 240; one that would start on the last point is
    // left out.
    for (qreal y = 0; y < bottom; y += m_rowHeight, ++k) {
        const QRectF row(0, y, bounds().width(), m_rowHeight);
        const bool cornerInside = row.x() >= clipRect.left() && row.x() < clipRect.right() + 0.5
            && row.y() >= clipRect.top() && row.y() < clipRect.bottom();
        if (!cornerInside)
            continue;
        context->setFillColor(k % 2 == 0 ? resources().alternateRowColor : resources().normalRowColor);
        context->fillRect(row);
    }
}

void KXSlideshowPlaylistTableView::drawRect(const QRectF &dirtyRect)
{
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    if (!context)
        return;
    const int rows = numberOfRows();
    if (rows > 0) {
        drawBackgroundInClipRect(dirtyRect);
        for (int row = 0; row < rows; ++row) {
            const QRectF frame = rowRectForRowIndex(row);
            if (frame.intersects(dirtyRect))
                m_cell.drawWithFrame(frame, row == m_selectedRow);
        }
        return;
    }
    context->setFillColor(resources().normalRowColor);
    context->fillRect(bounds());
    const platform::AttributedString &first = resources().noSlideshowsText;
    // Kept in a local variable because the reference chosen below may point to it until the
    // drawing is done.
    const platform::AttributedString note(m_emptyNote, textAttributes(13, QColor::fromRgbF(0.75, 0.75, 0.75)));
    const platform::AttributedString &second = m_emptyNote.isEmpty() ? resources().tryImportingText : note;
    const QSizeF a = first.size();
    const QSizeF b = second.size();
    // Both lines are centred as one block. In a view 250 high, lines of 24 and 16 start at
    // floor(210 / 2) = 105 and at 129.
    const qreal top = std::floor((bounds().height() - (a.height() + b.height())) / 2);
    first.drawAtPoint(QPointF(std::floor((bounds().width() - a.width()) / 2), top));
    second.drawAtPoint(QPointF(std::floor((bounds().width() - b.width()) / 2), top + a.height()));
}

QPointF KXSlideshowPlaylistTableView::pointInTable(const platform::Event &event) const
{
    // The null view stands for the window, so the event's window position becomes a point in the
    // table's own flipped coordinates, as the rectangle methods expect.
    return convertPointFromView(event.locationInWindow(), nullptr);
}

void KXSlideshowPlaylistTableView::mouseDown(const platform::Event &event)
{
    const QPointF point = pointInTable(event);
    const int row = rowAtPoint(point);
    // Stored before any early return, since rowWasSelected reads it for a double click.
    m_clickedRow = row;
    if (row < 0) {
        selectRow(-1);
        return;
    }
    // Tested before selection and double click, so that a heart click neither moves the selection
    // nor starts a set.
    if (heartImageRectForRowIndex(row).contains(point)) {
        if (m_delegate)
            m_delegate->slideshowPlaylistTableViewHeartWasClickedForRowIndex(this, row);
        return;
    }
    // The button counts only on a row that was selected before this press. On another row, the
    // same spot just selects the row. The press is merely armed here; the set starts in mouseUp.
    if (row == m_selectedRow && playButtonImageRectForRowIndex(row).contains(point)) {
        m_mouseDownInPlayButtonImageRectRowIndex = row;
        m_mouseInPlayButtonImageRect = true;
        setNeedsDisplay(true);
        return;
    }
    selectRow(row);
    if (event.clickCount() >= 2)
        rowWasSelected();
}

void KXSlideshowPlaylistTableView::mouseDragged(const platform::Event &event)
{
    if (m_mouseDownInPlayButtonImageRectRowIndex < 0)
        return;
    const bool inside
        = playButtonImageRectForRowIndex(m_mouseDownInPlayButtonImageRectRowIndex).contains(pointInTable(event));
    // Redraws only when the pointer crosses the button's edge, not on each movement.
    if (inside != m_mouseInPlayButtonImageRect) {
        m_mouseInPlayButtonImageRect = inside;
        setNeedsDisplay(true);
    }
}

void KXSlideshowPlaylistTableView::mouseUp(const platform::Event &event)
{
    // The pressed row is copied and tested before the fields are reset. The delegate is called
    // last, when the table has already left the pressed state.
    const int pressed = m_mouseDownInPlayButtonImageRectRowIndex;
    const bool play = pressed >= 0 && playButtonImageRectForRowIndex(pressed).contains(pointInTable(event));
    m_mouseInPlayButtonImageRect = false;
    m_mouseDownInPlayButtonImageRectRowIndex = -1;
    setNeedsDisplay(true);
    if (play)
        rowIndexWasSelected(pressed);
}
