// The preferences window: its controls and the settings they edit, both ways; the pane switch; the slideshow
// settings sheet and its mapping to saved settings; the live preview's photos; the sharing pane inside it.
#include "PrefsController.h"
#include "SlideshowSheetMapping.h"

#include <CorvaneManager.h>
#include <ObjectManager.h>
#include <Pasteboard.h>
#include <PrefsWindow.h>
#include <SecretStore.h>
#include <ServiceSettings.h>
#include <SharingAccount.h>
#include <SharingAccountPane.h>
#include <SharingAccountService.h>
#include <Sheet.h>
#include <Slideshow.h>
#include <SlideshowManager.h>
#include <SlideshowSurface.h>
#include <SlideshowTag.h>
#include <SlideshowTemplate.h>
#include <UserDefaults.h>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>

#include <cmath>
#include <functional>
#include <set>

namespace preferences_test {

// Shorthand for the settings object shared by the whole process. What one test writes there is
// still there for the next one, which is why SetUp clears the keys these tests use.
platform::UserDefaults &defaults()
{
    return platform::UserDefaults::standardUserDefaults();
}

// Stands in for the sharing service and writes down each request in order. It never reports a
// result, so a test that needs a sign-in to succeed or fail posts the matching notification
// itself.
struct FakeSharing : SharingAccountService
{
    void registerUser(const QString &, const QString &, const QString &) override { calls << "register"; }
    void verifyAuthentication() override { calls << "verify"; }
    // With no request ever in progress, the pane is free to start a new one in each test.
    bool sharingInProgress() const override { return false; }
    void invalidateCurrentUser() override { calls << "invalidate"; }
    QStringList calls;
};

// A surface whose context can never be made current, so the preview can be started and stopped
// without a drawing context. The tests ask the controller whether the preview runs and with how
// many photos, not what it draws.
struct FakeSurface : SlideshowSurface
{
    bool makeContextCurrent() override { return false; }
};

// The settings removed before each test. A test that writes a key missing from this list has to
// remove it itself, as the guide's reset test does with its flags; otherwise the value leaks into
// later tests.
const QStringList Keys {"KXPrefABImageUpdateIndex",
                        "KXPrefNewTagPromptCheckBox",
                        "KXPrefGlobalAutoshareCheckBox",
                        "KXPrefSoundCheckBox",
                        "KXPrefUndoAlertsCheckBox",
                        "KXSavedSlideshowDevice",
                        "KXShowQuickTimePreview",
                        "KXCPName",
                        "KXDefaultSlideshow",
                        "KXCSEmailTextField",
                        "KXCSEnableSharingCheckBox",
                        "KXPrefFacesDockCheckBox"};

class PreferencesTest : public ::testing::Test
{
protected:
    // Managers and settings are cleared before the controller is built, so that it comes up over
    // an empty library and unset keys. Building it earlier would let it meet what the previous
    // test left behind.
    void SetUp() override
    {
        ObjectManager::resetSharedManager();
        SlideshowManager::resetSharedManager();
        for (const QString &key : Keys)
            defaults().removeObjectForKey(key);
        prefs = std::make_unique<PrefsController>(nullptr, sharing);
        // Set before any pane is switched, because showing the Slideshow pane starts the preview,
        // which then needs a surface.
        prefs->setPreviewSurfaceMaker([](QWidget *) { return std::make_shared<FakeSurface>(); });
    }
    // The controller goes first, while the managers it was working with are still the ones it
    // knew; they are reset after it.
    void TearDown() override
    {
        prefs.reset();
        SlideshowManager::resetSharedManager();
        ObjectManager::resetSharedManager();
    }

    // Puts `count` separate photos in the library, with ids from 1 to `count`. Zero is allowed and
    // gives an empty set, which the preview test uses.
    static void addPhotos(int count)
    {
        ObjectManager::PhotoSet photos;
        for (int i = 0; i < count; ++i) {
            PhotoPtr photo = Photo::create();
            photo->setPhotoId(i + 1);
            photos.addObject(photo);
        }
        ObjectManager::sharedManager().setPhotos(photos);
    }

    // Declared ahead of the controller, which is handed this object and calls it later. Members
    // are destroyed in reverse order, so the service outlives the controller even without
    // TearDown.
    FakeSharing sharing;
    std::unique_ptr<PrefsController> prefs;
};

// Runs each control through the same round: write the setting and read the control, then change
// the control and read both. No events are processed in between, so each side has to follow the
// other at once.
TEST_F(PreferencesTest, ControlsAndSettingsFollowEachOther)
{
    // Each control with the setting it edits: a value set in the settings shows in the control, and the
    // user's change of the control lands in the settings.
    struct Row
    {
        // Left null by the helpers that build a row and filled in by `add`, so that the helpers
        // need to know only the control.
        const char *key;
        std::function<QVariant()> shown;
        std::function<void()> userChange;
        // The two values must differ in each row; with equal ones, a control that ignored the user
        // would still pass.
        QVariant stored, afterUserChange;
    };
    // The stored value is true, so one click has to give false. A box that had not followed the
    // setting would be switched the other way by the same click.
    auto check = [&](QCheckBox *box) {
        return Row {nullptr, [box] { return QVariant(box->isChecked()); }, [box] { box->click(); }, true, false};
    };
    // `stored` and `clicked` are button ids in the group, not positions; checkedId() answers -1
    // when no button is checked, which matches neither.
    auto radio = [&](QButtonGroup *group, int stored, int clicked) {
        return Row {nullptr, [group] { return QVariant(group->checkedId()); },
                    [group, clicked] { group->button(clicked)->click(); }, stored, clicked};
    };
    std::vector<Row> rows;
    auto add = [&](const char *key, Row row) {
        row.key = key;
        rows.push_back(row);
    };
    add("KXPrefNewTagPromptCheckBox", check(prefs->checkBox_promptNewTag));
    add("KXPrefGlobalAutoshareCheckBox", check(prefs->checkBox_autoshare));
    add("KXPrefSoundCheckBox", check(prefs->checkBox_sound));
    add("KXPrefUndoAlertsCheckBox", check(prefs->checkBox_undoAlerts));
    add("KXPrefFacesDockCheckBox", check(prefs->checkBox_facesDock));
    add("KXShowQuickTimePreview", check(prefs->checkBox_showQuickTimePreview));
    add("KXPrefABImageUpdateIndex", radio(prefs->matrix_abUpdateIcon, 2, 1));
    add("KXSavedSlideshowDevice", radio(prefs->matrix_slideshowSaveType, 1, 2));
    // A text field has no click to imitate, so this row is written out by hand with its own way of
    // reading and changing the control.
    add("KXCPName",
        Row {nullptr, [&] { return QVariant(prefs->tokenField_name->text()); },
             [&] {
                 // Markup is a name like any other.
                 prefs->tokenField_name->setText(QStringLiteral("<b>Zoë</b>"));
                 // QLineEdit sends textEdited only for typing, not for setText, so the signal is
                 // sent by hand to pass the change off as the user's.
                 emit prefs->tokenField_name->textEdited(prefs->tokenField_name->text());
             },
             QStringLiteral("Anna Berg"), QStringLiteral("<b>Zoë</b>")});

    for (const Row &row : rows) {
        const QString key = QString::fromLatin1(row.key);
        defaults().setObject(row.stored, key);
        EXPECT_EQ(row.shown(), row.stored) << row.key;
        row.userChange();
        // Compared as text, so that a number kept as a string still equals the same number kept as
        // an int.
        EXPECT_EQ(defaults().objectForKey(key).toString(), row.afterUserChange.toString()) << row.key;
        EXPECT_EQ(row.shown(), row.afterUserChange) << row.key;
    }
}

// The name in the settings picks the tag whose note the pane shows and edits. With no matching tag
// there is nothing to write to, so the field is empty and disabled.
TEST_F(PreferencesTest, PersonalPaneFollowsTheTagOfTheUsersName)
{
    auto &library = ObjectManager::sharedManager();
    // A tag that was never given a name, with a note that would give it away: an empty user name
    // must not pick it.
    TagPtr unnamed = Tag::createWithBoxes({});
    unnamed->setNote(QStringLiteral("nobody's"));
    TagPtr anna = Tag::createWithBoxes({});
    anna->setName(QStringLiteral("Anna"));
    anna->setNote(QStringLiteral("Likes boats"));
    library.addTagToLibrary(unnamed);
    library.addTagToLibrary(anna);

    // The match is exact: "Anna" finds her tag, while "anna" differs in case and finds none. The
    // empty name finds none either, though a nameless tag is in the library, and "Bo" belongs to
    // nobody.
    struct Row
    {
        const char *name;
        TagPtr tag;
    } rows[] = {{"Anna", anna}, {"anna", nullptr}, {"", nullptr}, {"Bo", nullptr}};
    for (const Row &row : rows) {
        defaults().setObject(QString::fromUtf8(row.name), QStringLiteral("KXCPName"));
        EXPECT_EQ(prefs->personalTag(), row.tag) << row.name;
        EXPECT_EQ(prefs->textView_notes->toPlainText(), row.tag ? row.tag->note() : QString()) << row.name;
        EXPECT_EQ(prefs->textView_notes->isEnabled(), row.tag != nullptr) << row.name;
    }
    // The note typed in the pane is the tag's note.
    defaults().setObject(QStringLiteral("Anna"), QStringLiteral("KXCPName"));
    // Setting the text makes the editor report a change just as typing does, and the tag gets the
    // plain text with its angle brackets as they are.
    prefs->textView_notes->setPlainText(QStringLiteral("Likes <b>boats</b> and trains"));
    EXPECT_EQ(anna->note(), QStringLiteral("Likes <b>boats</b> and trains"));
    EXPECT_EQ(unnamed->note(), QStringLiteral("nobody's"));
}

// Goes from pane to pane in one window, so each row starts from the frame the row before it left.
// The unknown identifier comes last and has to end on General.
TEST_F(PreferencesTest, PaneSwitchKeepsTheTopEdgeAndTitlesTheWindow)
{
    struct Row
    {
        QString identifier;
        const char *title;
    } rows[] = {{PrefsController::ToolbarSlideshow, "Slideshow"},
                {PrefsController::ToolbarPersonal, "Personal"},
                {PrefsController::ToolbarSharing, "Sharing"},
                {QStringLiteral("TOOLBAR_UNKNOWN"), "General"}};
    for (const Row &row : rows) {
        const QRectF before = prefs->window()->frame();
        prefs->setPrefViewByIdentifier(row.identifier, false);
        const QRectF after = prefs->window()->frame();
        // The frame's y is its bottom edge, so y plus height is the top. If a pane is 100 taller,
        // y must drop by 100: 400 + 300 and 300 + 400 both give 700. Keeping y alone would make
        // the title bar jump.
        EXPECT_DOUBLE_EQ(after.y() + after.height(), before.y() + before.height()) << row.title;
        EXPECT_EQ(prefs->window()->windowTitle(), QString::fromLatin1(row.title));
        // Asked for by the identifier the controller says it shows, not by the row's, because the
        // unknown identifier has no pane of its own and falls back to General.
        QWidget *pane = prefs->paneForIdentifier(prefs->shownPaneIdentifier());
        EXPECT_EQ(pane->parentWidget(), prefs->window()->contentView()) << row.title;
        // isHidden() looks at the pane's own flag, so it gives an answer even while the window
        // around it is not on the screen, where isVisible() would be false.
        EXPECT_FALSE(pane->isHidden()) << row.title;
        EXPECT_TRUE(prefs->toolbarItems->checkedAction()->data() == prefs->shownPaneIdentifier()) << row.title;
    }
    // The toolbar's action for a pane with a different size moves the bottom edge, not the top.
    prefs->setPrefView(prefs->toolbarItems->actions().at(3));
    // The action at index 3 stands for the Slideshow pane, so this also pins the order of the
    // toolbar's actions. A null action is accepted as well and leads to General.
    EXPECT_EQ(prefs->shownPaneIdentifier(), PrefsController::ToolbarSlideshow);
    prefs->setPrefView(nullptr);
    EXPECT_EQ(prefs->shownPaneIdentifier(), PrefsController::ToolbarGeneral);
}

// Turns the sheet's texts into the numbers kept in a saved record. In the expected columns -1
// means that the choice has no value there: an unknown transition, an axis the transition lacks,
// or a field the display type does not use.
TEST_F(PreferencesTest, SheetChoicesBecomeSavedSettings)
{
    struct Row
    {
        const char *display, *transition, *axis;
        bool panAndScan;
        int direction;
        // The transition type joins transition and axis: Slide counts from 2, so Depth is 4 and
        // Random 5, and Rotate counts from 6, so Vertical is 7. Rotate has no Depth and gives -1.
        // Display types other than Single Image give -1 whatever transition is chosen.
        int displayType, transitionType, multiDirection;
        // Pan and scan is kept only for Fade on single images; the same tick with None, Slide or
        // the Random transition is dropped. Random keeps the type of Fade, 1, and is told apart by
        // its own flag.
        bool random, panAndScanStored;
    } rows[] = {
        {"Single Image", "None", "", true, 0, 0, 0, -1, false, false},
        {"Single Image", "Random", "", true, 0, 0, 1, -1, true, false},
        {"Single Image", "Fade", "", true, 0, 0, 1, -1, false, true},
        {"Single Image", "Fade", "", false, 0, 0, 1, -1, false, false},
        {"Single Image", "Slide", "Horizontal", true, 0, 0, 2, -1, false, false},
        {"Single Image", "Slide", "Depth", false, 0, 0, 4, -1, false, false},
        {"Single Image", "Slide", "Random", false, 0, 0, 5, -1, false, false},
        {"Single Image", "Rotate", "Vertical", false, 0, 0, 7, -1, false, false},
        {"Single Image", "Rotate", "Depth", false, 0, 0, -1, -1, false, false},
        {"Single Image", "Wipe", "", false, 0, 0, -1, -1, false, false},
        {"Multiple Image", "Fade", "", true, 2, 1, -1, 2, false, false},
        {"Multiple Image", "Fade", "", true, 7, 1, -1, -1, false, false},
        {"Cover Flow", "Fade", "", true, 1, 2, -1, -1, false, false},
        {"Mosaic", "Slide", "Depth", false, 0, 3, -1, -1, false, false},
    };
    for (const Row &row : rows) {
        // A record far from the defaults: every save resets the lengths and the interval.
        Slideshow entry;
        entry.setDisplayLength(9);
        entry.setTransitionLength(8);
        entry.setMultiImageLength(30);
        entry.setUpdateInterval(0.5f);
        // The sheet has no say in this one, yet a save must bring it back to 0 in each row.
        entry.setMultiImageAxis(3);
        // Both flags start as true, so a row that expects false shows that the save clears them
        // and does not merely leave them alone.
        entry.setUseRandomTransition(true);
        entry.setPanAndScan(true);
        // The fields go in the order name, display, transition, axis, pan and scan, direction.
        // Three texts in a row look alike to the compiler, so a swap would show only in the
        // expectations.
        SlideshowSheetMapping::applyChoice({QStringLiteral("Holiday"), QString::fromLatin1(row.display),
                                            QString::fromLatin1(row.transition), QString::fromLatin1(row.axis),
                                            row.panAndScan, row.direction},
                                           entry);
        const QString what = QStringLiteral("%1 %2 %3").arg(row.display, row.transition, row.axis);
        EXPECT_EQ(entry.slideshowName(), QStringLiteral("Holiday"));
        EXPECT_EQ(entry.slideshowDisplayType(), row.displayType) << qPrintable(what);
        EXPECT_EQ(entry.transitionType(), row.transitionType) << qPrintable(what);
        // A direction counts only for Multiple Image: 2 is kept as 2, and 7, outside the known
        // ones, becomes -1. Single Image and Cover Flow give -1 whatever direction comes in.
        EXPECT_EQ(entry.multiImageDirection(), row.multiDirection) << qPrintable(what);
        EXPECT_EQ(entry.useRandomTransition(), row.random) << qPrintable(what);
        EXPECT_EQ(entry.panAndScan(), row.panAndScanStored) << qPrintable(what);
        EXPECT_EQ(entry.multiImageAxis(), 0);
        EXPECT_FLOAT_EQ(entry.displayLength(), 5.0f);
        EXPECT_FLOAT_EQ(entry.transitionLength(), 5.0f);
        EXPECT_FLOAT_EQ(entry.multiImageLength(), 10.0f);
        EXPECT_FLOAT_EQ(entry.updateInterval(), 0.016666668f);
    }
}

// The way back from the test above: the numbers of a saved record become what the sheet shows.
// Both tables must agree on the numbering, or a setting opened and saved unchanged would turn into
// another one.
TEST_F(PreferencesTest, SavedSettingsShowInTheSheet)
{
    struct Row
    {
        int displayType, transitionType;
        bool random, panAndScan;
        int direction;
        // Tab 0 holds the single-image controls and tab 1 the multiple-image ones; -1 means that
        // the display type has neither.
        int modeTab;
        const char *transition;
        bool panShown;
        // The axis index is the type less the first type of its transition: Slide 4 - 2 = 2 of
        // four axes, Rotate 8 - 6 = 2 of three. With no axis list the index is -1. A stored
        // direction of -1 is row 3 for Multiple Image, but row 0 for the other display types.
        int axisItems, axisIndex, directionRow;
    } rows[] = {
        {0, 0, false, false, 0, 0, "None", false, 0, -1, 0},  {0, 1, true, true, 0, 0, "Random", false, 0, -1, 0},
        {0, 1, false, true, 0, 0, "Fade", true, 0, -1, 0},    {0, 3, false, false, 0, 0, "Slide", false, 4, 1, 0},
        {0, 4, false, false, 0, 0, "Slide", false, 4, 2, 0},  {0, 5, false, false, 0, 0, "Slide", false, 4, 3, 0},
        {0, 6, false, false, 0, 0, "Rotate", false, 3, 0, 0}, {0, 8, false, false, 0, 0, "Rotate", false, 3, 2, 0},
        {0, -1, false, false, 0, 0, "", false, 0, -1, 0},     {1, -1, false, false, 2, 1, "", false, 0, -1, 2},
        {1, -1, false, false, -1, 1, "", false, 0, -1, 3},    {2, -1, false, false, -1, -1, "", false, 0, -1, 0},
    };
    for (const Row &row : rows) {
        Slideshow entry;
        entry.setSlideshowDisplayType(row.displayType);
        entry.setTransitionType(row.transitionType);
        entry.setUseRandomTransition(row.random);
        entry.setPanAndScan(row.panAndScan);
        entry.setMultiImageDirection(row.direction);
        const auto state = SlideshowSheetMapping::stateForEntry(entry);
        const QString what = QStringLiteral("type %1 transition %2").arg(row.displayType).arg(row.transitionType);
        EXPECT_EQ(state.modeTab, row.modeTab) << qPrintable(what);
        EXPECT_EQ(state.transition, QString::fromLatin1(row.transition)) << qPrintable(what);
        EXPECT_EQ(state.panAndScanShown, row.panShown) << qPrintable(what);
        // A stored tick counts only while the control is shown. The Random row has pan and scan
        // stored as true and still expects false, since Random hides the box.
        EXPECT_EQ(state.panAndScan, row.panShown && row.panAndScan) << qPrintable(what);
        EXPECT_EQ(state.axisItems.size(), row.axisItems) << qPrintable(what);
        EXPECT_EQ(state.axisShown, row.axisItems > 0) << qPrintable(what);
        EXPECT_EQ(state.axisIndex, row.axisIndex) << qPrintable(what);
        EXPECT_EQ(state.directionRow, row.directionRow) << qPrintable(what);
    }
}

// Takes one entry through its life: refused without a name, added, edited and cancelled, edited
// and saved. The steps build on each other, because the later ones open the entry the earlier ones
// made.
TEST_F(PreferencesTest, SettingsSheetAddsAndEditsEntriesAndRefusesAMissingName)
{
    addPhotos(3);
    auto &library = ObjectManager::sharedManager();
    // The entry at index 0 is treated as the built-in one, which may be chosen but not customized;
    // its place in the list is what matters, not its contents.
    library.appendSlideshow(std::make_shared<Slideshow>());
    prefs->setPrefViewByIdentifier(PrefsController::ToolbarSlideshow, false);
    EXPECT_EQ(prefs->tableView_slideshowFormat->count(), 1);
    EXPECT_FALSE(prefs->button_slideshowCustomize->isEnabled()); // the built-in first entry

    // True opens the sheet for a new entry, false for the one selected in the list. Closing works
    // alike: true is OK and saves, false is Cancel, and the answer says whether the sheet did
    // close.
    prefs->showSlideshowCustomSheet(true);
    EXPECT_EQ(prefs->textField_slideshowName->text(), QStringLiteral("Slideshow name"));
    // The suggested text counts as no name, and so do blanks and an empty field. Each refusal
    // keeps the sheet open, shows the error and leaves the library at one entry.
    for (const QString &name : {QStringLiteral("Slideshow name"), QStringLiteral("   "), QString()}) {
        prefs->textField_slideshowName->setText(name);
        EXPECT_FALSE(prefs->closeSlideshowCustomSheet(true)) << qPrintable(name);
        EXPECT_FALSE(prefs->textField_slideshowNameError->isHidden());
        EXPECT_EQ(library.slideshows().size(), 1);
    }
    prefs->textField_slideshowName->setText(QStringLiteral("Summer <i>2024</i>"));
    prefs->comboBox_slideshowType->setCurrentText(QStringLiteral("Single Image"));
    prefs->comboBox_singleImageTransition->setCurrentText(QStringLiteral("Slide"));
    // Picking Slide swaps the controls at once: it has axes to choose from, and pan and scan
    // belongs to Fade.
    EXPECT_FALSE(prefs->comboBox_singleImageAxis->isHidden());
    EXPECT_TRUE(prefs->button_singleImagePanAndScan->isHidden());
    prefs->comboBox_singleImageAxis->setCurrentText(QStringLiteral("Depth"));
    EXPECT_TRUE(prefs->closeSlideshowCustomSheet(true));
    ASSERT_EQ(library.slideshows().size(), 2);
    // The library hands out a base pointer; the cast gives null if the entry is of another type,
    // and the check below stops the test before it is used.
    auto added = std::dynamic_pointer_cast<Slideshow>(library.slideshowForIndex(1));
    ASSERT_TRUE(added);
    EXPECT_EQ(added->slideshowName(), QStringLiteral("Summer <i>2024</i>"));
    // Slide begins at 2 and Depth is its third axis, so 2 + 2 = 4.
    EXPECT_EQ(added->transitionType(), 4);
    EXPECT_EQ(prefs->tableView_slideshowFormat->item(1)->text(), QStringLiteral("Summer <i>2024</i>"));
    // Saving a new entry also makes it the default. It was appended after the built-in one, so its
    // index is 1, and from there on it can be customized.
    EXPECT_EQ(defaults().integerForKey(QStringLiteral("KXDefaultSlideshow")), 1);
    EXPECT_TRUE(prefs->button_slideshowCustomize->isEnabled());

    // Editing it: the sheet shows what was saved, and Cancel changes nothing.
    prefs->showSlideshowCustomSheet(false);
    EXPECT_EQ(prefs->comboBox_singleImageTransition->currentText(), QStringLiteral("Slide"));
    EXPECT_EQ(prefs->comboBox_singleImageAxis->currentText(), QStringLiteral("Depth"));
    prefs->comboBox_slideshowType->setCurrentText(QStringLiteral("Mosaic"));
    EXPECT_TRUE(prefs->tabView_slideshowModeControls->isHidden());
    EXPECT_TRUE(prefs->closeSlideshowCustomSheet(false));
    // The sheet had Mosaic chosen when it was cancelled, yet the entry still has type 0, Single
    // Image: the sheet's choices reach the entry only on OK.
    EXPECT_EQ(std::dynamic_pointer_cast<Slideshow>(library.slideshowForIndex(1))->slideshowDisplayType(), 0);
    prefs->showSlideshowCustomSheet(false);
    prefs->comboBox_slideshowType->setCurrentText(QStringLiteral("Mosaic"));
    EXPECT_TRUE(prefs->closeSlideshowCustomSheet(true));
    EXPECT_EQ(std::dynamic_pointer_cast<Slideshow>(library.slideshowForIndex(1))->slideshowDisplayType(), 3);
    // Saving an edit changes the entry in place; a count of 3 would mean that it had been added a
    // second time.
    EXPECT_EQ(library.slideshows().size(), 2);

    // Choosing the first entry again disables editing.
    prefs->tableView_slideshowFormat->setCurrentRow(0);
    // The chosen row's index becomes the default, so 0 is stored over the 1 from before, and the
    // first row brings the Customize button back to disabled.
    prefs->selectSlideshow(true);
    EXPECT_FALSE(prefs->button_slideshowCustomize->isEnabled());
    EXPECT_EQ(defaults().integerForKey(QStringLiteral("KXDefaultSlideshow")), 0);
}

// The Transitions command: the settings sheet on the default setting's transition, or, while the default is the
// built-in one, which cannot be edited, on its copy under a name of its own, which OK saves and makes the default.
TEST_F(PreferencesTest, TransitionsOpenTheSettingsSheetOnTheDefaultOrACopyOfTheBuiltInOne)
{
    // Two entries are set up: the built-in one at index 0 and one that may be edited at index 1.
    // The default key was removed in SetUp, so the first call starts from index 0.
    auto &library = ObjectManager::sharedManager();
    library.appendSlideshow(std::make_shared<Slideshow>());
    auto rotating = std::make_shared<Slideshow>();
    // Type 7 is Rotate around the Vertical axis, which the sheet has to show in the second half.
    rotating->setSlideshowName(QStringLiteral("Turning"));
    rotating->setTransitionType(7);
    library.appendSlideshow(rotating);

    prefs->showTransitionSettings();
    EXPECT_EQ(prefs->shownPaneIdentifier(), PrefsController::ToolbarSlideshow);
    EXPECT_TRUE(prefs->slideshowCustomizationSheet->isVisible());
    EXPECT_TRUE(prefs->addingNewSlideshowEntry());
    // A real name and not the sheet's placeholder, so OK can be pressed straight away without
    // being refused.
    EXPECT_EQ(prefs->textField_slideshowName->text(), QStringLiteral("My Slideshow"));
    EXPECT_EQ(prefs->comboBox_singleImageTransition->currentText(), QStringLiteral("Fade"));
    EXPECT_FALSE(prefs->comboBox_singleImageTransition->isHidden());
    EXPECT_TRUE(prefs->closeSlideshowCustomSheet(true));
    ASSERT_EQ(library.slideshows().size(), 3);
    // The copy went behind the two entries already there, so its index, and the new default, is 2.
    EXPECT_EQ(defaults().integerForKey(QStringLiteral("KXDefaultSlideshow")), 2);
    // Cuts the saved copy off again, leaving the two entries the second half counts on.
    library.setSlideshows(library.slideshows().mid(0, 2));

    // The default is now an entry that can be edited, so the sheet opens on that entry itself and
    // not on a copy of it.
    defaults().setInteger(1, QStringLiteral("KXDefaultSlideshow"));
    prefs->setPrefViewByIdentifier(PrefsController::ToolbarGeneral, false);
    prefs->showTransitionSettings();
    EXPECT_FALSE(prefs->addingNewSlideshowEntry());
    EXPECT_EQ(prefs->textField_slideshowName->text(), QStringLiteral("Turning"));
    EXPECT_EQ(prefs->comboBox_singleImageTransition->currentText(), QStringLiteral("Rotate"));
    EXPECT_EQ(prefs->comboBox_singleImageAxis->currentText(), QStringLiteral("Vertical"));
    EXPECT_TRUE(prefs->closeSlideshowCustomSheet(false));
    EXPECT_EQ(library.slideshows().size(), 2);
}

// The preview takes photos from the library up to a limit of five: 3 photos give 3, and 40 give 5.
// It starts with the Slideshow pane and stops when another pane is shown.
TEST_F(PreferencesTest, PreviewPlaysUpToFiveDistinctPhotosOnlyOnTheSlideshowPane)
{
    ObjectManager::sharedManager().appendSlideshow(std::make_shared<Slideshow>());
    struct Row
    {
        int photos, previewed;
    } rows[] = {{0, 0}, {3, 3}, {40, 5}};
    for (const Row &row : rows) {
        // A fresh manager for each row, or the photos of the row before would be counted too. The
        // reset also drops the slideshows, so one is added again for the pane to play.
        ObjectManager::resetSharedManager();
        ObjectManager::sharedManager().appendSlideshow(std::make_shared<Slideshow>());
        addPhotos(row.photos);
        const QList<PhotoPtr> chosen = PrefsController::previewPhotos();
        EXPECT_EQ(chosen.size(), row.previewed) << row.photos;
        // Compares the photos by address: a photo chosen twice would make the set smaller than the
        // list.
        std::set<Photo *> distinct;
        for (const PhotoPtr &photo : chosen)
            distinct.insert(photo.get());
        EXPECT_EQ(int(distinct.size()), int(chosen.size())) << row.photos;

        prefs->setPrefViewByIdentifier(PrefsController::ToolbarSlideshow, false);
        // Without photos the preview stays off even on its own pane.
        EXPECT_EQ(prefs->previewRunning(), row.previewed > 0) << row.photos;
        EXPECT_EQ(prefs->previewPhotoCount(), row.previewed) << row.photos;
        prefs->setPrefViewByIdentifier(PrefsController::ToolbarGeneral, false);
        EXPECT_FALSE(prefs->previewRunning()) << row.photos;
    }
}

// Signs in with a password and then reads the settings file from the disk, since the password may
// be in the secret store but not among the settings.
TEST_F(PreferencesTest, SharingPaneSignsInWithoutPuttingThePasswordInTheSettings)
{
    // Lives on this test's stack and is installed by address, so it must be taken out again before
    // the test returns.
    platform::MemorySecretStore secrets;
    platform::SecretStore::install(&secrets);
    ServiceSettings::setCurrent(ServiceSettings {QUrl(QStringLiteral("https://photos.example.org")), {}, {}});
    prefs->setPrefViewByIdentifier(PrefsController::ToolbarSharing, false);
    SharingAccountPane *pane = prefs->sharingPane();
    ASSERT_EQ(prefs->paneForIdentifier(PrefsController::ToolbarSharing), pane);
    pane->selectTab(2);
    pane->vrk_loginEmailTextField->setText(QStringLiteral("anna@example.org"));
    pane->vrk_loginPasswordTextField->setText(QStringLiteral("s3cret-Pa55"));
    pane->enableSharing();
    EXPECT_TRUE(pane->enablingSharing());
    // Signing in asks for a check of the account and nothing else; no registration is made. The
    // fake does not answer, so the success that follows is posted by the test.
    EXPECT_EQ(sharing.calls, QStringList {"verify"});
    // The window is hidden: the signed-in view comes without a fade.
    platform::NotificationCenter::defaultCenter().postNotificationName(
        CorvaneManager::AuthenticationSucceededNotification, nullptr, {});
    EXPECT_EQ(pane->activeSharingView(), SharingAccountPane::SignedInView);
    EXPECT_FALSE(pane->lastViewChangeAnimated());
    EXPECT_TRUE(defaults().boolForKey(QStringLiteral("KXCSEnableSharingCheckBox")));
    EXPECT_EQ(SharingAccount::password(QStringLiteral("anna@example.org")), QStringLiteral("s3cret-Pa55"));
    // Writes the settings out first; without it the file could lag behind, and a password missing
    // from it would mean nothing.
    ASSERT_TRUE(defaults().synchronize());
    QFile file(defaults().persistentPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    // The e-mail address has to be there: it shows that the right file was read and that the
    // sign-in had reached it, which gives the next check its weight.
    EXPECT_TRUE(stored.contains("anna@example.org"));
    EXPECT_FALSE(stored.contains("s3cret-Pa55"));
    // Store, account and service settings are shared by the whole process, so each is put back for
    // the tests that follow.
    platform::SecretStore::install(nullptr);
    SharingAccount::resetForTesting();
    ServiceSettings::setCurrent(ServiceSettings());
}

// A keyring that keeps nothing (its prompt cancelled): the note that says so gets a place of its own under the
// form, and the e-mail and password rows keep their height.
TEST_F(PreferencesTest, TheKeyringsNoteGetsRoomOfItsOwnInTheSharingPane)
{
    platform::MemorySecretStore secrets;
    // The store is there but refuses to keep anything, which is what brings up the note.
    secrets.setAvailable(false);
    platform::SecretStore::install(&secrets);
    ServiceSettings::setCurrent(ServiceSettings {QUrl(QStringLiteral("https://photos.example.org")), {}, {}});
    // Larger letters than the test platform's own, as a desktop may have: the form just fits before the note.
    const QFont usual = QApplication::font();
    QFont larger = usual;
    larger.setPointSizeF(usual.pointSizeF() * 1.5);
    QApplication::setFont(larger);
    // The controller from SetUp was built with the usual font, so a new one is made after the
    // larger font is in place. It has no preview surface maker, which does no harm because the
    // Slideshow pane is not opened.
    prefs = std::make_unique<PrefsController>(nullptr, sharing);
    // The window is really shown in this test: visibility and the sizes measured below mean
    // something only once the widgets are laid out on the screen.
    prefs->showWindow();
    prefs->setPrefViewByIdentifier(PrefsController::ToolbarSharing, true);
    SharingAccountPane *pane = prefs->sharingPane();
    pane->selectTab(2);
    pane->vrk_loginEmailTextField->setText(QStringLiteral("anna@example.org"));
    pane->vrk_loginPasswordTextField->setText(QStringLiteral("s3cret-Pa55"));
    pane->enableSharing();
    QCoreApplication::processEvents(); // the keyring's answer
    platform::NotificationCenter::defaultCenter().postNotificationName(
        CorvaneManager::AuthenticationFailedNotification, nullptr,
        {{CorvaneManager::AuthenticationFinishedDescriptionKey, QStringLiteral("Error: invalid password")}});
    // Qt queues a layout's changes as LayoutRequest events. They are delivered before measuring,
    // or the rows would still have the heights from before the note appeared.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    ASSERT_TRUE(pane->m_keyringNote->isVisible()) << "the keyring's refusal is not said";
    for (QWidget *row :
         std::initializer_list<QWidget *> {pane->vrk_loginEmailTextField, pane->vrk_loginPasswordTextField})
        EXPECT_GE(row->height(), row->sizeHint().height()) << "a row squeezed to " << row->height() << " pixels";
    // The note wraps its text, so the height it needs depends on the width it got:
    // heightForWidth() gives that, and less would cut the last line.
    const QRect note = pane->m_keyringNote->geometry();
    EXPECT_GE(note.height(), pane->m_keyringNote->heightForWidth(note.width())) << "the note is cut";
    // The button's lower edge is moved into the container's coordinates to be compared with the
    // note's top. That holds while the note is a direct child of the container, because geometry()
    // is relative to the parent.
    EXPECT_GE(
        note.top(),
        pane->vrk_submitAndEnableSharingButton
            ->mapTo(pane->vrk_enableSharingContainerView, QPoint(0, pane->vrk_submitAndEnableSharingButton->height()))
            .y())
        << "the note lies over the form";
    // The bottom right corner is carried over to the content view, so a note that fits its own
    // pane but sticks out of the window is caught too.
    EXPECT_TRUE(prefs->window()->contentView()->rect().contains(
        pane->m_keyringNote->mapTo(prefs->window()->contentView(), pane->m_keyringNote->rect().bottomRight())))
        << "the note reaches past the window";
    prefs->window()->orderOut();
    // The font belongs to the whole application; left larger, it would change the measurements of
    // later tests.
    QApplication::setFont(usual);
    platform::SecretStore::install(nullptr);
    SharingAccount::resetForTesting();
    ServiceSettings::setCurrent(ServiceSettings());
}

// Builds a pasteboard as a drag would fill it, with one type and its identifiers. The type decides
// how the numbers are read, so the same number can arrive as a tag or as a photo. The caller owns
// the result.
std::unique_ptr<platform::Pasteboard> dragOf(const QString &type, const QVariantList &identifiers)
{
    auto board = std::make_unique<platform::Pasteboard>();
    board->declareTypes({type});
    board->setPropertyList(identifiers, type);
    return board;
}

// Keeps the template's own order, so the comparisons below check where a dropped tag lands as well
// as whether it is there.
QStringList tagNames(const SlideshowTemplatePtr &slideshowTemplate)
{
    QStringList names;
    for (const SlideshowTagPtr &entry : slideshowTemplate->tags())
        names << entry->tag()->name();
    return names;
}

TEST_F(PreferencesTest, SmartSlideshowTagListAddsDroppedTagsToTheFirstSelectedTemplate)
{
    auto &library = ObjectManager::sharedManager();
    QList<TagPtr> tags;
    for (const char *name : {"Ann", "Ben", "Cy"}) {
        TagPtr tag = Tag::createWithBoxes({});
        tag->setName(QString::fromLatin1(name));
        library.addTagToLibrary(tag);
        tags << tag;
    }
    // One template with a name and a tag, the other with neither. They are rows 0 and 1 of the
    // list, in the order they are handed to the manager.
    const SlideshowTemplatePtr family = SlideshowTemplate::createWithName(QStringLiteral("Family"), {tags[0]}, {});
    const SlideshowTemplatePtr friends = SlideshowTemplate::createWithName(QString(), {}, {});
    SlideshowManager::sharedManager().setTemplates({family, friends});
    prefs->showSmartSlideshowSheet();
    ASSERT_EQ(prefs->templateTableView->count(), 2);
    EXPECT_EQ(prefs->templateTableView->item(0)->text(), QStringLiteral("Family"));

    const QString tagType = platform::Pasteboard::tagType;
    const QVariant ann = tags[0]->objectId(), ben = tags[1]->objectId(), cy = tags[2]->objectId();
    // In turn: which templates are selected in the list, what is dropped, the answer, and the tags of both.
    struct Row
    {
        const char *what;
        QList<int> selected;
        QString type;
        QVariantList identifiers;
        // True when at least one tag was added. A drop of known tags or of unknown numbers changes
        // nothing and is refused, while a mixed one is taken for the part that is new.
        bool accepted;
        QStringList familyTags, friendsTags;
    } rows[] = {
        {"no template selected", {}, tagType, {ben}, false, {"Ann"}, {}},
        {"two selected: the first takes them", {0, 1}, tagType, {ben, cy}, true, {"Ann", "Ben", "Cy"}, {}},
        {"all there already", {0}, tagType, {ann, cy}, false, {"Ann", "Ben", "Cy"}, {}},
        {"photos, not tags", {1}, platform::Pasteboard::photoType, {ann}, false, {"Ann", "Ben", "Cy"}, {}},
        {"a number that names no tag", {1}, tagType, {123456789.0}, false, {"Ann", "Ben", "Cy"}, {}},
        {"one new among known", {1}, tagType, {ben, 123456789.0}, true, {"Ann", "Ben", "Cy"}, {"Ben"}},
    };
    // The rows build on each other, as the templates are not reset between them. Ben and Cy, added
    // to Family by the second row, are what makes the third one, with Ann and Cy, a drop of
    // nothing new.
    for (const Row &row : rows) {
        prefs->templateTableView->clearSelection();
        for (int index : row.selected)
            prefs->templateTableView->item(index)->setSelected(true);
        // The pasteboard is a temporary that lives until the end of this statement, long enough
        // for the call that reads it.
        EXPECT_EQ(prefs->tableViewAcceptDrop(*dragOf(row.type, row.identifiers)), row.accepted) << row.what;
        EXPECT_EQ(tagNames(family), row.familyTags) << row.what;
        EXPECT_EQ(tagNames(friends), row.friendsTags) << row.what;
    }
    // The second template is still selected from the last row and holds Ben alone, hence one line.
    EXPECT_EQ(prefs->tagTableView->count(), 1) << "the list shows the selected template's tags";

    // A drag from the tag grid: offered a copy, and dropped it adds the tag.
    const auto mime = dragOf(tagType, {ann})->copyMimeData();
    // Item views take their drag and drop events on the viewport, not on the view itself.
    QWidget *target = prefs->tagTableView->viewport();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    // The source offers a move as well; answering with a copy tells it that the tag is to stay
    // where it came from.
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    EXPECT_TRUE(drop.isAccepted());
    // Ann goes behind Ben: new tags are added at the end.
    EXPECT_EQ(tagNames(friends), QStringList({"Ben", "Ann"}));
    EXPECT_EQ(prefs->tagTableView->count(), 2);
}

// The same window serves in two ways, attached to Preferences as a sheet or on its own. Switching
// between them has to leave neither a parent nor an attached sheet behind.
TEST_F(PreferencesTest, SmartSlideshowSheetOpensOnThePreferencesOrAsAWindowOfItsOwn)
{
    platform::Window *sheet = prefs->smartSlideshowSheet;
    prefs->showSmartSlideshowSheet();
    EXPECT_EQ(platform::Sheet::sheetParent(sheet), prefs->window());
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(prefs->window()->isVisible());
    prefs->closeSmartSlideshowSheet();
    // Asked from the parent's side, since a sheet that was merely hidden could still count as
    // attached.
    EXPECT_EQ(platform::Sheet::attachedSheet(prefs->window()), nullptr);
    EXPECT_FALSE(sheet->isVisible());

    // The smart-slideshow command shows it alone; a template the manager makes meanwhile shows up in it.
    prefs->window()->orderOut();
    prefs->showSmartSlideshowWindow();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(platform::Sheet::sheetParent(sheet), nullptr);
    EXPECT_FALSE(prefs->window()->isVisible());
    EXPECT_EQ(prefs->templateTableView->count(), 0);
    TagPtr tag = Tag::createWithBoxes({});
    tag->setName(QStringLiteral("Dora"));
    // Tells the manager of a new tag, which makes it create a template named after the tag. The
    // open list has to show it without being opened again.
    SlideshowManager::sharedManager().tagCreated(tag);
    ASSERT_EQ(prefs->templateTableView->count(), 1);
    EXPECT_EQ(prefs->templateTableView->item(0)->text(), QStringLiteral("Dora"));
    // Closing it with its own close button leaves it closed; the next sheet attaches again.
    sheet->performClose();
    EXPECT_FALSE(sheet->isVisible());
    prefs->showSmartSlideshowSheet();
    EXPECT_EQ(platform::Sheet::sheetParent(sheet), prefs->window());
}

// Rows of one name in the template list say who made each (the program for a new name, the user with New Smart
// Slideshow), and are numbered when that is alike too; other rows keep their names.
TEST_F(PreferencesTest, TemplateRowsOfOneNameAreToldApart)
{
    // Makes a new tag on each call, so two people called Anna share a name but are separate tags.
    const auto person = [](const char *name) {
        TagPtr tag = Tag::createWithBoxes({});
        tag->setName(QLatin1String(name));
        return tag;
    };
    const TagPtr eileen = person("Eileen"), anna = person("Anna"), anna2 = person("Anna"), ben = person("Ben");
    // The program's templates carry the name of their one tag.
    const auto byProgram = [](const TagPtr &tag) { return SlideshowTemplate::createWithName(tag->name(), {tag}, {}); };
    // The user's templates have no name stored, and the row's text is made from the tags: one tag
    // gives its name, and Ben with Eileen gives "Ben and Friends".
    const auto byUser
        = [](const QList<TagPtr> &tags) { return SlideshowTemplate::createWithName(QString(), tags, {}); };
    struct Case
    {
        const char *name;
        QList<std::shared_ptr<SlideshowTemplate>> templates;
        QStringList rows;
    };
    const Case cases[] = {
        {"names alike by the program and by the user",
         {byProgram(eileen), byProgram(ben), byUser({eileen})},
         {"Eileen (made by Corvane)", "Ben", "Eileen (made by you)"}},
        {"two people of one name",
         {byProgram(anna), byProgram(anna2), byUser({ben, eileen})},
         {"Anna (made by Corvane) 1", "Anna (made by Corvane) 2", "Ben and Friends"}},
        {"no name alike", {byProgram(anna), byUser({ben})}, {"Anna", "Ben"}},
    };
    // First the maker is added to names that clash: Eileen twice, once by each maker, needs no
    // more than that. Two Annas by the same maker still clash, so they get 1 and 2 in list order.
    // Ben clashes with nobody and stays plain, even when the user made the template.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PrefsController::templateRowNames(c.templates), c.rows);
    }
}

TEST_F(PreferencesTest, ResetShowsTheGettingStartedGuideFromTheStartAgain)
{
    const QStringList flags {"SeenGettingStarted", "Hand_FD",  "Hand_TagV",    "Hand_NewT", "Hand_TagM",
                             "Hand_EncourageSIT",  "Hand_SIT", "Hand_CTBoxes", "Hand_PV",   "Hand_TP"};
    // Each value is set to the opposite of what the reset should leave, so one that the button
    // forgets is noticed.
    for (const QString &flag : flags)
        defaults().setBool(true, flag);
    defaults().setBool(false, QStringLiteral("EnableHandHolding"));
    defaults().setObject(QStringLiteral("Anna"), QStringLiteral("KXCPName"));
    int resets = 0;
    // The follower counts its calls: one click has to report exactly one reset, not one for each
    // flag cleared.
    prefs->setGuideResetFollower([&] { ++resets; });

    prefs->button_reset->click();
    for (const QString &flag : flags)
        EXPECT_FALSE(defaults().boolForKey(flag)) << qPrintable(flag);
    EXPECT_TRUE(defaults().boolForKey(QStringLiteral("EnableHandHolding")));
    EXPECT_EQ(resets, 1);
    // The user's name was set beforehand as a witness that the reset stays with the guide's own
    // settings.
    EXPECT_EQ(defaults().stringForKey(QStringLiteral("KXCPName")), QStringLiteral("Anna")) << "nothing else is reset";
    // These keys are not in the list SetUp clears, so they are removed by hand to leave nothing
    // for later tests.
    for (const QString &flag : flags)
        defaults().removeObjectForKey(flag);
    defaults().removeObjectForKey(QStringLiteral("EnableHandHolding"));
}

} // namespace preferences_test
