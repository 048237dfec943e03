/*
 * Draws a grid of photos and turns mouse and key input into a selection of photos or of face
 * boxes. A drawing pass starts in drawRect: areaFilledByCells notes where the cells lie,
 * drawPhotoAtIndex paints each from a full-quality or a small picture, and readAhead then asks for
 * the small pictures still wanted. Cells whose picture is not read yet are remembered in
 * m_waiting, and picturesArrived marks them for redrawing. The mouse methods share the press
 * point, the click count and m_areBoxesSelected, which decides whether the photo or the box
 * selection is in force.
 */
#include "PhotoView.h"

#include "EventBand.h"
#include "ViewsShellHooks.h"

#include <Badger.h>
#include <BitmapContext.h>
#include <DragService.h>
#include <GraphicsContext.h>
#include <KXImageAdditions.h>
#include <KXShellHooks.h>
#include <ObjectManager.h>
#include <Pasteboard.h>
#include <UserDefaults.h>
#include <Utilities.h>
#include <platform/ui/Event.h>

#include <QPainter>
#include <QtMath>

namespace {

const QString PhotoClickSound = QStringLiteral("photo_click");

// Gives null for an empty item and for one that is not a Photo, so callers test the result before
// using it.
PhotoPtr photoOf(const MUPhotoView::Item &item)
{
    return std::dynamic_pointer_cast<Photo>(item);
}

// A picture in a form that the painter copies and scales straight (RGB32, or premultiplied when it has
// transparency): a thumbnail decoded with its bytes in another order would take Qt's general path, which
// converts every pixel and spreads a picture of 96 rows or more over its thread pool, at every drawing.
platform::Image readyToDraw(const platform::Image &image)
{
    const platform::BitmapImageRep rep = image ? image.bestRepresentation() : platform::BitmapImageRep();
    // An empty image, or one without a bitmap, goes back as it came; so does one whose conversion
    // fails below.
    if (!rep)
        return image;
    const QImage::Format format = rep.image().format();
    if (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied)
        return image;
    const QImage pixels = FastImageReader::readyToDraw(rep);
    if (pixels.isNull())
        return image;
    platform::Image ready(platform::BitmapImageRep {pixels});
    // The image made from bare pixels is given the size of its source, so that its measure does
    // not change with its format.
    ready.setSize(image.size());
    return ready;
}

bool sortedByEvent()
{
    return platform::UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("KXCurrentPhotoSort"))
        == QLatin1String("Event");
}

} // namespace

PhotoView::PhotoView(const QRectF &frame)
    : KXPhotoView(frame)
{
    // Whether this is the current view is asked at each change, not once here, so a grid in the
    // background leaves the bread crumbs alone.
    m_ownSelectionToken = observe(QStringLiteral("selectedPhotoIndexes"), [this](const auto &) {
        if (isCurrentView())
            KXShellHooks::current().orientBreadCrumbView();
    });
    m_fastPictures.setArrivalHandler([this](const QList<qint64> &identifiers) { picturesArrived(identifiers); });
}

void PhotoView::setPhotosArray(const Items &items)
{
    // The comparison has to come before the base class takes the new list. Setting an equal list
    // again keeps the pictures already read; a different one drops them, the waiting marks and the
    // last window, whose null items then fail sameLayout and force a full request in readAhead.
    if (items != photosArray()) {
        m_fastPictures.clear();
        m_waiting.clear();
        m_readAhead = {};
    }
    KXPhotoView::setPhotosArray(items);
}

platform::Image PhotoView::itemImage(const Item &item) const
{
    if (PhotoPtr photo = photoOf(item))
        return photo->thumb();
    return {};
}

bool PhotoView::isPhotoSelectedAtIndex(qsizetype index) const
{
    // While face boxes are selected no photo counts as selected, whatever indexes the base class
    // still holds.
    return !m_areBoxesSelected && selectedPhotoIndexes().contains(index);
}

// --- Layout

double PhotoView::smallestAspectRatioFrom(qsizetype first, qsizetype count) const
{
    // A range without photos, or one that starts past the end, gives NoAspectRatio; a last row
    // that is not full is cut at photoCount().
    double smallest = GridGeometry::NoAspectRatio;
    for (qsizetype i = first; i < std::min(first + count, photoCount()); ++i)
        if (PhotoPtr photo = photoOf(itemAtIndex(i)))
            smallest = std::min<double>(smallest, photo->rotatedAspectRatio());
    return smallest;
}

double PhotoView::wantedTopPadding() const
{
    // Only the first row bears on the padding above the grid, hence the first columns() photos.
    return GridGeometry::landscapePadding(photoSize(), smallestAspectRatioFrom(0, columns()));
}

void PhotoView::updateTopPadding()
{
    m_phoobarPadding = wantedTopPadding();
}

QRectF PhotoView::adjustScroll(const QRectF &proposed) const
{
    // A rectangle that ends exactly at the bottom of the frame is kept; aligning it to a row would
    // move it away from the end.
    if (proposed.y() + proposed.height() == frame().height())
        return proposed;
    // Probing half a cell in from the corner picks the nearest row. With cells 100 high and
    // padding left aside, a top of 40 probes at 90 and stays with the first row, while 60 probes
    // at 110 and goes to the second. A point outside the cells may give a negative index, which
    // becomes 0.
    const qsizetype index = std::max<qsizetype>(
        0, gridIndexForPoint(QPointF(proposed.x() + gridSize().width() / 2, proposed.y() + gridSize().height() / 2)));
    const double cellTop = gridRectForIndex(index).y();
    const double padding = GridGeometry::landscapePadding(photoSize(), smallestAspectRatioFrom(index, columns()));
    return QRectF(0, cellTop - padding, proposed.width(), proposed.height());
}

double PhotoView::bookmarkScrollY(qsizetype index) const
{
    return gridRectForIndex(index).y() - KXGridViewPadding;
}

// --- Drawing

void PhotoView::drawRect(const QRectF &dirtyRect)
{
    // The sort setting is read once, before any cell is drawn, so that all cells of a pass agree
    // on it. The counters start afresh here too, since the lambda below compares them before and
    // after each cell.
    m_sortByEvent = sortedByEvent();
    m_stats = {};
    m_fastPictures.takeArrivals();
    drawCellsInTwoSpeeds(dirtyRect, m_cache, [this](qsizetype index, bool fullQuality) {
        // A cell still waiting for its small picture wants the full-quality pass as much as one that drew it.
        const int fastBefore = m_stats.fast + m_stats.waiting;
        drawPhotoAtIndex(index, fullQuality);
        return m_stats.fast + m_stats.waiting > fastBefore;
    });
    // This follows the cells because drawing them settles m_waiting, which readAhead uses to
    // choose between a short and a full request.
    readAhead();
}

QRegion PhotoView::areaFilledByCells(const GridGeometry::IndexRange &range)
{
    // The flag and the places are cleared before the checks, so that an early return leaves no
    // places of an earlier pass for placeOfCell to hand out. The empty region returned then means
    // that no cell draws its own frame.
    m_framesThisPass = false;
    m_places.clear();
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    const QColor background = backgroundColor();
    if (!context || m_sortByEvent || !m_drawBackground || !background.isValid() || background.alpha() != 255
        || !context->isFlipped())
        return {};
    // Frames are copied pixel for pixel: the view must map its points to whole device pixels one to one.
    const QTransform device = context->painter().deviceTransform();
    // A scaled or turned view, an offset such as 10.5, or a device ratio of 2 rules the frames out
    // for the whole pass.
    if (device.type() > QTransform::TxTranslate || device.dx() != std::floor(device.dx())
        || device.dy() != std::floor(device.dy()) || context->painter().device()->devicePixelRatio() != 1.0)
        return {};
    // The flag must be up before the loop, because drawsOwnFrame refuses while it is down. Within
    // the loop cell i lies one past the end of m_places, so placeOfCell works it out instead of
    // looking it up.
    m_framesThisPass = true;
    QRegion filled;
    QRect run;
    m_placesFrom = range.location;
    // The range includes its end: location 12 with length 5 means cells 12 to 17. The second test
    // stops at the last photo.
    for (qsizetype i = range.location; i <= range.location + range.length && i < photoCount(); ++i) {
        m_places.push_back(placeOfCell(i));
        const CellPlace &place = m_places.back();
        if (!place.framed)
            continue;
        // Neighbouring cells of a row make one rectangle.
        const QRect whole = place.cell.toRect();
        // QRect::right() is the last column inside, so a cell at 0 that is 100 wide ends at 99 and
        // its neighbour starts at 100. After an unframed cell the next left edge no longer fits,
        // which closes the run there.
        if (!run.isEmpty() && run.top() == whole.top() && run.height() == whole.height()
            && run.right() + 1 == whole.left()) {
            run.setRight(whole.right());
            continue;
        }
        if (!run.isEmpty())
            filled += run;
        run = whole;
    }
    if (!run.isEmpty())
        filled += run;
    return filled;
}

PhotoView::CellPlace PhotoView::placeOfCell(qsizetype index) const
{
    // Places noted for this pass are handed back as they are; an index outside them, or a pass
    // without frames, is worked out anew.
    const qsizetype kept = index - m_placesFrom;
    if (m_framesThisPass && kept >= 0 && kept < qsizetype(m_places.size()))
        return m_places[size_t(kept)];
    CellPlace place;
    place.photo = photoOf(itemAtIndex(index));
    // The place without a photo has framed false and empty rectangles; drawPhotoAtIndex stops on
    // its null photo.
    if (!place.photo)
        return place;
    place.cell = gridRectForIndex(index);
    place.unrotated = unrotatedPhotoRectForIndex(index);
    place.drawn
        = place.unrotated.isNull() ? place.unrotated : GridGeometry::rotatedRect(place.unrotated, place.photo->rotation());
    place.framed = drawsOwnFrame(index, place.cell, place.unrotated, place.drawn);
    return place;
}

bool PhotoView::drawsOwnFrame(qsizetype index, const QRectF &cell, const QRectF &unrotated, const QRectF &drawn) const
{
    if (!m_framesThisPass || isPhotoSelectedAtIndex(index))
        return false;
    // A picture turned a quarter about its centre covers its own size across; when width and height differ
    // by an odd number, that lies half a point off the outline's rectangle and into the outline.
    const QRectF covered = GridGeometry::centeredRect(unrotated, drawn.size());
    // A picture 100 by 75 turned about its centre starts 12.5 points further right, so it cannot
    // equal a rectangle on whole points, and its cell draws its outline separately.
    return covered == drawn && CellFrameCache::fits(cell, drawn);
}

void PhotoView::readAhead()
{
    const qsizetype count = photoCount();
    const qsizetype perRow = columns();
    if (count == 0 || perRow <= 0 || photosArray().isEmpty())
        return;
    const QRectF visible = visibleRect();
    // A redraw at the same place keeps the last direction. The start value of -1 makes a first
    // pass at the top count as scrolling down.
    if (visible.y() != m_lastVisibleTop) {
        m_scrollingUp = visible.y() < m_lastVisibleTop;
        m_lastVisibleTop = visible.y();
    }
    const GridGeometry::IndexRange range = photoIndexRangeForRect(visible);
    // Both ends are clamped into the list and both are included, so screen below is at least 1.
    const qsizetype first = std::clamp<qsizetype>(range.location, 0, count - 1);
    const qsizetype last = std::clamp<qsizetype>(range.location + range.length, first, count - 1);
    const qsizetype screen = last - first + 1;
    // One screen ahead in the direction of the scroll, two rows behind, nearest first.
    const qsizetype ahead = m_scrollingUp ? 2 * perRow : screen;
    // With 5 columns, 200 photos and cells 20 to 39 visible, a screen is 20 cells: scrolling down
    // gives the window 10 to 59, scrolling up 0 to 49.
    const qsizetype behind = m_scrollingUp ? screen : 2 * perRow;
    const ReadAheadWindow window {photosArray().identity(),
                                  count,
                                  perRow,
                                  gridSize(),
                                  photoSize(),
                                  std::max<qsizetype>(0, first - behind),
                                  std::min(count - 1, last + ahead)};
    // The new window is stored at once, whichever way the method leaves from here; the old one
    // serves only for the comparison below.
    const ReadAheadWindow before = std::exchange(m_readAhead, window);

    QList<FastImageReader::Wanted> wanted;
    auto want = [&](qsizetype index) {
        PhotoPtr photo = photoOf(itemAtIndex(index));
        if (!photo)
            return;
        // A turned cell draws the stored picture under its rotation; the others draw a copy at the cell's size.
        const QSize drawn = photo->rotation() == 0 ? unrotatedPhotoRectForIndex(index).size().toSize() : QSize();
        // The identifier names the picture and the index its cell. An empty size stands for a
        // turned photo, for which no copy at cell size is wanted.
        wanted.append({qint64(photo->objectId()), drawn, index});
    };
    std::shared_ptr<KXDataDictionary> store;
    // The store is opened at the first picture that needs it and shared by the rest. Each returned
    // function owns its share of the store and copies of the id and path, so it can run later
    // without the view or the photo. fetchFor itself refers to locals and is valid only until this
    // method returns.
    auto fetchFor = [&](const FastImageReader::Wanted &w) -> FastImageReader::Fetch {
        PhotoPtr photo = photoOf(itemAtIndex(w.cell));
        if (!photo)
            return {};
        if (!store)
            store = objectManager().fastPhotoGridThumbnails();
        return [store, photoId = photo->objectId(), path = photo->aliasThumbPath()] {
            return ObjectManager::fastPhotoGridThumbnailBitmapImageRepFromStore(*store, photoId, path);
        };
    };

    // A step of a row or a few, every visible cell asked for before and none waiting: only the cells that
    // came into the window are asked for.
    if (m_waiting.isEmpty() && window.sameLayout(before) && first >= before.first && last <= before.last) {
        // The same window has nothing new to ask for.
        if (window.first == before.first && window.last == before.last)
            return;
        // Moving the window from 10 to 59 on to 15 to 64 asks for cells 60 to 64 alone. Both loops
        // run outward from the visible cells, so the nearest come first.
        auto isNew = [&](qsizetype i) { return i < before.first || i > before.last; };
        for (qsizetype i = last + 1; i <= window.last; ++i)
            if (isNew(i))
                want(i);
        for (qsizetype i = first - 1; i >= window.first; --i)
            if (isNew(i))
                want(i);
        m_fastPictures.wantMore(wanted, window.first, window.last, fetchFor);
        return;
    }

    // The full request lists the visible cells, then those below, then those above.
    wanted.reserve(window.last - window.first + 1);
    for (qsizetype i = first; i <= last; ++i)
        want(i);
    // Only visible cells wait: one that scrolled away is drawn afresh when it comes back.
    if (!m_waiting.isEmpty()) {
        // This must run while wanted holds the visible cells alone; after the next two loops it
        // would keep cells off the screen waiting as well.
        QSet<qint64> visibleWaiting;
        for (const FastImageReader::Wanted &w : std::as_const(wanted))
            if (m_waiting.contains(w.identifier))
                visibleWaiting.insert(w.identifier);
        m_waiting.swap(visibleWaiting);
    }
    for (qsizetype i = last + 1; i <= window.last; ++i)
        want(i);
    for (qsizetype i = first - 1; i >= window.first; --i)
        want(i);
    m_fastPictures.want(wanted, fetchFor);
}

void PhotoView::picturesArrived(const QList<qint64> &identifiers)
{
    // With no cell waiting, what arrives was read ahead and needs no redraw.
    if (m_waiting.isEmpty())
        return;
    const QSet<qint64> arrived(identifiers.begin(), identifiers.end());
    const GridGeometry::IndexRange range = photoIndexRangeForRect(visibleRect());
    for (qsizetype i = range.location; i <= range.location + range.length && i < photoCount(); ++i) {
        const Item item = itemAtIndex(i);
        const qint64 identifier = item ? qint64(item->objectId()) : 0;
        // Only cells that wait for one of these pictures are marked. The identifier stays in
        // m_waiting until drawPhotoAtIndex draws the cell and removes it.
        if (item && m_waiting.contains(identifier) && arrived.contains(identifier))
            setNeedsDisplayInRect(gridRectForIndex(i));
    }
}

bool PhotoView::picturesOnTheirWay() const
{
    // A picture already read but not yet drawn counts too. A waiting photo that is neither queued
    // nor read does not, so a failed read does not keep this true.
    for (qint64 identifier : m_waiting)
        if (m_fastPictures.isOnItsWay(identifier) || m_fastPictures.hasPicture(identifier))
            return true;
    return false;
}

void PhotoView::drawPhotoAtIndex(qsizetype index, bool fullQuality)
{
    const CellPlace place = placeOfCell(index);
    const PhotoPtr &photo = place.photo;
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    if (!photo || !context)
        return;
    const QRectF &unrotated = place.unrotated;
    const int code = photo->rotation();
    const QRectF &drawn = place.drawn;
    const bool selected = isPhotoSelectedAtIndex(index);
    const qint64 photoId = qint64(photo->objectId());
    const QRectF &cell = place.cell;
    const bool framed = place.framed;

    // A full-quality picture already in the cache is used in the fast pass as well; otherwise that
    // pass looks for the small one. A null kept means it has not been read yet, while a kept entry
    // with a null small one means it was read without yielding a picture.
    platform::Image full = m_cache.imageForId(photoId);
    static const FastImageReader::Picture none;
    const FastImageReader::Picture *kept = nullptr;
    const bool wantsSmall = !full && !fullQuality;
    if (fullQuality && !full)
        full = readyToDraw(photoAtIndex(index));
    else if (wantsSmall)
        kept = m_fastPictures.picture(photoId);
    const FastImageReader::Picture &fast = kept ? *kept : none;
    if (full)
        m_cache.store(photoId, full);
    // Drawn at its cell's size already: copied as it stands.
    const bool straight = code == 0 && !fast.drawn.isNull() && QSizeF(fast.drawn.size()) == unrotated.size();
    // A copy asked for at 60 by 45 is used only when the rectangle is exactly that size. For a
    // width of 59.5 the requested size was rounded to 60, so the small picture is scaled instead.
    const QImage picture = full ? full.toQImage() : straight ? fast.drawn : fast.small;

    // The frame brings background and outline together and so goes under the picture; cells
    // without one get their outline after it.
    if (framed)
        m_frames.draw(*context, cell, drawn, backgroundColor(), !picture.isNull());
    // The band is drawn before the turn, since it follows the cell and not the picture. Under this
    // sort areaFilledByCells allows no frames, so no frame lies beneath it.
    if (m_sortByEvent)
        drawEventOutlineForIndex(index, cell);

    // Only a turned picture changes the context's state.
    if (code != 0) {
        context->saveState();
        // Turned about the picture's centre: code n is n clockwise quarter turns on the screen.
        const QPointF c = unrotated.center();
        // Qt applies the last call first: the centre moves to the origin, the turn is made, and
        // the centre moves back. Code 3 turns by 270 degrees.
        context->concat(QTransform().translate(c.x(), c.y()).rotate(90.0 * code).translate(-c.x(), -c.y()));
    }
    if (selected) {
        // The clip must be lifted again before the picture is drawn, hence a state of its own. As
        // the stroke runs along the edge of the clip, only its inner half shows.
        context->saveState();
        const QRectF grown = unrotated.adjusted(-7, -7, 7, 7);
        QPainterPath clip;
        clip.addRoundedRect(grown, 6.0, 6.0);
        context->clipToPath(clip);
        Utilities::drawSelectionGradientForRect(grown);
        context->setStrokeColor(QColor::fromRgbF(1, 1, 1, 0.5f));
        context->strokePath(clip);
        context->restoreState();
    }
    // "Copy" puts an opaque picture down as laying it over does, without changing the painter's mode.
    if (!picture.isNull())
        context->drawImage(picture, true, unrotated, QRectF(),
                           picture.hasAlphaChannel() ? platform::CompositingOperation::Copy
                                                     : platform::CompositingOperation::SourceOver,
                           1.0);
    // Each cell drawn adds to exactly one of these three; waiting is counted besides missing.
    if (full) {
        ++m_stats.full;
    } else if (!fast.small.isNull()) {
        ++m_stats.fast;
    } else {
        ++m_stats.missing;
    }
    // The turn ends here because the outline, overlays and boxes below use the rectangle already
    // turned.
    if (code != 0)
        context->restoreState();
    // Neither picture (one that does not decode, or a fast store without the entry): the cell shows that
    // its picture is on its way rather than an empty frame. A missing file gets its own overlay below.
    m_waiting.remove(photoId);
    if (!full && fast.small.isNull()) {
        if (photo->cachedImageExists())
            Utilities::drawImageLoadingOverlayInRect(drawn);
        // The small picture is not read yet (rather than unreadable): the cell is drawn again when it comes.
        if (wantsSmall && !kept) {
            // The mark removed above is set again only if the small picture was sought and is
            // still unread. A full-quality pass leaves no cell waiting.
            m_waiting.insert(photoId);
            ++m_stats.waiting;
        }
    }

    if (!framed)
        Utilities::drawPhotoOutlineForRect(drawn, selected);
    if (photo->cachedImageExists() && photo->faceDetected())
        drawBoxesForPhoto(photo, drawn);
    photo->drawOverlayForPhotoRect(drawn);
}

void PhotoView::drawEventOutlineForIndex(qsizetype index, const QRectF &gridRect)
{
    PhotoPtr photo = photoOf(itemAtIndex(index));
    EventPtr event = photo ? photo->event() : nullptr;
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    if (!event || !context)
        return;
    // A photo without an event counts as another event.
    auto eventAt = [this](qsizetype j) {
        PhotoPtr other = photoOf(itemAtIndex(j));
        return other ? other->event() : EventPtr();
    };
    EventBand::Neighbours n;
    // At least one column keeps the neighbour arithmetic valid before the grid has a layout.
    n.columns = std::max<qsizetype>(1, columns());
    n.index = index;
    n.count = photoCount();
    // Two event objects with one id pass this test but fail sameEvent below, which compares the
    // objects themselves. Both lambdas refer to locals, so n must not outlive this call.
    n.sameEventId = [&](qsizetype j) {
        EventPtr other = eventAt(j);
        return other && other->eventId() == event->eventId();
    };
    n.sameEvent = [&](qsizetype j) { return eventAt(j).get() == event.get(); };
    const EventBand::Piece piece = EventBand::pieceForCell(gridRect, n);
    context->saveState();
    context->setFillColor(event->fillColor());
    context->fillPath(EventBand::fillPath(gridRect, piece));
    context->setStrokeColor(event->strokeColor());
    context->strokePath(EventBand::strokePath(gridRect, piece), 1.0);
    context->restoreState();
}

void PhotoView::setNeedsDisplayForPhoto(const PhotoPtr &photo)
{
    // What changed may be the stored picture itself (a thumbnail made since): a failed read is tried again.
    if (photo) {
        m_fastPictures.forgetUnreadable(qint64(photo->objectId()));
        // Emptying the window makes the next pass send a full request; the short path would skip
        // this photo's cell as already asked for.
        m_readAhead = {};
    }
    const GridGeometry::IndexRange visible = photoIndexRangeForRect(visibleRect());
    const qsizetype last = visible.location + visible.length;
    if (!photo || photoCount() == 0 || last >= photoCount())
        return;
    // The loop goes on after a match, so a photo shown in several cells is redrawn in each.
    for (qsizetype i = visible.location; i <= last; ++i)
        if (itemAtIndex(i).get() == photo.get())
            setNeedsDisplayInRect(gridRectForIndex(i));
}

// --- Mouse

BoxPtr PhotoView::clickedBox(qsizetype index, const QPointF &point) const
{
    PhotoPtr photo = photoOf(itemAtIndex(index));
    // Only boxes that are on display can be hit: with boxes switched off or the picture's file
    // missing, the click goes to the photo.
    if (!photo || !photo->hasBoxes() || !drawBoxes() || !photo->cachedImageExists())
        return nullptr;
    return photo->boxForPoint(point, photoRectForIndex(index));
}

void PhotoView::mouseDownAt(const QPointF &point, unsigned flags, int clickCount)
{
    const bool command = flags & platform::CommandKeyMask;
    const bool shift = flags & platform::ShiftKeyMask;
    // The count is kept for mouseUpAt, where a double click takes effect.
    m_lastClickCount = clickCount;
    m_mouseDown = true;
    m_mouseDownPoint = m_mouseCurrentPoint = point;
    const qsizetype i = gridIndexForPoint(point);
    IndexSet selection = selectionIndexes();
    // A margin of 2 points lets a click on the outline count as one on the photo. The index is
    // checked first, since the point may lie on no cell.
    const bool inside = i >= 0 && i < photoCount() && photoRectForIndex(i).adjusted(-2, -2, 2, 2).contains(point);
    if (!inside) {
        // A click on empty space drops both selections; with Command held they stay.
        if (!command) {
            m_areBoxesSelected = false;
            m_potentialDragDrop = false;
            objectManager().clearSelectedBoxes();
            selection.clear();
        }
        setSelectionIndexes(selection);
        return;
    }
    m_potentialDragDrop = true;
    const BoxPtr box = clickedBox(i, point);
    m_clickedBoxRect = box ? box->iconRectWithPhotoRect(photoRectForIndex(i)) : QRectF();
    // A Command click on a box while photos are selected falls through to the photo below the box,
    // so that the two kinds never mix.
    const bool photosSelected = !selection.isEmpty() && !m_areBoxesSelected;
    if (box && !(command && photosSelected)) {
        // The first box chosen ends the photo selection before the flag changes over.
        if (!m_areBoxesSelected) {
            selection.clear();
            setSelectionIndexes(selection);
            m_areBoxesSelected = true;
        }
        if (command) {
            // Command toggles the one box. A plain click on a box already selected leaves the
            // other selected boxes as they are.
            if (objectManager().containsSelectedBox(box))
                deselectBox(box);
            else
                selectBox(box, photoRectForIndex(i));
        } else if (!objectManager().containsSelectedBox(box)) {
            objectManager().clearSelectedBoxes();
            selectBox(box, photoRectForIndex(i));
        }
        setSelectionIndexes(selection);
        redrawVisibleRect();
        return;
    }
    if (command) {
        // While boxes are selected, a Command click on a photo outside its boxes changes nothing.
        if (!m_areBoxesSelected) {
            ViewsShellHooks::playSoundIfEnabled(PhotoClickSound);
            selection = GridSelection::toggled(selection, i);
        }
    } else {
        // A click without Command on a photo ends the box selection, with Shift or without.
        if (m_areBoxesSelected) {
            objectManager().clearSelectedBoxes();
            selection.clear();
            m_areBoxesSelected = false;
        }
        if (shift) {
            // The range joins the clicked cell to selection.last() and is added to what is
            // selected: with last() at 5, a click on 8 ranges from 5 to 8 and one on 3 from 3 to
            // 5. With nothing selected the clicked photo stands alone.
            selection = selection.isEmpty()
                ? IndexSet {i}
                : GridSelection::united(
                    selection, GridSelection::range(std::min(i, selection.last()), std::max(i, selection.last())));
        } else if (!selection.contains(i)) {
            // A photo already in the selection does not come here, so pressing on one of several
            // keeps them all for a drag.
            selection = {i};
            ViewsShellHooks::playSoundIfEnabled(PhotoClickSound);
        }
    }
    setSelectionIndexes(selection);
    redrawVisibleRect();
}

void PhotoView::mouseDraggedTo(const QPointF &point)
{
    m_mouseCurrentPoint = point;
    const QPointF moved = point - m_mouseDownPoint;
    // A drag needs 5 points along one axis: a move of 4 by 4 is still a click, 5 by 0 is not.
    if (std::abs(moved.x()) < 5 && std::abs(moved.y()) < 5)
        return;
    if (!m_potentialDragDrop || !delegate() || m_areBoxesSelected)
        return;
    // The photo dragged is the one under the press, not the one the pointer has reached since.
    const qsizetype index = gridIndexForPoint(m_mouseDownPoint);
    if (clickedBox(index, m_mouseDownPoint))
        return;
    PhotoPtr photo = photoOf(itemAtIndex(index));
    const IndexSet selection = selectionIndexes();
    if (!photo || selection.isEmpty())
        return;
    // Cleared so that further moves of the same press do not start a second drag.
    m_potentialDragDrop = false;
    const platform::Image picture = photoAtIndex(index);
    // Without a picture the drag image takes the size of a square of photoSize().
    QSizeF size = scaledPhotoSizeForSize(picture ? picture.size() : QSizeF(photoSize(), photoSize()));
    // Odd codes lay the picture on its side, so 60 by 45 becomes 45 by 60.
    if (photo->rotation() % 2 == 1)
        size.transpose();
    const platform::BitmapImageRep bitmap = startBitmapContextWithSize(size + QSizeF(12, 10));
    if (picture)
        drawInRect(picture, QRectF(QPointF(0, 0), size), QRectF(), platform::CompositingOperation::Copy, 0.6f,
                   photo->rotatedDegrees(), rounded(), false, platform::Shadow(), false, 0, QColor());
    QImage dragImage = endBitmapContextAndCreateImage(bitmap).toQImage();
    if (selection.size() > 1) {
        platform::Image badged = platform::Image::fromQImage(dragImage);
        Badger::addBadgeToImage(badged, QString::number(selection.size()));
        dragImage = badged.toQImage();
    }
    const QStringList types = delegate()->pasteboardDragTypesForPhotoView(this);
    // Without a type there is nothing to drag, and types.first() below needs one.
    if (types.isEmpty())
        return;
    auto pasteboard = std::make_shared<platform::Pasteboard>();
    pasteboard->declareTypes(types);
    pasteboard->setPropertyList(
        delegate()->photoViewPasteboardDataForPhotosAtIndexesDataType(this, selection, QString()), types.first());
    const QRectF rect = photoRectForIndex(index);
    platform::DragService::shared().dragImage(dragImage, QPointF(rect.x(), rect.y() + rect.height()), QSizeF(0, 0),
                                              pasteboard, this, true);
}

void PhotoView::mouseUpAt(const QPointF &point, unsigned)
{
    m_mouseDown = false;
    const int clicks = m_lastClickCount;
    // The count is reset so that a release without a press of its own is not taken for another
    // double click.
    m_lastClickCount = 1;
    MUPhotoViewDelegate *d = delegate();
    if (clicks != 2 || !d)
        return;
    const IndexSet selection = selectionIndexes();
    // One selected photo is opened and then deselected. With several, the delegate gets the index
    // under the pointer and the selection stays.
    if (!m_areBoxesSelected && selection.size() == 1) {
        d->photoViewDoubleClickOnPhotoAtIndex(this, selection.first());
        setSelectionIndexes({});
    } else if (!m_areBoxesSelected && selection.size() > 1) {
        d->photoViewDoubleClickOnPhotoAtIndex(this, gridIndexForPoint(point));
    } else if (!objectManager().selectedBoxes().isEmpty()) {
        d->photoViewDoubleClickOnBoundingBox(this, objectManager().selectedBoxes().first());
    }
}

PhotoView::MenuKind PhotoView::menuKindForPoint(const QPointF &point, unsigned flags)
{
    // The press sets the selection first, so the menu applies to what was clicked. Its flag is
    // cleared at once, as this press serves only to select.
    mouseDownAt(point, flags, 1);
    m_mouseDown = false;
    const qsizetype i = gridIndexForPoint(point);
    // There is no margin here as in mouseDownAt: a click just outside the picture can select the
    // photo yet shows no menu.
    if (i < 0 || i >= photoCount() || !photoRectForIndex(i).contains(point))
        return MenuKind::None;
    if (BoxPtr box = clickedBox(i, point))
        return box->isTagged() ? MenuKind::Tag : MenuKind::Box;
    // A selection that mixes photos with and without their files fits neither photo menu.
    if (MUPhotoViewDelegate *d = delegate(); d && !d->photoViewSelectedFilesAllExistOrAllMissing(this))
        return MenuKind::None;
    PhotoPtr photo = photoOf(itemAtIndex(i));
    return photo && photo->cachedImageExists() ? MenuKind::Photo : MenuKind::PhotoImageNotFound;
}

void PhotoView::setMenus(std::shared_ptr<platform::Menu> photoMenu,
                         std::shared_ptr<platform::Menu> photoMenuImageNotFound,
                         std::shared_ptr<platform::Menu> boxMenu, std::shared_ptr<platform::Menu> tagMenu)
{
    m_photoMenu = std::move(photoMenu);
    m_photoMenuImageNotFound = std::move(photoMenuImageNotFound);
    m_boxMenu = std::move(boxMenu);
    m_tagMenu = std::move(tagMenu);
}

std::shared_ptr<platform::Menu> PhotoView::menuForKind(MenuKind kind) const
{
    switch (kind) {
    case MenuKind::Photo:
        return m_photoMenu;
    case MenuKind::PhotoImageNotFound:
        return m_photoMenuImageNotFound;
    case MenuKind::Box:
        return m_boxMenu;
    case MenuKind::Tag:
        return m_tagMenu;
    case MenuKind::None:
        break;
    }
    // MenuKind::None gives null, on which rightMouseDown shows nothing.
    return nullptr;
}

void PhotoView::rightMouseDown(const platform::Event &event)
{
    if (std::shared_ptr<platform::Menu> menu
        = menuForKind(menuKindForPoint(pointForEvent(event), event.modifierFlags())))
        platform::Menu::popUpContextMenu(*menu, event, this);
}

// --- Keys, cursor, observation

void PhotoView::keyDown(const platform::Event &event)
{
    // Escape ends here even with no box selected. While text tagging is shown it goes on to the
    // base class instead.
    if (event.keyCode() == platform::keycode::Escape && !displayingTextTagging()) {
        if (!objectManager().selectedBoxes().isEmpty()) {
            objectManager().clearSelectedBoxes();
            redrawVisibleRect();
        }
        return;
    }
    KXPhotoView::keyDown(event);
}

void PhotoView::resetCursorRects()
{
    // The cursor covers the whole view, but only if a selected box belongs to a photo that exists.
    if (!objectManager().selectedBoxesOfExistingPhotos().isEmpty())
        addCursorRect(bounds(), cursorForHoldingTags(true));
}

void PhotoView::selectedBoxesChanged()
{
    // resetCursorRects only adds, so the old rectangles must go first.
    discardCursorRects();
    resetCursorRects();
    if (objectManager().selectedBoxes().isEmpty()) {
        // With the last box gone the photo selection counts again in isPhotoSelectedAtIndex, and
        // the tagging field has nothing left to name.
        if (m_areBoxesSelected)
            m_areBoxesSelected = false;
        hideTextTagging();
    }
    redrawVisibleRect();
}
