/*
 * Draws up to three suggestion rows at a time and slides a highlight between them. The selected
 * index and the row it sits in (the slot) decide together what shows: the first visible suggestion
 * is selection minus slot, never below 0. Names and images are two lists matched by index, so they
 * must be filled in step. A change of slot starts a timer whose offset shifts the highlight tick
 * by tick; drawing reads that offset, and the chosen row gets its large icon once it is back at 0.
 */
#include "KXTextTaggingScrollViewContent.h"

#include <BitmapContext.h>
#include <Image.h>
#include <KXImageAdditions.h>

#include <QFontMetricsF>
#include <QPainter>

namespace {

// Measuring and drawing both take their fonts from here, so that a name which fits by measure also
// fits when painted.
QFont rowFont(bool bold)
{
    QFont font(bold ? QStringLiteral("Helvetica Neue Bold") : QStringLiteral("Helvetica Neue"));
    font.setPixelSize(22);
    font.setBold(bold);
    return font;
}

// The icon rendered at the size it is drawn, with the tag thumbnails' frame. The icon is upright in its
// pixels and so is what is made here, which the row lays down as it stands.
QImage renderedIcon(const QImage &icon, int side)
{
    const platform::BitmapImageRep bitmap = startBitmapContextWithSize(QSizeF(side, side));
    drawTagInRect(platform::Image::fromQImage(icon), QRectF(0, 0, side, side), false, false, false, true);
    return endBitmapContextAndCreateImage(bitmap).toQImage();
}

// The list is flipped; its pieces are composited upright, whatever the flip.
platform::Image uprightImageNamed(const QString &name)
{
    platform::Image image = platform::Image::imageNamed(name);
    if (!image)
        return image;
    image = image.copy();
    image.setFlipped(true);
    return image;
}

} // namespace

double KXTextTaggingScrollViewContent::textWidth(const Name &name)
{
    return QFontMetricsF(rowFont(true)).horizontalAdvance(name.typed)
        + QFontMetricsF(rowFont(false)).horizontalAdvance(name.rest);
}

// The rest keeps a third of the room, at least 40 points, or its own width if that is less. With
// room 191, a typed part of 100 and a rest of 200, 100 + 63.7 fits, so only the rest shrinks, to
// 91. A typed part of 150 does not fit and is cut to 127.3.
KXTextTaggingScrollViewContent::Name KXTextTaggingScrollViewContent::fittedName(const Name &name, double room)
{
    if (textWidth(name) <= room)
        return name;
    const QFontMetricsF bold(rowFont(true)), plain(rowFont(false));
    // The part not typed keeps at least a few letters' room; the typed part gives way only when that is short.
    const double restRoom = std::min(plain.horizontalAdvance(name.rest), std::max(room / 3.0, 40.0));
    const double typedWidth = bold.horizontalAdvance(name.typed);
    if (typedWidth + restRoom <= room)
        return {name.typed, plain.elidedText(name.rest, Qt::ElideMiddle, room - typedWidth)};
    const QString typed = bold.elidedText(name.typed, Qt::ElideMiddle, room - restRoom);
    // The shortened typed part may come out narrower than allowed, so it is measured again and the
    // rest gets what is left.
    return {typed, plain.elidedText(name.rest, Qt::ElideMiddle, room - bold.horizontalAdvance(typed))};
}

void KXTextTaggingScrollViewContent::drawStretched(const platform::Image &image, const QRectF &destination,
                                                   double capWidth)
{
    if (!image)
        return;
    const QSizeF size = image.size();
    // Half the image and half the destination limit the ends, so they cannot overlap: in 40 points
    // with caps of 32, each end takes 20 and the middle 0.
    const double cap = std::min({capWidth, size.width() / 2.0, destination.width() / 2.0});
    const double h = size.height();
    const auto op = platform::CompositingOperation::SourceOver;
    image.drawInRect(QRectF(destination.left() + cap, destination.top(), destination.width() - 2 * cap,
                            destination.height()),
                     QRectF(cap, 0, size.width() - 2 * cap, h), op, 1.0);
    if (cap <= 0.0)
        return;
    image.drawInRect(QRectF(destination.left(), destination.top(), cap, destination.height()), QRectF(0, 0, cap, h),
                     op, 1.0);
    image.drawInRect(QRectF(destination.right() - cap, destination.top(), cap, destination.height()),
                     QRectF(size.width() - cap, 0, cap, h), op, 1.0);
}

KXTextTaggingScrollViewContent::KXTextTaggingScrollViewContent(const QRectF &frame)
    : View(frame)
{ }

KXTextTaggingScrollViewContent::~KXTextTaggingScrollViewContent()
{
    // The scheduled callback holds this object's pointer and must not outlive it.
    platform::Clock::current().cancel(m_animationTimer);
}

void KXTextTaggingScrollViewContent::clearNames()
{
    m_tagNames.clear();
    m_tagImages.clear();
}

void KXTextTaggingScrollViewContent::setSelection(int selection)
{
    if (selection >= 0 && selection < tagCount())
        m_selection = selection;
}

void KXTextTaggingScrollViewContent::setSlot(int slot)
{
    // At slot 2 a further step down is refused here while the selection still moves on, and that
    // is what scrolls the list.
    if (slot < 0 || slot > 2 || slot >= tagCount() || slot == m_slot)
        return;
    // The highlight starts a row away and slides to its resting place in four ticks.
    m_timerOffset = slot > m_slot ? -RowHeight : RowHeight;
    // From -40 the offset runs -29, -18, -7; the fourth step, to 4, passes 0 and timerFired sets
    // it to 0.
    m_step = slot > m_slot ? 11.0 : -11.0;
    m_slot = slot;
    platform::Clock::current().cancel(m_animationTimer);
    m_animationTimer = platform::Clock::current().schedule(HighlightTick, [this] { timerFired(); });
}

void KXTextTaggingScrollViewContent::timerFired()
{
    m_timerOffset += m_step;
    m_animationTimer = 0;
    if ((m_step > 0 && m_timerOffset >= 0) || (m_step < 0 && m_timerOffset <= 0))
        m_timerOffset = 0.0;
    else
        m_animationTimer = platform::Clock::current().schedule(HighlightTick, [this] { timerFired(); });
    display();
}

QString KXTextTaggingScrollViewContent::selectedTagName() const
{
    return m_selection >= 0 && m_selection < tagCount() ? m_tagNames.at(m_selection).plain() : QString();
}

void KXTextTaggingScrollViewContent::drawRect(const QRectF &)
{
    const int first = firstVisible();
    const int count = tagCount();
    // The selected row is left out, since the highlight painted next would cover it.
    for (int i = first; i < std::min(count, first + 3); ++i)
        if (i != m_selection)
            drawRow(i, i - first, count);
    const platform::Image highlight = uprightImageNamed(QStringLiteral("quicksilver_selected"));
    if (highlight) {
        // Lower-left corner at the given point: in these top-down coordinates the image rises above it.
        const double bottom = 72.0 + RowHeight * m_slot + m_timerOffset;
        // At rest in slot 1 the image spans 38 to 112; with an offset of -40 it starts at -2, its
        // place in slot 0.
        drawStretched(highlight, QRectF(0, bottom - 74.0, frame().width() - 28.0, 74), 32.0);
    }
    if (m_selection >= first && m_selection < count)
        drawRow(m_selection, m_slot, count);
}

void KXTextTaggingScrollViewContent::drawRow(int index, int row, int count)
{
    QPainter &p = *currentPainter();
    const double y = RowHeight * row;
    const Name name = fittedName(m_tagNames.at(index), frame().width() - TextLeft - TextRightMargin);
    // Two plain runs: the tag's name is never read as markup.
    const QFont bold = rowFont(true), plain = rowFont(false);
    // drawText takes the baseline, so the ascent is added; using the bold one for both runs keeps
    // them on one line.
    const double ascent = QFontMetricsF(bold).ascent();
    p.setFont(bold);
    p.setPen(Qt::yellow);
    p.drawText(QPointF(TextLeft, y + 17 + ascent), name.typed);
    const double typedWidth = QFontMetricsF(bold).horizontalAdvance(name.typed);
    p.setFont(plain);
    p.setPen(Qt::white);
    p.drawText(QPointF(TextLeft + typedWidth, y + 17 + ascent), name.rest);

    const bool large = index == m_selection && m_timerOffset == 0.0;
    const QRectF iconRect = large ? QRectF(28, y + 10, 40, 40) : QRectF(33, y + 16, 30, 30);
    if (index < m_tagImages.size())
        p.drawImage(iconRect, renderedIcon(m_tagImages.at(index), int(iconRect.width())));
    // The last suggestion and the third visible row have nothing below them to be divided from.
    if (index != count - 1 && row != 2)
        if (platform::Image divider = uprightImageNamed(QStringLiteral("quicksilver_persondivider")))
            drawStretched(divider, QRectF(28, y + 50, frame().width() - 84.0, divider.size().height()), 0.0);
}
