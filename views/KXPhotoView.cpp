/*
 * Draws a grid of photos with face boxes and turns keys, scrolling and size changes into redraws.
 * drawCellsInTwoSpeeds runs a pass at the speed that isBusy() and m_allowFastImages permit; when
 * small pictures were drawn, one timer first waits, then repaints the visible rows in growing
 * strips at full quality. Selected faces live in the shared ObjectManager, selected cells in the
 * base class. keyDown sends slot keys to tagWithSlot, which shows the tag-assign box for a moment,
 * and typed characters to the popup, which then takes the keys until hideTextTagging.
 */
#include "KXPhotoView.h"

#include "FastImageReader.h"
#include "KXTextTaggingView.h"
#include "SpeedDialSlots.h"
#include "ViewsShellHooks.h"

#include <GraphicsContext.h>
#include <KXImageAdditions.h>
#include <KXScrollView.h>
#include <ObjectManager.h>
#include <Pasteboard.h>
#include <UserDefaults.h>

#include <QPixmap>
#include <QtMath>

namespace {

const QString ShowFacesKey = QStringLiteral("KXCurrentShowFaces");

} // namespace

KXPhotoView::KXPhotoView(const QRectF &frame)
    : MUPhotoView(frame)
    , m_selectionColor(QColor::fromRgbF(1.0f, 205.0f / 255.0f, 0.0f, 1.0f))
    , m_faceBoxColor(QColor::fromRgbF(210.0f / 255.0f, 49.0f / 255.0f, 21.0f / 255.0f, 1.0f))
    , m_tagColor(QColor::fromRgbF(127.0f / 255.0f, 246.0f / 255.0f, 29.0f / 255.0f, 0.4f))
    , m_emptyImage(platform::Image::imageNamed(QStringLiteral("message_no_photos")))
{
    // Goes to the base class directly: the override below would also scroll to an anchor cell and
    // start a resize, which makes no sense before the grid has content.
    MUPhotoView::setPhotoSize(200.0);
    m_selectedBoxesToken = objectManager().observe(ObjectManager::SelectedBoxesKey, [this](const auto &) {
        if (isCurrentView())
            selectedBoxesChanged();
    });
    platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();
    // Read straight into the member before the observer exists, so taking over the stored
    // preference causes neither a change notification nor a redraw.
    m_drawBoxes = defaults.boolForKey(ShowFacesKey);
    m_showFacesToken = defaults.observe(ShowFacesKey, [this](const auto &) {
        setDrawBoxes(platform::UserDefaults::standardUserDefaults().boolForKey(ShowFacesKey));
    });
}

KXPhotoView::~KXPhotoView()
{
    // The timer's callback holds a bare `this`, so a pending wait or step has to be cancelled
    // before the object goes.
    platform::Clock::current().cancel(m_fullQualityTimer);
}

ObjectManager &KXPhotoView::objectManager() const
{
    return ObjectManager::sharedManager();
}

void KXPhotoView::setTextTaggingView(KXTextTaggingView *popup)
{
    m_textTaggingView = popup;
    if (popup)
        popup->setHidden(true);
}

void KXPhotoView::setDrawBoxes(bool draw)
{
    // An unchanged value ends here, so setting the same state twice neither notifies observers of
    // "drawBoxes" nor redraws.
    if (draw == m_drawBoxes)
        return;
    changeValueForKey(QStringLiteral("drawBoxes"), [&] { m_drawBoxes = draw; });
    redrawVisibleRect();
}

bool KXPhotoView::isCurrentView() const
{
    return ViewsShellHooks::current().currentView() == this;
}

void KXPhotoView::selectedBoxesChanged() { }

// --- Geometry

QRectF KXPhotoView::unrotatedPhotoRectForIndex(qsizetype index) const
{
    const Item item = itemAtIndex(index);
    // A missing item or an index past the photo count gives a null rectangle, which
    // photoRectForIndex passes on unrotated.
    if (!item || index >= photoCount())
        return QRectF();
    QSizeF size(photoSize(), photoSize());
    // A picture that never decoded has no proportions: it keeps a square cell rather than none.
    if (auto photo = std::dynamic_pointer_cast<Photo>(item);
        photo && std::isfinite(photo->aspectRatio()) && photo->aspectRatio() > 0)
        size = QSizeF(photoSize() * photo->aspectRatio(), photoSize());
    // With a photo size of 200 and an aspect ratio of 1.5 the size handed to
    // scaledPhotoSizeForSize is 300 by 200. The result is centred in the cell and floored, so that
    // pictures start on whole points.
    return GridGeometry::floored(GridGeometry::centeredRect(gridRectForIndex(index), scaledPhotoSizeForSize(size)));
}

// Turns the upright rectangle by the photo's rotation. Items that are not photos keep the upright
// one.
QRectF KXPhotoView::photoRectForIndex(qsizetype index) const
{
    const QRectF rect = unrotatedPhotoRectForIndex(index);
    auto photo = std::dynamic_pointer_cast<Photo>(itemAtIndex(index));
    if (!photo || rect.isNull())
        return rect;
    return GridGeometry::rotatedRect(rect, photo->rotation());
}

// Works in grid coordinates with y growing downward. A 200 by 60 popup for a face at (10, 100, 40,
// 40) wants x = 30 - 100 = -70, which becomes 0, and y = 140, just under the face. If the grid has
// scrolled so that this place is not wholly visible, the popup is centred in the visible part
// instead.
QRectF KXPhotoView::textTaggingFrame(const QSizeF &size, const QRectF &box, const QRectF &bounds, const QRectF &visible,
                                     const QPointF &mouseDownPoint)
{
    const double w = size.width(), h = size.height();
    if (box.isNull()) {
        // Faces chosen without a click (Select All) leave no mouse-down to place it by: it shows in the middle.
        const QRectF placed((bounds.width() - w) / 2.0, mouseDownPoint.y() - h - 15.0, w, h);
        return visible.contains(placed) ? placed : GridGeometry::centeredRect(visible, size);
    }
    double x = std::max(0.0, box.center().x() - w / 2.0);
    double y = std::max(KXGridViewPadding, box.y() + box.height());
    if (x + w > bounds.right())
        x = bounds.right() - w;
    // Near the lower edge the popup is pushed up into the bounds, where it may cover the face; the
    // visibility test below still has the last word.
    if (y + h > bounds.bottom())
        y = bounds.bottom() - h;
    const QRectF placed(x, y, w, h);
    if (!visible.contains(placed))
        return GridGeometry::centeredRect(visible, size);
    return placed;
}

// --- Drawing

void KXPhotoView::drawRect(const QRectF &)
{
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    if (!context)
        return;
    if (photoCount() == 0) {
        if (m_emptyImage) {
            const QSizeF size = m_emptyImage.size();
            const QRectF b = bounds();
            const QRectF target(std::ceil(b.x() + (b.width() - size.width()) / 2.0),
                                std::ceil(b.y() + (b.height() - size.height()) / 2.0), size.width(), size.height());
            // The flip is set on a copy, which leaves m_emptyImage as the caller gave it for
            // emptyImage() and the next pass.
            platform::Image flipped = m_emptyImage.copy();
            flipped.setFlipped(true);
            flipped.drawInRect(target, QRectF(), platform::CompositingOperation::SourceOver, 1.0);
        }
        return;
    }
    // An empty region means that no cell paints its own background, so the whole visible rectangle
    // is filled.
    fillBackground(QRegion());
}

void KXPhotoView::fillBackground(const QRegion &filledByCells)
{
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    if (!context || !m_drawBackground || !backgroundColor().isValid())
        return;
    const QRectF visible = visibleRect();
    context->setFillColor(backgroundColor());
    if (filledByCells.isEmpty()) {
        context->fillRect(visible);
        return;
    }
    // The rest of the visible area, in bands of few rows: Qt spreads a fill of more rows over its thread
    // pool and waits for it, which costs more than the fill.
    constexpr int BandRows = 64;
    // toAlignedRect() rounds outward to whole pixels for the region arithmetic; cutting each piece
    // with the visible rectangle takes the excess off again. A piece 150 high is filled as bands
    // of 64, 64 and 22.
    for (const QRect &piece : QRegion(visible.toAlignedRect()).subtracted(filledByCells)) {
        const QRectF rest = QRectF(piece).intersected(visible);
        for (double top = rest.top(); top < rest.bottom(); top += BandRows)
            context->fillRect(QRectF(rest.left(), top, rest.width(), std::min<double>(BandRows, rest.bottom() - top)));
    }
}

void KXPhotoView::drawCellsInTwoSpeeds(const QRectF &dirtyRect, FullQualityThumbCache &cache,
                                       const std::function<bool(qsizetype, bool)> &drawCell)
{
    // Drawing a cell can lead back into a pass. The flag turns the inner one away, and Clear
    // lowers it on every way out, the early return included.
    if (m_inDrawRect)
        return;
    m_inDrawRect = true;
    struct Clear
    {
        bool &flag;
        ~Clear() { flag = false; }
    } clear {m_inDrawRect};

    // The layout has to be current before photoIndexRangeForRect turns the dirty rectangle into
    // cell indexes.
    ensureLayoutForDrawing();
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    if (!context || photoCount() == 0) {
        // Named with its class so that a subclass's drawRect is not entered from here; this one
        // paints the empty-grid picture, or nothing without a context.
        KXPhotoView::drawRect(dirtyRect);
        return;
    }
    // While busy, full quality needs m_allowFastImages to be off, which is how
    // drawFullQualityThumbs gets its sharp pass through during a resize.
    const bool fullQuality = !(isBusy() && m_allowFastImages);
    const GridGeometry::IndexRange range = photoIndexRangeForRect(dirtyRect);
    fillBackground(areaFilledByCells(range));
    context->setImageInterpolation(platform::ImageInterpolation::None);
    int fast = 0;
    cache.beginPass();
    // The index location + length is visited too: location 10 and length 5 draw cells 10 to 15.
    // photoCount() stops the loop at the end of the grid.
    for (qsizetype i = range.location; i <= range.location + range.length && i < photoCount(); ++i)
        fast += drawCell(i, fullQuality) ? 1 : 0;
    cache.endPass();
    // One small picture is enough to ask for the full-quality pass; a pass without any leaves the
    // timer alone.
    if (fast > 0)
        scheduleFullQualityPass();
    drawTagAssignBox();
}

void KXPhotoView::setPhotosArray(const Items &items)
{
    // Compared before the base class takes the new list, since afterwards both would be equal and
    // pictures kept for the old content would stay.
    if (items != photosArray())
        m_fastImages.clear();
    MUPhotoView::setPhotosArray(items);
}

QImage KXPhotoView::fastImage(qint64 identifier, const std::function<platform::BitmapImageRep()> &fetch)
{
    // A hit avoids calling `fetch`. A picture that cannot be read is not kept, so the next call
    // tries again.
    if (const QImage *kept = m_fastImages.object(identifier))
        return *kept;
    QImage converted = FastImageReader::readyToDraw(fetch());
    if (converted.isNull())
        return {};
    auto *image = new QImage(std::move(converted));
    // The cost is in KiB to match the cache's limit of 16 * 1024, that is 16 MiB. A 160 by 120
    // picture of 4 bytes a pixel costs 75; the floor of 1 keeps tiny pictures from counting as
    // free.
    const qsizetype cost = std::max<qsizetype>(1, image->sizeInBytes() / 1024);
    // Copied before the insert because QCache owns the object from then on and deletes it at once
    // when its cost exceeds the limit; `image` must not be used after that call. The copy shares
    // its pixels.
    const QImage copy = *image;
    m_fastImages.insert(identifier, image, cost);
    return copy;
}

void KXPhotoView::drawBoxesForPhoto(const PhotoPtr &photo, const QRectF &photoRect)
{
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    if (!m_drawBoxes || !photo || !photo->hasBoxes() || !context)
        return;
    for (const BoxPtr &box : photo->boxes()) {
        // Boxes in the trash remain in the photo's list and are passed over here.
        if (!box || box->trash())
            continue;
        QPainterPath path;
        path.addRoundedRect(box->faceRectWithPhotoRect(photoRect), KXRoundRectRadius, KXRoundRectRadius);
        // Being selected outranks being tagged, so a named face shows the selection colour while
        // it is selected.
        if (objectManager().containsSelectedBox(box))
            context->setStrokeColor(m_selectionColor);
        else if (box->isTagged())
            context->setStrokeColor(m_tagColor);
        else
            context->setStrokeColor(m_faceBoxColor);
        context->strokePath(path, KXOutlineWidth);
    }
}

void KXPhotoView::drawTagAssignBox()
{
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    if (!m_shouldDrawTagAssignBox || !context)
        return;
    // Centred in what the user sees: a grid many screens tall would put its middle out of sight.
    const QRectF box = GridGeometry::centeredRect(visibleRect(), QSizeF(80, 80));
    QPainterPath path;
    path.addRoundedRect(box, 20, 20);
    context->setFillColor(QColor::fromRgbF(0, 0, 0, 0.6f));
    context->fillPath(path);
    // A slot whose tag is gone draws the box alone.
    if (TagPtr tag = m_tagThatWasJustTagged.lock())
        drawTagInRect(tag->image(), GridGeometry::centeredRect(box, QSizeF(60, 60)), false, true, true, true);
}

// --- Two speeds

bool KXPhotoView::isBusy() const
{
    return scrollViewIsScrolling() || !isDonePhotoResizing();
}

bool KXPhotoView::useFastImages() const
{
    // With the default limit of 0.0 this first test does not hold for a real cell size, and the
    // answer then depends on scrolling and resizing alone.
    if (photoSize() <= sizeToUseFastImages())
        return true;
    return m_allowFastImages && isBusy();
}

bool KXPhotoView::isDrawingSettled() const
{
    // The draw count rules out a grid that has not been painted yet, for which the other
    // conditions could already hold.
    return drawCount() > 0 && m_fullQualityTimer == 0 && !isBusy() && !inLiveResize() && !picturesOnTheirWay();
}

// Restarts the series from the first row and moves the due time. A pass at 10.00 s makes it due at
// 10.10; a scroll step at 10.06 moves that to 10.16, and the timer firing at 10.10 finds 0.06 s
// left and waits again. A timer that is a strip step, not a wait, is cancelled and replaced by a
// new wait.
void KXPhotoView::scheduleFullQualityPass()
{
    m_fullQualityRows = 0;
    m_fullQualityDue = platform::Clock::current().monotonicSeconds() + FullQualityDelay;
    // While scrolling, every step puts the pass off: the waiting timer is moved on when it comes due rather
    // than stopped and started again at each step.
    if (m_fullQualityTimer != 0 && m_fullQualityWaits)
        return;
    platform::Clock::current().cancel(m_fullQualityTimer);
    waitForFullQualityPass(FullQualityDelay);
}

void KXPhotoView::waitForFullQualityPass(double seconds)
{
    m_fullQualityWaits = true;
    m_fullQualityTimer = platform::Clock::current().schedule(seconds, [this] {
        // Cleared first: the id belongs to a timer that has fired, and isDrawingSettled() reads
        // zero as nothing pending.
        m_fullQualityTimer = 0;
        m_fullQualityWaits = false;
        const double left = m_fullQualityDue - platform::Clock::current().monotonicSeconds();
        // The small tolerance keeps a rounding difference in the clock from starting another,
        // practically empty wait.
        if (left > 1e-6)
            waitForFullQualityPass(left);
        else
            drawFullQualityThumbs();
    });
}

// Repaints from the first visible row down, one row more at each step, and schedules itself until
// the strip reaches the visible bottom. With rows 210 high and 600 visible from a row's top, the
// strips are 210, 420 and 630 high, and the third ends the series.
void KXPhotoView::drawFullQualityThumbs()
{
    // A step run directly takes the place of a pending one: one timer per purpose.
    platform::Clock::current().cancel(m_fullQualityTimer);
    m_fullQualityTimer = 0;
    m_fullQualityWaits = false;
    const QRectF visible = visibleRect();
    // A top-left point that hits no cell may give a negative index; the first cell then stands in
    // for it.
    const QRectF top = gridRectForIndex(std::max<qsizetype>(0, gridIndexForPoint(visible.topLeft())));
    ++m_fullQualityRows;
    const QRectF strip(top.x(), top.y(), visible.width(), m_fullQualityRows * top.height());
    // Lowered just around the display call, so that drawCellsInTwoSpeeds chooses full quality even
    // while the grid counts as busy. During a resize the whole view is drawn rather than the
    // strip.
    m_allowFastImages = false;
    if (!isDonePhotoResizing())
        display();
    else
        displayRect(strip);
    m_allowFastImages = true;
    // The row limit ends the series when the strip cannot grow to the bottom, as with a row height
    // of zero.
    if (strip.bottom() < visible.bottom() && m_fullQualityRows < 100000)
        m_fullQualityTimer = platform::Clock::current().schedule(FullQualityStep, [this] {
            m_fullQualityTimer = 0;
            drawFullQualityThumbs();
        });
}

void KXPhotoView::kxScrollerEndedScrolling(KXScroller *scroller)
{
    MUPhotoView::kxScrollerEndedScrolling(scroller);
    // The last pass may have been made with small pictures while the scrolling lasted, so the
    // whole grid is drawn again.
    setNeedsDisplay(true);
}

void KXPhotoView::scrollWheel(const platform::Event &event)
{
    // Tells the scroller that scrolling is under way; the event itself goes up to the superview,
    // since the grid does not scroll itself.
    if (auto *kx = qobject_cast<KXScrollView *>(enclosingScrollView()))
        kx->verticalScroller()->temporarilyScrolling();
    if (platform::View *up = superview())
        up->scrollWheel(event);
}

void KXPhotoView::setPhotoSize(double size)
{
    // The visible rectangle and the anchor are taken before the base class changes the cell size,
    // because the same point would fall on another cell afterwards.
    const QRectF visible = visibleRect();
    const QPointF centre(visible.x() + std::floor(visible.width() / 2), visible.y() + std::floor(visible.height() / 2));
    qsizetype anchor = gridIndexForPoint(centre);
    const IndexSet selection = selectionIndexes();
    if (!selection.isEmpty() && gridRectForIndex(selection.first()).intersects(visible))
        anchor = selection.first();
    MUPhotoView::setPhotoSize(size);
    if (columns() > 0 && anchor >= 0) {
        const QRectF cell = gridRectForIndex(anchor);
        // Puts the anchor's row in the middle. For a cell at y 1000, a visible height of 600 and
        // cells 200 high the view scrolls to 800, leaving 200 points above the cell and 200 below.
        scrollPoint(QPointF(cell.x(), std::floor(cell.y() - (visible.height() - gridSize().height()) / 2)));
    }
    startPhotoResizing();
}

// --- Face boxes

void KXPhotoView::selectBox(const BoxPtr &box, const QRectF &photoRect)
{
    // Selecting a face twice must not play the sound again, so one already selected ends here.
    if (!box || objectManager().containsSelectedBox(box))
        return;
    objectManager().selectBox(box);
    ViewsShellHooks::playSoundIfEnabled(QStringLiteral("box_click"));
    setNeedsDisplayInRect(photoRect);
}

void KXPhotoView::deselectBox(const BoxPtr &box)
{
    if (!box || !objectManager().containsSelectedBox(box))
        return;
    objectManager().deselectBox(box);
    ViewsShellHooks::playSoundIfEnabled(QStringLiteral("box_click"));
}

// Faces and cells are two separate selections, and both have to be cleared.
void KXPhotoView::selectNone()
{
    objectManager().clearSelectedBoxes();
    MUPhotoView::selectNone();
}

// --- Deletion and commands

void KXPhotoView::deleteBackward()
{
    // Selected faces go before selected photos: with both present, one key press removes the faces
    // and leaves the photos. The list is a copy, since removeBoundingBoxes clears the selection it
    // came from.
    const QList<BoxPtr> boxes = objectManager().selectedBoxes();
    if (!boxes.isEmpty())
        removeBoundingBoxes(boxes);
    else if (!selectionIndexes().isEmpty())
        removePhotosAtIndexes(selectionIndexes());
    redrawVisibleRect();
}

void KXPhotoView::removeBoundingBoxes(const QList<BoxPtr> &boxes)
{
    if (MUPhotoViewDelegate *d = delegate()) {
        // The delegate's first call answers which boxes were really removed, and that answer, not
        // the request, is reported back. The selection is cleared in either case, also without a
        // delegate.
        const QList<BoxPtr> removed = d->photoViewWillRemoveBoundingBoxes(this, boxes);
        d->photoViewDidRemoveBoundingBoxes(this, removed);
    }
    objectManager().clearSelectedBoxes();
}

// Takes just the indexes the delegate agreed to out of the selection. With 2, 5 and 7 selected and
// an answer of 5, the selection becomes 2 and 7. Without a delegate nothing counts as removed and
// the selection stays.
void KXPhotoView::removePhotosAtIndexes(const IndexSet &indexes)
{
    MUPhotoViewDelegate *d = delegate();
    const IndexSet removed
        = d ? GridSelection::normalized(d->photoViewWillRemovePhotosAtIndexes(this, indexes)) : IndexSet();
    IndexSet kept;
    for (qsizetype index : selectionIndexes())
        if (!removed.contains(index))
            kept.append(index);
    setSelectionIndexes(kept);
    if (d)
        d->photoViewDidRemovePhotosAtIndexes(this, removed);
}

void KXPhotoView::copy()
{
    QVariantList paths;
    for (const Item &item : selectedPhotos()) {
        // A selected item can be a photo or a face box, and both give an image path; other kinds
        // of item are left out of the list.
        if (auto photo = std::dynamic_pointer_cast<Photo>(item))
            paths.append(photo->imagePath());
        else if (auto box = std::dynamic_pointer_cast<Box>(item))
            paths.append(box->imagePath());
    }
    platform::Pasteboard &board = platform::Pasteboard::general();
    board.declareTypes({platform::Pasteboard::filenamesType});
    board.setPropertyList(paths, platform::Pasteboard::filenamesType);
}

std::optional<bool> KXPhotoView::validateMenuItem(const QString &action) const
{
    if (action == QLatin1String("cut:") || action == QLatin1String("paste:"))
        return false;
    if (action == QLatin1String("copy:") || action == QLatin1String("selectNone:"))
        return !selectionIndexes().isEmpty();
    // Also refuses an empty grid, where both numbers are zero.
    if (action == QLatin1String("selectAll:"))
        return selectionIndexes().size() != photoCount();
    return std::nullopt;
}

QCursor KXPhotoView::cursorForHoldingTags(bool holding)
{
    if (!holding)
        return QCursor(Qt::ArrowCursor);
    const platform::Image image = platform::Image::imageNamed(QStringLiteral("cursor_holding_tags"));
    if (!image)
        return QCursor(Qt::ArrowCursor);
    // The hot spot is 4 points in from the picture's top-left corner. When the picture cannot be
    // loaded, the plain arrow above is used.
    return QCursor(QPixmap::fromImage(image.toQImage()), 4, 4);
}

// --- Keys

void KXPhotoView::keyDown(const platform::Event &event)
{
    using namespace platform::keycode;
    // While the popup is up, keys end here whether or not it used them, so Delete or a digit
    // cannot reach the grid behind it.
    if (m_displayingTextTagging) {
        handlePopupKey(event);
        return;
    }
    const unsigned short code = event.keyCode();
    // The Delete key may come without a character: it is known by its key code, as Backspace is.
    if (code == Delete || code == ForwardDelete) {
        deleteBackward();
        return;
    }
    const QString characters = event.characters();
    if (characters.size() != 1) {
        interpretKeyEvent(event);
        return;
    }
    if (code == Space) {
        MUPhotoViewDelegate *d = delegate();
        const QList<BoxPtr> boxes = objectManager().selectedBoxes();
        // A photo selection is opened before a face selection, and in both cases the first
        // selected item is the one opened.
        if (d && !selectionIndexes().isEmpty())
            d->photoViewDoubleClickOnPhotoAtIndex(this, selectionIndexes().first());
        else if (d && !boxes.isEmpty())
            d->photoViewDoubleClickOnBoundingBox(this, boxes.first());
        return;
    }
    // A slot that holds a tag names the faces at once. A slot that is empty without having lost a
    // tag falls through, and its digit can start the popup like another character.
    const int slot = SpeedDialSlots::slotForKeyCode(code);
    if (slot >= 0) {
        if (const std::shared_ptr<Tag> tag = SpeedDialSlots::tagInSlot(slot)) {
            tagWithSlot(qint64(tag->tagId()));
            return;
        }
        // A slot whose tag was deleted or trashed names nothing: the user hears why, and no face changes.
        if (SpeedDialSlots::slotLostItsTag(slot) && !objectManager().selectedBoxes().isEmpty()) {
            SpeedDialSlots::showLostTagAlert(slot);
            return;
        }
    }
    if (objectManager().selectedBoxes().isEmpty() || code > 46 || !typingAllowed() || !m_textTaggingView) {
        interpretKeyEvent(event);
        return;
    }
    // The list under the typed text is about to change, so the chosen row and slot go back to the
    // start before the character is added.
    m_textTaggingView->setSelection(0);
    m_textTaggingView->setSlot(0);
    // Text the popup does not accept leaves it unplaced, and the key gets its ordinary meaning.
    if (!m_textTaggingView->setTypingText(m_textTaggingView->typingText() + characters.left(1))) {
        interpretKeyEvent(event);
        return;
    }
    placeTextTagging();
}

void KXPhotoView::placeTextTagging()
{
    // No wider than the part of the grid that shows: a longer row gives up the middle of its name.
    m_textTaggingView->fitWithin(visibleRect().width());
    // Read after fitWithin, which may have changed the popup's size.
    const QRectF placed = textTaggingFrame(m_textTaggingView->frame().size(), m_clickedBoxRect, bounds(), visibleRect(),
                                           mouseDownPoint());
    if (m_textTaggingView->superview() != this)
        addSubview(m_textTaggingView);
    m_textTaggingView->setFrame(placed);
    m_textTaggingView->setHidden(false);
    m_displayingTextTagging = true;
}

bool KXPhotoView::typingAllowed() const
{
    return true;
}

void KXPhotoView::tagWithSlot(qint64 tagId)
{
    TagPtr tag = std::dynamic_pointer_cast<Tag>(objectManager().tagForId(tagId));
    // The tag is given to the selected faces first; the box drawn afterwards is just the
    // confirmation. A tag that cannot be found leaves the weak pointer empty.
    if (m_tagViewDelegate)
        m_tagViewDelegate->processSelectedBoxesForTag(tag);
    m_shouldDrawTagAssignBox = true;
    m_tagThatWasJustTagged = tag;
    // This timer is not kept and so cannot be cancelled by the destructor; the QPointer makes it
    // do nothing once the grid is gone.
    QPointer<KXPhotoView> self(this);
    platform::Clock::current().schedule(TagAssignBoxSeconds, [self] {
        if (self)
            self->closeTagAssignBox();
    });
    redrawVisibleRect();
}

void KXPhotoView::closeTagAssignBox()
{
    m_shouldDrawTagAssignBox = false;
    redrawVisibleRect();
}

bool KXPhotoView::handlePopupKey(const platform::Event &event)
{
    KXTextTaggingView *popup = m_textTaggingView;
    // The popup is held by a QPointer and can vanish while the flag still says it is shown;
    // lowering the flag gives the keys back to the grid.
    if (!popup) {
        m_displayingTextTagging = false;
        return false;
    }
    switch (popup->popupKeyDown(event, m_tagViewDelegate, !objectManager().selectedBoxes().isEmpty())) {
    case KXTextTaggingView::KeyResult::Close:
        hideTextTagging();
        return true;
    case KXTextTaggingView::KeyResult::Handled:
        // The popup takes the width of its rows: placed again, it stays by the face and inside the grid.
        placeTextTagging();
        display();
        return true;
    case KXTextTaggingView::KeyResult::NotHandled:
        break;
    }
    return false;
}

void KXPhotoView::hideTextTagging()
{
    // Redraws when hidePopupOfView answers true, so hiding a popup that is not up can be asked for
    // freely.
    if (KXTextTaggingView::hidePopupOfView(m_textTaggingView, m_displayingTextTagging))
        display();
}
