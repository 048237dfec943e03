#pragma once

class KXBackgroundView;
class KXBreadCrumbView;
class KXScrollView;
namespace platform {
class View;
class Window;
} // namespace platform

// Where the main window keeps the views the grids' presenter works on: handed once, as the window is wired, to
// MainGrids, which hands its single views and sheets the parts they use.
struct GridPlaces
{
    platform::Window *window = nullptr;
    // The four grids, each in its scroll view.
    KXScrollView *photoScrollView = nullptr;
    platform::View *photoView = nullptr;
    KXScrollView *boxScrollView = nullptr;
    platform::View *boxView = nullptr;
    KXScrollView *trashScrollView = nullptr;
    platform::View *trashView = nullptr;
    KXScrollView *tagScrollView = nullptr;
    platform::View *tagView = nullptr;
    // The photo mode's single view and the tagger, each under its filmstrip and the strip's background.
    platform::View *photoSinglePhotoView = nullptr;
    platform::View *boxSinglePhotoView = nullptr;
    platform::View *photoFilmstrip = nullptr;
    platform::View *boxFilmstrip = nullptr;
    KXBackgroundView *photoFilmstripBackground = nullptr;
    KXBackgroundView *boxFilmstripBackground = nullptr;
    KXBreadCrumbView *breadCrumbView = nullptr;
    // The visual-search tray, where tags dropped from the tag grid land.
    platform::View *vSearchView = nullptr;
};
