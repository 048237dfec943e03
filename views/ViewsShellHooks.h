#pragma once

#include <Seam.h>

#include <Box.h>
#include <Photo.h>
#include <Tag.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

namespace platform {
class View;
}

// What the grids, the popup and the speed dial ask of the application controller beyond the chrome's
// questions (KXShellHooks) and the library's (ShellHooks). The shell installs its controller at start-up;
// without one every query answers "no" (the redraw switch and the mixed-selection test answer "yes"), the
// beep is the desktop's and every command does nothing.
class ViewsShellHooks : public platform::Seam<ViewsShellHooks>
{
public:
    virtual ~ViewsShellHooks() = default;

    // The grid of the active main view, or null.
    virtual platform::View *currentView() const { return nullptr; }
    // Which kind of main view is in front.
    virtual bool isPhotoView() const { return false; }
    virtual bool isBoxView() const { return false; }
    virtual bool isSingleImageView() const { return false; }
    // Off while the library adds face-detection results in bulk.
    virtual bool kvoRedrawEnabled() const { return true; }
    // The selected photos' files all exist, or all are missing.
    virtual bool allSelectedPhotosEitherExistOrDontExist() const { return true; }
    virtual bool photosAreSelected() const { return false; }
    virtual bool boxesAreSelected() const { return false; }
    virtual QList<BoxPtr> boxesSelected() const { return {}; }
    virtual bool singleBoxIsSelected() const { return false; }
    virtual bool singlePhotoIsSelected() const { return false; }
    virtual bool mainWindowIsVisible() const { return false; }

    // The system beep (the named feedback sounds go through the event-sound service).
    virtual void beep();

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

    // Menu commands that belong to the application controller, with the item's tag where it carries a value.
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
    // The application controller's own validation of one of its commands (named by the action).
    virtual bool validateMenuItem(const QString &action) const
    {
        (void)action;
        return mainWindowIsVisible();
    }
    // The check mark the application controller gives one of its option commands with the item's tag: 1 on,
    // 0 off.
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
    // The user picks a picture file for a photo whose file is missing; the answer is empty on cancel.
    virtual void locateLostPhoto(const PhotoPtr &photo) { (void)photo; }

    static constexpr const char *SeamName = "the views' shell hooks (ViewsShellHooks)";

    // "KXPrefSoundCheckBox" on: the named sound plays through the event-sound service, or the beep sounds.
    static void playSoundIfEnabled(const QString &name);
    static void beepIfEnabled();
};
