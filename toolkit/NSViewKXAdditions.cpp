/*
 * Tests the window's current pointer position, converted to the view's coordinates, against a
 * rectangle; a null view or one in no window gives false.
 */
#include "NSViewKXAdditions.h"

#include "View.h"
#include "Window.h"

bool mouseInsideRect(const platform::View *view, const QRectF &rect)
{
    platform::Window *window = view ? view->window() : nullptr;
    if (!window)
        return false;
    const QPointF base = window->mouseLocationOutsideOfEventStream();
    const QPointF local = view->convertPointFromView(base, nullptr);
    return platform::View::mouseInRect(local, rect, view->isFlipped());
}

bool mouseInside(const platform::View *view)
{
    return view && mouseInsideRect(view, view->bounds());
}
