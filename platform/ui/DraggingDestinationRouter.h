#pragma once

#include "DraggingInfo.h"

#include <QPointer>

#include <memory>

class QEvent;

namespace platform {

class DraggingDestination;
class View;
class Window;

// Carries one window's part of drags to its destinations: finds the destination under the pointer, tells
// the one the drag leaves and the one it enters, and runs a drop through prepare, perform and conclude.
// The window feeds it Qt's drag events; tests feed it a DraggingInfo of their own.
class DraggingDestinationRouter
{
public:
    explicit DraggingDestinationRouter(Window *window);
    ~DraggingDestinationRouter();

    // The drag moved to info.draggingLocation(): answers the operation of the destination there, limited to
    // what the source allows (none without a destination).
    unsigned update(DraggingInfo &info);
    // The drag left the window.
    void exit(DraggingInfo &info);
    // The drag was let go: answers whether the destination performed the drop.
    bool drop(DraggingInfo &info);

    View *currentDestination() const { return m_view; }

    // Qt's drag enter, move, leave and drop events for the window; answers whether it was one of them.
    bool handleQtEvent(QEvent *event);

private:
    View *destinationAt(const DraggingInfo &info) const;
    DraggingDestination *destination() const;
    void leave(DraggingInfo &info);

    Window *m_window;
    QPointer<View> m_view;
    unsigned m_answer = DragOperationNone;
    // The drag Qt is delivering now.
    std::unique_ptr<DraggingInfo> m_qtDrag;
};

} // namespace platform
