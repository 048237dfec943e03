#pragma once

#include <Seam.h>

#include <QList>
#include <QString>

#include <memory>

class Photo;

class NoKXShellHooks;

// What the main window's chrome asks of the application shell: which view is current, and the few calls it
// makes back. The shell installs its implementation at start-up and answers every one.
class KXShellHooks : public platform::Seam<KXShellHooks>
{
public:
    using Fallback = NoKXShellHooks;

    virtual ~KXShellHooks() = default;

    virtual bool isPhotoView() const = 0;
    virtual bool isBoxView() const = 0;
    virtual bool isSingleImageView() const = 0;
    virtual bool isTaggerView() const = 0;
    virtual bool isTrashView() const = 0;
    virtual bool isPreviewShown() const = 0;
    // The photo or face grid's vertical scroller shows itself as if the user scrolled.
    virtual void temporarilyScrollVisibleGrid() = 0;
    virtual void orientBreadCrumbView() = 0;
    // The filmstrip of the single-photo or tagger view follows a change of the window's layout.
    virtual void filmstripWindowDidResize() = 0;

    // For the breadcrumb bar.
    virtual bool isSearching() const = 0; // a search string or a tag in the visual-search tray
    virtual bool activeViewHasContent() const = 0;
    virtual bool trashButtonEnabled() const = 0;
    virtual bool rotateButtonEnabled() const = 0;
    virtual QString singlePhotoName() const = 0; // caption, else file name without extension
    virtual void showPhotoGridView() = 0;
    virtual void showBoxGridView() = 0;
    virtual void clearSearch() = 0; // empties the tray and the search string
    virtual void deleteBackward() = 0;
    virtual void deletePhoto() = 0;
    virtual void filmstripStep(bool forward) = 0;

    // For the rating view: the selected photos (the photo grid's selection, or the photo shown on its own),
    // whether all their picture files exist and whether they all have the first one's rating (both also
    // when none is selected).
    virtual QList<std::shared_ptr<Photo>> photosSelected() const = 0;
    virtual bool allSelectedPhotosExist() const;
    virtual bool allSelectedPhotosHaveSameRating() const;

    static constexpr const char *SeamName = "the chrome's shell hooks (KXShellHooks)";
};

// The chrome without a shell (a demo, a test of one widget): no view is current, and the calls go nowhere.
class NoKXShellHooks : public KXShellHooks
{
public:
    bool isPhotoView() const override { return false; }
    bool isBoxView() const override { return false; }
    bool isSingleImageView() const override { return false; }
    bool isTaggerView() const override { return false; }
    bool isTrashView() const override { return false; }
    bool isPreviewShown() const override { return false; }
    bool isSearching() const override { return false; }
    bool activeViewHasContent() const override { return false; }
    bool trashButtonEnabled() const override { return false; }
    bool rotateButtonEnabled() const override { return false; }
    QString singlePhotoName() const override { return {}; }
    void filmstripStep(bool) override { }
    void temporarilyScrollVisibleGrid() override { }
    void orientBreadCrumbView() override { }
    void filmstripWindowDidResize() override { }
    void showPhotoGridView() override { }
    void showBoxGridView() override { }
    void clearSearch() override { }
    void deleteBackward() override { }
    void deletePhoto() override { }
    QList<std::shared_ptr<Photo>> photosSelected() const override { return {}; }
};
