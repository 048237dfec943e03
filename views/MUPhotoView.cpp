/*
 * Lays out items in a scrolling grid and handles its selection, keys, mouse and scroll position.
 * The items come from its own array or, while that is empty, from a delegate that is asked for
 * counts and pictures. Changes of items, size or spacing go through updateGridAndFrame, which
 * computes columns, rows and cell size and fits the frame height; the conversions between index
 * and rectangle rest on those stored values. Selections are index sets and so are cleared whenever
 * the items change. During a burst of size changes a timer marks the grid as resizing, and a
 * bookmark holds the top item in place.
 */
#include "MUPhotoView.h"

#include <KXScrollView.h>

#include <QtMath>

#include <algorithm>

namespace {

// A resize counts as over at the first tick that finds more than 0.2 seconds since the last
// change.
constexpr double ResizeTick = 0.1;
constexpr double ResizeSettle = 0.2;

double now()
{
    return platform::Clock::current().monotonicSeconds();
}

} // namespace

MUPhotoViewDelegate::~MUPhotoViewDelegate()
{
    // The loop runs over a copy, because setDelegate(nullptr) takes the grid out of m_grids. Grids
    // that are already gone read as null and are passed over.
    const QList<QPointer<MUPhotoView>> grids = m_grids;
    for (const QPointer<MUPhotoView> &grid : grids)
        if (grid && grid->delegate() == this)
            grid->setDelegate(nullptr);
}

MUPhotoView::MUPhotoView(const QRectF &frame)
    : View(frame)
{
    setAutoresizingMask(ViewWidthSizable);
    m_photoResizeTime = now();
}

MUPhotoView::~MUPhotoView()
{
    // Both timers call back into this object, so they are cancelled before it goes; clearing the
    // delegate then takes the grid off the delegate's list.
    platform::Clock::current().cancel(m_viewResizeTimer);
    platform::Clock::current().cancel(m_photoResizeTimer);
    setDelegate(nullptr);
}

// --- Delegate and content

void MUPhotoView::setDelegate(MUPhotoViewDelegate *delegate)
{
    if (delegate == m_delegate)
        return;
    changeValueForKey(QStringLiteral("delegate"), [&] {
        // The grid leaves the old delegate's list before it joins the new one, so it is listed
        // just with its current delegate, whose destructor relies on that list to detach it.
        if (m_delegate)
            m_delegate->m_grids.removeAll(QPointer<MUPhotoView>(this));
        m_delegate = delegate;
        if (m_delegate)
            m_delegate->m_grids.append(QPointer<MUPhotoView>(this));
    });
}

void MUPhotoView::setPhotosArray(const Items &items)
{
    // Setting an empty list again is let through: the count then comes from the delegate and may
    // have changed, so the grid is laid out anew.
    if (items == m_photosArray && !m_photosArray.isEmpty())
        return;
    // Indexes point into the old list, so the selection is dropped while that list and its layout
    // still stand.
    setSelectionIndexes({});
    m_mouseDown = false;
    changeValueForKey(QStringLiteral("photosArray"), [&] { m_photosArray = items; });
    updateGridAndFrame();
    redrawVisibleRect();
}

void MUPhotoView::changePhotosArray(const GridItemsChange &change)
{
    if (change.isEmpty())
        return;
    setSelectionIndexes({});
    m_mouseDown = false;
    // Read before the change is applied; it decides below how much has to be redrawn.
    const qsizetype first = change.firstIndex();
    changeValueForKey(QStringLiteral("photosArray"), [&] { change.applyTo(m_photosArray.ownList()); });
    updateGridAndFrame();
    // The cells before the first change keep their items; from its row on everything moves.
    const QRectF visible = visibleRect();
    // With 3 columns and a first change at 7, the row starts at 7 - 1 = 6. The lower bound of 1
    // avoids a division by zero before there are columns.
    const qsizetype rowStart = first - first % std::max<qsizetype>(1, columns());
    const double top = std::max(visible.top(), gridRectForIndex(rowStart).top());
    // When the first change lies below the visible part, nothing on screen moves and no redraw is
    // asked for.
    if (top < visible.bottom())
        setNeedsDisplayInRect(QRectF(visible.left(), top, visible.width(), visible.bottom() - top));
}

void MUPhotoView::setNeedsDisplayForItems(const Items &items)
{
    const QRectF visible = visibleRect();
    for (const Item &item : items) {
        // Items that are not in the grid give -1 and are passed over; those scrolled out of sight
        // need no redraw.
        const qsizetype index = m_photosArray.indexOf(item);
        if (index < 0)
            continue;
        const QRectF cell = gridRectForIndex(index);
        if (cell.intersects(visible))
            setNeedsDisplayInRect(cell);
    }
}

qsizetype MUPhotoView::photoCount() const
{
    // A filled array takes precedence; the delegate is asked only while the array is empty.
    if (!m_photosArray.isEmpty())
        return m_photosArray.size();
    if (m_delegate)
        return m_delegate->photoCountForPhotoView(const_cast<MUPhotoView *>(this));
    return 0;
}

MUPhotoView::Item MUPhotoView::itemAtIndex(qsizetype index) const
{
    // In a grid fed by the delegate this is null for any index, so its selectedPhotos is empty and
    // its bookmarks hold nothing.
    return index >= 0 && index < m_photosArray.size() ? m_photosArray.at(index) : Item();
}

platform::Image MUPhotoView::photoAtIndex(qsizetype index) const
{
    if (index < 0 || index >= photoCount())
        return {};
    if (index < m_photosArray.size())
        return itemImage(m_photosArray.at(index));
    // Reached only with an empty array, since otherwise an index below photoCount lies within it.
    if (m_delegate)
        return m_delegate->photoViewPhotoAtIndex(const_cast<MUPhotoView *>(this), index);
    return {};
}

platform::Image MUPhotoView::itemImage(const Item &) const
{
    return {};
}

// --- Geometry

void MUPhotoView::setPhotoSize(double size)
{
    if (size == m_photoSize)
        return;
    changeValueForKey(QStringLiteral("photoSize"), [&] { m_photoSize = size; });
    updateGridAndFrame();
    redrawVisibleRect();
}

void MUPhotoView::setSpacing(double horizontal, double vertical)
{
    m_horizontalSpacing = horizontal;
    m_verticalSpacing = vertical;
    updateGridAndFrame();
}

QRectF MUPhotoView::gridRectForIndex(qsizetype index) const
{
    // Before the first layout there are no columns to divide by, so each index gets the cell at
    // the origin.
    if (m_columns <= 0)
        return QRectF(QPointF(0, 0), m_gridSize);
    const qsizetype row = index / m_columns;
    const qsizetype column = index % m_columns;
    // With 4 columns, cells of 100 by 120, 6 of extra space and 10 of padding, index 9 is row 2,
    // column 1, at x 106 and y 250.
    double x = double(column) * m_gridSize.width() + m_extraSpace;
    double y = double(row) * m_gridSize.height() + topPadding();
    if (m_roundGridOrigin) {
        x = std::floor(x);
        y = std::floor(y);
    }
    return QRectF(QPointF(x, y), m_gridSize);
}

// The reverse of gridRectForIndex: with the same numbers, the point (150, 260) gives column 1 and
// row 2, so 2 * 4 + 1 = 9. No upper limit is applied, so mouseDownAt and takeBookmark compare the
// result with photoCount.
qsizetype MUPhotoView::gridIndexForPoint(const QPointF &point) const
{
    if (m_gridSize.width() <= 0 || m_gridSize.height() <= 0)
        return 0;
    // Whole parts, as the platform truncates toward zero.
    const qsizetype column = qsizetype((point.x() - m_extraSpace) / m_gridSize.width());
    const qsizetype row = qsizetype((point.y() - topPadding()) / m_gridSize.height());
    // Truncation lets a point less than one cell outside the left or top edge still count as
    // column or row 0; only farther out does it become -1.
    if (column < 0 || row < 0)
        return -1;
    return row * m_columns + column;
}

QRectF MUPhotoView::photoRectForIndex(qsizetype index) const
{
    if (index < 0 || index >= photoCount())
        return QRectF();
    const QSizeF size = scaledPhotoSizeForSize(QSizeF(m_photoSize, m_photoSize));
    return GridGeometry::floored(GridGeometry::centeredRect(gridRectForIndex(index), size));
}

GridGeometry::IndexRange MUPhotoView::photoIndexRangeForRect(const QRectF &rect) const
{
    // Without a real cell size there is nothing to divide by, and the range is empty.
    if (m_gridSize.width() < 0.1 || m_gridSize.height() < 0.1)
        return {};
    return GridGeometry::indexRangeForRect(rect, photoCount(),
                                           [this](const QPointF &p) { return gridIndexForPoint(p); });
}

QSizeF MUPhotoView::scaledPhotoSizeForSize(const QSizeF &size) const
{
    return GridGeometry::scaledSize(size, m_photoSize);
}

// --- Layout

GridGeometry::Layout MUPhotoView::computeLayout() const
{
    GridGeometry::LayoutInput in;
    in.width = frame().width();
    in.count = photoCount();
    in.photoSize = m_photoSize;
    in.horizontalSpacing = m_horizontalSpacing;
    in.verticalSpacing = m_verticalSpacing;
    in.topPadding = topPadding();
    // Outside a scroll view the clip height keeps its default.
    if (platform::ScrollView *scrollView = enclosingScrollView())
        in.clipHeight = scrollView->contentSize().height();
    return GridGeometry::layout(in);
}

void MUPhotoView::applyLayout(const GridGeometry::Layout &layout)
{
    m_columns = layout.columns;
    m_rows = layout.rows;
    m_gridSize = layout.cellSize;
    m_layoutStale = false;
}

void MUPhotoView::updateGridAndFrame()
{
    // Setting the frame below can lead back here; a nested call returns at once and leaves the
    // layout to the one under way. The flag must therefore be cleared on the way out, or no later
    // layout would run.
    if (m_laying)
        return;
    m_laying = true;
    applyLayout(computeLayout());
    // The padding may follow the first row's pictures, which the columns decide: lay out once more.
    updateTopPadding();
    const GridGeometry::Layout layout = computeLayout();
    applyLayout(layout);
    const QSizeF wanted(frame().width(), layout.frameHeight);
    // During a live resize the frame is set even when its size is unchanged.
    if (wanted != frame().size() || inLiveResize())
        setFrameSize(wanted);
    // A notch of the wheel or a click on an arrow moves a whole row, where scrolling comes to rest.
    if (auto *kx = qobject_cast<KXScrollView *>(enclosingScrollView()))
        kx->setLineScroll(m_gridSize.height());
    m_laying = false;
}

void MUPhotoView::ensureLayoutForDrawing()
{
    // Drawing goes straight on while the layout is current, the cells have a size and the padding
    // still holds.
    if (!m_layoutStale && m_gridSize.width() >= 0.1 && !topPaddingIsStale())
        return;
    applyLayout(computeLayout());
    updateTopPadding();
    const GridGeometry::Layout layout = computeLayout();
    applyLayout(layout);
    // The frame is not resized in the middle of drawing: the cells are brought up to date now and
    // the height follows in a scheduled call. The flag keeps repeated draws from queueing more
    // than one.
    if (layout.frameHeight != frame().height() && !m_layoutQueued) {
        m_layoutQueued = true;
        // The destructor does not cancel this call, so it checks that the grid still exists.
        QPointer<MUPhotoView> self(this);
        platform::Clock::current().schedule(0, [self] {
            if (self) {
                self->m_layoutQueued = false;
                self->updateGridAndFrame();
            }
        });
    }
}

void MUPhotoView::placeInScrollView(platform::ScrollView *scrollView)
{
    // The connection to an earlier clip view goes first, or its size changes would go on resizing
    // this grid. A null scroll view stops here, with the link forgotten.
    QObject::disconnect(m_clipConnection);
    m_scrollView = scrollView;
    if (!scrollView)
        return;
    if (auto *kx = qobject_cast<KXScrollView *>(scrollView)) {
        // The grid is always as wide as the clip view: nothing to scroll sideways.
        kx->setHasHorizontalScroller(false);
        kx->setDocumentView(this);
    } else
        scrollView->setDocumentView(this);
    // The width is read after the grid has become the document view, and layout follows last
    // because the columns depend on it.
    setFrame(QRectF(0, 0, scrollView->contentSize().width(), frame().height()));
    m_clipConnection = connect(scrollView->contentView(), &platform::View::frameDidChange, this,
                               [this](platform::View *) { clipViewResized(); });
    updateGridAndFrame();
}

platform::ScrollView *MUPhotoView::enclosingScrollView() const
{
    // The scroll view given to placeInScrollView comes first; otherwise the nearest one among the
    // superviews is used.
    if (m_scrollView)
        return m_scrollView;
    for (platform::View *view = superview(); view; view = view->superview())
        if (auto *scrollView = qobject_cast<platform::ScrollView *>(view))
            return scrollView;
    return nullptr;
}

QRectF MUPhotoView::visibleRect() const
{
    // Cut to the bounds, so that visible space beyond the grid does not count; without a scroll
    // view the whole grid is visible.
    if (platform::ScrollView *scrollView = enclosingScrollView())
        return scrollView->documentVisibleRect().intersected(bounds());
    return bounds();
}

bool MUPhotoView::inLiveResize() const
{
    // A pending view timer stands for a burst of frame changes, and the flag for a change of photo
    // size.
    return m_viewResizeTimer != 0 || !m_isDonePhotoResizing;
}

bool MUPhotoView::scrollViewIsScrolling() const
{
    auto *kx = qobject_cast<KXScrollView *>(enclosingScrollView());
    return kx && kx->currentlyScrolling();
}

void MUPhotoView::clipViewResized()
{
    platform::ScrollView *scrollView = enclosingScrollView();
    if (!scrollView)
        return;
    const double width = scrollView->contentSize().width();
    // The width is the same and no burst is running, so only the height can have changed: the
    // columns stay, and the scroll position is not touched.
    if (width == frame().width() && m_viewResizeTimer == 0) {
        updateGridAndFrame();
        return;
    }
    // A burst of size changes keeps the item that was at the top when it began.
    if (m_viewResizeTimer == 0)
        resizeBookmarkCurrent();
    // Must follow the bookmark above: with a new width the columns change, and another item would
    // be found at the top.
    setFrameSize(QSizeF(width, frame().height()));
    updateGridAndFrame();
    auto *vertical = qobject_cast<KXScrollView *>(scrollView)
        ? qobject_cast<KXScrollView *>(scrollView)->verticalScroller()
        : nullptr;
    // While the user is moving the scroller, jumping back to the bookmark would pull the grid away
    // from it.
    if (!vertical || !vertical->currentlyScrolling())
        returnToResizeBookmark();
    m_viewResizeTime = now();
    // One timer serves the whole burst; later changes only renew the time it compares with.
    if (m_viewResizeTimer == 0)
        m_viewResizeTimer = platform::Clock::current().schedule(ResizeTick, [this] { updateViewResizing(); });
    redrawVisibleRect();
}

void MUPhotoView::updateViewResizing()
{
    if (now() - m_viewResizeTime > ResizeSettle) {
        // Cleared before the redraw, so that inLiveResize no longer reports a frame resize when
        // the final picture is drawn.
        m_viewResizeTimer = 0;
        redrawVisibleRect();
        return;
    }
    m_viewResizeTimer = platform::Clock::current().schedule(ResizeTick, [this] { updateViewResizing(); });
}

// Meant to be called again with each change of size: every call puts off the end, and a timer is
// started only if none is pending.
void MUPhotoView::startPhotoResizing()
{
    m_photoResizeTime = now();
    m_isDonePhotoResizing = false;
    if (m_photoResizeTimer == 0)
        m_photoResizeTimer = platform::Clock::current().schedule(ResizeTick, [this] { updatePhotoResizing(); });
}

void MUPhotoView::updatePhotoResizing()
{
    if (now() - m_photoResizeTime > ResizeSettle) {
        // As with the view timer, the state is settled before the redraw is asked for.
        m_isDonePhotoResizing = true;
        m_photoResizeTimer = 0;
        redrawVisibleRect();
        return;
    }
    m_photoResizeTimer = platform::Clock::current().schedule(ResizeTick, [this] { updatePhotoResizing(); });
}

// --- Scrolling

QRectF MUPhotoView::adjustScroll(const QRectF &proposed) const
{
    // At the very end the position is kept; snapping it to a row could make the bottom of the last
    // row unreachable.
    if (proposed.y() + proposed.height() == frame().height())
        return proposed;
    // Half a cell is added to find the nearest row. With rows of 120 and no padding, y 70 becomes
    // 130 and gives row 1, so 120; y 50 becomes 110 and gives row 0.
    const qsizetype index
        = gridIndexForPoint(QPointF(proposed.x() + m_gridSize.width() / 2, proposed.y() + m_gridSize.height() / 2));
    const double top = gridRectForIndex(std::max<qsizetype>(0, index)).y();
    return QRectF(0, top, proposed.width(), proposed.height());
}

void MUPhotoView::scrollPoint(const QPointF &point)
{
    platform::ScrollView *scrollView = enclosingScrollView();
    if (!scrollView)
        return;
    // Callers may pass points beyond the ends, as paging does; they are constrained here, and the
    // scrollers are then told of the move.
    scrollView->contentView()->scrollToPoint(scrollView->contentView()->constrainScrollPoint(point));
    if (auto *kx = qobject_cast<KXScrollView *>(scrollView))
        kx->reflectScrolledClipView();
}

void MUPhotoView::scrollRectToVisible(const QRectF &rect)
{
    const QRectF visible = visibleRect();
    if (visible.isEmpty())
        return;
    // The bottom edge is brought in first and the top edge last, so the top wins for a rectangle
    // taller than the view. With 0 to 300 visible, a cell at 280 to 400 moves the origin to 100.
    QPointF origin = visible.topLeft();
    if (rect.bottom() > visible.bottom())
        origin.setY(rect.bottom() - visible.height());
    if (rect.top() < origin.y())
        origin.setY(rect.top());
    if (origin != visible.topLeft())
        scrollPoint(origin);
}

void MUPhotoView::scrollToBeginningOfDocument()
{
    scrollPoint(QPointF(0, 0));
}

void MUPhotoView::scrollToEndOfDocument()
{
    if (photoCount() > 0)
        scrollRectToVisible(gridRectForIndex(photoCount() - 1));
}

void MUPhotoView::kxScrollerEndedScrolling(KXScroller *)
{
    // Scrolling comes to rest on a row.
    const QRectF visible = visibleRect();
    const QRectF snapped = adjustScroll(visible);
    // A view already resting on a row is not scrolled again.
    if (snapped.topLeft() != visible.topLeft())
        scrollPoint(QPointF(visible.x(), snapped.y()));
    redrawVisibleRect();
}

// --- Selection

IndexSet MUPhotoView::selectionIndexes() const
{
    return m_selection;
}

void MUPhotoView::announceSelection(const std::function<void()> &apply)
{
    // The same selection is observed under two names. Both are announced before the change and
    // closed in reverse order after it, so observers of either see one change.
    willChangeValueForKey(QStringLiteral("selectedPhotoIndexes"));
    willChangeValueForKey(QStringLiteral("selectionIndexes"));
    apply();
    didChangeValueForKey(QStringLiteral("selectionIndexes"));
    didChangeValueForKey(QStringLiteral("selectedPhotoIndexes"));
}

void MUPhotoView::setSelectionIndexes(const IndexSet &indexes)
{
    // isPhotoSelectedAtIndex does a binary search in the stored set, so it must be kept in
    // ascending order.
    const IndexSet wanted = GridSelection::normalized(indexes);
    if (wanted == m_selection)
        return;
    const IndexSet old = m_selection;
    announceSelection([&] { m_selection = wanted; });
    const QRectF visible = visibleRect();
    // Only cells whose state changed are redrawn: going from 1, 2, 3 to 2, 3, 4 touches 1 and 4.
    for (qsizetype index : GridSelection::symmetricDifference(old, wanted)) {
        const QRectF cell = gridRectForIndex(index);
        if (cell.intersects(visible))
            setNeedsDisplayInRect(cell);
    }
}

bool MUPhotoView::isPhotoSelectedAtIndex(qsizetype index) const
{
    if (std::binary_search(m_selection.begin(), m_selection.end(), index))
        return true;
    // An index not selected here can still be selected by the delegate, so both are consulted.
    if (m_delegate)
        return m_delegate->selectionIndexesForPhotoView(const_cast<MUPhotoView *>(this)).contains(index);
    return false;
}

MUPhotoView::Items MUPhotoView::selectedPhotos() const
{
    return itemsAtIndexes(m_selection);
}

MUPhotoView::Items MUPhotoView::itemsAtIndexes(const IndexSet &indexes) const
{
    Items items;
    // Indexes without an item are left out, so the result can be shorter than the index set.
    for (qsizetype index : indexes)
        if (Item item = itemAtIndex(index))
            items.append(item);
    return items;
}

void MUPhotoView::selectNone()
{
    setSelectionIndexes({});
    m_mouseDown = false;
}

void MUPhotoView::selectAll()
{
    // An empty grid has no last index to form a range with.
    if (photoCount() > 0)
        setSelectionIndexes(GridSelection::range(0, photoCount() - 1));
}

QVariant MUPhotoView::valueForKey(const QString &key) const
{
    if (key == QLatin1String("selectedPhotoIndexes") || key == QLatin1String("selectionIndexes"))
        return QVariant::fromValue(m_selection);
    if (key == QLatin1String("photoSize"))
        return m_photoSize;
    if (key == QLatin1String("backgroundColor"))
        return m_backgroundColor;
    return Observable::valueForKey(key);
}

void MUPhotoView::setBackgroundColor(const QColor &color)
{
    changeValueForKey(QStringLiteral("backgroundColor"), [&] { m_backgroundColor = color; });
    redrawVisibleRect();
}

// --- Mouse

QPointF MUPhotoView::pointForEvent(const platform::Event &event) const
{
    return convertPointFromView(event.locationInWindow(), nullptr);
}

void MUPhotoView::mouseDown(const platform::Event &event)
{
    m_lastClickCount = event.clickCount();
    mouseDownAt(pointForEvent(event), event.modifierFlags(), event.clickCount());
}

void MUPhotoView::mouseDragged(const platform::Event &event)
{
    mouseDraggedTo(pointForEvent(event));
}

void MUPhotoView::mouseUp(const platform::Event &event)
{
    mouseUpAt(pointForEvent(event), event.modifierFlags());
}

void MUPhotoView::rightMouseDown(const platform::Event &event)
{
    View::rightMouseDown(event);
}

void MUPhotoView::mouseDownAt(const QPointF &point, unsigned flags, int clickCount)
{
    m_lastClickCount = clickCount;
    m_mouseDown = true;
    m_mouseDownPoint = m_mouseCurrentPoint = point;
    const qsizetype index = gridIndexForPoint(point);
    // A click in a cell's margin has a valid index but is not on the picture; the two are passed
    // on separately, and only a click on the picture can begin a drag.
    const bool onPicture
        = index >= 0 && index < photoCount() && platform::View::mouseInRect(point, photoRectForIndex(index), true);
    m_potentialDragDrop = onPicture;
    setSelectionIndexes(GridSelection::afterMouseDown(
        selectionIndexes(), index, onPicture, flags & platform::CommandKeyMask, flags & platform::ShiftKeyMask));
}

void MUPhotoView::mouseDraggedTo(const QPointF &point)
{
    m_mouseCurrentPoint = point;
}

void MUPhotoView::mouseUpAt(const QPointF &, unsigned)
{
    // A double click opens each selected item, not just the one under the pointer. The loop runs
    // over a copy, so the delegate may change the selection meanwhile.
    if (m_lastClickCount == 2 && m_delegate)
        for (qsizetype index : IndexSet(m_selection))
            m_delegate->photoViewDoubleClickOnPhotoAtIndex(this, index);
    // Back to a single click, so that a mouse-up without a new mouse-down does not report the
    // double click again.
    m_lastClickCount = 1;
    m_mouseDown = false;
    redrawVisibleRect();
}

// --- Keyboard

void MUPhotoView::keyDown(const platform::Event &event)
{
    if (!interpretKeyEvent(event))
        View::keyDown(event);
}

bool MUPhotoView::interpretKeyEvent(const platform::Event &event)
{
    // Keys that move the selection are tried first; the ones below only scroll.
    if (auto move = GridSelection::moveForKey(event.keyCode(), event.modifierFlags())) {
        performMove(*move);
        return true;
    }
    const QRectF visible = visibleRect();
    // A page is one row less than what is visible, so a row stays in sight: 500 visible with rows
    // of 120 scrolls by 380. It never goes negative when the view is lower than a row.
    const double page = std::max(0.0, visible.height() - m_gridSize.height());
    switch (event.keyCode()) {
    case platform::keycode::Home:
        scrollToBeginningOfDocument();
        return true;
    case platform::keycode::End:
        scrollToEndOfDocument();
        return true;
    case platform::keycode::PageUp:
        scrollPoint(QPointF(visible.x(), visible.y() - page));
        return true;
    case platform::keycode::PageDown:
        scrollPoint(QPointF(visible.x(), visible.y() + page));
        return true;
    default:
        return false;
    }
}

void MUPhotoView::performMove(GridSelection::Move move)
{
    const GridSelection::MoveResult result = GridSelection::move(move, selectionIndexes(), photoCount(), m_columns);
    if (!result.changed)
        return;
    // The selection changes first, then the view follows it. A move that names neither the top nor
    // an index leaves the scroll position alone.
    setSelectionIndexes(result.selection);
    if (result.scrollTo == GridSelection::ScrollToTop)
        scrollPoint(QPointF(0, 0));
    else if (result.scrollTo >= 0)
        scrollRectToVisible(gridRectForIndex(result.scrollTo));
}

// --- Drag and drop

unsigned MUPhotoView::draggingSourceOperationMaskForLocal(bool isLocal) const
{
    if (!m_delegate)
        return platform::DragOperationNone;
    return m_delegate->photoViewDraggingSourceOperationMaskForLocal(const_cast<MUPhotoView *>(this), isLocal);
}

unsigned MUPhotoView::draggingEntered(const platform::DraggingInfo &info)
{
    // From here to concludeDragOperation the drop is the delegate's business; without one the
    // answers are no operation and false, which refuses it.
    return m_delegate ? m_delegate->draggingEntered(info) : platform::DragOperationNone;
}

unsigned MUPhotoView::draggingUpdated(const platform::DraggingInfo &info)
{
    return m_delegate ? m_delegate->draggingUpdated(info) : platform::DragOperationNone;
}

bool MUPhotoView::prepareForDragOperation(const platform::DraggingInfo &info)
{
    return m_delegate && m_delegate->prepareForDragOperation(info);
}

bool MUPhotoView::performDragOperation(const platform::DraggingInfo &info)
{
    return m_delegate && m_delegate->performDragOperation(info);
}

void MUPhotoView::concludeDragOperation(const platform::DraggingInfo &info)
{
    if (m_delegate)
        m_delegate->concludeDragOperation(info);
}

// --- Bookmarks

void MUPhotoView::takeBookmark(std::weak_ptr<Record> &bookmark)
{
    const QRectF visible = visibleRect();
    // Half a cell in from the corner, as in adjustScroll, so the item is taken from the row the
    // view would come to rest on.
    const QPointF p(visible.x() + m_gridSize.width() / 2, visible.y() + m_gridSize.height() / 2);
    const qsizetype index = gridIndexForPoint(p);
    // The bookmark is a weak reference and does not keep the item alive. An index outside the grid
    // stores nothing, which makes a later return do nothing.
    bookmark = index >= 0 && index < photoCount() ? itemAtIndex(index) : Item();
}

void MUPhotoView::bookmarkCurrent()
{
    takeBookmark(m_bookmark);
}

void MUPhotoView::resizeBookmarkCurrent()
{
    // Kept apart from the other bookmark, so that resizing does not overwrite a place stored by
    // bookmarkCurrent.
    takeBookmark(m_resizeBookmark);
}

qsizetype MUPhotoView::indexOfItem(const Item &item) const
{
    if (!item)
        return -1;
    // Compares identity, not content: an item replaced by an equal copy is not found.
    for (qsizetype i = 0; i < m_photosArray.size(); ++i)
        if (m_photosArray.at(i).get() == item.get())
            return i;
    return -1;
}

double MUPhotoView::bookmarkScrollY(qsizetype index) const
{
    return gridRectForIndex(index).y();
}

void MUPhotoView::returnTo(const Item &item)
{
    // The item is looked up afresh, so the grid returns to where it stands now, even if the list
    // was reordered since.
    const qsizetype index = indexOfItem(item);
    if (index < 0 || index >= photoCount())
        return;
    const QRectF visible = visibleRect();
    const double y = bookmarkScrollY(index);
    // Limited to the last position that still fills the view: in a frame of 1000 with 300 visible,
    // a row at 840 scrolls to 700.
    scrollPoint(QPointF(0, std::min(y, std::max(0.0, frame().height() - visible.height()))));
}

void MUPhotoView::returnToBookmark()
{
    // When the item no longer exists, lock gives null, indexOfItem answers -1 and the grid stays
    // where it is.
    returnTo(m_bookmark.lock());
}

void MUPhotoView::returnToResizeBookmark()
{
    returnTo(m_resizeBookmark.lock());
}
