/*
 * Shows the tags of a TagTraySource as a small photo grid, with dashed slots for free places and a
 * message when there are no tags. tagsChanged copies the source's tags into the inherited photo
 * array, from which layout, selection and drawing work. A press updates the selection and may arm
 * a drag, movement past a threshold starts it, and a release far enough outside the tray removes
 * the selected tags. The drag is tracked through member flags, so press, movement and release have
 * to arrive in that order.
 */
#include "EzView.h"

#include "TagView.h"

#include <AttributedString.h>
#include <Font.h>
#include <GraphicsContext.h>
#include <KXImageAdditions.h>
#include <Utilities.h>

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QTimer>

#include <algorithm>

EzView::EzView(const QRectF &frame)
    : KXPhotoView(frame)
{
    m_outlined = false;
    m_drawBackground = false;
    m_rounded = true;
    setSpacing(Spacing, Spacing);
    MUPhotoView::setPhotoSize(KXTagVSSize);
    setEmptyImage({});
    // The grid engine sized the view for its own cells meanwhile; a tray keeps the frame it was given.
    setFrameSize(frame.size());
}

platform::Font EzView::emptyTextFont()
{
    return platform::Font::boldSystemFontOfSize(14);
}

QStringList EzView::emptyTextLines(const QString &text, const platform::Font &font, const QSizeF &traySize)
{
    const double room = std::max(0.0, traySize.width() - 2 * EmptyTextMinimumPadding);
    const double lineHeight = font.sizeOfString(text).height();
    const qsizetype maximumLines
        = lineHeight > 0 ? std::max<qsizetype>(1, qsizetype((traySize.height() - 8) / lineHeight)) : 1;
    const auto fits = [&](const QString &line) { return font.sizeOfString(line).width() <= room; };
    // The line cut to fit, with an ellipsis where it was cut.
    const auto elided = [&](QString line) {
        if (fits(line))
            return line;
        const QString ellipsis(QChar(0x2026));
        // If not even the ellipsis fits, the loop ends on an empty line and the ellipsis is
        // returned alone.
        while (!line.isEmpty() && !fits(line + ellipsis))
            line.chop(1);
        return line.trimmed() + ellipsis;
    };
    QStringList lines;
    QString current;
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
        const QString longer = current.isEmpty() ? word : current + u' ' + word;
        // A word that starts a line is accepted even if it is too wide, so no empty line is
        // produced; it is cut further down.
        if (current.isEmpty() || fits(longer)) {
            current = longer;
            continue;
        }
        lines << current;
        current = word;
    }
    if (!current.isEmpty())
        lines << current;
    // Surplus text goes into the last permitted line instead of being dropped: with five lines and
    // room for three, lines three to five are joined, and elided() then shortens the result.
    if (lines.size() > maximumLines) {
        const QStringList rest = lines.mid(maximumLines - 1);
        lines = lines.mid(0, maximumLines - 1);
        lines << rest.join(u' ');
    }
    for (QString &line : lines)
        line = elided(line);
    return lines;
}

void EzView::setTagDelegate(TagTraySource *tags)
{
    // The old source has to be disconnected first, or its later changes would still refresh this
    // tray. A null source leaves the tray empty.
    QObject::disconnect(m_tagsConnection);
    m_tags = tags;
    setDelegate(tags);
    if (tags)
        m_tagsConnection = connect(tags, &TagTraySource::tagsChanged, this, [this] { tagsChanged(); });
    tagsChanged();
}

void EzView::tagsChanged()
{
    Items items;
    if (m_tags)
        for (const TagPtr &tag : m_tags->tags())
            items.append(tag);
    // Items are shared pointers and compare by identity, so a tag altered in place leaves the list
    // equal. That is why the layout and redraw below run in either case.
    if (items != photosArray())
        setPhotosArray(items);
    updateGridAndFrame();
    setNeedsDisplay(true);
}

void EzView::setEmptyTagString(const QString &text)
{
    m_emptyTagString = text;
    setNeedsDisplay(true);
}

void EzView::setIgnoresClicks(bool ignore)
{
    // With the attribute set, Qt delivers mouse events as if the tray and its children were not
    // there.
    setAttribute(Qt::WA_TransparentForMouseEvents, ignore);
}

platform::Image EzView::itemImage(const Item &item) const
{
    if (auto tag = std::dynamic_pointer_cast<Tag>(item))
        return tag->image();
    // Items that are not tags get an empty image, which drawRect skips.
    return {};
}

GridGeometry::Layout EzView::computeLayout() const
{
    // Outside a scroll view the tray keeps the height it was given.
    double clipHeight = frame().height() + 1;
    if (platform::ScrollView *scrollView = enclosingScrollView())
        clipHeight = scrollView->contentSize().height();
    GridGeometry::Layout layout
        = TagView::tagLayout(frame().width(), photoCount(), KXTagVSSize, Spacing, false, clipHeight, nullptr);
    if (!enclosingScrollView())
        layout.frameHeight = frame().height();
    return layout;
}

void EzView::applyLayout(const GridGeometry::Layout &layout)
{
    MUPhotoView::applyLayout(layout);
    int extra = 0;
    // Called a second time only for the extra space; the returned layout is not used.
    TagView::tagLayout(frame().width(), photoCount(), KXTagVSSize, Spacing, false, -1, &extra);
    setExtraSpace(extra);
}

QRectF EzView::photoRectForIndex(qsizetype index) const
{
    // Aligning widens the rectangle to whole coordinates: an icon from 10.5 to 50.5 would become
    // 10 to 51. Hit testing uses the same rectangle as drawing.
    return GridGeometry::centeredRect(gridRectForIndex(index), QSizeF(KXTagVSSize, KXTagVSSize)).toAlignedRect();
}

void EzView::drawRect(const QRectF &)
{
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    if (!context)
        return;
    ensureLayoutForDrawing();
    const QRectF all = bounds();
    // The cell at the bottom-right corner bounds the free slots, which run from the first index
    // after the tags.
    const qsizetype last = gridIndexForPoint(QPointF(all.right() - 1, all.bottom() - 1));
    for (qsizetype i = photoCount(); i <= last; ++i) {
        // Skips a slot that would be cut off at the right edge; the half point allows for
        // rounding.
        if (gridRectForIndex(i).right() > all.right() + 0.5)
            continue;
        QPainterPath slot;
        slot.addRoundedRect(photoRectForIndex(i), KXRoundRectRadius, KXRoundRectRadius);
        // The area is one point larger on each side because the pen is centred on the path and
        // reaches half a point beyond it.
        context->drawCustom(slot.boundingRect().adjusted(-1, -1, 1, 1), [&](QPainter &painter) {
            QPen pen(Qt::lightGray, 1.0);
            pen.setDashPattern({7, 2});
            painter.setRenderHint(QPainter::Antialiasing);
            painter.strokePath(slot, pen);
        });
    }
    if (photoCount() == 0) {
        if (m_emptyTagString.isEmpty())
            return;
        const platform::Font font = emptyTextFont();
        const QStringList lines = emptyTextLines(m_emptyTagString, font, all.size());
        double widest = 0;
        for (const QString &line : lines)
            widest = std::max(widest, font.sizeOfString(line).width());
        const double lineHeight = font.sizeOfString(m_emptyTagString).height();
        // The pill reaches EmptyTextPadding beyond the longest line, and never beyond the tray.
        const double pillWidth = std::min(widest + 2 * EmptyTextPadding, all.width());
        const double pillHeight = std::min(lineHeight * lines.size() + 8, all.height());
        QPainterPath pill;
        pill.addRoundedRect(
            QRectF((all.width() - pillWidth) / 2, (all.height() - pillHeight) / 2, pillWidth, pillHeight), 13, 13);
        context->setFillColor(QColor::fromRgbF(0, 0, 0, 0.6f));
        context->fillPath(pill);
        // The shadow is set after the pill is filled and undone by restoreState, so it falls from
        // the text alone.
        context->saveState();
        context->setShadow(platform::Shadow {Qt::black, QSizeF(0, -1), 1});
        platform::TextAttributes attributes;
        attributes.font = font;
        attributes.foregroundColor = QColor::fromRgbF(1, 1, 1, 0.9f);
        attributes.alignment = Qt::AlignHCenter;
        const QRectF box = pill.boundingRect();
        for (qsizetype i = 0; i < lines.size(); ++i)
            platform::AttributedString(lines[i], attributes)
                .drawInRect(QRectF(box.x(), box.y() + 4 + i * lineHeight, box.width(), lineHeight));
        context->restoreState();
        return;
    }
    const GridGeometry::IndexRange range = photoIndexRangeForRect(all);
    for (qsizetype i = range.location; i <= range.location + range.length && i < photoCount(); ++i) {
        const QRectF icon = photoRectForIndex(i);
        const bool selected = isPhotoSelectedAtIndex(i);
        // Drawn before the picture, so the picture lies over the ring.
        if (selected)
            TagView::drawSelectionRing(gridRectForIndex(i), 1, icon);
        const platform::Image image = photoAtIndex(i);
        if (!image || image.size().isEmpty() || image.size() == QSizeF(1, 1))
            continue;
        drawTagInRect(image, icon, selected, true, true, true);
    }
}

void EzView::mouseDownAt(const QPointF &point, unsigned modifierFlags, int clickCount)
{
    m_lastClickCount = clickCount;
    m_mouseDown = true;
    m_mouseDownPoint = m_mouseCurrentPoint = point;
    const qsizetype index = gridIndexForPoint(point);
    IndexSet selection = selectionIndexes();
    m_potentialDragDrop = false;
    // Only a press on the icon itself selects and arms a drag; the margin around it counts as
    // empty space. There a plain press clears the selection and a Shift press keeps it.
    if (index >= 0 && index < photoCount() && photoRectForIndex(index).contains(point)) {
        selection = TagView::selectionForClick(selection, index, modifierFlags);
        m_potentialDragDrop = true;
    } else if (!(modifierFlags & platform::ShiftKeyMask)) {
        selection.clear();
    }
    setSelectionIndexes(selection);
}

// A drag out of the tray carries nothing anyone could take: the tray follows the mouse itself and decides
// by where the button goes up.
void EzView::mouseDraggedTo(const QPointF &point)
{
    m_mouseCurrentPoint = point;
    const QPointF moved = point - m_mouseDownPoint;
    // Moving 5 points along either axis is enough: (5, 0) starts a drag, (4, 4) does not.
    if (!m_mouseDown || !m_potentialDragDrop || !m_tags || (std::abs(moved.x()) < 5 && std::abs(moved.y()) < 5))
        return;
    if (!m_draggingOut) {
        // The drag carries no data: the tray follows the mouse itself.
        m_draggingOut = true;
        // Qt stacks override cursors, so this is pushed once per drag, changed in place below and
        // popped once in mouseUpAt.
        QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    const bool inside = bounds().contains(point);
    QGuiApplication::changeOverrideCursor(inside ? QCursor(Qt::ArrowCursor) : QCursor(Qt::ForbiddenCursor));
}

void EzView::mouseUpAt(const QPointF &point, unsigned)
{
    m_mouseDown = false;
    if (m_draggingOut) {
        m_draggingOut = false;
        QGuiApplication::restoreOverrideCursor();
        // Converted because dragOutEndedAt compares the point with frame(), which is in the
        // superview's coordinates.
        dragOutEndedAt(convertPointToView(point, superview()));
    }
    setNeedsDisplay(true);
}

void EzView::dragOutEndedAt(const QPointF &pointInSuperview)
{
    // A release inside the tray or within DragOutMargin of it removes nothing.
    if (frame().adjusted(-DragOutMargin, -DragOutMargin, DragOutMargin, DragOutMargin).contains(pointInSuperview))
        return;
    // One cloud per selected tag, all at the same point. This has to come before the deletion,
    // which takes away the tags being counted.
    for (qsizetype i = 0; i < selectionIndexes().size(); ++i)
        showPoof(pointInSuperview);
    deleteBackward();
}

void EzView::showPoof(const QPointF &pointInSuperview)
{
    platform::View *parent = superview();
    if (!parent || !isVisible())
        return;
    // A small cloud that grows and fades where the tag was let go.
    auto *poof = new QLabel(parent);
    poof->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QPointF at = parent->rectToQt(QRectF(pointInSuperview, QSizeF(0, 0))).topLeft();
    poof->setGeometry(QRect(QPoint(int(at.x() - KXTagVSSize / 2), int(at.y() - KXTagVSSize / 2)),
                            QSize(int(KXTagVSSize), int(KXTagVSSize))));
    poof->setStyleSheet(QStringLiteral("background: rgba(255,255,255,120); border-radius: 20px;"));
    poof->show();
    // The label is the timer's receiver, so if the superview deletes it earlier, the pending call
    // is dropped.
    QTimer::singleShot(250, poof, &QObject::deleteLater);
}

void EzView::deleteBackward()
{
    // Dragging out ends here too, so both ways of removing tags act on the whole selection; an
    // empty one removes nothing.
    if (!selectionIndexes().isEmpty())
        removePhotosAtIndexes(selectionIndexes());
    setNeedsDisplay(true);
}
