/*
 * Draws tags as a grid of pictures with optional names, and turns mouse and keys into selection,
 * drags, naming in place and the tagging of picked-up faces. Two stored settings and the set of
 * selected face boxes drive it through observers, which lay the grid out anew and ask for redraws.
 * m_hoveredIndex is shared by hover, drawing and clicks: 0 and up is a tag, -1 nothing, -2 and
 * below a gap between tags. A press fixes the selection and whether a drag may start; the release
 * then tags faces or reports a double click. Naming runs from startEditInPlace() to
 * editInPlaceFinished(), which saves the name and registers its undo.
 */
#include "TagView.h"

#include "EzView.h"
#include "ViewsShellHooks.h"
#include <TagContactFields.h>
#include <TagContactsHooks.h>
#include <TagNameLookup.h>

#include <AttributedString.h>
#include <Badger.h>
#include <BitmapContext.h>
#include <DragService.h>
#include <Font.h>
#include <GraphicsContext.h>
#include <Group.h>
#include <KXImageAdditions.h>
#include <MGImageView.h>
#include <MGViewAnimation.h>
#include <Menu.h>
#include <ObjectManager.h>
#include <Pasteboard.h>
#include <UserDefaults.h>
#include <Utilities.h>
#include <Window.h>

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QtMath>

namespace {

const QString TagSizeKey = QStringLiteral("KXCurrentTagSize");
const QString ShowTagDetailsKey = QStringLiteral("KXCurrentShowTagDetails");
const QColor GridGrey = QColor::fromRgbF(0.13333334f, 0.13333334f, 0.13333334f);
constexpr double Spacing = 14.0;
constexpr double ShadowStripWidth = 25.0;

platform::UserDefaults &defaults()
{
    return platform::UserDefaults::standardUserDefaults();
}

// The platform's white glow under a path: the path stroked into a layer, blurred, drawn beneath.
void strokeWithGlow(QPainter &painter, const QPainterPath &path, int times)
{
    painter.save();
    QPen glow(QColor(255, 255, 255, 90), 6.0);
    glow.setJoinStyle(Qt::RoundJoin);
    // No blur is computed: two translucent strokes lie over each other, so the middle 6 units get
    // both layers and the rim out to 10 only one, which reads as a soft falloff.
    for (int width : {10, 6})
        painter.strokePath(path, QPen(QColor(255, 255, 255, 45), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // With antialiasing, repeated passes fill up the partly covered edge pixels, so a higher count
    // gives a stronger line.
    for (int i = 0; i < times; ++i)
        painter.strokePath(path, QPen(Qt::white, 1.0));
    painter.restore();
}

} // namespace

// --- The name field

TagNameField::TagNameField(TagView *grid)
    : QLineEdit(grid)
    , m_grid(grid)
{
    setFrame(false);
    setAlignment(Qt::AlignCenter);
    // textEdited comes from the user's typing only, not from setText(). controlTextDidChange()
    // calls setText() to show a suggestion, and with textChanged it would set itself off again.
    connect(this, &QLineEdit::textEdited, grid, [grid] { grid->controlTextDidChange(); });
    connect(this, &QLineEdit::returnPressed, grid, [grid] { grid->editInPlaceFinished(); });
}

// Editing keys are first offered to the grid as command names. An answer of true means the grid
// has dealt with the key; otherwise the line edit handles it as usual.
void TagNameField::keyPressEvent(QKeyEvent *event)
{
    QString command;
    if (event->key() == Qt::Key_Backspace)
        command = QStringLiteral("deleteBackward:");
    else if (event->key() == Qt::Key_Delete)
        command = QStringLiteral("deleteForward:");
    else if (event->key() == Qt::Key_Tab)
        command = QStringLiteral("insertTab:");
    if (!command.isEmpty() && m_grid->doCommandBySelector(command))
        return;
    // The grid ends the naming on Tab yet answers false, so the key has to be stopped here or it
    // would go on to a field that is already closed.
    if (command == QLatin1String("insertTab:"))
        return;
    QLineEdit::keyPressEvent(event);
}

// --- Geometry

std::optional<TagView::TagSize> TagView::tagSizeForSetting(const QString &value)
{
    if (value == QLatin1String("Small"))
        return TagSize {47, 10};
    if (value == QLatin1String("Medium"))
        return TagSize {77, 12};
    if (value == QLatin1String("Large"))
        return TagSize {112, 14};
    // An unknown or empty setting gives no size; applyTagSettings() then keeps the sizes in force.
    return std::nullopt;
}

// Works out the grid from plain numbers. Width 300, photo 50, spacing 14, names shown and 10 tags:
// the cell is 64 wide and round(64 + 16.67) = 81 high, 4 columns fit, the side margin is floor(44
// / 2) = 22, and there are 3 rows, 243 high.
GridGeometry::Layout TagView::tagLayout(double width, qsizetype count, double photoSize, double spacing, bool showNames,
                                        double clipHeight, int *extraSpace)
{
    GridGeometry::Layout layout;
    const double cellWidth = photoSize + spacing;
    double cellHeight = photoSize + spacing;
    if (showNames)
        cellHeight = std::round(cellHeight + photoSize / 3.0);
    const qsizetype fits = cellWidth > 0 ? qsizetype(width / cellWidth) : 0;
    // At least one column, even when the view is narrower than a cell; the row count below divides
    // by it.
    layout.columns = std::max<qsizetype>(1, fits);
    if (extraSpace)
        *extraSpace = int(std::floor((width - cellWidth * double(fits)) / 2.0));
    layout.rows = std::max<qsizetype>(1, (count + layout.columns - 1) / layout.columns);
    layout.cellSize = QSizeF(cellWidth, cellHeight);
    const double height = double(layout.rows) * cellHeight;
    // When the rows do not fill the visible height, the frame takes that height; otherwise it gets
    // one spare row. With rows of 243 in all, a clip of 400 gives 400 and a clip of 200 gives 243
    // + 81 = 324.
    layout.frameHeight = clipHeight > height ? clipHeight : height + cellHeight;
    return layout;
}

// Shortens only persons' names, to the first word and the initial of the last: "Anna Maria Lind"
// becomes "Anna L.". Repeated spaces make no empty words, and a single word stays whole.
QString TagView::labelForTag(const Tag &tag)
{
    const QString name = tag.name();
    if (!tag.person())
        return name;
    const QStringList words = name.split(u' ', Qt::SkipEmptyParts);
    if (words.size() < 2)
        return name;
    return QStringLiteral("%1 %2.").arg(words.first(), words.last().left(1));
}

TagView::TagView(const QRectF &frame)
    : KXPhotoView(frame)
    , m_pictures([this](qint64 boxId, qsizetype index) {
        // The list may have changed between the request and the arrival of the face, so the cell
        // is redrawn only if the tag now at that index still shows the same box.
        if (const TagPtr tag = tagAtIndex(index)) {
            if (const BoxPtr box = tag->pictureBox(); box && qint64(box->boxId()) == boxId) {
                // A face made again (moved, or its photo turned) has a new small picture too, which stands in
                // while the new face is read.
                forgetFastImage(boxId);
                setNeedsDisplayInRect(gridRectForIndex(index));
            }
        }
    })
{
    m_outlined = false;
    m_drawBackground = false;
    m_rounded = true;
    setSpacing(Spacing, Spacing);
    // This size stays in force when the stored setting is none of the three known names.
    MUPhotoView::setPhotoSize(50.0);
    m_field = new TagNameField(this);
    m_field->hide();

    // The strip of shadow along the left edge: dark at the edge, clear at the right.
    m_shadowImage = QImage(int(ShadowStripWidth), 1, QImage::Format_ARGB32_Premultiplied);
    // Alpha falls in a straight line from 200 at x = 0 to about 8 at x = 24. One row is enough, as
    // drawRect() stretches it over the full height.
    for (int x = 0; x < m_shadowImage.width(); ++x)
        m_shadowImage.setPixelColor(x, 0, QColor(0, 0, 0, int(200.0 * (1.0 - x / ShadowStripWidth))));

    m_selectedBoxesObservation
        = objectManager().observe(ObjectManager::SelectedBoxesKey, [this](const auto &) { selectedBoxesDidChange(); });
    m_sizeObservation = defaults().observe(TagSizeKey, [this](const auto &) { applyTagSettings(); });
    m_namesObservation = defaults().observe(ShowTagDetailsKey, [this](const auto &) {
        // The order counts: applyTagSettings() reads m_showNames anew, and hideEditInPlace() ends
        // a naming only if that flag is now off.
        applyTagSettings();
        hideEditInPlace();
    });
    applyTagSettings();
}

TagView::~TagView()
{
    // The timer's callback holds a bare pointer to this grid, so a pending tick must not outlive
    // it.
    platform::Clock::current().cancel(m_antTimer);
}

void TagView::applyTagSettings()
{
    if (const auto size = tagSizeForSetting(defaults().stringForKey(TagSizeKey))) {
        MUPhotoView::setPhotoSize(size->photoSize);
        m_textSize = size->textSize;
    }
    m_showNames = defaults().boolForKey(ShowTagDetailsKey);
    // Photo size and the names flag both go into the cell size, so the layout has to be worked out
    // again before the redraw.
    setNeedsLayout();
    updateGridAndFrame();
    setNeedsDisplay(true);
}

GridGeometry::Layout TagView::computeLayout() const
{
    // Without a scroll view the height stays -1, which is below any row height, so tagLayout()
    // takes the branch with the spare row.
    double clipHeight = -1;
    if (platform::ScrollView *scrollView = enclosingScrollView())
        clipHeight = scrollView->contentSize().height();
    return tagLayout(frame().width(), photoCount(), photoSize(), photoHorizontalSpacing(), m_showNames, clipHeight,
                     nullptr);
}

void TagView::applyLayout(const GridGeometry::Layout &layout)
{
    MUPhotoView::applyLayout(layout);
    int extra = 0;
    // Run a second time for the side margin alone, which the layout passed in does not carry. The
    // clip height affects only frameHeight, so -1 does here.
    tagLayout(frame().width(), photoCount(), photoSize(), photoHorizontalSpacing(), m_showNames, -1, &extra);
    setExtraSpace(extra);
    resetTrackingRect();
}

void TagView::resetTrackingRect()
{
    // The old rectangle goes first; otherwise each new layout would leave one more behind, with
    // the bounds of an earlier size.
    if (m_trackingRect)
        removeTrackingRect(m_trackingRect);
    m_trackingRect = addTrackingRect(bounds(), this, QVariant(), false);
}

platform::Image TagView::itemImage(const Item &item) const
{
    if (auto tag = std::dynamic_pointer_cast<Tag>(item))
        return tag->image();
    return {};
}

// Gives null for an index out of range or an item that is not a tag. Callers rely on this, since
// they pass in indexes taken from points, which may lie on an empty slot or outside the cells.
TagPtr TagView::tagAtIndex(qsizetype index) const
{
    if (index < 0 || index >= photoCount())
        return nullptr;
    return std::dynamic_pointer_cast<Tag>(itemAtIndex(index));
}

// Works for indexes past the last tag too, which the empty slots and the gap markers need.
QRectF TagView::photoRectForIndex(qsizetype index) const
{
    QRectF cell = gridRectForIndex(index);
    // Takes the name strip off before centring, so the picture sits in the upper part of the cell.
    // At photo size 77 and spacing 14 the cell is 117 high, and 117 - 25.67 leaves 91.33 for the
    // picture.
    if (m_showNames)
        cell.setHeight(cell.height() - photoSize() / 3.0);
    // toAlignedRect() grows the result outwards to whole units, so the icon can come out one unit
    // larger than photoSize().
    return GridGeometry::centeredRect(cell, QSizeF(photoSize(), photoSize())).toAlignedRect();
}

QRectF TagView::nameRectForIndex(qsizetype index) const
{
    const QRectF icon = photoRectForIndex(index);
    // The height is what the cell has left: with a cell of 117, a photo of 77 and spacing of 14 it
    // is 26.
    return QRectF(icon.x(), icon.bottom() + 5, icon.width(),
                  gridSize().height() - photoSize() - photoVerticalSpacing());
}

// --- Drawing

void TagView::drawRect(const QRectF &dirtyRect)
{
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    if (!context)
        return;
    ensureLayoutForDrawing();
    context->setImageInterpolation(platform::ImageInterpolation::High);
    context->setFillColor(GridGrey);
    context->fillRect(dirtyRect);
    drawEmptySlots(dirtyRect);
    if (photoCount() > 0) {
        const GridGeometry::IndexRange range = photoIndexRangeForRect(dirtyRect);
        for (qsizetype i = range.location; i <= range.location + range.length && i < photoCount(); ++i)
            drawTagAtIndex(i);
    }
    // Markers come after the tags so that their glow lies over neighbouring pictures, and the edge
    // shadow comes last, over everything else.
    drawGapMarkers();
    context->drawImage(m_shadowImage, false, QRectF(0, 0, ShadowStripWidth, frame().height()), QRectF(),
                       platform::CompositingOperation::SourceOver, 0.5);
}

void TagView::drawEmptySlots(const QRectF &dirtyRect)
{
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    // A point outside the cells may give a negative index, so the start is held at 0.
    const qsizetype first = std::max<qsizetype>(0, gridIndexForPoint(dirtyRect.topLeft()));
    const qsizetype last = gridIndexForPoint(QPointF(dirtyRect.right(), dirtyRect.bottom()));
    const qsizetype lastCell = columns() * std::max<qsizetype>(1, qsizetype(frame().height() / gridSize().height()));
    // Starts at the first index without a tag. With 5 tags and a dirty area over cells 3 to 9,
    // slots 5 to 9 are drawn, as far as the frame's cells reach.
    for (qsizetype i = std::max(first, photoCount()); i <= std::min(last, lastCell); ++i) {
        QPainterPath slot;
        slot.addRoundedRect(photoRectForIndex(i), KXRoundRectRadius, KXRoundRectRadius);
        // Index 0 comes up here only when the grid holds no tags, so the marching ants mark the
        // sole target of an empty grid.
        const bool ants = i == 0 && antsRunning();
        context->drawCustom(slot.boundingRect().adjusted(-2, -2, 2, 2), [&](QPainter &painter) {
            QPen pen(ants ? selectionColor() : QColor(Qt::lightGray), ants ? 2.0 : 1.0);
            // Qt counts dashes in line widths.
            const double unit = pen.widthF();
            // At pen width 2 the ants' pattern is 3.5 and 2 line widths, thus 7 and 4 units on
            // screen. The phase is divided likewise, so one tick moves the dashes by one unit.
            pen.setDashPattern(ants ? QList<qreal> {7 / unit, 4 / unit} : QList<qreal> {5 / unit, 2 / unit});
            pen.setDashOffset(ants ? -m_antPhase / unit : 0);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.strokePath(slot, pen);
        });
    }
}

void TagView::drawTagAtIndex(qsizetype index)
{
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    const TagPtr tag = tagAtIndex(index);
    if (!tag)
        return;
    const bool selected = isPhotoSelectedAtIndex(index);
    const bool hovered = m_hoveredIndex == index;
    const QRectF icon = photoRectForIndex(index);
    if (selected)
        drawSelectionRing(gridRectForIndex(index), 3, icon);
    // The name is left out while its tag is being edited, since the field lies at the same place
    // and the old text would show around it.
    if (m_showNames && index != m_editInPlaceIndex)
        drawName(index, selected, hovered);
    const platform::Image image = iconForTag(tag, index);
    if (!image || image.size().isEmpty())
        return;
    // The outline returned is that of the picture as drawn, so the hover glow follows its shape
    // and not the cell's.
    const QPainterPath outline = drawTagInRect(image, icon, selected, true, true, true);
    if (hovered)
        context->drawCustom(icon.adjusted(-12, -12, 12, 12),
                            [&](QPainter &painter) { strokeWithGlow(painter, outline, 2); });
}

// The tag's picture as Tag::image chooses it, with the face read off the main thread: until it is in, the
// face's small stored picture stands in and the cell is drawn again when it arrives.
platform::Image TagView::iconForTag(const TagPtr &tag, qsizetype index)
{
    return m_pictures.pictureForTag(tag, index, [&](const BoxPtr &box) {
        const QImage standIn = fastImage(qint64(box->boxId()),
                                         [&] { return objectManager().fastBoxGridThumbnailBitmapImageRepForBox(box); });
        // If there is no small picture either, the answer is a null image, and drawTagAtIndex()
        // stops after the ring and the name.
        return standIn.isNull() ? platform::Image() : platform::Image::fromQImage(standIn);
    });
}

void TagView::drawName(qsizetype index, bool selected, bool hovered)
{
    const TagPtr tag = tagAtIndex(index);
    const QString label = tag ? labelForTag(*tag) : QString();
    if (label.isEmpty())
        return;
    // Both fonts are made together and kept until the text size changes, so whenever m_nameFont is
    // set m_hoveredNameFont is too, one point larger.
    if (!m_nameFont || m_nameFont->pointSize() != m_textSize) {
        m_nameFont = platform::Font::fontWithName(QStringLiteral("Lucida Grande"), m_textSize);
        m_hoveredNameFont = platform::Font::fontWithName(QStringLiteral("Lucida Grande Bold"), m_textSize + 1);
    }
    platform::TextAttributes attributes;
    attributes.font = hovered ? *m_hoveredNameFont : *m_nameFont;
    attributes.foregroundColor = selected ? QColor(Qt::black) : QColor(Qt::lightGray);
    attributes.shadow = platform::Shadow {selected ? QColor(Qt::lightGray) : QColor(Qt::black), QSizeF(0, -1), 0};
    attributes.alignment = Qt::AlignHCenter;
    m_labels.drawInRect(label, attributes, nameRectForIndex(index));
}

void TagView::drawGapMarkers()
{
    if (m_hoveredIndex >= -1 || !m_allowInBetweenDrops)
        return;
    // The gap number is the count of tags before it: -2 is gap 0, ahead of the first tag, and -5
    // is gap 3, between tags 2 and 3.
    const qsizetype gap = -2 - m_hoveredIndex;
    QPainterPath lines;
    // Behind the last tag this is the rectangle of an empty slot, which still gives the marker its
    // place.
    const QRectF after = photoRectForIndex(gap);
    lines.moveTo(after.left() - 7, after.top());
    lines.lineTo(after.left() - 7, after.bottom());
    // Gap 0 has no tag before it and gets one line. Where a gap falls on a row break, the two
    // lines stand at the end of one row and the start of the next.
    if (gap > 0) {
        const QRectF before = photoRectForIndex(gap - 1);
        lines.moveTo(before.right() + 7, before.top());
        lines.lineTo(before.right() + 7, before.bottom());
    }
    platform::GraphicsContext::currentContext()->drawCustom(
        lines.boundingRect().adjusted(-12, -12, 12, 12), [&](QPainter &painter) { strokeWithGlow(painter, lines, 1); });
}

// --- Hover

bool TagView::facesSelected() const
{
    return !objectManager().selectedBoxesOfExistingPhotos().isEmpty();
}

// Turns a point into the value kept in m_hoveredIndex. The right strip of tag 2 gives -3 - 2 = -5
// and the left strip of tag 3 gives -2 - 3 = -5, so both sides name the same gap. Side margins and
// empty slots give -1.
int TagView::hoverValueForPoint(const QPointF &point) const
{
    const qsizetype index = gridIndexForPoint(point);
    if (index < 0 || index >= photoCount() || point.x() < extraSpace()
        || point.x() >= extraSpace() + double(columns()) * gridSize().width())
        return -1;
    const QRectF cell = gridRectForIndex(index);
    if (point.x() < cell.left() + GapStrip)
        return int(-2 - index);
    if (point.x() >= cell.right() - GapStrip)
        return int(-3 - index);
    return int(index);
}

void TagView::updateHover(const QPointF &point, bool fromDrag)
{
    // Plain mouse movement counts only while faces are picked up; a drag over the grid hovers in
    // any case.
    const int value = (fromDrag || facesSelected()) ? hoverValueForPoint(point) : -1;
    if (value == m_hoveredIndex)
        return;
    if (value == -1) {
        m_hoveredIndex = -1;
        setNeedsDisplay(true);
        return;
    }
    const int old = m_hoveredIndex;
    m_hoveredIndex = value;
    // The member already holds the new value, so the old cell is redrawn without its glow and the
    // new one with it.
    redrawHover(old);
    redrawHover(value);
}

void TagView::redrawHover(int value)
{
    auto redrawCell = [this](qsizetype index) {
        // Value -2 stands for cells 0 and -1; the second does not exist and is skipped. The extra
        // 10 units take in glow and marker lines that reach over the cell's edge.
        if (index >= 0)
            setNeedsDisplayInRect(gridRectForIndex(index).adjusted(-10, -10, 10, 10));
    };
    if (value >= 0) {
        redrawCell(value);
    } else if (value < -1) {
        redrawCell(-2 - value);
        redrawCell(-3 - value);
    }
}

void TagView::mouseMoved(const platform::Event &event)
{
    updateHover(pointForEvent(event), false);
}

void TagView::mouseEntered(const platform::Event &)
{
    if (platform::Window *w = window()) {
        w->setAcceptsMouseMovedEvents(true);
        // Taking the keyboard focus during a naming would pull it away from the name field.
        if (m_editInPlaceIndex < 0)
            w->makeFirstResponder(this);
    }
}

void TagView::mouseExited(const platform::Event &)
{
    if (platform::Window *w = window())
        w->setAcceptsMouseMovedEvents(false);
    m_hoveredIndex = -1;
}

// --- Picked-up faces: ants and the cursor

void TagView::selectedBoxesDidChange()
{
    const bool faces = facesSelected();
    if (faces) {
        // Naming faces and naming a tag do not mix: the tag selection and the field go.
        if (m_editInPlaceIndex >= 0)
            editInPlaceFinished();
        // The naming is over by now, so the base version is called and not the override, which
        // would check for it again.
        MUPhotoView::selectNone();
    }
    // The cursor's picture carries a face and a count of the boxes, so it has to be built anew on
    // every change of the selection.
    discardCursorRects();
    resetCursorRects();
    const bool antsWereRunning = m_antTimer != 0;
    if (faces && photoCount() == 0) {
        // A running timer is left alone, so picking up more faces does not restart the ants.
        if (!m_antTimer)
            m_antTimer = platform::Clock::current().schedule(AntInterval, [this] { handleAntAnimationTimer(); });
    } else if (m_antTimer) {
        platform::Clock::current().cancel(m_antTimer);
        m_antTimer = 0;
    }
    // Only what shows the picked-up faces is redrawn: the hovered cell or gap and the ants' slot.
    if (!faces && m_hoveredIndex != -1) {
        const int hovered = std::exchange(m_hoveredIndex, -1);
        redrawHover(hovered);
    }
    // Only a start or a stop of the ants changes the look of the first slot here; the steps
    // between are redrawn by the timer.
    if (antsWereRunning != (m_antTimer != 0))
        setNeedsDisplayInRect(gridRectForIndex(0));
    setNeedsLayout();
    updateGridAndFrame();
}

void TagView::handleAntAnimationTimer()
{
    // Every tick books the next one and keeps its new id, so cancelling m_antTimer reaches the
    // tick that is still pending.
    m_antTimer = platform::Clock::current().schedule(AntInterval, [this] { handleAntAnimationTimer(); });
    m_antPhase = (m_antPhase + 1) % AntPhases;
    setNeedsDisplayInRect(gridRectForIndex(0));
}

void TagView::resetCursorRects()
{
    if (std::optional<QCursor> cursor = cursorForDropTagging())
        addCursorRect(bounds(), *cursor);
}

std::optional<QCursor> TagView::cursorForDropTagging() const
{
    const QList<BoxPtr> boxes = objectManager().selectedBoxes();
    // The test looks at boxes of existing photos, while the face, the badge colour and the count
    // below come from the whole selectedBoxes() list.
    if (objectManager().selectedBoxesOfExistingPhotos().isEmpty())
        return std::nullopt;
    const platform::Image base = platform::Image::imageNamed(QStringLiteral("box_tag_cursor"));
    const QSizeF baseSize = base ? base.size() : QSizeF(60, 60);
    bool anyTagged = false;
    // One tagged box among the selected ones is enough to switch from the green badge to the
    // other.
    for (const BoxPtr &box : boxes)
        anyTagged = anyTagged || box->isTagged();
    const platform::Image badge
        = platform::Image::imageNamed(anyTagged ? QStringLiteral("badge3") : QStringLiteral("badge3_green"));
    const QSizeF canvas(baseSize.width() + 20, baseSize.height() + 10);
    const platform::BitmapImageRep bitmap = startBitmapContextWithSize(canvas);
    if (base)
        base.drawInRect(QRectF(QPointF(0, 0), baseSize), QRectF(), platform::CompositingOperation::SourceOver, 1.0);
    if (const platform::Image face = boxes.first()->image())
        drawTagInRect(face, QRectF(7, 17, 48, 48), false, false, false, true);
    if (badge) {
        const QRectF badgeRect(QPointF(32, 53), badge.size());
        badge.drawInRect(badgeRect, QRectF(), platform::CompositingOperation::SourceOver, 1.0);
        platform::TextAttributes attributes;
        attributes.font = platform::Font::boldSystemFontOfSize(12);
        attributes.foregroundColor = Qt::white;
        attributes.alignment = Qt::AlignHCenter;
        platform::AttributedString(QString::number(boxes.size()), attributes)
            .drawInRect(QRectF(36, 61, badge.size().width() - 8, badge.size().height() - 12));
    }
    const QImage pixels = endBitmapContextAndCreateImage(bitmap).toQImage();
    // The hot spot lies at the bottom of the picture: a base 60 high gives a canvas of 70 and a
    // hot spot at y = 69, its last row.
    return QCursor(QPixmap::fromImage(pixels), 29, int(baseSize.height() + 9));
}

// --- Mouse

void TagView::mouseDownAt(const QPointF &point, unsigned modifierFlags, int clickCount)
{
    m_lastClickCount = clickCount;
    m_mouseDown = true;
    m_mouseDownPoint = m_mouseCurrentPoint = point;
    m_potentialDragDrop = false;
    const qsizetype index = gridIndexForPoint(point);
    // A press elsewhere ends the naming before the selection changes, so the typed name is saved
    // and not lost.
    if (m_editInPlaceIndex >= 0 && m_editInPlaceIndex != index)
        editInPlaceFinished();
    IndexSet selection = selectionIndexes();
    const bool onTag = index >= 0 && index < photoCount();
    // With faces picked up the press belongs to the tagging that mouseUpAt() does, so it clears
    // the selection and cannot start a drag.
    if (m_hoveredIndex != -1 && facesSelected()) {
        selection.clear();
    } else if (onTag && photoRectForIndex(index).contains(point)) {
        // A press on the picture of the tag being named only closes the field; the selection stays
        // as it was.
        if (m_editInPlaceIndex == index)
            editInPlaceFinished();
        else
            selection = selectionForClick(selection, index, modifierFlags);
        m_potentialDragDrop = true;
    } else if (onTag && m_showNames && gridRectForIndex(index).contains(point)) {
        // In the cell but off the picture: this tag alone is selected and its naming starts. The
        // early return keeps the older selection, still held in the local copy, from being set
        // again.
        setSelectionIndexes({index});
        startEditInPlace(index);
        return;
    } else if (!(modifierFlags & platform::ShiftKeyMask)) {
        selection.clear();
    }
    setSelectionIndexes(selection);
}

// Command toggles one tag and wins over Shift, which adds a range. A plain click on a tag already
// selected keeps the whole selection, so that several tags can be dragged together.
IndexSet TagView::selectionForClick(IndexSet selection, qsizetype index, unsigned modifierFlags)
{
    if (modifierFlags & platform::CommandKeyMask) {
        if (selection.contains(index))
            selection.removeAll(index);
        else
            selection.append(index);
    } else if (modifierFlags & platform::ShiftKeyMask) {
        // The sort below makes last() the highest selected index, not the one clicked last. With 2
        // and 5 selected, a Shift click on 3 runs from 3 to 5 and gives 2, 3, 4, 5. With nothing
        // selected, only the clicked tag is added.
        const qsizetype last = selection.isEmpty() ? index : selection.last();
        for (qsizetype i = std::min(index, last); i <= std::max(index, last); ++i)
            if (!selection.contains(i))
                selection.append(i);
    } else if (!selection.contains(index)) {
        selection = {index};
    }
    std::sort(selection.begin(), selection.end());
    return selection;
}

void TagView::drawSelectionRing(const QRectF &cell, double inset, const QRectF &icon)
{
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    QPainterPath ring;
    // With the odd-even rule the inner outline becomes a hole, so the gradient fills the band
    // around the icon and does not cover it.
    ring.setFillRule(Qt::OddEvenFill);
    ring.addRoundedRect(cell.adjusted(inset, inset, -inset, -inset), KXRoundRectRadius + 2, KXRoundRectRadius + 2);
    ring.addRoundedRect(icon, KXRoundRectRadius, KXRoundRectRadius);
    context->saveState();
    context->clipToPath(ring);
    Utilities::drawSelectionGradientForRect(ring.boundingRect());
    // The clip must be gone before stroking, or it would cut off the half of the line that lies
    // outside the ring.
    context->restoreState();
    context->setStrokeColor(QColor(255, 255, 255, 128));
    context->strokePath(ring, 1.0);
}

void TagView::mouseDraggedTo(const QPointF &point)
{
    m_mouseCurrentPoint = point;
    const QPointF moved = point - m_mouseDownPoint;
    // Movement of 5 units along either axis counts as a drag: (5, 0) does, (4, 4) does not. This
    // keeps a slightly shaky click a click.
    if (!m_mouseDown || (std::abs(moved.x()) < 5 && std::abs(moved.y()) < 5))
        return;
    if (!m_potentialDragDrop || !delegate())
        return;
    // The tag is the one under the press, as the pointer may have left its cell by now.
    const qsizetype index = gridIndexForPoint(m_mouseDownPoint);
    if (!tagAtIndex(index))
        return;
    // Cleared first, so one press starts at most one drag however many move events follow.
    m_potentialDragDrop = false;
    startDrag(index);
}

void TagView::startDrag(qsizetype index)
{
    // The picture is that of the pressed tag alone, while the badge and the pasteboard data cover
    // the whole selection.
    const platform::Image image = tagAtIndex(index)->image();
    // Two thirds of the scaled photo width, rounded down: 77 gives 51.
    const double side = std::floor(scaledPhotoSizeForSize(QSizeF(photoSize(), photoSize())).width() * 2.0 / 3.0);
    const platform::BitmapImageRep bitmap = startBitmapContextWithSize(QSizeF(side + 12, side + 10));
    if (image) {
        drawTagInRect(image, QRectF(0, 0, side, side), false, false, false, true, 0.75f);
    } else {
        platform::GraphicsContext::currentContext()->setFillColor(Qt::red);
        platform::GraphicsContext::currentContext()->fillRect(QRectF(0, 0, side, side));
    }
    platform::Image dragImage = endBitmapContextAndCreateImage(bitmap);
    if (selectionIndexes().size() > 1)
        Badger::addBadgeToImage(dragImage, QString::number(selectionIndexes().size()));
    const QStringList types = delegate()->pasteboardDragTypesForPhotoView(this);
    if (types.isEmpty())
        return;
    auto pasteboard = std::make_shared<platform::Pasteboard>();
    pasteboard->declareTypes(types);
    // All offered types are declared, but data is set only for the first one.
    pasteboard->setPropertyList(
        delegate()->photoViewPasteboardDataForPhotosAtIndexesDataType(this, selectionIndexes(), types.first()),
        types.first());
    const QSizeF size = dragImage.size();
    platform::DragService::shared().dragImage(
        dragImage.toQImage(),
        QPointF(m_mouseCurrentPoint.x() - size.width() / 2, m_mouseCurrentPoint.y() + size.height() / 2), QSizeF(),
        pasteboard, this, true);
}

void TagView::mouseUpAt(const QPointF &point, unsigned)
{
    m_mouseDown = false;
    const qsizetype pressed = gridIndexForPoint(m_mouseDownPoint);
    // A release over another cell than the press does nothing, which also lets the user back out
    // of a click.
    if (gridIndexForPoint(point) != pressed)
        return;
    if (m_lastClickCount == 1 && facesSelected()) {
        if (TaggingController *tagger = tagViewDelegate()) {
            const bool onTag = m_hoveredIndex >= 0 && m_hoveredIndex < photoCount();
            // The tagger gets a null tag when the click fell on a gap or an empty slot, and it has
            // to be told the tag before it processes the boxes.
            tagger->setLastTagSelected(onTag ? tagAtIndex(pressed) : nullptr);
            tagger->processSelectedBoxes();
        }
        // The tags that gained faces are redrawn as the grid follows the library; here only the hover goes.
        redrawHover(std::exchange(m_hoveredIndex, -1));
    } else if (m_lastClickCount == 2 && delegate() && tagAtIndex(pressed)) {
        delegate()->photoViewDoubleClickOnPhotoAtIndex(this, pressed);
    }
}

// --- Keys and removal

void TagView::keyDown(const platform::Event &event)
{
    // Keys of one character; the arrows and the other function keys count as one, as the keyboard gives each of
    // them a character of its own. After a naming the grid is first responder, and the arrows must still step
    // the main view through its photos.
    if (event.characters().size() != 1 && !(event.modifierFlags() & platform::FunctionKeyMask))
        return;
    if (selectionIndexes().isEmpty()) {
        // Without a selection the key goes on to the main view. The comparison with this grid
        // prevents a call without end when the grid itself is that view.
        if (platform::View *current = ViewsShellHooks::current().currentView(); current && current != this)
            current->keyDown(event);
        return;
    }
    if (event.keyCode() == platform::keycode::ForwardDelete || event.keyCode() == platform::keycode::Delete)
        deleteBackward();
    else
        interpretKeyEvent(event);
}

void TagView::deleteBackward()
{
    if (!selectionIndexes().isEmpty())
        removePhotosAtIndexes(selectionIndexes());
    setNeedsDisplay(true);
}

void TagView::selectNone()
{
    if (m_editInPlaceIndex >= 0)
        editInPlaceFinished();
    MUPhotoView::selectNone();
}

// --- Naming in place

void TagView::startEditInPlace(qsizetype index)
{
    const TagPtr tag = tagAtIndex(index);
    if (!tag)
        return;
    m_editInPlaceIndex = int(index);
    // The index serves drawing and hit tests, the weak reference the saving: the list may change
    // during the naming, and the tag is not kept alive by it.
    m_editedTag = tag;
    m_field->setText(tag->name());
    const QRectF icon = photoRectForIndex(index);
    m_field->setGeometry(rectToQt(QRectF(icon.x(), icon.bottom() + 4, icon.width(), 21)).toRect());
    m_autoCompleting = false;
    m_shouldShowAutocompletes = true;
    m_field->show();
    m_field->setFocus();
    // A redraw takes away the painted name, which drawName() skips from now on for this index.
    setNeedsDisplay(true);
}

void TagView::controlTextDidChange()
{
    m_autoCompleting = false;
    const QString typed = m_field->text();
    const qsizetype n = typed.size();
    if (n == 0) {
        // Emptying the field turns suggestions on again after a deletion had switched them off.
        m_shouldShowAutocompletes = true;
        return;
    }
    const QStringList names = TagContactsHooks::current().contactNamesForString(typed);
    if (names.isEmpty() || !m_shouldShowAutocompletes)
        return;
    const QString completion = names.first();
    m_field->setText(completion);
    // The suggested rest is selected, so the next letter typed replaces it. With "An" typed and
    // "Anna" found, the selection starts at 2 and is 2 long.
    m_field->setSelection(int(n), int(completion.size() - n));
    m_autoCompleting = true;
    m_shouldShowAutocompletes = true;
}

// True means the key is used up, false that the field goes on with it. Apart from Tab, commands
// matter only while a suggestion is showing.
bool TagView::doCommandBySelector(const QString &command)
{
    if (command == QLatin1String("insertTab:")) {
        editInPlaceFinished();
        return false;
    }
    if (!m_autoCompleting)
        return false;
    if (command == QLatin1String("deleteBackward:")) {
        m_autoCompleting = false;
        // The suggested rest and the last typed letter go together.
        const int typedEnd = m_field->hasSelectedText() ? m_field->selectionStart() : int(m_field->text().size());
        // With "An" typed and "Anna" showing, the selection starts at 2, so "A" remains. Plain
        // deletion would remove just the suggested part.
        m_field->setText(m_field->text().left(std::max(0, typedEnd - 1)));
        // setText() does not run controlTextDidChange(), so the flag is set here: suggestions stay
        // off until the field is empty.
        m_shouldShowAutocompletes = m_field->text().isEmpty();
        return true;
    }
    if (command == QLatin1String("deleteForward:")) {
        m_autoCompleting = false;
        // The field itself then deletes the selected rest. That counts as an edit, and with
        // suggestions still on the same name would come straight back.
        m_shouldShowAutocompletes = false;
    }
    return false;
}

void TagView::editInPlaceFinished()
{
    // Tab, Return, clicks and selection changes all lead here, so a second call for the same
    // naming must have no effect.
    if (m_editInPlaceIndex < 0)
        return;
    m_shouldShowAutocompletes = true;
    m_autoCompleting = false;
    const QString newName = m_field->text();
    // The tag that was being named, even when the shown list changed meanwhile; none when it is gone.
    if (const TagPtr tag = m_editedTag.lock(); tag && !tag->trash()) {
        // The state is taken before the lookup and the renaming, since both can change what an
        // undo has to restore.
        const TagContactFields before = TagContactFields::of(*tag);
        saveTagData(*tag, newName);
        tag->setName(newName);
        // A naming that changed nothing leaves no empty step on the undo stack.
        if (TagContactFields::of(*tag) != before)
            registerRenameUndo(this, tag, before);
    }
    m_editInPlaceIndex = -1;
    m_editedTag.reset();
    m_field->hide();
    setNeedsDisplay(true);
}

void TagView::hideEditInPlace()
{
    // The field stands where the names are; once they are hidden it has no place, so the text
    // typed so far is saved.
    if (m_editInPlaceIndex >= 0 && !m_showNames)
        editInPlaceFinished();
}

void TagView::saveTagData(Tag &tag, const QString &newName)
{
    // A place renamed stays the place it was, with its address and position: only a person's new name is a new
    // contact to look up.
    if (!tag.person())
        return;
    TagNameLookup::lookUp(tag, newName, TagNameLookup::gridRenameRule());
    // Naming in place has no OK to wait for: a group of the card that the library lacks joins it at once,
    // leaving the groups typed in an open editor or sheet among the temporary ones.
    ObjectManager &library = ObjectManager::sharedManager();
    for (const GroupPtr &group : tag.groups())
        if (library.tempGroups().containsObject(group)) {
            // Removed from the temporary groups before it joins the library, so it is not in both
            // lists when the library takes it in.
            library.tempGroups().removeObject(group);
            library.addGroupToLibrary(group);
        }
}

void TagView::rightMouseDown(const platform::Event &event)
{
    // Treated as a single left press, so the tag under the pointer is selected before the menu
    // opens.
    mouseDownAt(pointForEvent(event), event.modifierFlags(), 1);
    // The delegate is asked once; a menu it has given is used again for later clicks.
    if (!m_contextMenu && delegate())
        m_contextMenu = delegate()->menuForPhotoView(this);
    if (m_contextMenu)
        platform::Menu::popUpContextMenu(*m_contextMenu, event, this);
}

// A rename may fill in or clear a person's contact details: one undo step gives back the name and all of
// them, and its redo the renamed state.
void TagView::registerRenameUndo(QPointer<TagView> grid, const TagPtr &tag, const TagContactFields &restored)
{
    ObjectManager &library = ObjectManager::sharedManager();
    // The step may outlive both grid and tag. Both are held weakly: without the tag it does
    // nothing, without the grid it only skips the redraw.
    library.undoManager().registerUndo(&library, [grid, weak = std::weak_ptr<Tag>(tag), restored] {
        const TagPtr renamed = weak.lock();
        if (!renamed)
            return;
        // Runs before applyTo(), while the tag still has the state to go back to. After a change
        // from A to B, the undo records B and restores A, and the redo records A and restores B.
        registerRenameUndo(grid, renamed, TagContactFields::of(*renamed));
        restored.applyTo(*renamed, true);
        if (grid)
            grid->setNeedsDisplay(true);
    });
}

// --- Hand-off to the visual-search tray

void TagView::addToVisualSearch()
{
    EzView *tray = m_visualSearchTray ? m_visualSearchTray() : nullptr;
    TagTraySource *trayTags = tray ? tray->tagDelegate() : nullptr;
    if (!trayTags)
        return;
    QList<TagPtr> flying;
    // Tags already in the tray do not fly, and if none is left nothing happens, not even the
    // sound.
    for (qsizetype index : selectionIndexes())
        if (const TagPtr tag = tagAtIndex(index); tag && !trayTags->tags().contains(tag))
            flying.append(tag);
    if (flying.isEmpty())
        return;
    QRectF slot = tray->photoRectForIndex(trayTags->tags().size());
    // The landing place is the tray's next free slot; if that reaches past the tray's right edge,
    // the first slot is used.
    if (slot.left() >= tray->frame().width() || slot.right() >= tray->frame().width())
        slot = tray->photoRectForIndex(0);
    // The grid and the tray are different views, so start and end are both converted with a null
    // target to share one coordinate space.
    slot = tray->convertRectToView(slot, nullptr);

    QList<MGViewAnimationDictionary> entries;
    for (qsizetype index : selectionIndexes()) {
        const TagPtr tag = tagAtIndex(index);
        if (!flying.contains(tag))
            continue;
        const QRectF start
            = convertRectToView(m_showNames ? photoRectForIndex(index) : gridRectForIndex(index), nullptr);
        auto *image = new MGImageView(start);
        image->setImage(tag->image().toQImage());
        image->setHidden(true);
        entries.append({image, start, slot, KXAnimationBezierReverseType});
    }
    auto *animation = new MGViewAnimation(entries, true);
    animation->setDuration(HandOffSeconds);
    animation->setFadeInUntilProgressMark(0.15f);
    animation->setFadeOutAtProgressMark(0.85f);
    // Set before the start, so that finishHandOff() can tell whether a newer flight has taken over
    // meanwhile.
    m_handOff = animation;
    // Copied before the flight, so a change of the selection during it does not alter what is
    // added. Tags already in the tray are included, and appendTags() leaves those out.
    const QList<TagPtr> selected = [&] {
        QList<TagPtr> tags;
        for (const RecordPtr &record : selectedPhotos())
            if (auto tag = std::dynamic_pointer_cast<Tag>(record))
                tags.append(tag);
        return tags;
    }();
    // Outside a window there is no flight, but the tags are still handed over.
    if (window())
        animation->startAnimation();
    finishHandOff(selected, animation);
    for (const MGViewAnimationDictionary &entry : entries)
        delete entry.target.data();
    animation->deleteLater();
}

void TagView::finishHandOff(const QList<TagPtr> &tags, QObject *animation)
{
    // Only the newest flight adds its tags.
    if (m_handOff != animation)
        return;
    m_handOff = nullptr;
    ViewsShellHooks::playSoundIfEnabled(QStringLiteral("tag_land"));
    // The tray is asked for again, since the one the flight was aimed at may no longer be there.
    EzView *tray = m_visualSearchTray ? m_visualSearchTray() : nullptr;
    if (TagTraySource *trayTags = tray ? tray->tagDelegate() : nullptr)
        trayTags->appendTags(tags);
}
