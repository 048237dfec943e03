// The menu group of the application controller: what each command of the menu bar does.
#include "MenuCommands.h"

#include "AboutWindowController.h"
#include "AlertRecord.h"
#include "AppController.h"
#include "EditCommands.h"
#include "FaceDetectionDriver.h"
#include "GroupSheet.h"
#include "HelpViewer.h"
#include "KeywordExportScript.h"
#include "MainGrids.h"
#include "MainMenu.h"
#include "MainTabView.h"
#include "MainViewSwitch.h"
#include "MainWindow.h"
#include "MapWindow.h"
#include "MovieRequest.h"
#include "NamesFromFilesCommands.h"
#include "NewSmartSlideshowSheet.h"
#include "PhotoInfoPanel.h"
#include "PhotoPrinter.h"
#include "ShareTray.h"
#include "SinglePhotoViews.h"
#include "SpeedDialWindow.h"
#include "TagSheets.h"
#include "WorkerActivity.h"

#include <AlertPanel.h>
#include <Button.h>
#include <DirectoryParser.h>
#include <DisplayFade.h>
#include <FullScreenNotifications.h>
#include <KXBreadCrumbView.h>
#include <MainThread.h>
#include <MenuItem.h>
#include <ObjectManager.h>
#include <OpenPanel.h>
#include <SlideshowManager.h>
#include <UndoManager.h>
#include <UserDefaults.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>

namespace {

// The commands below write most of these settings and snapshot() reads the same keys back for the
// menu's state. A key changed in only one of the two places would leave the menu showing something
// other than what the command stored.
const QString ShowFacesKey = QStringLiteral("KXCurrentShowFaces");
const QString ShowTagDetailsKey = QStringLiteral("KXCurrentShowTagDetails");
// The face grid's grouping of the unnamed faces by person (FaceGroupView).
const QString GroupUnnamedFacesKey = QStringLiteral("KXGroupUnnamedFaces");
const QString TagSizeKey = QStringLiteral("KXCurrentTagSize");
const QString PhotoSortKey = QStringLiteral("KXCurrentPhotoSort");
const QString PhotoSortOrderKey = QStringLiteral("KXCurrentPhotoSortOrder");
const QString SearchTypeKey = QStringLiteral("KXCurrentSearchType");
// These two work as a pair in menuItemTaggingMode(): the first says whether guidance is wanted,
// the second is set once the faces step has been shown.
const QString EnableHandHoldingKey = QStringLiteral("EnableHandHolding");
const QString HandTagVKey = QStringLiteral("Hand_TagV");
const QString EnableSharingKey = QStringLiteral("KXCSEnableSharingCheckBox");

platform::UserDefaults &defaults()
{
    return platform::UserDefaults::standardUserDefaults();
}

// Strings are looked up under the context "MenuCommands". A translation filed under another
// context is not found, and the English text is then shown as it stands.
QString tr(const char *text)
{
    return QCoreApplication::translate("MenuCommands", text);
}

// With the prefix "Undo" and the action name "Rotate" this gives "Undo Rotate". An undo manager
// that has no name for its next step leaves the bare "Undo", without a trailing space.
QString undoTitle(const QString &prefix, const QString &name)
{
    return name.isEmpty() ? prefix : prefix + u' ' + name;
}

} // namespace

// The menu item wins over the button when both are set. A sender with neither, such as the empty
// one from leaveTrashModeWhenEmpty(), gives 0, and 0 is a real value for some commands: SetRating
// with it takes the rating away.
int MenuSender::tag() const
{
    if (item)
        return item->tag();
    if (button)
        return button->tag();
    return 0;
}

// Same order as tag(). Since 0 also means "no item and no button", startOrStopSlideshow() looks at
// the sender's kind along with this value.
int MenuSender::state() const
{
    if (item)
        return item->state();
    if (button)
        return button->state();
    return 0;
}

// The three actions that reach outside the menu are kept as functions, so they can be exchanged.
// Each is tested before its call, and an empty one simply skips its step. The first holds the bare
// controller pointer, so the controller has to outlive this object, as the destructor also
// requires.
MenuCommands::MenuCommands(AppController *controller)
    : m_controller(controller)
{
    m_detectFaces = [controller] { controller->faceDetectionDriver().detectFacesInBackground(); };
    m_openUrl = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    m_showHelpPage = [](const QUrl &page) { HelpViewer::shared().showPage(page); };
}

// Only the pointers are kept, and the buttons stay the property of their view. Null is accepted,
// as the presentation commands test before each use. If the buttons go first, this has to be
// called again with null.
void MenuCommands::setBreadCrumbButtons(platform::Button *fullscreen, platform::Button *play)
{
    m_fullscreenButton = fullscreen;
    m_playButton = play;
}

MenuCommands::~MenuCommands()
{
    // The detection after a turn calls back here.
    m_controller->workerActivity().cancelScheduledDetection();
    // The ratings' undo steps call back here.
    ObjectManager::sharedManager().undoManager().removeAllActionsWithTarget(this);
}

void MenuCommands::installMenuBar(MainWindow *window)
{
    // Until this has run there is no table from menu items to commands, and commandForItem()
    // answers with nothing for each item.
    m_menu = std::make_unique<MainMenu>(this);
    m_menu->install(window);
}

// --- Dispatch

void MenuCommands::perform(MenuCommand command, const MenuSender &sender)
{
    using C = MenuCommand;
    // Read once for the commands that carry a choice in their tag (size, sort, order, search type,
    // rating). The others ignore it, or take the whole sender because it matters to them who
    // asked.
    const int tag = sender.tag();
    // There is no default branch, so a compiler that checks switches over enums can point out a
    // new command that has no case here.
    switch (command) {
    case C::About:
        return menuItemAbout();
    case C::Preferences:
        return menuItemPreferences();
    case C::ImportToLibrary:
        return menuItemImportToLibrary();
    case C::ExportMetadataToiPhoto:
        return menuItemExportMetadataToiPhoto();
    case C::ReadNamesFromFiles:
        return NamesFromFilesCommands::readNames(*m_controller, selectedPhotos());
    case C::ExportNamesToSidecarFiles:
        return NamesFromFilesCommands::exportNames(*m_controller, selectedPhotos());
    case C::Undo:
        return menuItemUndo();
    case C::Redo:
        return menuItemRedo();
    // The edit commands act on the main window and are handled in EditCommands. validate() sends
    // them the same way, so a command added to this group has to be known to
    // EditCommands::isEditCommand() too.
    case C::Cut:
    case C::Copy:
    case C::Paste:
    case C::SelectAll:
    case C::SelectNone:
        return EditCommands::perform(m_controller->mainWindow(), command);
    case C::ShareSelectedPhotos:
        return menuItemShareSelectedPhotos(sender);
    case C::TagInfo:
        return menuItemTagInfo();
    case C::TagGroups:
        return menuItemTagGroups(sender);
    case C::SpeedDialSetup:
        return menuItemSpeedDialSetup();
    case C::Close:
        return close();
    case C::FaceBoxes:
        return menuItemFaceBoxes();
    case C::Trash:
        return menuItemTrash(sender);
    case C::SingleImage:
        return menuItemSingleImage();
    case C::TagSize:
        return menuItemTagSize(tag);
    case C::TagDetails:
        return menuItemTagDetails();
    case C::GroupUnnamedFaces:
        return menuItemGroupUnnamedFaces();
    case C::SortPhotos:
        return menuItemSortPhotos(tag);
    case C::SortOrder:
        return menuItemSortOrder(tag);
    case C::TaggingMode:
        return menuItemTaggingMode();
    case C::SearchType:
        return menuItemSearchType(tag);
    case C::RearrangeTagsByName:
        return menuItemRearrangeTagsByName();
    case C::RearrangeTagsByPopularity:
        return menuItemRearrangeTagsByPopularity();
    case C::RemoveFromTrash:
        return menuItemRemoveFromTrash();
    case C::EmptyTrash:
        return menuItemEmptyTrash();
    case C::EmptyFromTrash:
        return menuItemEmptyFromTrash();
    case C::FullScreen:
        return menuItemFullScreen(sender);
    case C::Preview:
        return menuItemPreview();
    case C::Play:
        return menuItemPlay(sender);
    case C::SetRating:
        return menuItemSetRating(tag);
    case C::RotateClockwise:
        return menuItemRotateClockwise();
    case C::RotateCounterClockwise:
        return menuItemRotateCounterClockwise();
    case C::Help:
        return openHelpPage(QStringLiteral("/help/desktop/"));
    case C::VideoTutorials:
        return openHelpPage(QStringLiteral("/help/videos/"));
    case C::KeyboardShortcuts:
        return openHelpPage(QStringLiteral("/help/desktop/keyboard-shortcuts/"));
    case C::ServiceAndSupport:
        return openHelpPage(QStringLiteral("/help/feedback/desktop/"));
    case C::SmartSlideshows:
        return m_controller->services().preferences->showSmartSlideshowWindow();
    case C::NewSmartSlideshow:
        return menuItemNewSmartSlideshow();
    case C::Transitions:
        return menuItemTransitions();
    case C::Print:
        return PhotoPrinter::printWithDialog(m_controller->photosSelected(), m_controller->mainWindow());
    case C::PhotoInfo:
        return photoInfoPanel()->orderFront();
    case C::Map:
        return mapWindow()->orderFront();
    }
}

// --- Application, file and edit commands

void MenuCommands::menuItemAbout()
{
    AboutWindowController::aboutController()->showWindow();
}

// Made at the first request and kept afterwards. The panel gets a function and not a list, so it
// can ask for the selection as it is at that moment. Code that must not create the panel, such as
// close(), tests m_photoInfo itself.
PhotoInfoPanel *MenuCommands::photoInfoPanel()
{
    if (!m_photoInfo)
        m_photoInfo = std::make_unique<PhotoInfoPanel>(m_controller->mainWindow(),
                                                       [this] { return m_controller->photosSelected(); });
    return m_photoInfo.get();
}

// Made at the first request, like the photo info panel. The function given to the window uses this
// object, which holds because the window is owned here and goes away with it.
MapWindow *MenuCommands::mapWindow()
{
    if (!m_map)
        m_map = std::make_unique<MapWindow>(m_controller->mainWindow(), [this](const QList<PhotoPtr> &photos) {
            m_controller->selectPhotosInPhotoGrid(photos);
        });
    return m_map.get();
}

void MenuCommands::menuItemPreferences()
{
    m_controller->services().preferences->showPreferencesWindow();
}

void MenuCommands::menuItemImportToLibrary()
{
    // Without this test a second command would replace m_importPanel below and destroy the panel
    // that is still on the screen.
    if (m_importSheetIsOpen)
        return; // the panel is open already
    // The panel of the last import is let go here and not in importSheetDidEnd(), because that
    // method runs while the panel is calling back and would destroy its caller.
    m_importPanel = std::make_unique<platform::OpenPanel>();
    m_importPanel->setCanChooseDirectories(true);
    m_importPanel->setCanChooseFiles(true);
    m_importPanel->setAllowsMultipleSelection(true);
    // Set before the sheet begins, so that an end reported during the call below would still leave
    // the flag cleared.
    m_importSheetIsOpen = true;
    // The system may name a pictures folder that does not exist on disk. The panel then starts in
    // the home folder.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    m_importPanel->beginSheetForDirectory(
        QDir(pictures).exists() ? pictures : QDir::homePath(), QString(), DirectoryParser::imageFileTypes(),
        m_controller->mainWindow(),
        [this](platform::OpenPanel *panel, int code, const std::any &) { importSheetDidEnd(panel, code); });
}

void MenuCommands::importSheetDidEnd(platform::OpenPanel *panel, int returnCode)
{
    // Cleared before the result is looked at, so a cancelled panel lets the next import open just
    // as a confirmed one does.
    m_importSheetIsOpen = false;
    if (returnCode != platform::OpenPanel::OKButton || !panel)
        return;
    m_controller->importPaths(panel->filenames(), AppController::ImportOrigin::Chosen);
}

void MenuCommands::menuItemExportMetadataToiPhoto()
{
    // The scripts (KeywordExportScript) need the photo application, which does not exist on this system.
    platform::AlertPanel::runAlertPanel(tr("Export Metadata to iPhoto"),
                                        tr("iPhoto is not available on this computer, so no keywords were exported."),
                                        tr("OK"));
}

void MenuCommands::menuItemUndo()
{
    // The library's undo manager is shared: it holds the library's own steps and the rating steps
    // that applyRatings() registers with this object as their target.
    ObjectManager::sharedManager().undoManager().undo();
}

void MenuCommands::menuItemRedo()
{
    ObjectManager::sharedManager().undoManager().redo();
}

void MenuCommands::menuItemShareSelectedPhotos(const MenuSender &sender)
{
    MainWindow *window = m_controller->mainWindow();
    // While sharing is switched off the tray is not opened. The share button is set back to off,
    // since a click may have left it looking pressed, and the login step of the preferences is
    // shown in place of the tray.
    if (!defaults().boolForKey(EnableSharingKey)) {
        if (window && window->shareButton())
            window->shareButton()->setState(0);
        m_controller->services().preferences->showLoginStepOnly();
        return;
    }
    // The tray is told whether the command came from the program itself (Self) or from a control
    // the user worked.
    if (ShareTray *tray = m_controller->shareTrayView())
        tray->toggle(sender.kind == MenuSender::Self);
}

void MenuCommands::menuItemTagInfo()
{
    if (TagSheets *sheets = m_controller->tagSheets())
        sheets->showTagEditor();
}

void MenuCommands::menuItemTagGroups(const MenuSender &)
{
    if (GroupSheet *sheet = m_controller->groupSheet())
        sheet->show();
}

void MenuCommands::menuItemNewSmartSlideshow()
{
    if (!m_newSmartSlideshowSheet)
        m_newSmartSlideshowSheet = std::make_unique<NewSmartSlideshowSheet>(m_controller->mainWindow());
    m_newSmartSlideshowSheet->show();
}

void MenuCommands::menuItemTransitions()
{
    m_controller->services().preferences->showTransitionSettings();
}

void MenuCommands::menuItemSpeedDialSetup()
{
    if (SpeedDialWindow *speedDial = m_controller->speedDialWindow())
        speedDial->orderFront();
}

void MenuCommands::close()
{
    // Close Window closes the window in front of the main window (About, the preferences, the help, the speed
    // dial, a sheet, which ends as its own Cancel or Done ends it); in the main window it puts the speed dial and the
    // photo info away, and the main window itself stays.
    QWidget *front = QApplication::activeWindow();
    // The main window counts as "nothing in front", and so does having no active window at all:
    // both go on to the speed dial and the photo info below.
    if (front && front->isVisible() && front != m_controller->mainWindow()) {
        // A widget that belongs to one of the program's own windows is closed through
        // performClose(), which lets that window end in its own way. Other Qt windows get the
        // plain close().
        if (platform::Window *window = platform::Window::forWidget(front))
            window->performClose();
        else
            front->close();
        // One command closes one thing. Going on from here would also put the speed dial and the
        // photo info away behind the window just closed.
        return;
    }
    if (SpeedDialWindow *speedDial = m_controller->speedDialWindow())
        speedDial->orderOut();
    // Tested directly and not through photoInfoPanel(), which would create the panel only to hide
    // it.
    if (m_photoInfo)
        m_photoInfo->orderOut();
}

// --- View options

void MenuCommands::menuItemFaceBoxes()
{
    defaults().setBool(!defaults().boolForKey(ShowFacesKey), ShowFacesKey);
}

// The faces waiting for a name, gathered by person or one by one; the Faces view comes to the front to show them.
void MenuCommands::menuItemGroupUnnamedFaces()
{
    // The setting is changed before the view is switched, so the face grid comes to the front with
    // the new grouping already stored.
    defaults().setBool(!defaults().boolForKey(GroupUnnamedFacesKey), GroupUnnamedFacesKey);
    if (!m_controller->viewSwitch().isFaceGrid())
        m_controller->viewSwitch().switchTo(MainViewSwitch::View::FaceGrid);
}

void MenuCommands::menuItemTrash(const MenuSender &sender)
{
    MainWindow *window = m_controller->mainWindow();
    // The trash button has to show the mode however it was asked for, so it is turned by hand for
    // the menu and for calls from the program. A click on the button itself is left out, because
    // the button then carries its new state already.
    if (sender.kind != MenuSender::Button && window && window->trashButton())
        window->trashButton()->setState(window->trashButton()->state() ? 0 : 1);
    m_controller->toggleTrashMode();
}

void MenuCommands::menuItemSingleImage()
{
    if (MainGrids *grids = m_controller->grids())
        grids->showPhotoSingleImageView();
}

void MenuCommands::menuItemTagSize(int tag)
{
    const QString size = MenuValidation::tagSizeForTag(tag);
    // A tag that stands for no size is ignored, and a size that is set already is not written
    // again, so the grid has no needless change to follow. Sorting and sort order below work the
    // same way.
    if (size.isEmpty() || defaults().stringForKey(TagSizeKey) == size)
        return;
    // The tag grid follows the setting.
    defaults().setObject(size, TagSizeKey);
}

void MenuCommands::menuItemTagDetails()
{
    // The tag grid follows the setting, and a rename in place ends with the names.
    defaults().setBool(!defaults().boolForKey(ShowTagDetailsKey), ShowTagDetailsKey);
}

void MenuCommands::menuItemSortPhotos(int tag)
{
    const QString sort = MenuValidation::photoSortForTag(tag);
    if (sort.isEmpty() || defaults().stringForKey(PhotoSortKey) == sort)
        return;
    // The photo grid follows the setting.
    defaults().setObject(sort, PhotoSortKey);
}

void MenuCommands::menuItemSortOrder(int tag)
{
    const QString order = MenuValidation::sortOrderForTag(tag);
    if (order.isEmpty() || defaults().stringForKey(PhotoSortOrderKey) == order)
        return;
    defaults().setObject(order, PhotoSortOrderKey);
}

void MenuCommands::menuItemTaggingMode()
{
    MainViewSwitch &views = m_controller->viewSwitch();
    // Read before toggleTaggingMode() changes the view. When no view is stored, the value is empty
    // and equals neither photo view, so the guide stays away.
    const std::optional<MainViewSwitch::View> stored = views.storedView();
    // The first switch to the faces tells how they are named.
    if ((stored == MainViewSwitch::View::PhotoGrid || stored == MainViewSwitch::View::PhotoSingle)
        && defaults().boolForKey(EnableHandHoldingKey) && !defaults().boolForKey(HandTagVKey)) {
        // Stored before the guide opens, so the step is shown once: the next switch finds the key
        // set and skips it.
        defaults().setBool(true, HandTagVKey);
        m_controller->services().preferences->showGuideStep(2);
    }
    views.toggleTaggingMode();
}

void MenuCommands::menuItemSearchType(int tag)
{
    // Unlike the size and sort commands this one writes without comparing, and both filters run
    // again even if the type stays the same.
    defaults().setObject(MenuValidation::searchTypeForTag(tag), SearchTypeKey);
    // The typed text now counts for other records.
    m_controller->filterPhotos();
    m_controller->filterTags();
}

void MenuCommands::menuItemRearrangeTagsByName()
{
    ObjectManager &library = ObjectManager::sharedManager();
    ObjectManager::TagList tags = library.tags();
    // The sort works on a list of its own, which is then handed to the library as a whole. Being
    // stable, it leaves tags that compare as equal in the order they had.
    std::stable_sort(tags.begin(), tags.end(),
                     [](const TagPtr &a, const TagPtr &b) { return a->compareByName(*b) < 0; });
    // The change is announced by hand around setTags(). Both calls have to stay, in this order and
    // with the same key, or those who watch the tags miss the new order.
    library.willChangeValueForKey(ObjectManager::TagsKey);
    library.setTags(tags);
    library.didChangeValueForKey(ObjectManager::TagsKey);
}

void MenuCommands::menuItemRearrangeTagsByPopularity()
{
    ObjectManager &library = ObjectManager::sharedManager();
    ObjectManager::TagList tags = library.tags();
    // Because the sort is stable, tags of equal popularity keep their earlier order. If the names
    // were sorted first into Anna, Ben, Carl, and Anna and Carl are equally popular, Anna still
    // stands before Carl afterwards.
    std::stable_sort(tags.begin(), tags.end(),
                     [](const TagPtr &a, const TagPtr &b) { return a->compareByIconCount(*b) < 0; });
    library.willChangeValueForKey(ObjectManager::TagsKey);
    library.setTags(tags);
    library.didChangeValueForKey(ObjectManager::TagsKey);
}

// --- Trash

void MenuCommands::leaveTrashModeWhenEmpty()
{
    // menuItemTrash() toggles, so the view has to be tested as well: with an empty trash and
    // another view in front, the call would open the trash instead of leaving it.
    if (ObjectManager::sharedManager().trash().isEmpty() && m_controller->viewSwitch().isTrash())
        menuItemTrash({});
}

void MenuCommands::menuItemRemoveFromTrash()
{
    MainGrids *grids = shownGrids();
    if (!grids)
        return;
    ObjectManager &library = ObjectManager::sharedManager();
    for (const RecordPtr &record : grids->selectedItems(GridRole::Trash)) {
        if (auto photo = std::dynamic_pointer_cast<Photo>(record))
            library.removePhotoFromTrash(photo);
        else if (auto tag = std::dynamic_pointer_cast<Tag>(record))
            library.removeTagFromTrash(tag, -1);
    }
    leaveTrashModeWhenEmpty();
}

// Both ways of emptying the trash come through here. The records are divided first, because the
// library deletes photos and tags through separate calls; a record that is neither is passed over.
void MenuCommands::deleteFromLibrary(const QList<RecordPtr> &records)
{
    ObjectManager &library = ObjectManager::sharedManager();
    ObjectManager::PhotoList photos;
    ObjectManager::TagList tags;
    for (const RecordPtr &record : records) {
        if (auto photo = std::dynamic_pointer_cast<Photo>(record))
            photos.append(photo);
        else if (auto tag = std::dynamic_pointer_cast<Tag>(record))
            tags.append(tag);
    }
    // Returning here also keeps the undo history. Only a deletion that really takes place is a
    // reason to drop the library's steps at the end.
    if (photos.isEmpty() && tags.isEmpty())
        return;
    platform::UndoManager &undo = library.undoManager();
    if (!photos.isEmpty())
        library.deletePhotosFromLibrary(photos);
    if (!tags.isEmpty()) {
        // Deleting the tags is not to leave undo steps behind. The two calls belong together: if
        // registration stayed disabled, later commands could no longer be undone.
        undo.disableUndoRegistration();
        library.deleteTagsFromLibrary(tags);
        undo.enableUndoRegistration();
    }
    // Earlier steps (moving to the trash, tagging, rotating) still name the deleted records; undoing one would
    // bring back a record whose files are gone. The library's steps all work on the library itself, so they go.
    undo.removeAllActionsWithTarget(&library);
}

void MenuCommands::menuItemEmptyTrash()
{
    // A list of its own is filled first, so that the deletion does not walk through the library's
    // trash while it is shrinking.
    QList<RecordPtr> records;
    for (const RecordPtr &record : ObjectManager::sharedManager().trash())
        records.append(record);
    deleteFromLibrary(records);
    leaveTrashModeWhenEmpty();
}

void MenuCommands::menuItemEmptyFromTrash()
{
    if (MainGrids *grids = shownGrids())
        deleteFromLibrary(grids->selectedItems(GridRole::Trash).toList());
    leaveTrashModeWhenEmpty();
}

// --- Presentation

void MenuCommands::fadeOut()
{
    // A fade that is set already is used before one of our own is made. The choice is stored in
    // m_fade, so that fadeIn() brings back and releases the same one that was reserved here.
    platform::DisplayFade *fade = m_fade;
    if (!fade) {
        if (!m_ownFade)
            m_ownFade = std::make_unique<platform::DisplayFade>();
        fade = m_ownFade.get();
    }
    m_fade = fade;
    // The display is reserved before it is darkened, and fadeIn() works in the opposite order:
    // first the picture returns, then the reservation is given up. Each fadeOut() therefore needs
    // its fadeIn() on every path.
    fade->acquireReservation(FadeReservation);
    fade->fadeToBlack(FadeDuration);
}

void MenuCommands::fadeIn()
{
    if (!m_fade)
        return;
    m_fade->fadeFromBlack(FadeDuration);
    m_fade->releaseReservation();
}

void MenuCommands::menuItemFullScreen(const MenuSender &sender)
{
    // Both tests stand before fadeOut(), because a return after it would leave the screen dark.
    // From there on each branch runs through to fadeIn().
    if (!m_controller->viewSwitch().isPhotoMode())
        return;
    MainGrids *grids = shownGrids();
    if (!grids || grids->count(GridRole::Photos) == 0)
        return;
    PresentationService &presentation = *m_controller->services().presentation;
    auto invert = [](platform::Button *button) {
        if (button)
            button->setState(button->state() ? 0 : 1);
    };
    fadeOut();
    // A running slideshow gives way to the full screen browser: the show is stopped first, then
    // the browser opens, and the play button is turned because its show has ended.
    if (presentation.slideshowRunning()) {
        presentation.stopSlideshow();
        presentation.enableFullScreenMode();
        invert(m_playButton);
        // The browser shows, whichever way it was asked for: the button says so, and the next click leaves it.
        if (m_fullscreenButton)
            m_fullscreenButton->setState(1);
    } else if (sender.kind == MenuSender::FullScreenController) {
        presentation.closeFullScreenMode();
        invert(m_fullscreenButton);
    } else {
        // The button and the menu item enter the browser or leave it. The browser may have been left another way
        // (its Escape key), so whether it shows decides, and the button is set to match.
        const bool enter = !presentation.fullScreenDisplayed();
        // The decision was taken before the mode changes and is used again for the button below.
        // Asking the presentation a second time would give the answer for the new mode.
        if (enter)
            presentation.enableFullScreenMode();
        else
            presentation.closeFullScreenMode();
        if (m_fullscreenButton)
            m_fullscreenButton->setState(enter ? 1 : 0);
    }
    fadeIn();
}

// With no photo or one photo selected the whole grid plays, since a single selection only marks
// where to begin. Two or more selected photos play by themselves. The result is empty when no
// photo is left to show.
std::optional<MenuCommands::SlideshowPhotos> MenuCommands::slideshowPhotosForGrid(const MUPhotoView::Items &items,
                                                                                  const QList<qsizetype> &selection)
{
    auto photosOf = [](const MUPhotoView::Items &records) {
        QList<PhotoPtr> photos;
        for (const RecordPtr &record : records)
            if (auto photo = std::dynamic_pointer_cast<Photo>(record))
                photos.append(photo);
        return photos;
    };
    SlideshowPhotos show;
    if (selection.size() <= 1) {
        // The start position is kept inside the list: with five items, a selection of 3 starts at
        // 3 and a stale 9 becomes 4. The inner maximum keeps the upper bound at 0 for an empty
        // list, because std::clamp must not get an upper bound below the lower one.
        show.photos = photosOf(items);
        if (selection.size() == 1)
            show.startIndex
                = int(std::clamp<qsizetype>(selection.first(), 0, std::max<qsizetype>(items.size() - 1, 0)));
    } else {
        // The selection comes in any order, but the show follows the grid. With five items, a
        // selection of 3, 7 and 1 is sorted to 1, 3, 7; position 7 does not exist and is dropped,
        // and items 1 and 3 play.
        QList<qsizetype> ordered = selection;
        std::sort(ordered.begin(), ordered.end());
        MUPhotoView::Items chosen;
        for (qsizetype index : ordered)
            if (index >= 0 && index < items.size())
                chosen.append(items.at(index));
        show.photos = photosOf(chosen);
    }
    // One photo plays as well: Play is offered for it, and the browser plays one.
    if (show.photos.isEmpty())
        return std::nullopt;
    return show;
}

std::optional<MenuCommands::SlideshowPhotos> MenuCommands::slideshowPhotos() const
{
    if (m_controller->viewSwitch().isPhotoSingle()) {
        MainGrids *grids = m_controller->grids();
        const SinglePhotoViews *views = grids ? grids->singlePhotoViews() : nullptr;
        if (!views)
            return std::nullopt;
        const QList<PhotoPtr> objects = views->stripPhotos();
        const int index = views->stripIndex();
        if (objects.isEmpty())
            return std::nullopt;
        // The list is known to hold something here, so the upper bound is at least 0. With four
        // photos an index of -1 becomes 0 and an index of 6 becomes 3.
        return SlideshowPhotos {objects, std::clamp(index, 0, int(objects.size()) - 1)};
    }
    MainGrids *grids = shownGrids();
    if (!grids)
        return std::nullopt;
    return slideshowPhotosForGrid(grids->photoGridItems(), grids->photoGridSelection());
}

void MenuCommands::startOrStopSlideshow(const MenuSender &sender)
{
    PresentationService &presentation = *m_controller->services().presentation;
    // Button and menu item are read in opposite ways. The button has changed by the time its
    // command arrives, so 0 means it was just switched off. The menu item still shows the state
    // before the command, so a ticked item means a show is running. The slideshow's own controller
    // asks only to stop.
    const bool stop = (sender.kind == MenuSender::Button && sender.state() == 0)
        || (sender.kind == MenuSender::Item && sender.state() != 0) || sender.kind == MenuSender::SlideshowController;
    if (stop) {
        presentation.stopSlideshow();
        return;
    }
    // Tested after the stop branch, so that a running show can be stopped even when a new one
    // could not start.
    if (!presentation.ableToRunSlideshow())
        return;
    if (const auto show = slideshowPhotos()) {
        const MovieRequest request(show->photos, show->startIndex);
        presentation.startSlideshow(request.photos(), request.startIndex(), request.settingsIndex());
    }
}

void MenuCommands::menuItemPlay(const MenuSender &sender)
{
    PresentationService &presentation = *m_controller->services().presentation;
    MainGrids *grids = shownGrids();
    const bool photoViewShowing = m_controller->viewSwitch().isPhotoMode();
    // Without photos in view nothing can start, yet a show may still be running. Its own
    // controller can end it from here; other senders are ignored, without a fade.
    if (!photoViewShowing || !grids || grids->count(GridRole::Photos) == 0) {
        if (sender.kind == MenuSender::SlideshowController) {
            fadeOut();
            presentation.stopSlideshow();
            fadeIn();
        }
        return;
    }
    fadeOut();
    startOrStopSlideshow(sender);
    fadeIn();
    // The browser and the slideshow do not stay up together: if the browser is still displayed
    // once the play command is done, it is closed and its button turned to match.
    if (presentation.fullScreenDisplayed()) {
        presentation.closeFullScreenMode();
        if (m_fullscreenButton)
            m_fullscreenButton->setState(m_fullscreenButton->state() ? 0 : 1);
    }
}

void MenuCommands::menuItemPreview()
{
    PresentationService &presentation = *m_controller->services().presentation;
    SlideshowManager &manager = SlideshowManager::sharedManager();
    // Read before anything changes, as the steps below depend on whether the pane was open when
    // the command came.
    const bool shown = presentation.previewRevealShown();
    // Sets made here wait in the playlist; the pane does not start one by itself.
    if (!shown && manager.photoSetQueue().isEmpty())
        manager.processTemplatesAndStartPlaying(false);
    presentation.setPreviewRevealShown(!shown, true);
    // A hidden pane must not go on playing unseen.
    if (shown)
        presentation.setPreviewRunning(false);
}

// --- Photos

MainGrids *MenuCommands::shownGrids() const
{
    // Without a main window there are no grids on the screen, even if the controller has some.
    // Commands that act on what the user sees ask here and do nothing on null.
    return m_controller->mainWindow() ? m_controller->grids() : nullptr;
}

platform::View *MenuCommands::currentGrid() const
{
    MainGrids *grids = m_controller->grids();
    return grids ? grids->currentView() : nullptr;
}

QList<PhotoPtr> MenuCommands::selectedPhotos() const
{
    QList<PhotoPtr> photos;
    // The photo on its own, in the photos' single view and in the faces' alike.
    if (m_controller->viewSwitch().isAnySingle()) {
        if (PhotoPtr photo = m_controller->singleViewPhoto())
            photos.append(photo);
        return photos;
    }
    // In the remaining views, such as the face grid or the trash, the list stays empty, and the
    // commands built on it (rating, rotating, names from files) do nothing.
    if (!m_controller->viewSwitch().isPhotoGrid())
        return photos;
    if (MainGrids *grids = shownGrids())
        for (const RecordPtr &record : grids->selectedItems(GridRole::Photos))
            if (auto photo = std::dynamic_pointer_cast<Photo>(record))
                photos.append(photo);
    return photos;
}

void MenuCommands::menuItemSetRating(int rating)
{
    const QList<PhotoPtr> photos = selectedPhotos();
    if (photos.isEmpty())
        return;
    // applyRatings() takes one rating for each photo, so the single value is repeated. A value
    // outside 0 to 3 is brought to the nearest end: 5 becomes 3.
    applyRatings(photos, QList<int>(photos.size(), std::clamp(rating, 0, 3)));
}

// Both lists run side by side and must have the same length. Undo uses this method too: if photos
// rated 1 and 3 are set to 2, the step holds 1 and 3. Undoing calls back with these, which in turn
// records 2 and 2 for Redo.
void MenuCommands::applyRatings(const QList<PhotoPtr> &photos, const QList<int> &ratings)
{
    QList<int> before;
    for (const PhotoPtr &photo : photos)
        before.append(photo->rating());
    // Nothing would change, so no undo step is made that the user would see as an Undo without
    // effect.
    if (before == ratings)
        return;
    ObjectManager::sharedManager().undoManager().registerUndo(this,
                                                              [this, photos, before] { applyRatings(photos, before); });
    for (qsizetype i = 0; i < photos.size(); ++i)
        photos[i]->setRating(ratings[i]);
    if (m_followRatings)
        m_followRatings();
    if (MainGrids *grids = m_controller->grids())
        grids->followRatings();
    if (m_controller->mainWindow()) {
        if (MainGrids *grids = m_controller->grids())
            grids->orientBreadCrumb();
        if (platform::View *view = currentGrid())
            view->setNeedsDisplay(true);
    }
}

void MenuCommands::rotateSelectedPhotos(bool clockwise)
{
    const QList<PhotoPtr> photos = selectedPhotos();
    if (photos.isEmpty())
        return;
    // One undo step turns every photo of the selection back, with its faces.
    platform::UndoManager &undo = ObjectManager::sharedManager().undoManager();
    // Each photo's turn is recorded on its own; the group joins them into one step. Beginning and
    // end have to stay paired, or later commands would fall into the same group.
    undo.beginUndoGrouping();
    for (const PhotoPtr &photo : photos)
        photo->setRotation(clockwise ? rotatedClockwise(photo->rotation())
                                     : rotatedCounterClockwise(photo->rotation()));
    undo.endUndoGrouping();
    if (m_controller->mainWindow()) {
        if (platform::View *view = currentGrid()) {
            // A turned photo takes up a different area, so the grid's cursor areas are dropped and
            // laid out again before it is redrawn.
            view->discardCursorRects();
            view->resetCursorRects();
            view->setNeedsDisplay(true);
        }
        if (MainGrids *grids = m_controller->grids(); grids && m_controller->viewSwitch().isPhotoSingle())
            grids->redrawPhotoFilmstrip();
    }
    // Faces are found again once the user stops turning.
    m_controller->workerActivity().scheduleDetection(RotationDetectionDelay, [this] {
        // Looked at when the delay is over and not when it is set. The destructor cancels a
        // waiting detection, so this never runs on an object that is gone.
        if (m_detectFaces)
            m_detectFaces();
    });
}

void MenuCommands::menuItemRotateClockwise()
{
    rotateSelectedPhotos(true);
}

void MenuCommands::menuItemRotateCounterClockwise()
{
    rotateSelectedPhotos(false);
}

// --- Help

QUrl MenuCommands::helpPageAddress(const QString &path)
{
    // The site's address is a setting: only a secure web address is opened, anything else is ignored.
    QUrl base(defaults().stringForKey(HelpBaseAddressKey).trimmed());
    // An address with a user name or password in it is refused as well. The empty result makes
    // openHelpPage() turn to the program's own pages.
    if (!base.isValid() || base.scheme() != QLatin1String("https") || base.host().isEmpty()
        || !base.userInfo().isEmpty())
        return QUrl();
    // The paths asked for begin with a slash, so those at the end of the base are taken off:
    // "/docs/" and "/help/videos/" join to "/docs/help/videos/" without a double slash.
    QString basePath = base.path();
    while (basePath.endsWith(u'/'))
        basePath.chop(1);
    // A section of the page ("/help/desktop/sharing/#automatic-sharing") is the address's fragment.
    const qsizetype hash = path.indexOf(u'#');
    // Without a section the position is -1, and left() then returns the whole path. With one, the
    // part from the '#' on must not stay in the path, where QUrl would encode it as an ordinary
    // character.
    base.setPath(basePath + path.left(hash));
    // A query in the configured address belongs to that address and is not carried over to the
    // help pages.
    base.setQuery(QString());
    base.setFragment(hash < 0 ? QString() : path.mid(hash + 1));
    return base;
}

void MenuCommands::openHelpPage(const QString &path)
{
    // The help site that the settings name, when they name one; else the pages that come with the program.
    const QUrl address = helpPageAddress(path);
    if (!address.isEmpty()) {
        if (m_openUrl)
            m_openUrl(address);
        // Once the settings name a site, the program's own pages are not shown in addition, even
        // if no function for opening addresses is set.
        return;
    }
    if (m_showHelpPage)
        m_showHelpPage(HelpViewer::pageForPath(path));
}

// --- Validation

std::optional<MenuCommand> MenuCommands::commandForItem(const platform::MenuItem *item) const
{
    return m_menu ? m_menu->commandForItem(item) : std::nullopt;
}

// Collects what the menu rules need into plain values, so that MenuValidation decides without
// reaching into the controller. It is built anew for each command validated, so whatever is added
// here runs once per menu item and should stay cheap.
MenuValidation::State MenuCommands::snapshot() const
{
    MenuValidation::State s;
    const AppController &c = *m_controller;
    MainWindow *window = c.mainWindow();
    ObjectManager &library = ObjectManager::sharedManager();
    s.guideShown = m_controller->services().preferences->guideShown();
    // A minimised window does not count as visible, and neither does a missing one.
    s.mainWindowVisible = window && window->isVisible() && !window->isMinimized();
    const WorkerActivity &workers = c.workerActivity();
    s.importing = workers.importing();
    s.synchronising = workers.synchronising();
    s.detecting = workers.detecting();
    s.readingNames = workers.busy(WorkerActivity::Worker::Names);
    if (window) {
        const int tab = window->selectedTab();
        s.libraryLoading = tab == MainWindow::LoadingTab || tab == MainWindow::LibrarySetupTab;
    }
    s.activeView = c.viewSwitch().storedView();
    s.iPhotoPhotosExist = !library.iPhotoMap().isEmpty();
    s.tagCount = int(library.tags().size());
    s.smartSlideshowChoices = NewSmartSlideshowSheet::libraryHasChoices();
    platform::UndoManager &undo = library.undoManager();
    s.canUndo = undo.canUndo();
    s.canRedo = undo.canRedo();
    s.undoTitle = undoTitle(tr("Undo"), undo.undoActionName());
    s.redoTitle = undoTitle(tr("Redo"), undo.redoActionName());
    for (const PhotoPtr &photo : selectedPhotos())
        s.selectedRatings.append(photo->rating());
    s.tagsSelected = c.grids() && c.grids()->tagsAreSelected();
    // Without a main window the counts and the trash selection keep their initial values. The
    // trash selection is asked for only when the trash holds something.
    if (MainGrids *grids = c.mainWindow() ? c.grids() : nullptr) {
        s.arrangedPhotoCount = int(grids->count(GridRole::Photos));
        s.trashCount = int(grids->count(GridRole::Trash));
        s.trashSelected = s.trashCount > 0 && !grids->selectedItems(GridRole::Trash).isEmpty();
    }
    s.showFaces = defaults().boolForKey(ShowFacesKey);
    s.showTagDetails = defaults().boolForKey(ShowTagDetailsKey);
    s.groupUnnamedFaces = defaults().boolForKey(GroupUnnamedFacesKey);
    s.tagSize = defaults().stringForKey(TagSizeKey);
    s.photoSort = defaults().stringForKey(PhotoSortKey);
    s.photoSortOrder = defaults().stringForKey(PhotoSortOrderKey);
    s.searchType = defaults().stringForKey(SearchTypeKey);
    return s;
}

MenuValidation::Result MenuCommands::validate(MenuCommand command, int tag) const
{
    // Edit commands depend on the main window and not on the library's state, so they are answered
    // without a snapshot. They return neither a state nor a title, and validateMenuItem() leaves
    // both on the item as they are.
    if (EditCommands::isEditCommand(command))
        return {EditCommands::validate(m_controller->mainWindow(), command), std::nullopt, std::nullopt};
    return MenuValidation::validate(snapshot(), command, tag);
}

bool MenuCommands::validateMenuItem(platform::MenuItem *item)
{
    const std::optional<MenuCommand> command = commandForItem(item);
    // An item that stands for no command of the table is enabled as long as the main window is
    // visible.
    if (!command) {
        MainWindow *window = m_controller->mainWindow();
        return window && window->isVisible();
    }
    const MenuValidation::Result result = validate(*command, item->tag());
    // State and title are set only when the rules give one. An item without a tick or a changing
    // title keeps what it was built with.
    if (result.state)
        item->setState(*result.state);
    if (result.title)
        item->setTitle(*result.title);
    return result.enabled;
}
