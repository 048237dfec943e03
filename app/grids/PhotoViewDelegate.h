#pragma once

#include "FileDropImport.h"
#include "GridController.h"

#include <Menu.h>
#include <Photo.h>

#include <QPointer>

class GridsShell;
class PhotoView;

// The photo grid's controller: what its drags carry, what a double click and the Delete key mean, picture
// files dropped from the file manager, and the actions of the grid's four context menus with their
// validation. It keeps no state; every action reads the selection when it runs.
class PhotoViewDelegate : public GridController
{
public:
    PhotoViewDelegate(PhotoView *grid, TaggingController *tagViewDelegate, GridsShell &shell);

    // The grid's four context menus, made once.
    void buildMenus();

    // Grid protocol.
    void photoViewDoubleClickOnPhotoAtIndex(MUPhotoView *, qsizetype) override;
    bool photoViewSelectedFilesAllExistOrAllMissing(MUPhotoView *) override;
    void photoViewDidRemovePhotosAtIndexes(MUPhotoView *, const IndexSet &indexes) override;
    QList<BoxPtr> photoViewWillRemoveBoundingBoxes(MUPhotoView *, const QList<BoxPtr> &boxes) override;

    // Picture files and folders dropped from the file manager.
    unsigned draggingEntered(const platform::DraggingInfo &info) override;
    unsigned draggingUpdated(const platform::DraggingInfo &info) override;
    bool prepareForDragOperation(const platform::DraggingInfo &info) override;
    bool performDragOperation(const platform::DraggingInfo &info) override;

    // The menu actions, by the name the menus carry (e.g. "menuItemUntagPhotos:"); the rating's value is
    // the sender's tag.
    void perform(const QString &action, int senderTag = 0);
    bool validate(const QString &action) const override;

private:
    std::shared_ptr<platform::Menu> makeMenu(const QList<QPair<QString, QString>> &titledActions);
    QList<PhotoPtr> photosSelected() const;
    QList<PhotoPtr> gridSelectedPhotos() const;
    PhotoPtr firstGridPhoto() const;

    QPointer<PhotoView> m_photoGrid;
    GridsShell &m_shell;
    FileDropImport m_fileDrop;
};
