#pragma once

#include "MainViewSwitch.h"

#include <Photo.h>
#include <Tag.h>

#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace platform {
class View;
}

// The commands the main views' controllers hand up to the program: switching views, the workers, alerts,
// the visual-search tray, the file manager and lost photos. Each body is what a program without a main window
// does: nothing. A QObject, so that a command sent on a later turn can see whether its receiver still lives.
class GridCommands : public QObject
{
public:
    virtual void showPhotoSingleImageView() { }
    virtual void showBoxSingleImageView() { }
    // Leaves a single-photo view (PhotoSingle or FaceSingle) for the grid of its mode.
    virtual void switchMainView(MainViewSwitch::View single) { (void)single; }
    virtual void detectFacesInBackground() { }
    // Imports the files and folders: they join the import under way, else one starts for them.
    virtual void importPaths(const QStringList &paths) { (void)paths; }
    virtual void showAlertWithType(const QString &type, const QVariantMap &extraUserInfo)
    {
        (void)type, (void)extraUserInfo;
    }
    // The tags join the visual-search tray.
    virtual void appendTagsToVisualSearch(const QList<TagPtr> &tags) { (void)tags; }
    // The desktop's file manager shows the file.
    virtual void selectFileInFileManager(const QString &path) { (void)path; }
    // The user picks a picture file for a photo whose file is missing.
    virtual void locateLostPhoto(const PhotoPtr &photo) { (void)photo; }
};
