#pragma once

#include "GridGeometry.h"

#include <Box.h>
#include <DraggingInfo.h>
#include <Image.h>

#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <memory>

class MUPhotoView;
namespace platform {
class Menu;
}

// What a grid asks of its controller, and what it tells it. Every body is the answer of a controller that
// does not implement the call: no content, no drag, nothing removed. A controller that goes away leaves
// the grids it served without a delegate.
class MUPhotoViewDelegate
{
public:
    virtual ~MUPhotoViewDelegate();

    // Content, when no content array is bound.
    virtual qsizetype photoCountForPhotoView(MUPhotoView *) { return 0; }
    virtual platform::Image photoViewPhotoAtIndex(MUPhotoView *, qsizetype) { return {}; }
    virtual IndexSet selectionIndexesForPhotoView(MUPhotoView *) { return {}; }

    // Drags the grid starts.
    virtual unsigned photoViewDraggingSourceOperationMaskForLocal(MUPhotoView *, bool) { return 0; }
    virtual QStringList pasteboardDragTypesForPhotoView(MUPhotoView *) { return {}; }
    virtual QVariant photoViewPasteboardDataForPhotosAtIndexesDataType(MUPhotoView *, const IndexSet &, const QString &)
    {
        return {};
    }

    virtual void photoViewDoubleClickOnPhotoAtIndex(MUPhotoView *, qsizetype) { }
    // Whether the selected photos' files all exist or all are missing (a context menu needs one or the other).
    virtual bool photoViewSelectedFilesAllExistOrAllMissing(MUPhotoView *) { return true; }
    // The answer names the cells really removed.
    virtual IndexSet photoViewWillRemovePhotosAtIndexes(MUPhotoView *, const IndexSet &) { return {}; }
    virtual void photoViewDidRemovePhotosAtIndexes(MUPhotoView *, const IndexSet &) { }

    // Face boxes.
    virtual QList<BoxPtr> photoViewWillRemoveBoundingBoxes(MUPhotoView *, const QList<BoxPtr> &) { return {}; }
    virtual void photoViewDidRemoveBoundingBoxes(MUPhotoView *, const QList<BoxPtr> &) { }
    virtual void photoViewDoubleClickOnBoundingBox(MUPhotoView *, const BoxPtr &) { }

    // Drops on the grid, forwarded as they come.
    virtual unsigned draggingEntered(const platform::DraggingInfo &) { return platform::DragOperationNone; }
    virtual unsigned draggingUpdated(const platform::DraggingInfo &) { return platform::DragOperationNone; }
    virtual bool prepareForDragOperation(const platform::DraggingInfo &) { return false; }
    virtual bool performDragOperation(const platform::DraggingInfo &) { return false; }
    virtual void concludeDragOperation(const platform::DraggingInfo &) { }

    // The grid's context menu, asked for once; none by default.
    virtual std::shared_ptr<platform::Menu> menuForPhotoView(MUPhotoView *) { return {}; }

private:
    friend class MUPhotoView;
    QList<QPointer<MUPhotoView>> m_grids;
};
