#pragma once

#include "MUPhotoViewDelegate.h"
#include "TaggingController.h"

#include <ActionTarget.h>
#include <MenuItem.h>

#include <QString>

// What the photo grid's and the face grid's controllers share: a drag copies the record identifiers of the
// dragged cells under the grid's own pasteboard type, the cells the user removes are the ones asked for, and
// a context-menu item is valid when the action it carries applies now.
class GridController : public MUPhotoViewDelegate, public platform::ActionTarget
{
public:
    unsigned photoViewDraggingSourceOperationMaskForLocal(MUPhotoView *, bool) override;
    QStringList pasteboardDragTypesForPhotoView(MUPhotoView *) override;
    QVariant photoViewPasteboardDataForPhotosAtIndexesDataType(MUPhotoView *grid, const IndexSet &indexes,
                                                               const QString &type) override;
    IndexSet photoViewWillRemovePhotosAtIndexes(MUPhotoView *, const IndexSet &indexes) override;
    bool validateMenuItem(platform::MenuItem *item) override;

    // Whether the menu action (by the name the menus carry, e.g. "menuItemDeleteBox:") applies now.
    virtual bool validate(const QString &action) const = 0;

protected:
    // Faces are named through the tagging controller, which may be absent.
    GridController(QString pasteboardType, TaggingController *tagViewDelegate);

    TaggingController *m_tagViewDelegate;

private:
    QString m_pasteboardType;
};
