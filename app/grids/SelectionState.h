#pragma once

#include <Box.h>
#include <Photo.h>

#include <QList>

// What the main views' controllers ask about the main window besides its view: what is selected, whether the
// window shows and whether the import or the face detection runs. Each body is the answer of a program without a
// main window.
class SelectionState
{
public:
    virtual ~SelectionState() = default;

    // The selected photos' files all exist, or all are missing.
    virtual bool allSelectedPhotosEitherExistOrDontExist() const { return true; }
    virtual bool photosAreSelected() const { return false; }
    virtual bool boxesAreSelected() const { return false; }
    virtual QList<BoxPtr> boxesSelected() const { return {}; }
    virtual bool singleBoxIsSelected() const { return false; }
    virtual bool singlePhotoIsSelected() const { return false; }
    virtual bool mainWindowIsVisible() const { return false; }
    // The photo grid's selection, or the photo shown on its own.
    virtual QList<PhotoPtr> photosSelected() const { return {}; }
    virtual bool importRunning() const { return false; }
    virtual bool facialDetectionRunning() const { return false; }
};
