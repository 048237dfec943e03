#pragma once

#include "MenuCommand.h"
#include "MenuValidation.h"

#include <ActionTarget.h>
#include <Clock.h>
#include <MUPhotoView.h>
#include <Photo.h>
#include <Tag.h>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class AppController;
class MainGrids;
class MainMenu;
class MainWindow;
class NewSmartSlideshowSheet;
class MapWindow;
class PhotoInfoPanel;
namespace platform {
class Button;
class DisplayFade;
class MenuItem;
class OpenPanel;
class View;
} // namespace platform

// Who sent a command: a menu item (its tag and state matter), a button of the main window (its state after the
// click), the application controller itself, or the slideshow or full-screen controller asking to stop.
struct MenuSender
{
    enum Kind { None, Item, Button, Self, SlideshowController, FullScreenController };
    Kind kind = None;
    platform::MenuItem *item = nullptr;
    platform::Button *button = nullptr;

    static MenuSender fromItem(platform::MenuItem *item) { return {Item, item, nullptr}; }
    static MenuSender fromButton(platform::Button *button) { return {Button, nullptr, button}; }
    int tag() const;
    int state() const;
};

// The application controller's menu group: what each command of the menu bar does, and whether it may be chosen
// now. Commands whose work another part of the program owns call that part through the application controller
// or the shell's services.
class MenuCommands : public platform::ActionTarget
{
public:
    static constexpr double RotationDetectionDelay = 3.0;
    static constexpr double FadeReservation = 1.0, FadeDuration = 0.5;
    inline static const QString HelpBaseAddressKey = QStringLiteral("KXHelpBaseAddress");
    // The help site's page at the path, under the address the settings name; empty unless that is https.
    static QUrl helpPageAddress(const QString &path);

    explicit MenuCommands(AppController *controller);
    ~MenuCommands() override;

    // Builds the menu bar and puts it into the window.
    void installMenuBar(MainWindow *window);
    MainMenu *mainMenu() const { return m_menu.get(); }

    // The breadcrumb bar's full-screen and play buttons, which send the same commands and show their state.
    void setBreadCrumbButtons(platform::Button *fullscreen, platform::Button *play);
    // What leaves the program, for tests to record: the face detection after a rotation, an address opened in
    // the desktop's browser, and a help page that comes with the program (its file URL).
    void setFaceDetectionForTesting(std::function<void()> detect) { m_detectFaces = std::move(detect); }
    void setUrlOpenerForTesting(std::function<void(const QUrl &)> open) { m_openUrl = std::move(open); }
    void setHelpPageViewerForTesting(std::function<void(const QUrl &)> show) { m_showHelpPage = std::move(show); }
    void setDisplayFade(platform::DisplayFade *fade) { m_fade = fade; }
    // Told after photos took a new rating (also by an undo or a redo), for what shows ratings outside the grids.
    void setRatingsFollower(std::function<void()> follow) { m_followRatings = std::move(follow); }

    // --- The commands
    void perform(MenuCommand command, const MenuSender &sender = {});
    void menuItemAbout();
    void menuItemPreferences();
    void menuItemImportToLibrary();
    void importSheetDidEnd(platform::OpenPanel *panel, int returnCode);
    void menuItemExportMetadataToiPhoto();
    void menuItemUndo();
    void menuItemRedo();
    void menuItemShareSelectedPhotos(const MenuSender &sender);
    void menuItemTagInfo();
    void menuItemTagGroups(const MenuSender &sender);
    void menuItemSpeedDialSetup();
    void close();
    void menuItemFaceBoxes();
    void menuItemTrash(const MenuSender &sender);
    void menuItemSingleImage();
    void menuItemTagSize(int tag);
    void menuItemTagDetails();
    void menuItemGroupUnnamedFaces();
    void menuItemSortPhotos(int tag);
    void menuItemSortOrder(int tag);
    void menuItemTaggingMode();
    void menuItemSearchType(int tag);
    void menuItemRearrangeTagsByName();
    void menuItemRearrangeTagsByPopularity();
    void menuItemRemoveFromTrash();
    void menuItemEmptyTrash();
    void menuItemEmptyFromTrash();
    void menuItemFullScreen(const MenuSender &sender);
    void menuItemPreview();
    void menuItemPlay(const MenuSender &sender);
    void menuItemSetRating(int rating);
    void menuItemRotateClockwise();
    void menuItemRotateCounterClockwise();
    void openHelpPage(const QString &path);
    // The sheet that picks the people and groups of a new smart slideshow, on the main window.
    void menuItemNewSmartSlideshow();
    NewSmartSlideshowSheet *newSmartSlideshowSheet() const { return m_newSmartSlideshowSheet.get(); }
    // The slideshow settings with their transition, in the preferences.
    void menuItemTransitions();
    // The Photo Info panel, made the first time it is asked for.
    PhotoInfoPanel *photoInfoPanel();
    // View > Map's window, made the first time it is asked for.
    MapWindow *mapWindow();

    bool importSheetIsOpen() const { return m_importSheetIsOpen; }

    // --- Validation
    bool validateMenuItem(platform::MenuItem *item) override;
    // Validates one command as an item with `tag` would be.
    MenuValidation::Result validate(MenuCommand command, int tag = 0) const;
    MenuValidation::State snapshot() const;
    // The command an item of the menu bar sends.
    std::optional<MenuCommand> commandForItem(const platform::MenuItem *item) const;

    // What a slideshow plays from a grid: all its photos from the first when nothing is selected, all from the
    // selected one when one is, the selected photos in grid order when several are; nothing with no photo.
    struct SlideshowPhotos
    {
        QList<PhotoPtr> photos;
        int startIndex = 0;
    };
    static std::optional<SlideshowPhotos> slideshowPhotosForGrid(const MUPhotoView::Items &items,
                                                                 const QList<qsizetype> &selection);
    // A quarter turn of a rotation code.
    static int rotatedClockwise(int code) { return code == 3 ? 0 : code + 1; }
    static int rotatedCounterClockwise(int code) { return code == 0 ? 3 : code - 1; }
    // Removes from the library for good: photos and tags, with nothing left in the undo stack that could bring a
    // half-deleted record back.
    static void deleteFromLibrary(const QList<RecordPtr> &records);

private:
    // The grid or single view in front, which redraws after a rating or a rotation.
    platform::View *currentGrid() const;
    // The grids of the main window (none without one).
    MainGrids *shownGrids() const;
    // Gives each photo its rating, as one step of undo that gives them back the ratings they had.
    void applyRatings(const QList<PhotoPtr> &photos, const QList<int> &ratings);
    QList<PhotoPtr> selectedPhotos() const;
    void rotateSelectedPhotos(bool clockwise);
    void leaveTrashModeWhenEmpty();
    void fadeOut();
    void fadeIn();
    void startOrStopSlideshow(const MenuSender &sender);
    std::optional<SlideshowPhotos> slideshowPhotos() const;

    AppController *m_controller;
    std::unique_ptr<MainMenu> m_menu;
    platform::DisplayFade *m_fade = nullptr;
    std::unique_ptr<platform::DisplayFade> m_ownFade;
    std::unique_ptr<platform::OpenPanel> m_importPanel;
    std::unique_ptr<NewSmartSlideshowSheet> m_newSmartSlideshowSheet;
    bool m_importSheetIsOpen = false;
    platform::Button *m_fullscreenButton = nullptr;
    platform::Button *m_playButton = nullptr;
    std::function<void()> m_detectFaces;
    std::function<void()> m_followRatings;
    std::function<void(const QUrl &)> m_openUrl;
    std::function<void(const QUrl &)> m_showHelpPage;
    std::unique_ptr<PhotoInfoPanel> m_photoInfo;
    std::unique_ptr<MapWindow> m_map;
};
