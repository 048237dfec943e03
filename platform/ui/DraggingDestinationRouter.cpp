/*
 * Turns Qt's drag events on a window into the entered, updated, exited and drop messages of the
 * view under the pointer. Each enter or move refreshes the DraggingInfo and goes through update(),
 * which keeps the current target in m_view and its latest answer in m_answer. A drop relies on
 * that stored pair, so it acts on what the last move settled. The DraggingInfo lives from the
 * first event of a drag until it leaves or drops.
 */
#include "DraggingDestinationRouter.h"

#include "DraggingDestination.h"
#include "Pasteboard.h"
#include "View.h"
#include "Window.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

namespace platform {

namespace {

bool carriesOneOf(const Pasteboard &pasteboard, const QStringList &types)
{
    return !types.isEmpty() && !pasteboard.availableTypeFromArray(types).isEmpty();
}

} // namespace

DraggingDestinationRouter::DraggingDestinationRouter(Window *window)
    : m_window(window)
{ }

DraggingDestinationRouter::~DraggingDestinationRouter() = default;

// Climbs from the deepest view hit towards the root. A view that is no destination, or whose types
// the drag lacks, passes the drag on to its superview.
View *DraggingDestinationRouter::destinationAt(const DraggingInfo &info) const
{
    View *content = m_window->contentView();
    View *view = content ? content->hitTest(info.draggingLocation()) : nullptr;
    for (; view; view = view->superview()) {
        auto *candidate = dynamic_cast<DraggingDestination *>(view);
        if (candidate && carriesOneOf(info.draggingPasteboard(), candidate->registeredDraggedTypes()))
            return view;
    }
    return nullptr;
}

DraggingDestination *DraggingDestinationRouter::destination() const
{
    return dynamic_cast<DraggingDestination *>(m_view.data());
}

void DraggingDestinationRouter::leave(DraggingInfo &info)
{
    if (DraggingDestination *d = destination())
        d->draggingExited(info);
    m_view = nullptr;
    m_answer = DragOperationNone;
}

// Answers are masked with what the source allows: a target answering copy and move to a copy-only
// source yields copy.
unsigned DraggingDestinationRouter::update(DraggingInfo &info)
{
    info.setDraggingDestinationWindow(m_window);
    View *target = destinationAt(info);
    if (target != m_view) {
        // The old target hears its exit before the new one is entered. This also resets the
        // answer, so with no new target the result is DragOperationNone.
        leave(info);
        m_view = target;
        if (DraggingDestination *d = destination()) {
            m_answer = d->draggingEntered(info) & info.draggingSourceOperationMask();
            // Stored because the default draggingUpdated() repeats this value.
            info.setEnteredOperation(m_answer);
        }
        return m_answer;
    }
    // A target that refused stays current and is asked again on each move, so it may accept at
    // another point.
    if (DraggingDestination *d = destination())
        m_answer = d->draggingUpdated(info) & info.draggingSourceOperationMask();
    return m_answer;
}

void DraggingDestinationRouter::exit(DraggingInfo &info)
{
    leave(info);
}

bool DraggingDestinationRouter::drop(DraggingInfo &info)
{
    DraggingDestination *d = destination();
    // A drop on a refusal counts as the drag leaving: the target gets draggingExited() and no drop
    // messages.
    if (!d || m_answer == DragOperationNone) {
        leave(info);
        return false;
    }
    // Forgotten before the target's code runs, so a leave() during the drop cannot send it an exit
    // as well; `d` carries the rest of the sequence.
    m_view = nullptr;
    m_answer = DragOperationNone;
    // A refusal to prepare skips performing, and only a performed drop is concluded.
    if (!d->prepareForDragOperation(info) || !d->performDragOperation(info))
        return false;
    d->concludeDragOperation(info);
    return true;
}

bool DraggingDestinationRouter::handleQtEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *move = static_cast<QDragMoveEvent *>(event);
        // A move with no drag on record starts one too, just as an enter does.
        if (event->type() == QEvent::DragEnter || !m_qtDrag) {
            auto pasteboard = std::make_shared<const Pasteboard>(move->mimeData());
            m_qtDrag = std::make_unique<DraggingInfo>(pasteboard, dragOperationsFromQt(move->possibleActions()),
                                                      qobject_cast<View *>(move->source()));
        }
        if (View *content = m_window->contentView()) {
            // From the window's Qt coordinates to the content view's, then to the view's own, and
            // at last to the window coordinates that hitTest() is given.
            const QPointF inContent = content->pointFromQt(content->mapFrom(m_window, move->position()));
            m_qtDrag->setDraggingLocation(content->convertPointToView(inContent, nullptr));
        }
        const unsigned answer = update(*m_qtDrag);
        const Qt::DropAction action = qtDropActionFromOperation(answer);
        move->setDropAction(action);
        // Entering is always accepted and a refusal asks for the next move at once, so that the events keep
        // coming while the pointer crosses from one destination to another.
        if (event->type() == QEvent::DragEnter || action != Qt::IgnoreAction)
            move->accept();
        else
            move->ignore(QRect());
        return true;
    }
    case QEvent::DragLeave:
        if (m_qtDrag)
            exit(*m_qtDrag);
        m_qtDrag.reset();
        return true;
    case QEvent::Drop: {
        auto *dropEvent = static_cast<QDropEvent *>(event);
        if (!m_qtDrag)
            return true;
        // Read before drop(), which resets m_answer.
        const Qt::DropAction action = qtDropActionFromOperation(m_answer);
        if (drop(*m_qtDrag)) {
            dropEvent->setDropAction(action);
            dropEvent->accept();
        } else {
            dropEvent->ignore();
        }
        m_qtDrag.reset();
        return true;
    }
    default:
        return false;
    }
}

} // namespace platform
