#include "GridController.h"

#include <MUPhotoView.h>
#include <Pasteboard.h>
#include <Record.h>

GridController::GridController(QString pasteboardType, TaggingController *tagViewDelegate)
    : m_tagViewDelegate(tagViewDelegate)
    , m_pasteboardType(std::move(pasteboardType))
{ }

unsigned GridController::photoViewDraggingSourceOperationMaskForLocal(MUPhotoView *, bool)
{
    return platform::DragOperationCopy;
}

QStringList GridController::pasteboardDragTypesForPhotoView(MUPhotoView *)
{
    return {m_pasteboardType};
}

QVariant GridController::photoViewPasteboardDataForPhotosAtIndexesDataType(MUPhotoView *grid, const IndexSet &indexes,
                                                                           const QString &)
{
    return objectIdsOf(grid->itemsAtIndexes(indexes));
}

IndexSet GridController::photoViewWillRemovePhotosAtIndexes(MUPhotoView *, const IndexSet &indexes)
{
    return indexes;
}

bool GridController::validateMenuItem(platform::MenuItem *item)
{
    return item && validate(item->representedObject().toString());
}
