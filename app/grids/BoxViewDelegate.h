#pragma once

#include "MUPhotoViewDelegate.h"
#include "TaggingController.h"

#include <ActionTarget.h>
#include <Menu.h>
#include <MenuItem.h>

#include <QPointer>

class BoxView;
class GridsShell;

// The face grid's controller: a double click opens the face in the single-photo view, Delete removes the
// selected faces from their photos (one undoable step), and the grid's menu names, shows or deletes them.
class BoxViewDelegate : public MUPhotoViewDelegate, public platform::ActionTarget
{
public:
    BoxViewDelegate(BoxView *grid, TaggingController *tagViewDelegate, GridsShell &shell);

    void buildMenu();

    unsigned photoViewDraggingSourceOperationMaskForLocal(MUPhotoView *, bool) override;
    QStringList pasteboardDragTypesForPhotoView(MUPhotoView *) override;
    QVariant photoViewPasteboardDataForPhotosAtIndexesDataType(MUPhotoView *, const IndexSet &indexes,
                                                               const QString &type) override;
    void photoViewDoubleClickOnPhotoAtIndex(MUPhotoView *, qsizetype) override;
    IndexSet photoViewWillRemovePhotosAtIndexes(MUPhotoView *, const IndexSet &indexes) override;
    void photoViewDidRemovePhotosAtIndexes(MUPhotoView *, const IndexSet &indexes) override;

    void perform(const QString &action);
    bool validate(const QString &action) const;
    bool validateMenuItem(platform::MenuItem *item) override;

private:
    QPointer<BoxView> m_boxGrid;
    TaggingController *m_tagViewDelegate;
    GridsShell &m_shell;
};
