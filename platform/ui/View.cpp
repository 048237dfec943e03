/*
 * Lets a QWidget tree behave as a tree of views with their own coordinates, y pointing up unless a
 * view is flipped. The stored frame and bounds origin are the master values; Qt's geometry is
 * derived from them and has to be derived again whenever the parent's size or bounds origin
 * changes. Redraw requests are gathered as one dirty rectangle per view and passed on to Qt and
 * the window. Input travels the other way: Qt's events are converted to window base coordinates
 * and handed to the window for delivery. Tracking, cursor and tool-tip rectangles are kept per
 * view and looked up by point.
 */
#include "View.h"

#include "Event.h"
#include "GraphicsContext.h"
#include "NotificationCenter.h"
#include "Window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTextDocument>
#include <QToolTip>

#include <algorithm>

namespace platform {

namespace {

// One counter serves all views and both tracking and tool-tip rectangles, starting at 1, so a tag
// of one kind never equals a tag of the other.
int nextTag()
{
    static int tag = 0;
    return ++tag;
}

// One axis of the autoresizing rule: the change of the superview's size is shared among the flexible
// parts (left margin, size, right margin) in proportion to their current lengths, or evenly when
// those are all zero.
void resizeAxis(double &origin, double &length, double oldSuper, double newSuper, bool minFlex, bool sizeFlex,
                bool maxFlex)
{
    const double delta = newSuper - oldSuper;
    if (delta == 0.0 || !(minFlex || sizeFlex || maxFlex))
        return;
    const double minPart = origin;
    // What remains of the old superview beyond the far edge; it is negative when the view sticks
    // out.
    const double maxPart = oldSuper - origin - length;
    // Only flexible parts count. With origin 0 and length 50 in a superview growing from 200 to
    // 300, a flexible size and far margin total 50 + 150 = 200, so the size gains 100 * 50 / 200 =
    // 25 and ends at 75.
    double total = (minFlex ? minPart : 0) + (sizeFlex ? length : 0) + (maxFlex ? maxPart : 0);
    const int count = int(minFlex) + int(sizeFlex) + int(maxFlex);
    auto share = [&](bool flexible, double part) {
        if (!flexible)
            return 0.0;
        return total > 0 ? delta * part / total : delta / count;
    };
    // Only origin and length are stored; the far margin takes its share by being whatever is left
    // over.
    const double minShare = share(minFlex, minPart);
    const double sizeShare = share(sizeFlex, length);
    origin += minShare;
    // A shrinking superview can ask for more than the length has, so it stops at zero.
    length = std::max(0.0, length + sizeShare);
}

} // namespace

View::View(const QRectF &frame)
    : m_frame(frame)
{
    // Without tracking, Qt reports moves only while a button is held, and plain mouse-moved events
    // would not arrive.
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
    applyQtGeometry();
}

View::~View()
{
    // The window must not be left with a pointer to a destroyed view as its first responder.
    if (Window *w = window()) {
        if (w->firstResponder() == this)
            w->makeFirstResponder(nullptr);
    }
}

// --- Hierarchy

View *View::superview() const
{
    return qobject_cast<View *>(parentWidget());
}

// Lists the subviews from back to front: QObject::children() follows the stacking order, since
// raise() moves a widget to the end of it. Children that are windows of their own are not
// subviews.
QList<View *> View::subviews() const
{
    QList<View *> result;
    for (QObject *child : children()) {
        auto *view = qobject_cast<View *>(child);
        if (view && !view->isWindow())
            result.append(view);
    }
    return result;
}

void View::addSubview(View *view)
{
    if (!view || view == this)
        return;
    // A view that is already a subview here keeps its parent and merely comes to the front.
    if (view->parentWidget() != this) {
        view->removeFromSuperview();
        view->setParent(this);
    }
    view->raise();
    // The Qt rectangle depends on the superview's space, so it can be worked out only once the
    // parent is set.
    view->applyQtGeometry();
    // QWidget::setParent() hides the widget, so it is shown again here unless the view itself is
    // marked hidden. Calling the QWidget method leaves m_hidden as it is.
    if (!view->m_hidden)
        view->QWidget::setVisible(true);
    didAddSubview(view);
    view->viewDidMoveToWindow();
}

void View::addSubviewPositioned(View *view, OrderingMode place, View *relativeTo)
{
    // Puts the view on top first; if relativeTo turns out to be no other subview of this view, it
    // stays there.
    addSubview(view);
    if (!view || !relativeTo || relativeTo->superview() != this || relativeTo == view)
        return;
    if (place == Below) {
        view->stackUnder(relativeTo);
    } else {
        // Above the other view: under whatever lay directly above it.
        const QList<View *> views = subviews();
        // With A, B and C present, placing D above A starts from A, B, C, D and puts D under B,
        // giving A, D, B, C. If the view already lies directly above, nothing moves.
        const auto at = views.indexOf(relativeTo);
        if (at + 1 < views.size() && views[at + 1] != view)
            view->stackUnder(views[at + 1]);
    }
}

void View::removeFromSuperview()
{
    View *super = superview();
    if (!super)
        return;
    // Everything that needs the superview or the window comes before setParent(nullptr), which
    // cuts the link to both.
    super->willRemoveSubview(this);
    if (Window *w = window()) {
        // The window's mouse target may be this view or one inside it, and neither may stay the
        // target once the subtree is detached.
        if (w->m_mouseTarget && (w->m_mouseTarget == this || w->m_mouseTarget->isDescendantOf(this)))
            w->m_mouseTarget = nullptr;
    }
    super->setNeedsDisplayInRect(m_frame);
    QWidget::setVisible(false);
    setParent(nullptr);
    viewDidMoveToWindow();
}

bool View::isDescendantOf(const View *view) const
{
    // The walk starts at the view itself, so a view counts as its own descendant.
    for (const View *v = this; v; v = v->superview()) {
        if (v == view)
            return true;
    }
    return false;
}

Window *View::window() const
{
    return Window::forWidget(this);
}

// --- Geometry

geometry::Space View::space() const
{
    return {m_frame.size(), isFlipped(), m_boundsOrigin};
}

geometry::Space View::superSpace() const
{
    if (View *super = superview())
        return super->space();
    // A parent that is a plain widget counts as an unflipped space with its origin at zero; with
    // no parent at all, the view's own size takes that place.
    if (QWidget *parent = parentWidget())
        return {QSizeF(parent->size()), false, QPointF()};
    return {m_frame.size(), false, QPointF()};
}

void View::applyQtGeometry()
{
    const geometry::Space parent = superSpace();
    QRect qt = geometry::toPixels(geometry::toQt(parent, m_frame));
    // A view that is a top-level window keeps the position Qt gives it, and only its size follows
    // the frame.
    if (isWindow())
        qt.moveTopLeft(pos());
    if (geometry() != qt)
        QWidget::setGeometry(qt);
}

// Subviews need new Qt rectangles even when their frames stay the same, because those depend on
// this view's height and bounds origin. A subview at y 10 with height 20 has its Qt top at 70 in
// an unflipped view 100 high, and at 120 once that view is 150 high.
void View::applySubviewGeometry()
{
    for (View *view : subviews())
        view->applyQtGeometry();
}

void View::setFrame(const QRectF &frame)
{
    if (frame == m_frame)
        return;
    // The old size and the old place are needed before m_frame is overwritten: the size for
    // resizing the subviews, the place for redrawing what the view uncovers.
    const QSizeF oldSize = m_frame.size();
    if (View *super = superview())
        super->setNeedsDisplayInRect(m_frame);
    m_frame = frame;
    applyQtGeometry();
    frameChanged(oldSize);
}

void View::frameChanged(const QSizeF &oldSize)
{
    // A mere move leaves the subviews alone, since their frames are relative to this view.
    if (oldSize != m_frame.size()) {
        if (m_autoresizesSubviews)
            resizeSubviewsWithOldSize(oldSize);
        // Resizing reaches only subviews whose frame changes, as setFrame() returns early
        // otherwise; this pass places the rest.
        applySubviewGeometry();
        setNeedsDisplay(true);
    }
    // The superview redraws where the view was (setFrame) and where it is now; only a view without one, the
    // window's content view, has the window redrawn whole.
    if (View *super = superview())
        super->setNeedsDisplayInRect(m_frame);
    else if (Window *w = window())
        w->update();
    // Observers are told last, when the subviews already have their new layout.
    if (m_postsFrameChanged) {
        emit frameDidChange(this);
        NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("NSViewFrameDidChangeNotification"),
                                                                 this);
    }
}

void View::setFrameOrigin(const QPointF &origin)
{
    setFrame(QRectF(origin, m_frame.size()));
}

void View::setFrameSize(const QSizeF &size)
{
    setFrame(QRectF(m_frame.topLeft(), size));
}

void View::setBoundsOrigin(const QPointF &origin)
{
    if (origin == m_boundsOrigin)
        return;
    m_boundsOrigin = origin;
    // The subviews' frames stay as they are; only where they appear in this view shifts with the
    // origin.
    applySubviewGeometry();
    setNeedsDisplay(true);
    emit boundsDidChange(this);
}

void View::resizeSubviewsWithOldSize(const QSizeF &oldSize)
{
    for (View *view : subviews())
        view->resizeWithOldSuperviewSize(oldSize);
}

void View::resizeWithOldSuperviewSize(const QSizeF &oldSuperviewSize)
{
    View *super = superview();
    if (!super || m_autoresizingMask == ViewNotSizable)
        return;
    // The superview must have its new frame by now, which is why the old size has to be passed in.
    const QSizeF newSize = super->frame().size();
    double x = m_frame.x(), y = m_frame.y(), w = m_frame.width(), h = m_frame.height();
    const unsigned m = m_autoresizingMask;
    resizeAxis(x, w, oldSuperviewSize.width(), newSize.width(), m & ViewMinXMargin, m & ViewWidthSizable,
               m & ViewMaxXMargin);
    resizeAxis(y, h, oldSuperviewSize.height(), newSize.height(), m & ViewMinYMargin, m & ViewHeightSizable,
               m & ViewMaxYMargin);
    // Going through setFrame() carries the resize down: a changed size makes this view resize its
    // own subviews in turn.
    setFrame(QRectF(x, y, w, h));
}

// --- Conversions

QPointF View::toRoot(const QPointF &point) const
{
    // Climbs one superview at a time up to the space that holds the topmost view's frame. These
    // are the base coordinates, for which a null view stands in the conversions below.
    QPointF p = point;
    for (const View *v = this; v; v = v->superview()) {
        const View *super = v->superview();
        p = geometry::childToParent(v->space(), v->m_frame, super ? super->isFlipped() : false, p);
    }
    return p;
}

QPointF View::fromRoot(const QPointF &point) const
{
    // The reverse of toRoot(): each step needs a point in the parent's coordinates, so the chain
    // is walked from the topmost view down.
    QList<const View *> chain;
    for (const View *v = this; v; v = v->superview())
        chain.prepend(v);
    QPointF p = point;
    for (const View *v : chain) {
        const View *super = v->superview();
        p = geometry::parentToChild(v->space(), v->m_frame, super ? super->isFlipped() : false, p);
    }
    return p;
}

QPointF View::convertPointToView(const QPointF &point, const View *view) const
{
    const QPointF base = toRoot(point);
    return view ? view->fromRoot(base) : base;
}

QPointF View::convertPointFromView(const QPointF &point, const View *view) const
{
    const QPointF base = view ? view->toRoot(point) : point;
    return fromRoot(base);
}

QRectF View::convertRectToView(const QRectF &rect, const View *view) const
{
    const QRectF r = rect.normalized();
    // Converts two opposite corners and sorts them again, because passing between a flipped and an
    // unflipped view swaps which one has the smaller y.
    return QRectF(convertPointToView(r.topLeft(), view), convertPointToView(r.bottomRight(), view)).normalized();
}

QRectF View::convertRectFromView(const QRectF &rect, const View *view) const
{
    const QRectF r = rect.normalized();
    return QRectF(convertPointFromView(r.topLeft(), view), convertPointFromView(r.bottomRight(), view)).normalized();
}

QPointF View::convertPointToScreen(const QPointF &point) const
{
    const QPointF base = convertPointToView(point, nullptr);
    Window *w = window();
    // Without a window the base coordinates themselves are returned.
    return w ? w->convertBaseToScreen(base) : base;
}

QPointF View::convertPointFromScreen(const QPointF &point) const
{
    Window *w = window();
    return convertPointFromView(w ? w->convertScreenToBase(point) : point, nullptr);
}

QPointF View::pointFromQt(const QPointF &qtPoint) const
{
    return geometry::fromQt(space(), qtPoint);
}

QRectF View::rectToQt(const QRectF &rect) const
{
    return geometry::toQt(space(), rect);
}

// --- Visibility

void View::setHidden(bool hidden)
{
    if (hidden == m_hidden)
        return;
    m_hidden = hidden;
    if (hidden && window()) {
        // A hidden view must not go on as the window's mouse target; isDescendantOf() covers the
        // view itself as well.
        if (Window *w = window(); w->m_mouseTarget && w->m_mouseTarget->isDescendantOf(this))
            w->m_mouseTarget = nullptr;
    }
    if (View *super = superview())
        super->setNeedsDisplayInRect(m_frame);
    // Showing a widget without a parent would open it as a window of its own, so such a view waits
    // until addSubview() shows it.
    QWidget::setVisible(!hidden && (parentWidget() != nullptr));
}

bool View::isHiddenOrHasHiddenAncestor() const
{
    for (const View *v = this; v; v = v->superview()) {
        if (v->m_hidden)
            return true;
    }
    return false;
}

// --- Display

void View::setNeedsDisplay(bool flag)
{
    if (flag) {
        setNeedsDisplayInRect(bounds());
    } else {
        // Clears the marks of this view alone; clearDisplayMarks() is the one that goes through
        // the subviews.
        m_needsDisplay = false;
        m_dirtyRect = QRectF();
    }
}

void View::setNeedsDisplayInRect(const QRectF &rect)
{
    // Parts outside the bounds are cut off, and a request that lies wholly outside marks nothing.
    const QRectF r = rect.normalized().intersected(bounds());
    if (r.isEmpty())
        return;
    m_needsDisplay = true;
    // One rectangle covers all requests, so two small ones in opposite corners mark the whole area
    // between them.
    m_dirtyRect = m_dirtyRect.isEmpty() ? r : m_dirtyRect.united(r);
    markWindow(r);
}

void View::markWindow(const QRectF &rect)
{
    const QRect pixels = geometry::toPixels(rectToQt(rect)).adjusted(-1, -1, 1, 1) & QWidget::rect();
    update(pixels);
    // The pixels are relative to this widget, while the window is given them shifted into its own
    // coordinates.
    if (Window *w = window())
        w->markDirty(QRegion(pixels.translated(mapTo(w, QPoint(0, 0)))));
}

void View::clearDisplayMarks()
{
    m_needsDisplay = false;
    m_dirtyRect = QRectF();
    for (View *view : subviews())
        view->clearDisplayMarks();
}

void View::display()
{
    displayRect(bounds());
}

void View::displayRect(const QRectF &rect)
{
    const QRect pixels = geometry::toPixels(rectToQt(rect)) & QWidget::rect();
    // repaint() paints before it returns, unlike update(), which waits for the event loop.
    if (!pixels.isEmpty())
        repaint(pixels);
    clearDisplayMarks();
}

void View::displayIfNeeded()
{
    QRectF dirty;
    // Gathers the dirty rectangles of the whole subtree, each converted to this view's
    // coordinates, so that one repaint serves them all. It is a std::function because the lambda
    // has to call itself.
    std::function<void(View *)> collect = [&](View *view) {
        if (view->m_needsDisplay)
            dirty = dirty.united(view->convertRectToView(view->m_dirtyRect, this));
        for (View *sub : view->subviews())
            collect(sub);
    };
    collect(this);
    if (!dirty.isEmpty())
        displayRect(dirty);
}

void View::drawRect(const QRectF &) { }

void View::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // The context sets up the view's coordinates (y up unless flipped) and is the current one while
    // the view draws; the previous current context comes back afterwards.
    GraphicsContext context(&painter, height(), isFlipped());
    // Moves the drawing so that the point at the bounds origin lands in the view's corner.
    context.translate(-m_boundsOrigin.x(), -m_boundsOrigin.y());
    GraphicsContext *previous = GraphicsContext::currentContext();
    GraphicsContext::setCurrentContext(&context);
    const QRectF dirty = geometry::fromQt(space(), QRectF(event->rect()));
    m_painter = &painter;
    drawRect(dirty);
    // The painter is local to this method, so the pointer is valid only while drawRect() runs. The
    // current context is put back for the same reason.
    m_painter = nullptr;
    GraphicsContext::setCurrentContext(previous);
    ++m_drawCount;
    // Paints that Qt starts by itself settle the marks as well.
    m_needsDisplay = false;
    m_dirtyRect = QRectF();
}

// --- Hit testing

View *View::hitTest(const QPointF &point)
{
    if (m_hidden)
        return nullptr;
    const View *super = superview();
    if (super && !mouseInRect(point, m_frame, super->isFlipped()))
        return nullptr;
    const QPointF local = super ? geometry::parentToChild(space(), m_frame, super->isFlipped(), point)
                                : geometry::parentToChild(space(), m_frame, false, point);
    const QList<View *> views = subviews();
    // Goes from front to back, so the topmost of overlapping subviews wins.
    for (auto it = views.crbegin(); it != views.crend(); ++it) {
        if (View *hit = (*it)->hitTest(local))
            return hit;
    }
    return this;
}

// Each axis includes one edge and leaves out the other, so adjoining rectangles never both claim a
// point. For y 10 and height 20, a flipped view takes 10 up to but not including 30, an unflipped
// one takes above 10 up to and including 30. The unflipped case fits Qt's top row, whose y of 0
// becomes the full height of the view.
bool View::mouseInRect(const QPointF &point, const QRectF &rect, bool flipped)
{
    const QRectF r = rect.normalized();
    if (r.isEmpty())
        return false;
    const bool insideX = point.x() >= r.left() && point.x() < r.left() + r.width();
    const double bottom = r.top();
    const double top = r.top() + r.height();
    const bool insideY = flipped ? (point.y() >= bottom && point.y() < top) : (point.y() > bottom && point.y() <= top);
    return insideX && insideY;
}

// --- Tracking, cursor and tool-tip rectangles

int View::addTrackingRect(const QRectF &rect, Responder *owner, const QVariant &userData, bool assumeInside)
{
    const int tag = nextTag();
    // An owner that is a QObject is watched through the guard. The separate flag tells an owner
    // that has gone away from one that never was a QObject; the latter must have its rectangle
    // removed before it is destroyed.
    auto *object = dynamic_cast<QObject *>(owner);
    m_trackingRects.append({tag, rect, owner, object, object != nullptr, userData, assumeInside});
    return tag;
}

void View::removeTrackingRect(int tag)
{
    m_trackingRects.removeIf([tag](const TrackingRect &t) { return t.tag == tag; });
}

void View::updateTracking(const QPointF *basePoint, Window *w)
{
    if (m_trackingRects.isEmpty())
        return;
    const bool visible = !isHiddenOrHasHiddenAncestor();
    const QPointF local = basePoint ? convertPointFromView(*basePoint, nullptr) : QPointF();
    // Copy: an owner may add or remove rectangles while it handles the event.
    const QList<TrackingRect> rects = m_trackingRects;
    for (const TrackingRect &t : rects) {
        // A null point means that the pointer is nowhere in the view, so rectangles it was inside
        // get their exit event; hiding the view has the same effect at the next update.
        const bool inside = basePoint && visible && mouseInRect(local, t.rect, isFlipped());
        if (inside == t.inside)
            continue;
        // The new state is stored before the owner is called, so an update started from its
        // handler does not send the same event twice. The entry is found by tag, since the live
        // list may no longer match the copy.
        for (TrackingRect &stored : m_trackingRects) {
            if (stored.tag == t.tag)
                stored.inside = inside;
        }
        // An owner that was a QObject and has gone away is never called.
        if (!t.owner || (t.ownerIsObject && t.ownerGuard.isNull()))
            continue;
        Event event(inside ? Event::MouseEntered : Event::MouseExited, basePoint ? *basePoint : QPointF(), 0, w);
        event.setTracking(t.tag, t.userData);
        inside ? t.owner->mouseEntered(event) : t.owner->mouseExited(event);
    }
}

void View::addCursorRect(const QRectF &rect, const QCursor &cursor)
{
    m_cursorRects.append({rect, cursor});
}

void View::discardCursorRects()
{
    m_cursorRects.clear();
}

bool View::cursorAtPoint(const QPointF &point, QCursor *cursor) const
{
    // Searched from the newest back, so a rectangle added later lies over earlier ones. The cursor
    // argument may be null when only the answer matters.
    for (auto it = m_cursorRects.crbegin(); it != m_cursorRects.crend(); ++it) {
        if (mouseInRect(point, it->rect, isFlipped())) {
            if (cursor)
                *cursor = it->cursor;
            return true;
        }
    }
    return false;
}

int View::addToolTipRect(const QRectF &rect, std::function<QString()> text)
{
    const int tag = nextTag();
    // The text is a function called when the tip is wanted, so it can differ from one showing to
    // the next.
    m_toolTipRects.append({tag, rect, std::move(text)});
    return tag;
}

void View::removeAllToolTips()
{
    m_toolTipRects.clear();
}

QString View::toolTipAtPoint(const QPointF &point) const
{
    for (auto it = m_toolTipRects.crbegin(); it != m_toolTipRects.crend(); ++it) {
        // A rectangle with an empty function is passed over, and an older one beneath it may
        // answer.
        if (mouseInRect(point, it->rect, isFlipped()) && it->text)
            return it->text();
    }
    return QString();
}

// Unhandled events climb through the superviews and end at the window.
Responder *View::nextResponder() const
{
    if (View *super = superview())
        return super;
    return window();
}

// --- Qt events become platform events, routed by the window

namespace {

Event::Type mouseType(const QMouseEvent *event, bool down)
{
    if (event->button() == Qt::RightButton)
        return down ? Event::RightMouseDown : Event::RightMouseUp;
    if (event->button() == Qt::LeftButton)
        return down ? Event::LeftMouseDown : Event::LeftMouseUp;
    return down ? Event::OtherMouseDown : Event::OtherMouseUp;
}

} // namespace

void View::mousePressEvent(QMouseEvent *event)
{
    Window *w = window();
    if (!w)
        return;
    // Two steps: Qt's widget coordinates become the view's own, then the window's base
    // coordinates, which do not depend on the widget that received the event.
    const QPointF base = convertPointToView(pointFromQt(event->position()), nullptr);
    Event e(mouseType(event, true), base, modifierFlagsForQt(event->modifiers()), w);
    e.setClickCount(1);
    w->sendEvent(e);
    // An ignored mouse event would go on to the parent widget, and a parent view would send it to
    // the window a second time.
    event->accept();
}

// Qt delivers the second press of a double click here instead of to mousePressEvent(), so it is
// sent on as an ordinary button press with a click count of 2.
void View::mouseDoubleClickEvent(QMouseEvent *event)
{
    Window *w = window();
    if (!w)
        return;
    const QPointF base = convertPointToView(pointFromQt(event->position()), nullptr);
    Event e(mouseType(event, true), base, modifierFlagsForQt(event->modifiers()), w);
    e.setClickCount(2);
    w->sendEvent(e);
    event->accept();
}

void View::mouseReleaseEvent(QMouseEvent *event)
{
    Window *w = window();
    if (!w)
        return;
    const QPointF base = convertPointToView(pointFromQt(event->position()), nullptr);
    w->sendEvent(Event(mouseType(event, false), base, modifierFlagsForQt(event->modifiers()), w));
    event->accept();
}

void View::mouseMoveEvent(QMouseEvent *event)
{
    Window *w = window();
    if (!w)
        return;
    const QPointF base = convertPointToView(pointFromQt(event->position()), nullptr);
    // Move events carry no single button, so the held ones are examined; with several held, left
    // comes before right and right before the others.
    Event::Type type = Event::MouseMoved;
    if (event->buttons() & Qt::LeftButton)
        type = Event::LeftMouseDragged;
    else if (event->buttons() & Qt::RightButton)
        type = Event::RightMouseDragged;
    else if (event->buttons() != Qt::NoButton)
        type = Event::OtherMouseDragged;
    w->sendEvent(Event(type, base, modifierFlagsForQt(event->modifiers()), w));
    event->accept();
}

void View::wheelEvent(QWheelEvent *event)
{
    Window *w = window();
    if (!w)
        return;
    const QPointF base = convertPointToView(pointFromQt(event->position()), nullptr);
    // Fine-grained devices send parts of a notch: an angle of 30 gives a delta of 0.25, so the
    // values need not be whole.
    Event e(Event::ScrollWheel, base, modifierFlagsForQt(event->modifiers()), w);
    // Qt reports eighths of a degree, 120 to a notch; the platform one line per notch, up positive.
    e.setDelta(event->angleDelta().x() / 120.0, event->angleDelta().y() / 120.0);
    w->sendEvent(e);
    event->accept();
}

void View::keyPressEvent(QKeyEvent *event)
{
    if (Window *w = window())
        w->sendEvent(Event::fromQtKeyEvent(*event, w));
    // Accepted even without a window, which keeps the key from climbing to the parent widget and
    // being sent again.
    event->accept();
}

void View::keyReleaseEvent(QKeyEvent *event)
{
    if (Window *w = window())
        w->sendEvent(Event::fromQtKeyEvent(*event, w));
    event->accept();
}

void View::leaveEvent(QEvent *event)
{
    // Qt also sends this when the pointer merely passes into another view, so the window is told
    // only once the pointer is outside it altogether.
    if (Window *w = window(); w && !w->underMouse())
        w->mouseLeftWindow();
    QWidget::leaveEvent(event);
}

void View::keepToolTipInWorkArea(const QPoint &pointer) const
{
    // The tip goes under the pointer as far as the whole screen goes, so that near a window's foot it can reach
    // under a panel of the desktop: it is kept to the screen's work area, above the pointer when it has no room
    // below it.
    QScreen *screen = QGuiApplication::screenAt(pointer);
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    for (QWidget *tip : QApplication::topLevelWidgets()) {
        // Qt gives no access to its tip window, so it is picked out of the top-level widgets by
        // its object name.
        if (tip->objectName() != QLatin1String("qtooltip_label") || !tip->isVisible())
            continue;
        QRect place = tip->geometry();
        // With the work area ending at 1000 and the pointer at 990, a tip reaching 1026 moves up
        // to end at 986. With the pointer at 1050, over a panel, the limit is 1000.
        if (place.bottom() > area.bottom())
            place.moveBottom(std::min(pointer.y() - 4, area.bottom()));
        if (place.right() > area.right())
            place.moveRight(area.right());
        // Top and left come last, so a tip larger than the work area keeps its upper left corner
        // in view.
        if (place.top() < area.top())
            place.moveTop(area.top());
        if (place.left() < area.left())
            place.moveLeft(area.left());
        if (place.topLeft() != tip->pos())
            tip->move(place.topLeft());
    }
}

bool View::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString text = toolTipAtPoint(pointFromQt(QPointF(help->pos())));
        if (text.isEmpty()) {
            // A tip still showing from another rectangle must go when the pointer rests where
            // there is none.
            QToolTip::hideText();
            event->ignore();
        } else {
            // Texts come from outside: always plain text.
            QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal), this);
            // Has to follow showText(), because it moves the tip window that call has put up.
            keepToolTipInWorkArea(help->globalPos());
        }
        return true;
    }
    return QWidget::event(event);
}

} // namespace platform
