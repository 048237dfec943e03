#pragma once

#include "GridPlaces.h"
#include "MainViewSwitch.h"

#include <ItemList.h>
#include <Photo.h>
#include <Record.h>

#include <QList>
#include <QPointer>

#include <memory>

class GenericSinglePhotoDelegate;
class GridsShell;
class KXFilmstrip;
class KXSinglePhotoView;
class TaggingController;

namespace platform {
class View;
}

// The main window's two single-photo views (the photo mode's and the tagging view) with their filmstrips:
// wires them together, feeds the strips and switches the window to and from them.
class SinglePhotoViews
{
public:
    SinglePhotoViews(MainViewSwitch &viewSwitch, const GridPlaces &places, GridsShell &shell);
    ~SinglePhotoViews();

    KXSinglePhotoView *photoView() const;
    KXSinglePhotoView *taggerView() const;
    // The tag grid's controller names the faces of both views.
    void setTagViewDelegate(TaggingController *controller);

    // The photo strip lists the photo grid's photos; the face strip every face not in the trash whose
    // picture is ready.
    void reload(const ItemList &photos, const ItemList &faces);

    // Entering a view: the photo strip on the grid's first selected photo; the face strip on the face
    // grid's first selected face, else where it was, else on the next face without a name.
    void showPhotoSingleImageView(qsizetype gridIndex);
    void showBoxSingleImageView(const RecordPtr &gridFace);
    // Back to the grid of the view's mode.
    void leave(MainViewSwitch::View single);
    // The breadcrumb bar's arrows and trash button in a single view.
    void filmstripStep(bool forward);
    void deletePhoto();
    void windowDidResize();
    // The photo changed how it shows (its picture file was found again): the views and strips that show it
    // draw it anew.
    void setNeedsDisplayForPhoto(const PhotoPtr &photo);

    // What the full-screen browser opens on from the single view in front: its photo, and its strip's
    // photos (a face stands for its photo) with the strip's selected index. Empty without such a view.
    PhotoPtr shownPhoto() const;
    QList<PhotoPtr> stripPhotos() const;
    int stripIndex() const;

private:
    KXSinglePhotoView *currentSingleView() const;

    MainViewSwitch &m_switch;
    QPointer<KXSinglePhotoView> m_photoView;
    QPointer<KXSinglePhotoView> m_taggerView;
    QPointer<KXFilmstrip> m_photoStrip;
    QPointer<KXFilmstrip> m_boxStrip;
    std::unique_ptr<GenericSinglePhotoDelegate> m_photoDelegate;
    std::unique_ptr<GenericSinglePhotoDelegate> m_taggerDelegate;
};
