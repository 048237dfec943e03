#pragma once

#include <QImage>
#include <QPointF>
#include <QSizeF>

#include <memory>
#include <vector>

namespace platform {

class Pasteboard;
class View;

// What a view asks for when it starts a drag.
struct DragRequest
{
    QImage image;
    // The image's bottom-left corner in the source view's coordinates (flipped or not).
    QPointF at;
    QSizeF offset;
    std::shared_ptr<Pasteboard> pasteboard;
    View *source = nullptr;
    bool slideBack = true;
    Qt::DropActions operations = Qt::CopyAction;
};

// Starts drags for views. The shared service runs drags on QDrag; tests install a fake instead, because a
// real drag needs a user (and Qt's offscreen platform ends it at once).
class DragService
{
public:
    virtual ~DragService() = default;

    // Runs the drag to its end and answers what the destination did (Qt::IgnoreAction when nothing).
    virtual Qt::DropAction dragImage(const DragRequest &request) = 0;

    // The usual call of a view; the pasteboard must not be null. A source that is a DraggingSource sets the
    // operations and hears where and how the drag ended.
    Qt::DropAction dragImage(const QImage &image, QPointF at, QSizeF offset, std::shared_ptr<Pasteboard> pasteboard,
                             View *source, bool slideBack);

    static DragService &shared();
    // Installs a replacement; nullptr restores the service on QDrag. The caller keeps ownership.
    static void setShared(DragService *service);
};

// The service on QDrag.
class QtDragService : public DragService
{
public:
    using DragService::dragImage;
    Qt::DropAction dragImage(const DragRequest &request) override;
};

// A fake for tests: records each request and answers a set action, without running a drag.
class RecordingDragService : public DragService
{
public:
    // Installs itself as the shared service for its lifetime.
    RecordingDragService();
    ~RecordingDragService() override;
    RecordingDragService(const RecordingDragService &) = delete;
    RecordingDragService &operator=(const RecordingDragService &) = delete;

    using DragService::dragImage;
    Qt::DropAction dragImage(const DragRequest &request) override;

    std::vector<DragRequest> requests;
    Qt::DropAction answer = Qt::CopyAction;

private:
    DragService *m_previous = nullptr;
};

} // namespace platform
