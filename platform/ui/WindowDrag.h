#pragma once

#include <QPointF>
#include <QPointer>

namespace platform {

class View;
class Window;

// Moving a window by a drag on its background: the window follows the pointer so that the point pressed
// stays under it. On Wayland, where a program cannot place its windows, the compositor moves the window.
class WindowDrag
{
public:
    // Whether a left press on `hit` (null: no view) moves the window instead of reaching the view.
    static bool startsOn(const Window *window, const View *hit);

    // A press at `screenPoint` (screen coordinates, y up).
    WindowDrag(Window *window, const QPointF &screenPoint);

    void moveTo(const QPointF &screenPoint);

private:
    QPointer<Window> m_window;
    QPointF m_startPointer;
    QPointF m_startOrigin;
    bool m_movedBySystem = false;
};

} // namespace platform
