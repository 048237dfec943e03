#pragma once

#include <QPointF>
#include <QPointer>
#include <QStringList>

#include <memory>

namespace platform {

class Pasteboard;
class View;
class Window;

// The operations a drag may do, as a bit mask in the platform's layout.
enum DragOperation : unsigned {
    DragOperationNone = 0,
    DragOperationCopy = 1,
    DragOperationLink = 2,
    DragOperationGeneric = 4,
    DragOperationPrivate = 8,
    DragOperationMove = 16,
    DragOperationDelete = 32,
    DragOperationEvery = 0xffffffffu,
};

unsigned dragOperationsFromQt(Qt::DropActions actions);
Qt::DropActions qtDropActionsFromOperations(unsigned operations);
// The one Qt action that stands for an answered operation (Copy before Move before Link).
Qt::DropAction qtDropActionFromOperation(unsigned operation);

// What a drag destination learns of a drag: where the pointer is (window base coordinates), what the
// pasteboard carries, what the source allows, and the source view when the drag started in this program.
class DraggingInfo
{
public:
    DraggingInfo(std::shared_ptr<const Pasteboard> pasteboard, unsigned sourceOperationMask, View *source = nullptr);

    QPointF draggingLocation() const { return m_location; }
    void setDraggingLocation(const QPointF &location) { m_location = location; }
    Window *draggingDestinationWindow() const;
    void setDraggingDestinationWindow(Window *window);

    const Pasteboard &draggingPasteboard() const { return *m_pasteboard; }
    unsigned draggingSourceOperationMask() const { return m_mask; }
    View *draggingSource() const;
    // Changes with every drag, so a destination can tell one drag from the next.
    int draggingSequenceNumber() const { return m_sequence; }

    // What the destination answered when the drag entered it: the answer of destinations that do not
    // answer the updates themselves.
    unsigned enteredOperation() const { return m_entered; }
    void setEnteredOperation(unsigned operation) { m_entered = operation; }

private:
    std::shared_ptr<const Pasteboard> m_pasteboard;
    unsigned m_mask;
    // Guarded: the source or the window may go while the drag is under way.
    QPointer<QObject> m_source;
    QPointF m_location;
    QPointer<QObject> m_window;
    int m_sequence;
    unsigned m_entered = DragOperationNone;
};

// The optional messages a drag source hears; the default bodies are what "the source does not answer"
// means. Views that start drags through the DragService inherit it to set the operations and to learn
// how the drag ended.
class DraggingSource
{
public:
    virtual ~DraggingSource() = default;
    virtual unsigned draggingSourceOperationMaskForLocal(bool /*isLocal*/) const { return DragOperationCopy; }
    virtual bool ignoreModifierKeysWhileDragging() const { return false; }
    // `screenPoint` is where the pointer was let go, in screen coordinates.
    virtual void draggedImageEndedAt(const QPointF & /*screenPoint*/, unsigned /*operation*/) { }
};

} // namespace platform
