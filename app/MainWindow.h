#pragma once

#include "GridPlaces.h"
#include "MainViewSwitch.h"
#include "NamedControl.h"

#include <PolishedWindow.h>

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class KXAnimation;
class KXBackgroundView;
class KXBreadCrumbView;
class KXGarageDoorBackgroundView;
class KXSegmentedControl;
class KXButton;
class KXLeftColumn;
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
class DraggingDestination;
class ImageView;
class TextField;
class View;
} // namespace platform

// The program's main window, built in code. It keeps its views to itself: the shell asks it for them by role,
// for the grids' places and for its named controls, and has it carry out the view switch and the changes of
// its chrome (the breadcrumb bar's place, the garage door, the alert bars' room, the status line). Each view is
// made in one function of its own.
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
    const GridPlaces &gridPlaces() const;
    // Every control the user can press, under its outlet's name: the header's, the bottom strips', the search
    // tray's, the library set-up's, the breadcrumb bar's ("breadCrumb.play", its stars "breadCrumb.star1"...)
    // and each single view's ("photo.previous", "tagger.locate"...).
    NamedControls controls() const;
    // The control of that name (null without one).
    QWidget *control(const QString &name) const;
    // Lists controls that another part of the shell built into the window (the share tray's) with the window's own.
    void addControls(const NamedControls &controls);

    // --- The window's parts, by role
    // The tab in front (a Tab).
    int selectedTab() const;
    // The header: the mode switch with its faces half's picture, the zoom sliders and the search field.
    KXButton *viewModeButton() const;
    // The mode switch: enabled or not, its photos half lit unless the faces or the trash show.
    void showModeSwitch(bool enabled, bool photosOff);
    KXSlider *photoSlider() const;
    KXSlider *faceSlider() const;
    platform::TextField *searchField() const;
    // The thin strips along the header's foot under which the header's shadows hang: over the left column, the
    // window's left end, over the right column, the window's right end.
    QList<platform::View *> headerShadowPlaces() const;
    // The columns and the handle between them. The left column lays the others out whenever its frame is set.
    KXLeftColumn *leftColumn() const;
    // Lays the columns out again for the view in front.
    void layOutColumns();
    // The bottom strips: the status line, the trash, share and preview buttons, and the autosharing line.
    platform::Button *previewButton() const;
    // The preview button is lit while the preview pane shows.
    void showPreviewShown(bool shown);
    platform::Button *shareButton() const;
    platform::Button *trashButton() const;
    QString statusText() const;
    void setStatusText(const QString &text);
    platform::View *autosharingPhotosView() const;
    platform::TextField *autosharingTextField() const;
    // The tag grid's switch between pictures and names, and the rating control beside each filmstrip.
    KXSegmentedControl *tagTextButtons() const;
    KXSegmentedControl *photoToolbarRating() const;
    KXSegmentedControl *boxToolbarRating() const;
    // The visual-search tray's buttons, and the panel that closes over the tray (shown) or opens, animated;
    // the closed panel hides the buttons.
    KXButton *finderAndOrButton() const;
    KXButton *finderClearButton() const;
    void moveGarageDoor(bool shown);
    // The breadcrumb bar over the view in front: over the top of a grid, or under a single view's filmstrip,
    // offering only the way back when the photo's picture file is missing. Hidden over the loading and
    // set-up tabs.
    void placeBreadCrumbFor(std::optional<MainViewSwitch::View> view, bool photoMissing);
    // An alert bar opens under the header (`delta` its negative height) or closes (its height): the views under
    // the header make room with the animation, the view in front moving, the hidden ones at once.
    void addAlertBarShift(KXAnimation *animation, double delta);
    // The preview pane takes the top of the tag grid's place, the grid giving it up.
    void placePreviewPane(platform::View *pane, double height);
    void updateResizeStripes();
    // The library set-up's two choices, and the loading tab with its text and its indicator.
    // Files dropped on the library set-up's welcome view go to `target` (none: the view takes no drops).
    void setLibrarySetupDropTarget(platform::DraggingDestination *target);
    platform::Button *managedLibraryButton() const;
    platform::Button *iPhotoLibraryButton() const;
    LibraryLoadingIndicator *libraryProgress() const;
    void showLoadingText(const QString &text);
    // The panel that says the library is being saved, over this window.
    void setSavingPanelShown(bool shown);

    // The face-mode image: pulsing while faces wait for a name and no face view shows, lit while a face view shows,
    // dark otherwise.
    enum class FaceMode { Pulsing, FacesShown, NoFaceWaits };
    // Shows the mode that `mode` answers on the next turn of the event loop: the requests made until then are
    // answered once, so that a run of library changes counts the faces once. A mode already shown stays as it is
    // (a pulse goes on).
    void showFaceMode(std::function<FaceMode()> mode);

private:
    void buildHeader(platform::View *content);
    void buildColumns(platform::View *content);
    void buildTabs();
    void buildRightColumn();
    void buildBottomStrip(platform::View *content);
    void buildBreadCrumb(platform::View *content);
    void buildSavingWindow();

    platform::View *makePhotoView(const QRectF &frame);
    platform::View *makeBoxView(const QRectF &frame);
    platform::View *makeTagView(const QRectF &frame);
    platform::View *makeTrashView(const QRectF &frame);
    platform::View *makeSinglePhotoView(const QRectF &frame, bool tagger);
    platform::View *makeFilmstrip(const QRectF &frame);
    platform::View *makeSearchTray(const QRectF &frame);
    platform::View *gridTab(KXScrollView **scrollView, platform::View *grid);
    platform::View *singlePhotoTab(bool tagger);
    platform::View *loadingTab();
    platform::View *librarySetupTab();

    struct Private;
    std::unique_ptr<Private> d;
    struct FaceModeShown;
    std::unique_ptr<FaceModeShown> m_faceMode;
};
