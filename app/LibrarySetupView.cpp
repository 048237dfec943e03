#include "LibrarySetupView.h"

LibrarySetupView::LibrarySetupView(const QRectF &frame)
    : KXBackgroundView(frame)
{ }

void LibrarySetupView::setDropTarget(platform::DraggingDestination *target)
{
    m_dropTarget = target;
    unregisterDraggedTypes();
    if (target)
        registerForDraggedTypes(target->registeredDraggedTypes());
}

unsigned LibrarySetupView::draggingEntered(const platform::DraggingInfo &info)
{
    return m_dropTarget ? m_dropTarget->draggingEntered(info) : platform::DragOperationNone;
}

unsigned LibrarySetupView::draggingUpdated(const platform::DraggingInfo &info)
{
    return m_dropTarget ? m_dropTarget->draggingUpdated(info) : platform::DragOperationNone;
}

void LibrarySetupView::draggingExited(const platform::DraggingInfo &info)
{
    if (m_dropTarget)
        m_dropTarget->draggingExited(info);
}

bool LibrarySetupView::prepareForDragOperation(const platform::DraggingInfo &info)
{
    return m_dropTarget && m_dropTarget->prepareForDragOperation(info);
}

bool LibrarySetupView::performDragOperation(const platform::DraggingInfo &info)
{
    return m_dropTarget && m_dropTarget->performDragOperation(info);
}

void LibrarySetupView::concludeDragOperation(const platform::DraggingInfo &info)
{
    if (m_dropTarget)
        m_dropTarget->concludeDragOperation(info);
}
