/*
 * Converts between Qt's drop actions and the platform's operation mask, and holds the state of one
 * drag that its destinations read. The conversions are not exact inverses, because several
 * platform operations fold into Qt's single move action. The source view and the window are held
 * as guarded QObjects and cast back on each request.
 */
#include "DraggingInfo.h"

#include "Pasteboard.h"
#include "View.h"
#include "Window.h"

namespace platform {

namespace {

int nextSequenceNumber()
{
    // The first drag gets 1. The counter is a plain int without locking, so drags must be built on
    // one thread.
    static int sequence = 0;
    return ++sequence;
}

} // namespace

unsigned dragOperationsFromQt(Qt::DropActions actions)
{
    unsigned operations = DragOperationNone;
    if (actions & Qt::CopyAction)
        operations |= DragOperationCopy;
    if (actions & Qt::LinkAction)
        operations |= DragOperationLink;
    // One Qt action sets two bits here: a lone MoveAction gives 16 | 4 = 20.
    if (actions & Qt::MoveAction)
        operations |= DragOperationMove | DragOperationGeneric;
    return operations;
}

Qt::DropActions qtDropActionsFromOperations(unsigned operations)
{
    Qt::DropActions actions;
    if (operations & DragOperationCopy)
        actions |= Qt::CopyAction;
    if (operations & DragOperationLink)
        actions |= Qt::LinkAction;
    if (operations & (DragOperationMove | DragOperationGeneric | DragOperationPrivate | DragOperationDelete))
        actions |= Qt::MoveAction;
    return actions;
}

Qt::DropAction qtDropActionFromOperation(unsigned operation)
{
    const Qt::DropActions actions = qtDropActionsFromOperations(operation);
    // The order decides when several bits are set: a mask of 17 (copy and move) gives CopyAction.
    // A mask of 0 falls through to IgnoreAction.
    for (Qt::DropAction action : {Qt::CopyAction, Qt::MoveAction, Qt::LinkAction}) {
        if (actions & action)
            return action;
    }
    return Qt::IgnoreAction;
}

DraggingInfo::DraggingInfo(std::shared_ptr<const Pasteboard> pasteboard, unsigned sourceOperationMask, View *source)
    : m_pasteboard(std::move(pasteboard))
    , m_mask(sourceOperationMask)
    , m_source(static_cast<QObject *>(source))
    , m_sequence(nextSequenceNumber())
{ }

Window *DraggingInfo::draggingDestinationWindow() const
{
    // Null once the window is destroyed, and also while its destructor has already reached the
    // QObject part.
    return qobject_cast<Window *>(m_window.data());
}

void DraggingInfo::setDraggingDestinationWindow(Window *window)
{
    m_window = static_cast<QObject *>(window);
}

View *DraggingInfo::draggingSource() const
{
    return qobject_cast<View *>(m_source.data());
}

} // namespace platform
