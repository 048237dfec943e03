/*
 * Scrolls a document view by moving the bounds origin of the clip view around it. New positions
 * pass through constrainScrollPoint(), also after a resize or a change of clip view.
 */
#include "ScrollView.h"

#include <algorithm>

namespace platform {

void ClipView::setDocumentView(View *view)
{
    if (m_documentView == view)
        return;
    // A document that has since moved to another superview is left there.
    if (m_documentView && m_documentView->superview() == this)
        m_documentView->removeFromSuperview();
    m_documentView = view;
    if (view) {
        addSubview(view);
        scrollToPoint(view->bounds().topLeft());
    }
}

bool ClipView::isFlipped() const
{
    return m_documentView && m_documentView->isFlipped();
}

QPointF ClipView::constrainScrollPoint(const QPointF &point) const
{
    if (!m_documentView)
        return point;
    const QRectF doc = m_documentView->frame();
    const QSizeF size = frame().size();
    // The inner max keeps the upper limit from falling below the lower one, as std::clamp
    // requires. For a document at 0, a length of 1000 in a clip of 300 allows 0 to 700, and a
    // length of 200 allows only 0.
    const double x = std::clamp(point.x(), doc.left(), std::max(doc.left(), doc.left() + doc.width() - size.width()));
    const double y = std::clamp(point.y(), doc.top(), std::max(doc.top(), doc.top() + doc.height() - size.height()));
    return {x, y};
}

void ClipView::scrollToPoint(const QPointF &point)
{
    setBoundsOrigin(constrainScrollPoint(point));
}

QRectF ClipView::documentVisibleRect() const
{
    if (!m_documentView)
        return QRectF();
    return convertRectToView(bounds(), m_documentView).intersected(m_documentView->bounds());
}

ScrollView::ScrollView(const QRectF &frame)
    : View(frame)
    , m_clipView(new ClipView(QRectF(QPointF(0, 0), frame.size())))
{
    addSubview(m_clipView);
}

void ScrollView::setContentView(ClipView *clipView)
{
    if (!clipView || clipView == m_clipView)
        return;
    ClipView *old = m_clipView;
    // A clip view that brings a document of its own lets the old document go with the old clip view.
    QPointer<View> document = clipView->documentView() ? nullptr : old->documentView();
    const QPointF scrolled = old->bounds().topLeft();
    if (document)
        old->setDocumentView(nullptr);
    // The new clip view takes the old one's place in the subview order, under the scrollers.
    addSubviewPositioned(clipView, Below, old);
    m_clipView = clipView;
    old->removeFromSuperview();
    delete old;
    // The clip view needs its final size before the scroll position is restored, since the limits
    // depend on it.
    tile();
    if (document) {
        // This scrolls to the document's top left, so the saved position has to be applied
        // afterwards.
        clipView->setDocumentView(document);
        clipView->scrollToPoint(scrolled);
    }
}

void ScrollView::tile()
{
    m_clipView->setFrame(bounds());
}

void ScrollView::resizeSubviewsWithOldSize(const QSizeF &oldSize)
{
    View::resizeSubviewsWithOldSize(oldSize);
    tile();
    // A larger clip view lowers the limit: at 700 in a document of 1000, growing from 300 to 400
    // moves the origin back to 600.
    m_clipView->scrollToPoint(m_clipView->bounds().topLeft());
}

} // namespace platform
