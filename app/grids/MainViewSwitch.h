#pragma once

#include "MainViewState.h"

#include <QObject>
#include <QString>

#include <optional>

namespace platform {
class UserDefaults;
class View;
} // namespace platform

// Which view of the main window is in front, and the one way to bring another to the front. The view is kept in
// the defaults ("KXCurrentActiveView", and for each mode the view it was last in: "KXCurrentActivePhotoView",
// "KXCurrentActiveTaggerView"), so that the program opens where it was left; this class is the only one that
// reads or writes those names. enter() runs the switch's steps in one fixed order; the window carries them out.
class MainViewSwitch : public QObject, public MainViewState
{
    Q_OBJECT

public:
    // The tab each view shows in; the loading and setup tabs cover the grids while the library is opened.
    enum class View { PhotoGrid, FaceGrid, PhotoSingle, FaceSingle, Trash, Loading, Setup };

    // The breadcrumb bar's neighbours under the grids: the size sliders, with the photo or the face slider.
    struct Buttons
    {
        bool sliders = false;
        bool photoSlider = false;
        bool faceSlider = false;
        bool operator==(const Buttons &) const = default;
    };

    // What the switch does to the window, step by step (each body is what a program without a window does).
    class Window
    {
    public:
        virtual ~Window() = default;
        // The view whose tab shows (none before the first switch).
        virtual std::optional<View> shownTab() const { return std::nullopt; }
        // The grids take what they list now, before a stored view comes back.
        virtual void reloadGrids() { }
        // Before the tab changes (or a view is entered again): the selection the view does not keep.
        virtual void clearSelection(View view, bool tabChanges)
        {
            (void)view;
            (void)tabChanges;
        }
        virtual void selectTab(View view) { (void)view; }
        virtual void placeBreadCrumb() { }
        virtual void makeFirstResponder(View view) { (void)view; }
        // A grid or single view came to the front: the face-mode image, the panel over the search tray, the
        // delete button's hint.
        virtual void followView(View view) { (void)view; }
        // With the sliders hidden, the photo and face sliders inside them keep their state.
        virtual void showButtons(const Buttons &buttons) { (void)buttons; }
        // The grid's thumbnail store is read in the background, so that scrolling finds its pictures.
        virtual void preloadThumbnails(View grid) { (void)grid; }
        virtual void updateStatusLine() { }
        // The guide's hint for the view, the first time it shows.
        virtual void showGuideFor(View view) { (void)view; }
        // The window's object for the view (null without one).
        virtual platform::View *viewObject(View view) const
        {
            (void)view;
            return nullptr;
        }
    };

    MainViewSwitch(Window &window, platform::UserDefaults &defaults);

    // Brings the view to the front: stored view, tab, breadcrumb bar, first responder, buttons, thumbnail
    // preload, status line, in that order. A view whose tab already shows keeps its selection, bar and
    // first responder. The loading and setup tabs are shown without being stored.
    void enter(View view);
    // Back to the stored view, once the grids took what they list now: the grid of the mode a single view
    // belongs to when one is named; the photo grid when nothing is stored.
    void restore(std::optional<View> fromSingle = std::nullopt);
    // Stores the view, has the grids take what they list now, and enters it.
    void switchTo(View view);
    // The trash, or back to the view it was entered from.
    void toggleTrash();
    // Between the photos and the faces: each mode opens on its last view.
    void toggleTaggingMode();

    // --- Questions. The loading and setup tabs cover the stored view; otherwise the stored view is in front
    // (none before a view is stored).
    std::optional<View> currentView() const;
    // The stored view, whatever covers it.
    std::optional<View> storedView() const;
    bool isPhotoGrid() const override { return currentView() == View::PhotoGrid; }
    bool isFaceGrid() const override { return currentView() == View::FaceGrid; }
    bool isPhotoSingle() const override { return currentView() == View::PhotoSingle; }
    bool isFaceSingle() const override { return currentView() == View::FaceSingle; }
    bool isAnySingle() const override { return isPhotoSingle() || isFaceSingle(); }
    bool isTrash() const { return currentView() == View::Trash; }
    // The photos' mode: its grid or its single view.
    bool isPhotoMode() const { return isPhotoGrid() || isPhotoSingle(); }
    bool isFaceMode() const { return isFaceGrid() || isFaceSingle(); }
    // The window's object for the view in front (null for the loading and setup tabs).
    platform::View *frontView() const override;
    // The window's object for the stored view (the trash grid for an unknown one).
    platform::View *storedViewObject() const;
    // The stored view's name as the defaults keep it.
    static QString nameOf(View view);
    static QString nameOf(std::optional<View> view) { return view ? nameOf(*view) : QString(); }
    static std::optional<View> viewNamed(const QString &name);

signals:
    // The stored view was written: after every switch to a main view, also to the view already shown.
    void changed();

private:
    void store(View view);

    Window &m_window;
    platform::UserDefaults &m_defaults;
    View m_returnFromTrash = View::PhotoGrid;
};
