#pragma once

#include "GridPlaces.h"
#include "MainViewSwitch.h"
#include "NamedControl.h"

#include <PolishedWindow.h>

#include <functional>

class KXBackgroundView;
class KXBreadCrumbView;
class KXGarageDoorBackgroundView;
class KXSegmentedControl;
class EtchedText;
class KXButton;
class KXLeftColumn;
class KXPopUpButton;
class KXPopupWindow;
class KXProgressView;
class KXResizeStripes;
class KXRightColumn;
class KXRulerView;
class KXScrollView;
class KXSlider;
class LibraryLoadingIndicator;
class LibrarySetupView;
class MainTabView;
namespace platform {
class Button;
class ImageView;
class TextField;
class TokenField;
class View;
} // namespace platform

// The program's main window, built in code. Its members are the outlets the application controller works
// with. The views that are not built yet stand as placeholders; each is made in one function below, where
// the real view takes its place.
//
//   +-------------------------------------------------------------+
//   | header (90 pt): the menu bar, and under it the mode switch,  |
//   |   zoom slider and search field; alert bars open below it     |
//   +-------------------------------------------+-----------------+
//   | main tab view: photo grid, face grid,      | tag grid        |
//   |   loading, single photo, tagger, trash,    |                 |
//   |   library set-up; the breadcrumb bar       |-----------------|
//   |   floats over the grid's top padding       | search tray     |
//   +-------------------------------------------+-----------------+
//   | bottom buttons, status text                 | preview share  |
//   +-------------------------------------------------------------+
class MainWindow : public PolishedWindow, public MainViewSwitch::Window
{
    Q_OBJECT

public:
    static constexpr double KXHeaderSize = 90.0;
    // The menu bar lies across the top of the header; the header's controls are centred in the rest.
    static constexpr double MenuBarHeight = 24.0;
    static constexpr double MinimumWidth = 1000.0, MinimumHeight = 625.0;
    static constexpr double BreadCrumbHeight = 38.0, BottomStripHeight = 32.0;
    // The visual-search tray at the foot of the right column; the garage door travels its whole height.
    static constexpr double SearchTrayHeight = 150.0;
    static constexpr double GarageDoorTravel = SearchTrayHeight;
    // The share tray waits just below the photo grid; the share command lifts it by its height, and the
    // grid's scroll view gives up as much at its foot.
    static constexpr double ShareTrayHeight = 200.0;
    // The tags of the tray's buttons: Cancel closes the tray, Share shares and closes it.
    static constexpr int ShareCancelTag = 1, ShareSendTag = 2;
    // The e-mail field's kind of contact data (e-mail addresses).
    static constexpr int ShareEmailFieldTag = 2;

    enum Tab { PhotoGridTab = 0, BoxGridTab, LoadingTab, SinglePhotoTab, TaggerTab, TrashTab, LibrarySetupTab };

    explicit MainWindow(const QRectF &contentRect);
    ~MainWindow() override;

    // --- The view switch's steps. The window selects the tab, clears the selection the view does not keep,
    // gives the view the keys and shows its sliders; the steps that belong to the shell it asks of these.
    struct SwitchSteps
    {
        std::function<void()> reloadGrids;
        std::function<void()> placeBreadCrumb;
        std::function<void(MainViewSwitch::View)> followView;
        std::function<void(MainViewSwitch::View)> preloadThumbnails;
        std::function<void()> updateStatusLine;
        std::function<void(MainViewSwitch::View)> showGuideFor;
    };
    void setSwitchSteps(SwitchSteps steps);
    std::optional<MainViewSwitch::View> shownTab() const override;
    void reloadGrids() override;
    void clearSelection(MainViewSwitch::View view, bool tabChanges) override;
    void selectTab(MainViewSwitch::View view) override;
    void placeBreadCrumb() override;
    using PolishedWindow::makeFirstResponder;
    void makeFirstResponder(MainViewSwitch::View view) override;
    void followView(MainViewSwitch::View view) override;
    void showButtons(const MainViewSwitch::Buttons &buttons) override;
    void preloadThumbnails(MainViewSwitch::View grid) override;
    void updateStatusLine() override;
    void showGuideFor(MainViewSwitch::View view) override;
    platform::View *viewObject(MainViewSwitch::View view) const override;

    // Where the grids and single views are, for the presenter of the grids.
    GridPlaces gridPlaces() const;
    // Every control the user can press, under its outlet's name: the header's, the bottom strips', the search
    // tray's, the library set-up's, the breadcrumb bar's ("breadCrumb.play", its stars "breadCrumb.star1"...)
    // and each single view's ("photo.previous", "tagger.locate"...).
    NamedControls controls() const;
    // The control of that name (null without one).
    QWidget *control(const QString &name) const;

    // --- Outlets
    MainTabView *mainTabView = nullptr;
    platform::View *sliderTabView = nullptr;
    KXBackgroundView *switchBackground = nullptr;
    KXButton *viewModeButton = nullptr;
    platform::ImageView *photoModeImage = nullptr;
    platform::ImageView *faceModeImage = nullptr;
    KXSlider *photoSlider = nullptr;
    KXSlider *faceSlider = nullptr;
    platform::TextField *searchField = nullptr;
    // Thin strips along the header's foot under which the header's shadows hang: a long one over each column
    // and a short fading end at each side of the window.
    platform::View *headerLeftShadowPlaceholder = nullptr;
    platform::View *headerTinyLeftShadowPlaceholder = nullptr;
    platform::View *headerRightShadowPlaceholder = nullptr;
    platform::View *headerTinyRightShadowPlaceholder = nullptr;

    KXBreadCrumbView *breadCrumbView = nullptr;
    KXRulerView *rulerView = nullptr;
    KXLeftColumn *leftColumn = nullptr;
    KXRightColumn *rightColumn = nullptr;
    KXResizeStripes *resizeStripes = nullptr;
    platform::View *bottomButtonView = nullptr;
    platform::View *bottomRightButtonView = nullptr;
    platform::Button *previewButton = nullptr;
    platform::Button *shareButton = nullptr;
    platform::Button *trashButton = nullptr;
    platform::TextField *photoStatusText = nullptr;
    platform::View *autosharingPhotosView = nullptr;
    platform::TextField *autosharingTextField = nullptr;

    KXScrollView *photoScrollView = nullptr;
    platform::View *photoView = nullptr;
    KXScrollView *boxScrollView = nullptr;
    platform::View *boxView = nullptr;
    KXScrollView *tagScrollView = nullptr;
    platform::View *tagView = nullptr;
    KXScrollView *trashScrollView = nullptr;
    platform::View *trashView = nullptr;
    platform::View *photoSinglePhotoView = nullptr;
    platform::View *boxSinglePhotoView = nullptr;
    KXBackgroundView *photoFilmstripBackground = nullptr;
    KXBackgroundView *boxFilmstripBackground = nullptr;
    platform::View *photoFilmstrip = nullptr;
    platform::View *boxFilmstrip = nullptr;
    // Beside each filmstrip: the shown photo's rating, lowered by the left segment and raised by the right one.
    KXSegmentedControl *photoToolbarRating = nullptr;
    KXSegmentedControl *boxToolbarRating = nullptr;
    // The tag grid's switch between its pictures alone (left) and its pictures with their names (right).
    KXSegmentedControl *tagTextButtons = nullptr;
    platform::View *vSearchView = nullptr;
    KXBackgroundView *vSearchBackground = nullptr;
    // The panel that closes over the visual-search tray while the faces show, and the tray's two buttons
    // (all or any of the tray's people; empty the tray), which the closed panel hides.
    KXGarageDoorBackgroundView *garageDoorBackground = nullptr;
    KXButton *finderAndOrButton = nullptr;
    KXButton *finderClearButton = nullptr;
    // The breadcrumb bar's buttons that carry hints.
    KXButton *playButton = nullptr;
    KXButton *fullscreenButton = nullptr;
    KXButton *facesButton = nullptr;
    KXButton *rotateButton = nullptr;
    KXButton *trashDeleteButton = nullptr;

    // The share tray over the foot of the photo grid's tab: the people to share with, dropped from the tag grid
    // or added through the quick-add menu, and typed e-mail addresses.
    KXBackgroundView *shareReveal = nullptr;
    EtchedText *shareTitleBarText = nullptr;
    platform::Button *shareCancelButton = nullptr; // tag 1
    platform::Button *shareSendButton = nullptr; // tag 2
    KXBackgroundView *shareTagBackground = nullptr;
    platform::View *shareTagTray = nullptr;
    KXBackgroundView *shareTagShadowOverlay = nullptr;
    KXButton *shareClearButton = nullptr;
    KXPopUpButton *shareQuickAddButton = nullptr;
    KXBackgroundView *shareEmailBackground = nullptr;
    platform::TokenField *shareEmailAddresses = nullptr;
    // What stopped the last share (addresses that are not valid, nobody to share with).
    platform::TextField *shareProblemText = nullptr;

    LibrarySetupView *librarySetupBackground = nullptr;
    platform::Button *managedLibraryButton = nullptr; // tag 0
    platform::Button *iPhotoLibraryButton = nullptr; // tag 1
    platform::TextField *libraryLoadText = nullptr;
    LibraryLoadingIndicator *libraryProgress = nullptr;

    KXPopupWindow *savingWindow = nullptr;
    platform::TextField *autosavingLibraryProgressIndicator = nullptr;

private:
    void buildHeader(platform::View *content);
    void buildColumns(platform::View *content);
    void buildTabs();
    void buildRightColumn();
    void buildBottomStrip(platform::View *content);
    void buildBreadCrumb(platform::View *content);
    void buildSavingWindow();
    void buildShareTray(platform::View *photoTab);

    platform::View *makePhotoView(const QRectF &frame);
    platform::View *makeBoxView(const QRectF &frame);
    platform::View *makeTagView(const QRectF &frame);
    platform::View *makeTrashView(const QRectF &frame);
    platform::View *makeSinglePhotoView(const QRectF &frame, bool tagger);
    platform::View *makeFilmstrip(const QRectF &frame);
    platform::View *makeSearchTray(const QRectF &frame);
    platform::View *makeShareTray(const QRectF &frame);
    platform::View *gridTab(KXScrollView **scrollView, platform::View *grid);
    platform::View *singlePhotoTab(bool tagger);
    platform::View *loadingTab();
    platform::View *librarySetupTab();

    double m_split = 0;
    SwitchSteps m_steps;
};
