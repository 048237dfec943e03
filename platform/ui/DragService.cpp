/*
 * Turns a view's drag call into a DragRequest and passes it to the installed service, or to the
 * QDrag one when none is installed. The convenience overload asks a DraggingSource for its allowed
 * operations before the drag and reports the outcome afterwards; the virtual overload does the
 * dragging.
 */
#include "DragService.h"

#include "Application.h"
#include "DraggingInfo.h"
#include "Pasteboard.h"
#include "View.h"
#include "Window.h"

#include <QCursor>
#include <QDrag>
#include <QMimeData>
#include <QPixmap>

namespace platform {

namespace {

DragService *installedService = nullptr;

// The image's top-left corner in the source widget's Qt pixels.
QPointF imageTopLeftInQt(const DragRequest &request)
{
    // The size in points, not pixels: an image 64 pixels wide with a device pixel ratio of 2
    // counts as 32.
    const QSizeF size = request.image.deviceIndependentSize();
    const QPointF at = request.at + QPointF(request.offset.width(), request.offset.height());
    // `at` is the bottom-left corner, so in a flipped view, where y grows downwards, the rect
    // starts one height above it: y 50 and height 30 give 20 to 50.
    const QRectF rect = request.source->isFlipped()
        ? QRectF(at.x(), at.y() - size.height(), size.width(), size.height())
        : QRectF(at, size);
    return request.source->rectToQt(rect).topLeft();
}

} // namespace

Qt::DropAction DragService::dragImage(const QImage &image, QPointF at, QSizeF offset,
                                      std::shared_ptr<Pasteboard> pasteboard, View *source, bool slideBack)
{
    DragRequest request;
    request.image = image;
    request.at = at;
    request.offset = offset;
    request.pasteboard = std::move(pasteboard);
    request.source = source;
    request.slideBack = slideBack;
    auto *dragSource = dynamic_cast<DraggingSource *>(source);
    if (!dragSource)
        return dragImage(request);
    // Qt cannot tell a destination in this program from one outside it, so both masks are offered.
    const unsigned mask = dragSource->draggingSourceOperationMaskForLocal(true)
        | dragSource->draggingSourceOperationMaskForLocal(false);
    request.operations = qtDropActionsFromOperations(mask);
    // With no operation allowed no drag is started, but the source still hears that it ended.
    const Qt::DropAction action = request.operations ? dragImage(request) : Qt::IgnoreAction;
    dragSource->draggedImageEndedAt(Application::shared().mouseLocation(), dragOperationsFromQt(action) & mask);
    return action;
}

DragService &DragService::shared()
{
    static QtDragService qtService;
    return installedService ? *installedService : qtService;
}

void DragService::setShared(DragService *service)
{
    installedService = service;
}

Qt::DropAction QtDragService::dragImage(const DragRequest &request)
{
    if (!request.source || !request.pasteboard)
        return Qt::IgnoreAction;
    auto *drag = new QDrag(request.source);
    // QDrag takes ownership of the MIME data, hence the release().
    drag->setMimeData(request.pasteboard->copyMimeData().release());
    if (!request.image.isNull()) {
        drag->setPixmap(QPixmap::fromImage(request.image));
        const QPointF pointer = request.source->mapFromGlobal(QCursor::pos());
        // The hot spot is the pointer's place within the image: pointer (60, 40) and image corner
        // (50, 30) give (10, 10).
        drag->setHotSpot((pointer - imageTopLeftInQt(request)).toPoint());
    }
    // Qt has no slide-back animation; a refused drag simply ends.
    const Qt::DropAction action = drag->exec(request.operations, Qt::CopyAction);
    drag->deleteLater();
    return action;
}

// Remembers the service it replaces, so recorders can be nested; they must be destroyed in reverse
// order of creation.
RecordingDragService::RecordingDragService()
    : m_previous(installedService)
{
    setShared(this);
}

RecordingDragService::~RecordingDragService()
{
    setShared(m_previous);
}

Qt::DropAction RecordingDragService::dragImage(const DragRequest &request)
{
    // The copy shares ownership of the pasteboard, so a test can still read it after the caller
    // has let go.
    requests.push_back(request);
    return answer;
}

} // namespace platform
