#pragma once

#include <Box.h>
#include <Photo.h>
#include <Tag.h>

#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace platform {
class View;
}

// What the main views' controllers ask of the program and the commands they hand up to it. MainGrids
// answers for the main window and hands itself to every controller it builds; each body is the answer of a
// program without a main window.
class GridsShell : public QObject
{
public:
    // Which kind of main view is in front.
    virtual bool isPhotoView() const { return false; }
    virtual bool isBoxView() const { return false; }
    virtual bool isSingleImageView() const { return false; }
    // The selected photos' files all exist, or all are missing.
    virtual bool allSelectedPhotosEitherExistOrDontExist() const { return true; }
    virtual bool photosAreSelected() const { return false; }
    virtual bool boxesAreSelected() const { return false; }
    virtual QList<BoxPtr> boxesSelected() const { return {}; }
    virtual bool singleBoxIsSelected() const { return false; }
    virtual bool singlePhotoIsSelected() const { return false; }
    virtual bool mainWindowIsVisible() const { return false; }

    // View switching and the workers.
    virtual void showPhotoSingleImageView() { }
    virtual void showBoxSingleImageView() { }
    // Leaves a single-photo view for the grid of its mode (the sender is the single-photo view).
    virtual void switchMainView(platform::View *sender) { (void)sender; }
    virtual void detectFacesInBackground() { }
    // Imports the files and folders on a worker of its own.
    virtual void loadFromHD(const QStringList &paths) { (void)paths; }
    virtual void showAlertWithType(const QString &type, const QVariantMap &extraUserInfo)
    {
        (void)type, (void)extraUserInfo;
    }

    // Menu commands that belong to the menu bar, with the item's tag where it carries a value.
    virtual void menuItemTagInfo() { }
    // The tag grid's size (0 small, 1 medium, 2 large) and whether it shows names.
    virtual void menuItemTagSize(int size) { (void)size; }
    virtual void menuItemTagDetails() { }
    virtual void menuItemSetRating(int rating) { (void)rating; }
    virtual void menuItemRotateClockwise() { }
    virtual void menuItemRotateCounterClockwise() { }
    virtual void menuItemRemoveFromTrash() { }
    virtual void menuItemEmptyFromTrash() { }
    virtual void menuItemEmptyTrash() { }
    // The menu bar's own validation of one of its commands (named by the action).
    virtual bool validateMenuItem(const QString &action) const
    {
        (void)action;
        return mainWindowIsVisible();
    }
    // The check mark the menu bar gives one of its option commands with the item's tag: 1 on, 0 off.
    virtual int menuItemState(const QString &action, int tag) const
    {
        (void)action;
        (void)tag;
        return 0;
    }
    // The tags join the visual-search tray.
    virtual void appendTagsToVisualSearch(const QList<TagPtr> &tags) { (void)tags; }
    // The desktop's file manager shows the file.
    virtual void selectFileInFileManager(const QString &path) { (void)path; }
    // The user picks a picture file for a photo whose file is missing.
    virtual void locateLostPhoto(const PhotoPtr &photo) { (void)photo; }
};
