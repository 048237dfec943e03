#pragma once

#include <Box.h>

#include <QList>

namespace platform {
class View;
}

// What the main views' controllers ask about the main window: which main view is in front and what is
// selected. Each body is the answer of a program without a main window.
class MainViewState
{
public:
    virtual ~MainViewState() = default;

    // Which kind of main view is in front, and the view itself (null when none is).
    virtual bool isPhotoView() const { return false; }
    virtual bool isBoxView() const { return false; }
    virtual bool isSingleImageView() const { return false; }
    virtual platform::View *currentView() const { return nullptr; }
    // The selected photos' files all exist, or all are missing.
    virtual bool allSelectedPhotosEitherExistOrDontExist() const { return true; }
    virtual bool photosAreSelected() const { return false; }
    virtual bool boxesAreSelected() const { return false; }
    virtual QList<BoxPtr> boxesSelected() const { return {}; }
    virtual bool singleBoxIsSelected() const { return false; }
    virtual bool singlePhotoIsSelected() const { return false; }
    virtual bool mainWindowIsVisible() const { return false; }
};
