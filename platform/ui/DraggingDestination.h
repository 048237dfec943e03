#pragma once

#include "DraggingInfo.h"

#include <QStringList>

namespace platform {

// The messages a drop target hears while a drag moves over it, in this order: entered, then updated
// while the pointer moves, and either exited (the drag left, or was let go on a refusal) or prepare,
// perform and conclude for a drop. A view takes part by inheriting this class and registering the
// pasteboard types it accepts; the window routes a drag to the front-most such view under the pointer
// (or its nearest such ancestor) whose types the drag carries. The default bodies are what "the
// destination does not answer" means.
class DraggingDestination
{
public:
    virtual ~DraggingDestination() = default;

    void registerForDraggedTypes(const QStringList &types);
    void unregisterDraggedTypes() { m_draggedTypes.clear(); }
    QStringList registeredDraggedTypes() const { return m_draggedTypes; }

    virtual unsigned draggingEntered(const DraggingInfo &) { return DragOperationNone; }
    // Unanswered, the update keeps the answer given on entering.
    virtual unsigned draggingUpdated(const DraggingInfo &info) { return info.enteredOperation(); }
    virtual void draggingExited(const DraggingInfo &) { }
    virtual bool prepareForDragOperation(const DraggingInfo &) { return true; }
    virtual bool performDragOperation(const DraggingInfo &) { return false; }
    virtual void concludeDragOperation(const DraggingInfo &) { }

private:
    QStringList m_draggedTypes;
};

} // namespace platform
