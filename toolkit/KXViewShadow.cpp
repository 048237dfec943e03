/*
 * Keeps a shadow strip beside a view by means of a separate child window, whose content view
 * paints the strip. The public constructors fix the strip's thickness and direction, but the
 * window gets its place only when show() runs. From then until hide(), signals from the view and
 * its window drive the position and the closing, and m_shown keeps the two calls paired.
 */
#include "KXViewShadow.h"

#include "KXViewShadowView.h"

KXViewShadow::KXViewShadow(const QRectF &contentRect)
    : Window(contentRect, BorderlessWindowMask)
{
    setBackgroundColor(Qt::transparent);
    setOpaque(false);
    setHasShadow(false);
    setIgnoresMouseEvents(true);
    setWindowKind(DecorationWindowKind);
}

// The window starts at the view's full size; updatePositionAndSize later replaces one dimension
// and keeps the other as the strip's thickness.
KXViewShadow::KXViewShadow(bool horizontal, platform::View *parentView, const QImage &shadowImage)
    : KXViewShadow(QRectF(QPointF(0, 0), parentView ? parentView->frame().size() : QSizeF()))
{
    m_horizontalShadow = horizontal;
    m_parentView = parentView;
    useShadowView(new KXViewShadowView(frame().size(), shadowImage));
}

KXViewShadow::KXViewShadow(bool horizontal, platform::View *parentView, float size, float offset, bool flip)
    : KXViewShadow(QRectF(0, 0, horizontal ? (parentView ? parentView->frame().width() : 0) : size,
                          horizontal ? size : (parentView ? parentView->frame().height() : 0)))
{
    m_horizontalShadow = horizontal;
    m_parentView = parentView;
    useShadowView(horizontal ? KXViewShadowView::horizontalShadow(frame().size(), offset, flip)
                             : KXViewShadowView::verticalShadow(frame().size(), offset, flip));
}

// Detaches from the observed window while the members that hide() reads still exist.
KXViewShadow::~KXViewShadow()
{
    hide();
}

void KXViewShadow::useShadowView(KXViewShadowView *view)
{
    view->setAutoresizingMask(platform::View::ViewWidthSizable | platform::View::ViewHeightSizable);
    setContentView(view);
}

KXViewShadowView *KXViewShadow::shadowView() const
{
    return qobject_cast<KXViewShadowView *>(contentView());
}

void KXViewShadow::show()
{
    platform::Window *window = m_parentView ? m_parentView->window() : nullptr;
    if (m_shown || !window)
        return;
    // Placed before it is attached and ordered in, so that it does not first appear at its old
    // position.
    updatePositionAndSize();
    window->addChildWindow(this, Above);
    m_parentView->setPostsFrameChangedNotifications(true);
    m_frameConnection
        = connect(m_parentView, &platform::View::frameDidChange, this, [this] { updatePositionAndSize(); });
    m_closeConnection = connect(window, &platform::Window::willClose, this, [this] { hide(); });
    // Remembered separately because the view may sit in another window, or be gone, by the time
    // hide() must detach the strip.
    m_observedWindow = window;
    orderFront();
    m_shown = true;
}

void KXViewShadow::hide()
{
    if (!m_shown)
        return;
    if (m_observedWindow)
        m_observedWindow->removeChildWindow(this);
    disconnect(m_frameConnection);
    disconnect(m_closeConnection);
    m_observedWindow = nullptr;
    orderOut();
    m_shown = false;
}

void KXViewShadow::updatePositionAndSize()
{
    if (!m_parentView || !m_parentView->window())
        return;
    const QPointF p = m_parentView->convertPointToScreen(QPointF(0, 0));
    const QSizeF view = m_parentView->frame().size();
    const QSizeF shadow = frame().size();
    // A flipped view's origin is its top-left corner: its bottom edge lies a view height lower.
    const double d = m_parentView->isFlipped() ? view.height() : 0.0;
    // For an unflipped 200 x 50 view with its origin at (100, 300) on the screen, a strip 10 thick
    // gets (100, 290, 200, 10). Flipped, the same view reports (100, 350), and d = 50 leads to the
    // same frame.
    if (m_horizontalShadow)
        setFrame(QRectF(p.x(), p.y() - d - shadow.height(), view.width(), shadow.height()), true);
    else
        setFrame(QRectF(p.x() + view.width(), p.y() - d, shadow.width(), view.height()), true);
}
