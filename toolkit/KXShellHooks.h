#pragma once

#include <Seam.h>

#include <QList>
#include <QString>

#include <memory>

class Photo;

// What the main window's chrome asks of the application shell: which view is current, and the few calls it
// makes back. The shell installs its implementation at start-up; without one every answer is "no" and the
// calls do nothing.
class KXShellHooks : public platform::Seam<KXShellHooks>
{
public:
    virtual ~KXShellHooks() = default;

    virtual bool isPhotoView() const { return false; }
    virtual bool isBoxView() const { return false; }
    virtual bool isSingleImageView() const { return false; }
    virtual bool isTaggerView() const { return false; }
    virtual bool isTrashView() const { return false; }
    virtual bool isPreviewShown() const { return false; }
    // The photo or face grid's vertical scroller shows itself as if the user scrolled.
    virtual void temporarilyScrollVisibleGrid() { }
    virtual void orientBreadCrumbView() { }
    // The filmstrip of the single-photo or tagger view follows a change of the window's layout.
    virtual void filmstripWindowDidResize() { }

    // For the breadcrumb bar.
    virtual bool isSearching() const { return false; } // a search string or a tag in the visual-search tray
    virtual bool activeViewHasContent() const { return false; }
    virtual bool trashButtonEnabled() const { return false; }
    virtual bool rotateButtonEnabled() const { return false; }
    virtual QString singlePhotoName() const { return {}; } // caption, else file name without extension
    virtual void showPhotoGridView() { }
    virtual void showBoxGridView() { }
    virtual void clearSearch() { } // empties the tray and the search string
    virtual void deleteBackward() { }
    virtual void deletePhoto() { }
    virtual void filmstripStep(bool forward) { (void)forward; }

    // For the rating view: the selected photos (the photo grid's selection, or the photo shown on its own),
    // whether all their picture files exist and whether they all have the first one's rating (both also
    // when none is selected).
    virtual QList<std::shared_ptr<Photo>> photosSelected() const { return {}; }
    virtual bool allSelectedPhotosExist() const;
    virtual bool allSelectedPhotosHaveSameRating() const;

    static constexpr const char *SeamName = "the chrome's shell hooks (KXShellHooks)";
};
