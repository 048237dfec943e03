/*
 * Keeps two scrollers, a clip view and a document in step. Changes of the clip view or of the
 * document's frame lead to reflectScrolledClipView, which sets the scrollers from the visible
 * part; a scroller's action goes the other way, through scrollerMoved to the clip view. Both
 * directions share one measure, the offset from the document's top-left corner, so that flipped
 * and unflipped documents are handled alike. tile lays out the three parts and ends by reflecting.
 */
#include "KXScrollView.h"

#include <platform/ui/Event.h>

#include <algorithm>

using platform::View;

namespace {

// The slot image sets the breadth of both scrollers; without the image the default width serves.
double scrollerBreadth()
{
    const platform::Image &slot = KXScroller::images().knobSlot;
    return slot.isNull() ? platform::Scroller::DefaultWidth : slot.size().width();
}

} // namespace

KXScrollView::KXScrollView(const QRectF &frame)
    : ScrollView(frame)
    , m_vertical(new KXScroller(QRectF(0, 0, 15, 100)))
    , m_horizontal(new KXScroller(QRectF(0, 0, 100, 15)))
{
    for (KXScroller *scroller : {m_vertical, m_horizontal}) {
        addSubview(scroller);
        // The cast holds because only these two scrollers, both KXScroller, get this action.
        scroller->setAction([this](platform::Scroller *s) { scrollerMoved(static_cast<KXScroller *>(s)); });
    }
    followContentView();
    tile();
}

void KXScrollView::followContentView()
{
    // Dropping the old connections first keeps a repeated call from reflecting twice for each
    // change.
    disconnect(m_clipBoundsConnection);
    disconnect(m_clipFrameConnection);
    m_clipBoundsConnection
        = connect(contentView(), &View::boundsDidChange, this, [this] { reflectScrolledClipView(); });
    m_clipFrameConnection = connect(contentView(), &View::frameDidChange, this, [this] { reflectScrolledClipView(); });
}

void KXScrollView::setContentView(platform::ClipView *clipView)
{
    if (!clipView || clipView == contentView())
        return;
    // Disconnected before the swap, so that the outgoing clip view cannot set off a reflect
    // halfway through it.
    disconnect(m_clipBoundsConnection);
    disconnect(m_clipFrameConnection);
    ScrollView::setContentView(clipView);
    followContentView();
    tile();
}

void KXScrollView::setDocumentView(View *view)
{
    ScrollView::setDocumentView(view);
    followDocument();
    reflectScrolledClipView();
}

void KXScrollView::setHasVerticalScroller(bool flag)
{
    m_hasVertical = flag;
    tile();
}

void KXScrollView::setHasHorizontalScroller(bool flag)
{
    m_hasHorizontal = flag;
    tile();
}

void KXScrollView::setLineScroll(double points)
{
    if (points <= 0 || points == m_lineScroll)
        return;
    m_lineScroll = points;
    // The scrollers' arrow step is derived from the line length, so it has to be worked out again.
    reflectScrolledClipView();
}

bool KXScrollView::currentlyScrolling() const
{
    return m_vertical->currentlyScrolling() || m_horizontal->currentlyScrolling();
}

// y grows upward here: the horizontal scroller lies along the bottom, the vertical one along the right
// edge above it.
void KXScrollView::tile()
{
    // With bounds of 400 by 300, both scrollers shown and a breadth of 15, the vertical one gets x
    // 385, y 15 and a height of 285, the horizontal one a width of 385, and the clip view 385 by
    // 285 at y 15. The lower limits of 0 keep a view smaller than its scrollers from giving
    // negative sizes.
    const QRectF b = bounds();
    const double breadth = scrollerBreadth();
    const double right = m_hasVertical ? breadth : 0.0;
    const double bottom = m_hasHorizontal ? breadth : 0.0;
    m_vertical->setHidden(!m_hasVertical);
    m_horizontal->setHidden(!m_hasHorizontal);
    if (m_hasVertical)
        m_vertical->setFrame(QRectF(b.width() - right, bottom, right, std::max(0.0, b.height() - bottom)));
    if (m_hasHorizontal)
        m_horizontal->setFrame(QRectF(0, 0, std::max(0.0, b.width() - right), bottom));
    contentView()->setFrame(QRectF(0, bottom, std::max(0.0, b.width() - right), std::max(0.0, b.height() - bottom)));
    followDocument();
    reflectScrolledClipView();
}

void KXScrollView::followDocument()
{
    // Cheap when nothing changed, so each reflect can call it and notice a document that was
    // replaced.
    if (m_followedDocument == documentView())
        return;
    disconnect(m_documentConnection);
    m_followedDocument = documentView();
    if (m_followedDocument)
        m_documentConnection
            = connect(m_followedDocument, &View::frameDidChange, this, [this] { reflectScrolledClipView(); });
}

QPointF KXScrollView::offsetFromTopLeft() const
{
    View *doc = documentView();
    if (!doc)
        return {};
    const QRectF visible = documentVisibleRect();
    const QRectF docBounds = doc->bounds();
    // An unflipped document has its top at the largest y: 1000 high and showing 600 to 900, it is
    // 100 from the top.
    const double y = doc->isFlipped() ? visible.top() - docBounds.top() : docBounds.bottom() - visible.bottom();
    return {visible.left() - docBounds.left(), y};
}

void KXScrollView::scrollToOffsetFromTopLeft(const QPointF &offset)
{
    View *doc = documentView();
    if (!doc)
        return;
    const QRectF docFrame = doc->frame();
    const QSizeF visible = contentView()->bounds().size();
    // The inverse of offsetFromTopLeft: for an unflipped document 1000 high at y 0, with 300
    // visible, an offset of 100 gives 1000 - 300 - 100 = 600.
    const double y = doc->isFlipped() ? docFrame.top() + offset.y()
                                      : docFrame.top() + docFrame.height() - visible.height() - offset.y();
    contentView()->scrollToPoint(QPointF(docFrame.left() + offset.x(), y));
}

void KXScrollView::reflectScrolledClipView()
{
    followDocument();
    View *doc = documentView();
    const QSizeF visible = contentView()->bounds().size();
    const QSizeF docSize = doc ? doc->frame().size() : QSizeF();
    const QPointF offset = offsetFromTopLeft();
    auto reflect = [this](KXScroller *scroller, double docLength, double visibleLength, double offsetAlong) {
        // A document 1000 long with 250 visible and an offset of 300 gives a knob share of 0.25
        // and a value of 300 / 750 = 0.4. One that fits disables the scroller, which also avoids
        // dividing by zero.
        const bool scrolls = docLength > visibleLength && docLength > 0;
        scroller->setEnabled(scrolls);
        scroller->setKnobProportion(scrolls ? visibleLength / docLength : 1.0);
        scroller->setDoubleValue(scrolls ? offsetAlong / (docLength - visibleLength) : 0.0);
        // The arrows step a line, in the scroller's units: shares of the scrollable rest.
        if (scrolls)
            scroller->setLineStep(std::min(1.0, m_lineScroll / (docLength - visibleLength)));
    };
    reflect(m_vertical, docSize.height(), visible.height(), offset.y());
    reflect(m_horizontal, docSize.width(), visible.width(), offset.x());
}

void KXScrollView::scrollerMoved(KXScroller *scroller)
{
    View *doc = documentView();
    if (!doc)
        return;
    const QSizeF visible = contentView()->bounds().size();
    const QSizeF docSize = doc->frame().size();
    // Starting from the present offset leaves the other axis where it is.
    QPointF offset = offsetFromTopLeft();
    if (scroller == m_vertical)
        offset.setY(scroller->doubleValue() * std::max(0.0, docSize.height() - visible.height()));
    else
        offset.setX(scroller->doubleValue() * std::max(0.0, docSize.width() - visible.width()));
    scrollToOffsetFromTopLeft(offset);
}

// A positive delta moves the view toward the document's top (or left), a line per notch.
void KXScrollView::scrollWheel(const platform::Event &event)
{
    // With a line of 10 points, a vertical delta of 1 takes an offset of 50 to 40.
    const QPointF offset = offsetFromTopLeft();
    scrollToOffsetFromTopLeft(
        QPointF(offset.x() - event.deltaX() * m_lineScroll, offset.y() - event.deltaY() * m_lineScroll));
}
