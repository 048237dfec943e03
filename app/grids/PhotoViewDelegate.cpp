/*
 * Turns double clicks, deletions, file drops and context-menu choices on the photo grid into calls
 * on the shared ObjectManager and the GridsShell. The menus built here carry action names; a
 * chosen item comes back through perform, and validate answers for the same names whether the
 * action applies now. Selected photos come either from the shell or straight from the grid, and
 * selected boxes from the library or, in part of validate, from the shell, so the source an action
 * uses decides what it touches. Dropped files go to the FileDropImport member, which asks the
 * shell whether an import runs and hands it the paths.
 */
#include "PhotoViewDelegate.h"

#include "ContextMenus.h"

#include "GridsShell.h"
#include "PhotoView.h"

#include <MainThread.h>
#include <ObjectManager.h>
#include <Pasteboard.h>
#include <UserDefaults.h>

#include <QCoreApplication>

namespace {

ObjectManager &library()
{
    return ObjectManager::sharedManager();
}

// The context string is part of the lookup key: with another one, translate finds no entry and
// returns the English source text.
QString tr(const char *text)
{
    return QCoreApplication::translate("PhotoViewDelegate", text);
}

} // namespace

// The shell is kept by reference and also captured by reference in both drop callbacks, so it must
// outlive this object. The grid may be null; then no drag types are registered.
PhotoViewDelegate::PhotoViewDelegate(PhotoView *grid, TaggingController *tagViewDelegate, GridsShell &shell)
    : GridController(platform::Pasteboard::photoType, tagViewDelegate)
    , m_photoGrid(grid)
    , m_shell(shell)
    , m_fileDrop([&shell] { return shell.importRunning(); },
                 [&shell](const QStringList &paths) { shell.importPaths(paths); })
{
    if (grid)
        grid->registerForDraggedTypes(m_fileDrop.registeredDraggedTypes());
}

// --- Grid protocol

void PhotoViewDelegate::photoViewDoubleClickOnPhotoAtIndex(MUPhotoView *, qsizetype)
{
    m_shell.showPhotoSingleImageView();
}

bool PhotoViewDelegate::photoViewSelectedFilesAllExistOrAllMissing(MUPhotoView *)
{
    return m_shell.allSelectedPhotosEitherExistOrDontExist();
}

// Looks the photos up by index while the grid still holds them. Items that are not a Photo fail
// the cast and are skipped, and the library isn't called when nothing is left.
void PhotoViewDelegate::photoViewDidRemovePhotosAtIndexes(MUPhotoView *grid, const IndexSet &indexes)
{
    QList<PhotoPtr> photos;
    for (qsizetype index : indexes)
        if (auto photo = std::dynamic_pointer_cast<Photo>(grid->itemAtIndex(index)))
            photos.append(photo);
    if (!photos.isEmpty())
        library().movePhotosToTrash(photos);
}

// What is removed is the library's current box selection; the list passed in is only handed back
// unchanged.
QList<BoxPtr> PhotoViewDelegate::photoViewWillRemoveBoundingBoxes(MUPhotoView *, const QList<BoxPtr> &boxes)
{
    library().removeBoxesFromPhotos(library().selectedBoxes());
    return boxes;
}

// --- Drops from the file manager

unsigned PhotoViewDelegate::draggingEntered(const platform::DraggingInfo &info)
{
    return m_fileDrop.draggingEntered(info);
}

unsigned PhotoViewDelegate::draggingUpdated(const platform::DraggingInfo &info)
{
    return m_fileDrop.draggingUpdated(info);
}

bool PhotoViewDelegate::prepareForDragOperation(const platform::DraggingInfo &info)
{
    return m_fileDrop.prepareForDragOperation(info);
}

bool PhotoViewDelegate::performDragOperation(const platform::DraggingInfo &info)
{
    return m_fileDrop.performDragOperation(info);
}

// --- Menus

std::shared_ptr<platform::Menu> PhotoViewDelegate::makeMenu(const QList<QPair<QString, QString>> &titledActions)
{
    // The callback holds a plain `this`, so the menu must not fire after the delegate is gone.
    // Each item's tag travels along because the rating needs it.
    return ContextMenus::makeMenu(this, titledActions,
                                  [this](const QString &action, int tag) { perform(action, tag); });
}

void PhotoViewDelegate::buildMenus()
{
    if (!m_photoGrid)
        return;
    auto photoMenu = makeMenu({{tr("Show Full Size"), QStringLiteral("menuItemShowFullSize:")},
                               {tr("Show in File Manager"), QStringLiteral("menuItemShowFile:")},
                               {tr("Show Related Photos"), QStringLiteral("menuItemShowRelated:")},
                               {QString(), QString()},
                               {tr("Rotate Clockwise"), QStringLiteral("menuItemRotateClockwise:")},
                               {tr("Rotate Counter-Clockwise"), QStringLiteral("menuItemRotateCounterClockwise:")},
                               {tr("Untag Photos"), QStringLiteral("menuItemUntagPhotos:")},
                               {tr("Find Faces"), QStringLiteral("menuItemFaceDetectPhoto:")},
                               {tr("Skip Finding Faces"), QStringLiteral("menuItemDequeueFaceDetectPhoto:")},
                               {QString(), QString()},
                               {tr("Move to Trash"), QStringLiteral("menuItemDeletePhoto:")}});
    // The rating item is made apart from the title list but reports to the same perform, with its
    // value in the tag.
    auto ratingItem = ContextMenus::ratingItem(this, [this](const QString &action, int tag) { perform(action, tag); });
    // The position counts the empty pair too: three Show items at 0 to 2, the empty pair at 3, so
    // the rating lands at 4, just ahead of Rotate Clockwise. Adding or removing an entry above it
    // means changing this number.
    photoMenu->insertItem(ratingItem, 4);
    auto missingMenu = makeMenu({{tr("Locate Photo..."), QStringLiteral("menuItemLocateLostPhoto:")},
                                 {tr("Remove from Library"), QStringLiteral("menuItemRemoveLostPhoto:")}});
    auto boxMenu = makeMenu({{tr("Name This Face..."), QStringLiteral("menuItemAddNewTag:")},
                             {tr("Show Photo Full Size"), QStringLiteral("menuItemShowPhotoFullSize:")},
                             {QString(), QString()},
                             {tr("Delete Face"), QStringLiteral("menuItemDeleteBox:")}});
    auto tagMenu = makeMenu({{tr("Tag Info"), QStringLiteral("menuItemTagInfo:")},
                             {tr("Show Photo Full Size"), QStringLiteral("menuItemShowPhotoFullSize:")},
                             {tr("Untag Face"), QStringLiteral("menuItemUntagBox:")},
                             {QString(), QString()},
                             {tr("Delete Face"), QStringLiteral("menuItemDeleteBox:")}});
    m_photoGrid->setMenus(photoMenu, missingMenu, boxMenu, tagMenu);
}

QList<PhotoPtr> PhotoViewDelegate::photosSelected() const
{
    return m_shell.photosSelected();
}

// Unlike photosSelected, which asks the shell, this reads the grid alone. It gives an empty list
// once the grid is gone and drops items that are not a Photo.
QList<PhotoPtr> PhotoViewDelegate::gridSelectedPhotos() const
{
    QList<PhotoPtr> photos;
    if (m_photoGrid)
        for (const auto &item : m_photoGrid->selectedPhotos())
            if (auto photo = std::dynamic_pointer_cast<Photo>(item))
                photos.append(photo);
    return photos;
}

// Null when the grid has no selected photo, so callers test the result before using it.
PhotoPtr PhotoViewDelegate::firstGridPhoto() const
{
    const QList<PhotoPtr> photos = gridSelectedPhotos();
    return photos.isEmpty() ? nullptr : photos.first();
}

// Runs the action whose name matches; an unknown name does nothing. The conditions are tested
// again here rather than left to validate, since perform is public and can be called without it.
// The box list is read once, before the action changes the library.
void PhotoViewDelegate::perform(const QString &action, int senderTag)
{
    GridsShell &shell = m_shell;
    const QList<BoxPtr> boxes = library().selectedBoxes();
    if (action == QLatin1String("menuItemTagInfo:")) {
        if (boxes.size() == 1 && boxes.first()->isTagged()) {
            // The tag is selected in the tag grid before the shell's Tag Info command runs, which
            // is given no tag of its own.
            if (m_tagViewDelegate)
                m_tagViewDelegate->selectTagInTagGrid(boxes.first()->tag());
            shell.menuItemTagInfo();
        }
    } else if (action == QLatin1String("menuItemAddNewTag:")) {
        if (m_tagViewDelegate)
            m_tagViewDelegate->processSelectedBoxes();
    } else if (action == QLatin1String("menuItemUntagPhotos:")) {
        library().untagPhotos(photosSelected());
        // The alert waits for the next turn of the main thread, so this action has returned before
        // it shows. The shell may be destroyed in between, hence the QPointer and the test inside
        // the callback.
        if (platform::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("KXPrefUndoAlertsCheckBox")))
            platform::MainThread::performOnNextTurn([later = QPointer<GridsShell>(&shell)] {
                if (later)
                    later->showAlertWithType(QStringLiteral("KXAlertSpecificTypeUntagPhotosUndo"), {});
            });
    } else if (action == QLatin1String("menuItemSetRating:")) {
        shell.menuItemSetRating(senderTag);
    } else if (action == QLatin1String("menuItemRotateClockwise:")) {
        shell.menuItemRotateClockwise();
    } else if (action == QLatin1String("menuItemRotateCounterClockwise:")) {
        shell.menuItemRotateCounterClockwise();
    } else if (action == QLatin1String("menuItemShowFullSize:")
               || action == QLatin1String("menuItemShowPhotoFullSize:")) {
        shell.showPhotoSingleImageView();
    } else if (action == QLatin1String("menuItemUntagBox:")) {
        // Only the first selected box is untagged; validate offers the action for a single box.
        if (!boxes.isEmpty() && boxes.first()->isTagged())
            library().removeBoxFromTag(boxes.first(), boxes.first()->tag(), nullptr);
    } else if (action == QLatin1String("menuItemDeletePhoto:")) {
        // Takes the grid's selection, not the shell's, so the photos trashed are the ones selected
        // in the grid.
        const QList<PhotoPtr> photos = gridSelectedPhotos();
        if (!photos.isEmpty())
            library().movePhotosToTrash(photos);
    } else if (action == QLatin1String("menuItemDeleteBox:")) {
        // Goes through the grid's own delete instead of calling the library here.
        if (m_photoGrid)
            m_photoGrid->deleteBackward();
    } else if (action == QLatin1String("menuItemFaceDetectPhoto:")) {
        for (const PhotoPtr &photo : photosSelected()) {
            // A photo already searched loses its mark so that it counts as not yet searched. The
            // queue test below keeps a photo from being queued twice when the action is repeated.
            if (photo->faceDetected())
                photo->setFaceDetected(false);
            if (!library().faceDetectQueue().contains(photo))
                library().faceDetectQueue().append(photo);
        }
        if (m_photoGrid)
            m_photoGrid->redrawVisibleRect();
        // A run in progress is not started a second time; the photos have just been added to the
        // queue.
        if (!m_shell.facialDetectionRunning())
            shell.detectFacesInBackground();
    } else if (action == QLatin1String("menuItemDequeueFaceDetectPhoto:")) {
        // Skipping means marking the photos as already searched; the queue itself isn't changed
        // here. Find Faces clears the mark again.
        for (const PhotoPtr &photo : photosSelected())
            if (!photo->faceDetected())
                photo->setFaceDetected(true);
        if (m_photoGrid)
            m_photoGrid->redrawVisibleRect();
    } else if (action == QLatin1String("menuItemLocateLostPhoto:")) {
        // Two separate answers are needed: the shell says that a single photo is selected, the
        // grid supplies it, and the grid may have none.
        if (shell.singlePhotoIsSelected())
            if (PhotoPtr photo = firstGridPhoto())
                shell.locateLostPhoto(photo);
    } else if (action == QLatin1String("menuItemRemoveLostPhoto:")) {
        if (shell.singlePhotoIsSelected())
            if (PhotoPtr photo = firstGridPhoto())
                library().deletePhotoFromLibrary(photo);
    } else if (action == QLatin1String("menuItemShowRelated:")) {
        if (PhotoPtr photo = firstGridPhoto()) {
            shell.appendTagsToVisualSearch(photo->tags().allObjects());
        }
    } else if (action == QLatin1String("menuItemShowFile:")) {
        if (PhotoPtr photo = firstGridPhoto())
            shell.selectFileInFileManager(photo->imagePath());
    }
}

// Decides by name whether an action applies to the present selection. Names handled by no branch
// fall through to the last line, which asks only whether the main window shows.
bool PhotoViewDelegate::validate(const QString &action) const
{
    const GridsShell &shell = m_shell;
    const QList<BoxPtr> boxes = shell.boxesSelected();
    const QList<BoxPtr> libraryBoxes = library().selectedBoxes();
    if (action == QLatin1String("menuItemTagInfo:"))
        return shell.singleBoxIsSelected() && !boxes.isEmpty() && boxes.first()->isTagged();
    if (action == QLatin1String("menuItemAddNewTag:") || action == QLatin1String("menuItemDeleteBox:"))
        return shell.boxesAreSelected();
    if (action == QLatin1String("menuItemUntagPhotos:"))
        return !photosSelected().isEmpty();
    if (action == QLatin1String("menuItemSetRating:") || action == QLatin1String("menuItemRotateClockwise:")
        || action == QLatin1String("menuItemRotateCounterClockwise:"))
        return shell.validateMenuItem(action);
    if (action == QLatin1String("menuItemShowFile:") || action == QLatin1String("menuItemShowFullSize:")
        || action == QLatin1String("menuItemShowRelated:") || action == QLatin1String("menuItemLocateLostPhoto:")
        || action == QLatin1String("menuItemRemoveLostPhoto:"))
        return shell.singlePhotoIsSelected();
    if (action == QLatin1String("menuItemShowPhotoFullSize:")) {
        if (!shell.boxesAreSelected() || libraryBoxes.isEmpty())
            return false;
        // The selected boxes must all lie on one photo, as only one can be shown full size. Two
        // boxes on photo A pass; one on A and one on B do not. The empty list was turned away
        // above, so first() is valid.
        const PhotoPtr first = libraryBoxes.first()->photo();
        return std::all_of(libraryBoxes.begin(), libraryBoxes.end(),
                           [&](const BoxPtr &box) { return box->photo() == first; });
    }
    if (action == QLatin1String("menuItemUntagBox:"))
        return shell.singleBoxIsSelected() && !libraryBoxes.isEmpty() && libraryBoxes.first()->isTagged();
    if (action == QLatin1String("menuItemDeletePhoto:"))
        return shell.photosAreSelected();
    const QList<PhotoPtr> photos = photosSelected();
    // One photo worth searching is enough. A selection of one unsearched photo already in the
    // queue gives false; adding a photo that was searched before gives true.
    if (action == QLatin1String("menuItemFaceDetectPhoto:"))
        return std::any_of(photos.begin(), photos.end(), [](const PhotoPtr &photo) {
            return photo->faceDetected() || !library().faceDetectQueue().contains(photo);
        });
    if (action == QLatin1String("menuItemDequeueFaceDetectPhoto:"))
        return std::any_of(photos.begin(), photos.end(), [](const PhotoPtr &photo) { return !photo->faceDetected(); });
    return shell.mainWindowIsVisible();
}
