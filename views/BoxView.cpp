/*
 * Shows a grid of faces and keeps its selected cells in step with the boxes selected in
 * ObjectManager. drawRect hands cells to drawBoxAtIndex, which looks for a picture in m_cache,
 * asks m_pictures for it in a full-quality pass, or falls back on the small stored one, and copies
 * the finished cell out of m_cells. Pictures that arrive later come back through the callback
 * given to m_pictures, which redraws their cell. Mouse, key and move handlers change the cells and
 * the library's selection together; a press on a suggestion's button is answered first and leaves
 * both alone.
 */
#include "BoxView.h"

#include "KXTextTaggingView.h"
#include "ViewsShellHooks.h"

#include <GraphicsContext.h>
#include <KXShellHooks.h>
#include <ObjectManager.h>
#include <Utilities.h>

#include <QFontDatabase>
#include <QPainter>
#include <QtMath>

namespace {

const QString BoxClickSound = QStringLiteral("box_click");

} // namespace

BoxView::BoxView(const QRectF &frame)
    : KXPhotoView(frame)
    , m_pictures([this](qint64 boxId, qsizetype index) {
        // The list may have changed while the picture was being read, so the index must still hold
        // the same box; otherwise another face's cell would be redrawn for nothing.
        if (const BoxPtr box = boxAt(index); box && qint64(box->boxId()) == boxId)
            setNeedsDisplayInRect(gridRectForIndex(index));
    })
    , m_fullSizeBoxOverlayImage(platform::Image::imageNamed(QStringLiteral("box_overlay")))
{
    m_outlined = false;
    m_rounded = true;
    setSpacing(20.0, 20.0);
    setEmptyImage(platform::Image::imageNamed(QStringLiteral("message_no_faces")));
}

platform::Image BoxView::itemImage(const Item &item) const
{
    if (auto box = std::dynamic_pointer_cast<Box>(item))
        return box->image();
    return {};
}

BoxPtr BoxView::boxAt(qsizetype index) const
{
    return std::dynamic_pointer_cast<Box>(itemAtIndex(index));
}

void BoxView::setPhotosArray(const Items &items)
{
    // An equal list returns early, so that setting it again neither redraws the grid nor loses the
    // scroll position.
    if (items == photosArray())
        return;
    KXPhotoView::setPhotosArray(items);
    scrollPoint(QPointF(0, 0));
    redrawVisibleRect();
}

void BoxView::changePhotosArray(const GridItemsChange &change)
{
    if (change.isEmpty())
        return;
    KXPhotoView::changePhotosArray(change);
    // As with a new list, the grid shows its top; the cells already drawn there stay.
    scrollPoint(QPointF(0, 0));
}

bool BoxView::isWaitingForName(const BoxPtr &box)
{
    return box && !box->isTagged() && !box->trash() && !box->imageBeingCreated();
}

std::optional<GridItemsChange> BoxView::waitingFacesChange(const Items &items, const QList<BoxPtr> &boxes)
{
    const ObjectManager::BoxSet &library = ObjectManager::sharedManager().boxes();
    // The library's order keys place the faces, and a record that is not a Box gets -1. The
    // membership test casts without a check, so it must be given Box records.
    return GridItemsChange::forMembership(
        items, {boxes.cbegin(), boxes.cend()},
        [&](const RecordPtr &item) {
            const BoxPtr box = std::dynamic_pointer_cast<Box>(item);
            return box ? library.orderKey(box) : -1;
        },
        [](const RecordPtr &item) { return isWaitingForName(std::static_pointer_cast<Box>(item)); });
}

bool BoxView::followRenamedBoxes(const QList<BoxPtr> &boxes)
{
    const auto change = waitingFacesChange(photosArray(), boxes);
    // An empty change still answers true: the list is already right, and changePhotosArray returns
    // before it scrolls.
    if (!change)
        return false;
    changePhotosArray(*change);
    return true;
}

QRectF BoxView::photoRectForIndex(qsizetype index) const
{
    // Names MUPhotoView directly, which passes by any version KXPhotoView has in between.
    return MUPhotoView::photoRectForIndex(index);
}

QRectF BoxView::adjustScroll(const QRectF &proposed) const
{
    // A rect whose bottom edge rests exactly on the frame's height is kept; snapping it to a row
    // could pull it off that edge.
    if (proposed.y() + proposed.height() == frame().height())
        return proposed;
    // Probing half a cell in from the corner rounds to the nearest row. With rows 100 high
    // starting at 0, a proposed y of 40 probes 90 and snaps to row 0, while 60 probes 110 and
    // snaps to row 1. A negative index, where no cell was found, counts as cell 0.
    const qsizetype index = std::max<qsizetype>(
        0, gridIndexForPoint(QPointF(proposed.x() + gridSize().width() / 2, proposed.y() + gridSize().height() / 2)));
    const QRectF cell = gridRectForIndex(index);
    return QRectF(cell.x(), cell.y() - KXGridViewPadding, proposed.width(), proposed.height());
}

double BoxView::bookmarkScrollY(qsizetype index) const
{
    return gridRectForIndex(index).y() - KXGridViewPadding;
}

// --- Drawing

platform::Image BoxView::resizedBoxOverlayImage()
{
    if (m_resizedBoxOverlayImage && m_resizedBoxOverlayImageSize == photoSize())
        return m_resizedBoxOverlayImage;
    // The side is cut to whole pixels (90.6 gives 90) and kept at 1 or more, since a QImage
    // without area is null and can't be painted on. The size remembered below is the uncut
    // photoSize, the value the check above compares.
    const int side = std::max(1, int(photoSize()));
    QImage scaled(side, side, QImage::Format_ARGB32_Premultiplied);
    scaled.fill(Qt::transparent);
    if (m_fullSizeBoxOverlayImage) {
        QPainter p(&scaled);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Source replaces the transparent pixels, alpha included, instead of blending with them.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QRectF(0, 0, side, side), m_fullSizeBoxOverlayImage.toQImage());
    }
    m_resizedBoxOverlayImage = platform::Image::fromQImage(scaled);
    m_resizedBoxOverlayImageSize = photoSize();
    return m_resizedBoxOverlayImage;
}

void BoxView::drawRect(const QRectF &dirtyRect)
{
    m_fastCount = 0;
    drawCellsInTwoSpeeds(dirtyRect, m_cache, [this](qsizetype index, bool fullQuality) {
        // drawBoxAtIndex returns nothing, so a rise in the counter tells the two-speed drawing
        // that this cell got its small picture and is not finished.
        const int fastBefore = m_fastCount;
        drawBoxAtIndex(index, fullQuality);
        return m_fastCount > fastBefore;
    });
}

void BoxView::drawBoxAtIndex(qsizetype index, bool fullQuality)
{
    BoxPtr box = boxAt(index);
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    if (!box || box->trash() || !context)
        return;
    const QRectF cell = photoRectForIndex(index);
    PhotoPtr photo = box->photo();
    const bool exists = photo && photo->cachedImageExists();

    const qint64 boxId = qint64(box->objectId());
    platform::Image full = m_cache.imageForId(boxId);
    // The face picture is read off the main thread; until it is in, the small stored picture stands in and
    // the cell is drawn again when it arrives.
    bool smallPictureMayHelp = !full;
    // A picture is requested in the full-quality pass alone; a fast pass makes do with what
    // m_cache holds or with the small picture.
    if (fullQuality && !full) {
        const FacePictureCache::Picture picture = m_pictures.pictureForBox(box, index);
        full = picture.image;
        // A face read to the end without a picture has no small one either (the read looked for it).
        smallPictureMayHelp = picture.state == FacePictureCache::State::Loading;
    }
    QImage fast;
    if (smallPictureMayHelp)
        fast = fastImage(boxId, [&] { return objectManager().fastBoxGridThumbnailBitmapImageRepForBox(box); });
    if (full)
        m_cache.store(boxId, full);
    // A small picture drawn in the full-quality pass is not counted: its read is under way, and
    // the m_pictures callback will redraw the cell.
    if (!full && !fast.isNull() && !fullQuality)
        ++m_fastCount;

    // The cell is made once per picture, state and size and copied afterwards: drawn afresh, the rounded
    // clip and the scaling cost more than everything else a cell draws.
    const QImage picture = full ? full.toQImage() : fast;
    const bool selected = isPhotoSelectedAtIndex(index);
    // A picture with cache key 42 whose photo exists gives "42+s" when selected; no picture, a
    // missing photo and no selection give "loading?-". Whatever changes the look of the cell must
    // be part of this key, or a stale drawing is copied. The size is not in it; it goes in with
    // the rect.
    const QString key = (picture.isNull() ? QStringLiteral("loading") : QString::number(picture.cacheKey()))
        + (exists ? u'+' : u'?') + (selected ? u's' : u'-');
    // A selected cell needs room for its ring: the line runs 2 points outside the cell and its
    // 4-point pen adds 2 more, so it ends 4 points out, within the 6 given here.
    m_cells.draw(key, selected ? cell.adjusted(-6, -6, 6, 6) : cell, [&] {
        drawRoundedFace(picture, cell, exists);
        if (selected)
            drawSelectionForRect(cell, exists);
        if (platform::Image overlay = resizedBoxOverlayImage())
            platform::GraphicsContext::currentContext()->drawImage(overlay.toQImage(), true, cell, QRectF(),
                                                                   platform::CompositingOperation::SourceOver, 1.0);
    });
    // The suggestions change without the picture: drawn over the cell as it is copied.
    if (m_marks.isActive() && exists)
        context->drawCustom(cell, [&](QPainter &p) { m_marks.draw(p, cell, box->boxId()); });
}

void BoxView::drawRoundedFace(const QImage &picture, const QRectF &cell, bool exists)
{
    // Asked for anew, here and in the selection drawing, because a cell may be drawn into a
    // picture of its own rather than into the view's context.
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    // A cell 150 wide gets a radius of about 12: a fifteenth of its width plus 2.
    const double radius = cornerRadiusForCell(cell);
    QPainterPath clip;
    clip.addRoundedRect(cell, radius, radius);
    context->saveState();
    context->clipToPath(clip);
    if (!picture.isNull()) {
        context->drawImage(picture, true, cell, QRectF(), platform::CompositingOperation::Copy, 1.0);
        if (!exists)
            Utilities::drawImageNotFoundOverlayInRect(cell);
    } else {
        Utilities::drawImageLoadingOverlayInRect(cell);
    }
    // Ends the rounded clip; the selection ring drawn next lies outside the cell and would be cut
    // off by it.
    context->restoreState();
}

// A selected face: a dashed ring, the face dimmed, and the caption when its photo exists.
void BoxView::drawSelectionForRect(const QRectF &cell, bool exists)
{
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    const double radius = cornerRadiusForCell(cell);
    QPainterPath ring;
    ring.addRoundedRect(cell.adjusted(-2, -2, 2, 2), radius, radius);
    context->drawCustom(cell.adjusted(-6, -6, 6, 6), [&](QPainter &p) {
        QPen pen(selectionColor(), 4.0);
        // Qt counts dashes in pen widths, so dividing by the width of 4 gives dashes of 10 points
        // and gaps of 5.
        pen.setDashPattern({10.0 / 4.0, 5.0 / 4.0});
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(ring);
    });
    // Filled after the stroke, and out to the middle of its line, so the inner half of the ring is
    // dimmed along with the face.
    context->setFillColor(QColor::fromRgbF(0, 0, 0, 0.5f));
    context->fillPath(ring);
    if (exists)
        drawSelectedBoxTextForRect(cell);
}

void BoxView::drawSelectedBoxTextForRect(const QRectF &rect)
{
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setBold(true);
    // A quarter of the height leaves room for the caption's three lines: a cell 120 high gets
    // 30-pixel letters. The minimum of 1 is there because Qt refuses a pixel size of 0.
    font.setPixelSize(std::max(1, int(rect.height() * 0.25)));
    context->drawCustom(rect.adjusted(-4, -4, 4, 4), [&](QPainter &p) {
        p.setFont(font);
        p.setPen(QColor::fromRgbF(0, 0, 0, 0.75f));
        // The dark copy, 2 points off, goes first so that it lies as a shadow under the light
        // text.
        p.drawText(rect.translated(2, 2), Qt::AlignCenter, readyToTagText());
        p.setPen(QColor::fromRgbF(1, 1, 1, 0.8f));
        p.drawText(rect, Qt::AlignCenter, readyToTagText());
    });
}

// --- Mouse: the cells and the library's boxes change together

void BoxView::mouseDownAt(const QPointF &point, unsigned flags, int clickCount)
{
    const bool command = flags & platform::CommandKeyMask;
    const bool shift = flags & platform::ShiftKeyMask;
    if (answerSuggestionAt(point)) {
        // A count of 1 keeps the release that follows from passing as the end of a double click.
        m_lastClickCount = 1;
        m_mouseDown = false;
        return;
    }
    m_lastClickCount = clickCount;
    m_mouseDown = true;
    m_mouseDownPoint = m_mouseCurrentPoint = point;
    const qsizetype i = gridIndexForPoint(point);
    IndexSet selection = selectionIndexes();
    const QRectF cell = i >= 0 && i < photoCount() ? photoRectForIndex(i) : QRectF();
    // The space between pictures counts as empty grid. A press there clears both selections, but
    // with Command it leaves them as they are.
    if (cell.isNull() || !cell.contains(point)) {
        if (!command) {
            m_potentialDragDrop = false;
            m_clickedBoxRect = QRectF();
            objectManager().clearSelectedBoxes();
            selection.clear();
        }
        setSelectionIndexes(selection);
        return;
    }
    m_potentialDragDrop = true;
    m_clickedBoxRect = cell;
    const BoxPtr box = boxAt(i);
    if (command) {
        if (selection.contains(i)) {
            selection.removeOne(i);
            deselectBox(box);
        } else {
            selection = GridSelection::united(selection, {i});
            selectBox(box, cell);
        }
    } else if (shift) {
        objectManager().clearSelectedBoxes();
        if (selection.isEmpty()) {
            selection = {i};
            selectBox(box, cell);
        } else {
            // Shift extends from the last selected index, in either direction, and keeps the rest:
            // {2, 5} and a click on 8 give {2, 5, 6, 7, 8}, a click on 3 gives {2, 3, 4, 5}.
            selection = GridSelection::united(
                selection, GridSelection::range(std::min(i, selection.last()), std::max(i, selection.last())));
            setSelectionIndexes(selection);
            selectBoxesOfCells(selection);
        }
    } else if (!selection.contains(i)) {
        // A plain press on a cell already selected reaches no branch, so the whole group survives
        // a double click or the opening of the menu.
        objectManager().clearSelectedBoxes();
        selection = {i};
        selectBox(box, cell);
    }
    setSelectionIndexes(selection);
}

// A click on a mark's button answers for the face, or for every selected face when the face is among them.
bool BoxView::answerSuggestionAt(const QPointF &point)
{
    const qsizetype i = gridIndexForPoint(point);
    const BoxPtr box = i >= 0 && i < photoCount() ? boxAt(i) : nullptr;
    // The same conditions under which drawBoxAtIndex draws the marks; they must stay alike, or a
    // press could answer a button that isn't on screen.
    if (!box || !m_marks.isActive() || !box->photo() || !box->photo()->cachedImageExists())
        return false;
    const auto hit = m_marks.hitTest(photoRectForIndex(i), box->boxId(), point);
    if (!hit)
        return false;
    QList<double> faces;
    if (selectionIndexes().contains(i)) {
        for (qsizetype index : selectionIndexes())
            if (const BoxPtr selected = boxAt(index))
                faces.append(selected->boxId());
    } else {
        faces.append(box->boxId());
    }
    m_marks.answer(faces, hit->answer, hit->personId);
    return true;
}

bool BoxView::selectionHasSuggestions() const
{
    if (!m_marks.isActive())
        return false;
    // Kept in a local so that begin and end belong to the same set.
    const IndexSet selection = selectionIndexes();
    return std::any_of(selection.begin(), selection.end(), [&](qsizetype index) {
        const BoxPtr box = boxAt(index);
        return box && !m_marks.offersFor(box->boxId()).empty();
    });
}

bool BoxView::answerSelectedSuggestions(FaceSuggestionMarks::Answer answer)
{
    if (!selectionHasSuggestions())
        return false;
    QList<double> faces;
    for (qsizetype index : selectionIndexes())
        if (const BoxPtr box = boxAt(index))
            faces.append(box->boxId());
    // Unlike a press on one button, this names no person, and the list holds the selected faces
    // without an offer too.
    m_marks.answer(faces, answer, std::nullopt);
    return true;
}

void BoxView::selectBoxesOfCells(const IndexSet &cells)
{
    QList<BoxPtr> boxes;
    for (qsizetype index : cells)
        if (BoxPtr box = boxAt(index))
            boxes.append(box);
    objectManager().selectBoxes(boxes);
}

void BoxView::mouseUpAt(const QPointF &point, unsigned flags)
{
    m_mouseDown = false;
    const int clicks = m_lastClickCount;
    m_lastClickCount = 1;
    // The count comes from the press and is used up by this release. Command is left out because
    // each such click toggles the cell.
    if (clicks == 2 && !(flags & platform::CommandKeyMask) && !objectManager().selectedBoxes().isEmpty()) {
        setCursor(Qt::ArrowCursor);
        if (MUPhotoViewDelegate *d = delegate())
            d->photoViewDoubleClickOnPhotoAtIndex(this, gridIndexForPoint(point));
    }
}

bool BoxView::showsMenuForPoint(const QPointF &point, unsigned flags)
{
    // Selecting as a click does comes first, so the answer below is about the faces now selected.
    // With no selected face of an existing photo, no menu shows.
    mouseDownAt(point, flags, 1);
    m_mouseDown = false;
    return !objectManager().selectedBoxesOfExistingPhotos().isEmpty();
}

void BoxView::rightMouseDown(const platform::Event &event)
{
    // The selection changes even when no menu is set, since showsMenuForPoint runs before m_menu
    // is tested.
    if (showsMenuForPoint(pointForEvent(event), event.modifierFlags()) && m_menu)
        platform::Menu::popUpContextMenu(*m_menu, event, this);
}

// --- Keys

bool BoxView::typingAllowed() const
{
    return true;
}

void BoxView::keyDown(const platform::Event &event)
{
    if (event.keyCode() == platform::keycode::Escape && !displayingTextTagging()) {
        if (!objectManager().selectedBoxes().isEmpty())
            selectNone();
        return;
    }
    // Keys reach the faces only while faces of existing photos are selected, never a mix with missing ones.
    if (objectManager().selectedBoxesOfExistingPhotos().isEmpty()
        || !objectManager().allSelectedBoxesHavePhotosThatEitherExistOrDontExist())
        return;
    // Alt with Return confirms what is offered on the selected faces, Alt with Backspace rejects it: Return and
    // Backspace alone keep their work (the popup's first match, removing the faces).
    constexpr unsigned modifiers = platform::ShiftKeyMask | platform::ControlKeyMask | platform::AlternateKeyMask
        | platform::CommandKeyMask;
    const unsigned short code = event.keyCode();
    // Alt must be the only one of these four modifiers; bits outside the mask don't matter.
    // Alt+Shift+Return therefore goes on to KXPhotoView.
    if ((event.modifierFlags() & modifiers) == platform::AlternateKeyMask && !displayingTextTagging()
        && (code == platform::keycode::Return || code == platform::keycode::KeypadEnter
            || code == platform::keycode::Delete)) {
        answerSelectedSuggestions(code == platform::keycode::Delete ? FaceSuggestionMarks::Answer::Reject
                                                                    : FaceSuggestionMarks::Answer::Confirm);
        // The key ends here even when nothing was offered, so Alt+Backspace doesn't fall through
        // to removing the faces.
        return;
    }
    KXPhotoView::keyDown(event);
}

void BoxView::selectAll()
{
    // Without this, an empty grid would ask for the range from 0 to -1.
    if (photoCount() == 0)
        return;
    const IndexSet all = GridSelection::range(0, photoCount() - 1);
    setSelectionIndexes(all);
    selectBoxesOfCells(all);
}

void BoxView::performMove(GridSelection::Move move)
{
    const GridSelection::MoveResult result = GridSelection::faceMove(move, selectionIndexes(), photoCount(), columns());
    if (!result.changed)
        return;
    using Move = GridSelection::Move;
    // These moves end on a single cell, so the library's selection is replaced by that one box;
    // other moves may leave several cells and select the boxes of them all.
    const bool plain = move == Move::Left || move == Move::Right || move == Move::Up || move == Move::Down
        || move == Move::BeginningOfLine || move == Move::EndOfLine;
    setSelectionIndexes(result.selection);
    if (result.selection.isEmpty()) {
        objectManager().clearSelectedBoxes();
    } else if (plain) {
        objectManager().clearSelectedBoxes();
        if (BoxPtr box = boxAt(result.selection.first()))
            selectBox(box, photoRectForIndex(result.selection.first()));
    } else {
        selectBoxesOfCells(result.selection);
    }
    // ScrollToTop is a marker, not a cell, so it is tested before the index; other negative values
    // leave the scroll position alone.
    if (result.scrollTo == GridSelection::ScrollToTop)
        scrollPoint(QPointF(0, 0));
    else if (result.scrollTo >= 0)
        scrollRectToVisible(gridRectForIndex(result.scrollTo));
}

void BoxView::deleteBackward()
{
    if (!selectionIndexes().isEmpty())
        removePhotosAtIndexes(selectionIndexes());
    redrawVisibleRect();
}

void BoxView::resetCursorRects()
{
    if (!objectManager().selectedBoxes().isEmpty())
        addCursorRect(bounds(), cursorForHoldingTags(true));
}

void BoxView::selectedBoxesChanged()
{
    // resetCursorRects adds a rect but removes none, so the old ones must go first, or the tag
    // cursor would outlast the selection.
    discardCursorRects();
    resetCursorRects();
    if (objectManager().selectedBoxes().isEmpty())
        hideTextTagging();
}
