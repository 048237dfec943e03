/*
 * Turns a mouse drag on the handle into a new width for the left column. mouseDown records the
 * grab point, and each drag event passes its distance from that point to
 * updateFrameOriginWithDeltaX, which limits it, moves the handle, resizes the left column and
 * tells the shell to adjust the views that depend on it.
 */
#include "KXResizeStripes.h"

#include "KXLeftColumn.h"
#include "KXRightColumn.h"
#include "KXShellHooks.h"

#include <platform/ui/Event.h>

KXResizeStripes::KXResizeStripes(const QRectF &frame)
    : platform::ImageView(frame)
{ }

double KXResizeStripes::rightColumnViewMinimumWidth() const
{
    return KXShellHooks::current().isPreviewShown() ? RightColumnViewPreviewShownMinimumWidth
                                                    : RightColumnViewMinimumWidth;
}

void KXResizeStripes::mouseDown(const platform::Event &event)
{
    // Kept in the handle's own coordinates. Grabbed at 4 and dragged to 14, the handle moves by 10
    // and the pointer is at 4 again, so each event yields only the new distance.
    m_mouseDownOriginX = convertPointFromView(event.locationInWindow(), nullptr).x();
}

void KXResizeStripes::mouseDragged(const platform::Event &event)
{
    // The handle moves with the drag, so the grab point stays under the pointer.
    updateFrameOriginWithDeltaX(convertPointFromView(event.locationInWindow(), nullptr).x() - m_mouseDownOriginX);
    KXShellHooks &shell = KXShellHooks::current();
    if (shell.isPhotoView() || shell.isBoxView())
        shell.temporarilyScrollVisibleGrid();
}

void KXResizeStripes::resetCursorRects()
{
    addCursorRect(bounds(), QCursor(Qt::SizeHorCursor));
}

void KXResizeStripes::updateFrameOriginWithDeltaX(double dx)
{
    // Both columns must be set, as each supplies a limit.
    if (!m_leftColumnView || !m_rightColumnView)
        return;
    // A left column of 600 dragged by -50 would shrink to 550, so dx becomes -35 and the width
    // stops at 565.
    const QRectF left = m_leftColumnView->frame();
    const QRectF right = m_rightColumnView->frame();
    // Only one limit applies per call, the left one first.
    if (left.width() + dx < LeftColumnViewMinimumWidth)
        dx = LeftColumnViewMinimumWidth - left.width();
    else if (right.width() - dx < rightColumnViewMinimumWidth())
        dx = right.width() - rightColumnViewMinimumWidth();
    setFrameOrigin(QPointF(frame().x() + dx, frame().y()));

    const unsigned mask = autoresizingMask();
    // Not sizable for the moment, so that resizing the column cannot also move or stretch the
    // handle through its autoresizing.
    setAutoresizingMask(ViewNotSizable);
    m_leftColumnView->setFrame(QRectF(left.x(), left.y(), left.width() + dx, left.height()));
    setAutoresizingMask(mask);

    KXShellHooks &shell = KXShellHooks::current();
    shell.orientBreadCrumbView();
    if (shell.isSingleImageView() || shell.isTaggerView())
        shell.filmstripWindowDidResize();
}
