#pragma once

#include <DraggingDestination.h>
#include <KXBackgroundView.h>

// The welcome view of a new library, which asks where the photos are to come from. Files and folders dragged
// onto it are the answer too: it hands drags to the drop target given to it, and takes the types it takes.
class LibrarySetupView : public KXBackgroundView, public platform::DraggingDestination
{
    Q_OBJECT

public:
    explicit LibrarySetupView(const QRectF &frame = QRectF());

    // Not owned; it must outlive the view or be taken back with nullptr.
    void setDropTarget(platform::DraggingDestination *target);

    unsigned draggingEntered(const platform::DraggingInfo &info) override;
    unsigned draggingUpdated(const platform::DraggingInfo &info) override;
    void draggingExited(const platform::DraggingInfo &info) override;
    bool prepareForDragOperation(const platform::DraggingInfo &info) override;
    bool performDragOperation(const platform::DraggingInfo &info) override;
    void concludeDragOperation(const platform::DraggingInfo &info) override;

private:
    platform::DraggingDestination *m_dropTarget = nullptr;
};
