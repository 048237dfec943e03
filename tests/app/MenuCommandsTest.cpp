// The menu bar's commands in the real shell: rotation and its delayed detection, the trash, the slideshow's
// choice of photos with the display fades around it, the import panel, help addresses, and key equivalents
// sent through the menu's validation.
#include "ServiceStandIns.h"
#include "ShellFixture.h"

#include "MainViewSwitch.h"

#include "KeywordExportScript.h"
#include "MainMenu.h"
#include "MenuCommands.h"

#include <Button.h>
#include <DisplayFade.h>
#include <KXButton.h>
#include <MenuItem.h>
#include <ObserverToken.h>
#include <OpenPanel.h>
#include <PhotoView.h>
#include <TrashView.h>
#include <UndoManager.h>
#include <UserDefaults.h>
#include <WorkerActivity.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

namespace menu_commands_test {

QStringList calls;

class RecordingFade : public platform::DisplayFade
{
public:
    bool acquireReservation(double seconds) override
    {
        calls << QStringLiteral("reserve %1").arg(seconds);
        return true;
    }
    void releaseReservation() override { calls << QStringLiteral("release"); }
    void fadeToBlack(double seconds) override { calls << QStringLiteral("to black %1").arg(seconds); }
    void fadeFromBlack(double seconds) override { calls << QStringLiteral("from black %1").arg(seconds); }
};

class RecordingPresentation : public standin::Presentation
{
public:
    bool slideshowRunning() const override { return running; }
    void startSlideshow(const QList<PhotoPtr> &photos, int startIndex, int type) override
    {
        QStringList names;
        for (const PhotoPtr &photo : photos)
            names << photo->caption();
        calls << QStringLiteral("start %1 from %2 type %3")
                     .arg(names.join(u','), QString::number(startIndex), QString::number(type));
        running = true;
    }
    void stopSlideshow() override
    {
        calls << QStringLiteral("stop");
        running = false;
    }
    bool fullScreenDisplayed() const override { return fullScreen; }
    void enableFullScreenMode() override
    {
        calls << QStringLiteral("enter full screen");
        fullScreen = true;
    }
    void closeFullScreenMode() override
    {
        calls << QStringLiteral("leave full screen");
        fullScreen = false;
    }
    bool running = false;
    bool fullScreen = false;
};

class RecordingPreferences : public standin::Preferences
{
public:
    bool guideShown() const override { return guide; }
    void showLoginStepOnly() override { calls << QStringLiteral("sign-in step"); }
    void showGuideStep(int step) override { calls << QStringLiteral("guide step %1").arg(step); }
    bool guide = false;
};

class RecordingImport : public ImportService
{
public:
    void importPaths(const QStringList &paths) override { calls << QStringLiteral("import ") + paths.join(u','); }
};

class MenuCommandsTest : public ShellFixture
{
public:
    void SetUp() override
    {
        ShellFixture::SetUp();
        calls.clear();
        for (const char *key : {"KXCurrentPhotoSortOrder", "KXCSEnableSharingCheckBox", "KXDefaultSlideshow",
                                "KXHelpBaseAddress", "Hand_TagV", "KXCurrentActiveTaggerView"})
            platform::UserDefaults::standardUserDefaults().removeObjectForKey(QString::fromLatin1(key));
    }

    void startWith(int photos, int boxesPerPhoto = 0, bool tagFirstFace = false)
    {
        writeLibrary(photos, boxesPerPhoto, tagFirstFace);
        start();
        ASSERT_EQ(controller->startOutcome(), AppController::StartOutcome::RestoredView);
        commands = controller->menuCommands();
        ASSERT_NE(commands, nullptr);
        commands->setDisplayFade(&fade);
        auto presentation = std::make_unique<RecordingPresentation>();
        this->presentation = presentation.get();
        replacePresentation(std::move(presentation));
        auto preferences = std::make_unique<RecordingPreferences>();
        this->preferences = preferences.get();
        controller->services().preferences = std::move(preferences);
        controller->services().import = std::make_unique<RecordingImport>();
        photoGrid = static_cast<PhotoView *>(window->gridPlaces().photoView);
        // The grid lists the photos in the order they were added: p0, p1, ...
        ASSERT_EQ(photoGrid->photoCount(), photos);
    }

    MenuCommands *commands = nullptr;
    RecordingFade fade;
    RecordingPresentation *presentation = nullptr;
    RecordingPreferences *preferences = nullptr;
    PhotoView *photoGrid = nullptr;
};

TEST_F(MenuCommandsTest, QuarterTurnsAndOneDetectionAfterTheLastTurn)
{
    for (auto [code, clockwise, counter] : {std::tuple {0, 1, 3}, {1, 2, 0}, {2, 3, 1}, {3, 0, 2}}) {
        EXPECT_EQ(MenuCommands::rotatedClockwise(code), clockwise);
        EXPECT_EQ(MenuCommands::rotatedCounterClockwise(code), counter);
    }
    startWith(2);
    int detections = 0;
    commands->setFaceDetectionForTesting([&] { ++detections; });
    photoGrid->setSelectionIndexes({0});
    const PhotoPtr photo = std::dynamic_pointer_cast<Photo>(photoGrid->itemAtIndex(0));
    ASSERT_EQ(photo->rotation(), 0);
    for (int turn = 0; turn < 5; ++turn) {
        commands->perform(MenuCommand::RotateCounterClockwise);
        clock.advance(2.0); // each turn comes before the previous one's detection was due
    }
    EXPECT_EQ(photo->rotation(), 3);
    EXPECT_EQ(detections, 0);
    clock.advance(0.9);
    EXPECT_EQ(detections, 0);
    clock.advance(0.2);
    EXPECT_EQ(detections, 1);
    clock.advance(10.0);
    EXPECT_EQ(detections, 1);
    // Without a selection nothing turns and nothing is scheduled.
    photoGrid->setSelectionIndexes({});
    commands->perform(MenuCommand::RotateClockwise);
    EXPECT_FALSE(controller->workerActivity().detectionScheduled());
}

TEST_F(MenuCommandsTest, EmptyingTheTrashDeletesPhotosAndTagsLeavesTrashModeAndLeavesNothingToUndo)
{
    startWith(3, 1, true);
    ObjectManager &library = ObjectManager::sharedManager();
    const TagPtr anna = library.tagForName(QStringLiteral("Anna"));
    ASSERT_NE(anna, nullptr);
    const PhotoPtr trashed = std::dynamic_pointer_cast<Photo>(photoGrid->itemAtIndex(2));
    library.movePhotoToTrash(trashed);
    library.moveTagToTrash(anna);
    QCoreApplication::processEvents();
    commands->perform(MenuCommand::Trash);
    ASSERT_EQ(MainViewSwitch::nameOf(controller->viewSwitch().storedView()), QStringLiteral("Trash"));
    ASSERT_TRUE(library.undoManager().canUndo());

    commands->perform(MenuCommand::EmptyTrash);
    QCoreApplication::processEvents();
    EXPECT_TRUE(library.trash().isEmpty());
    EXPECT_EQ(library.photos().count(), 2);
    EXPECT_FALSE(library.photos().containsObject(trashed));
    EXPECT_EQ(library.tagForName(QStringLiteral("Anna")), nullptr);
    EXPECT_NE(MainViewSwitch::nameOf(controller->viewSwitch().storedView()), QStringLiteral("Trash"));
    // No step is left that could bring back a record whose files are gone.
    EXPECT_FALSE(library.undoManager().canUndo());
    library.undoManager().undo();
    EXPECT_EQ(library.photos().count(), 2);
}

TEST_F(MenuCommandsTest, RestoringTheLastItemLeavesTrashMode)
{
    startWith(2);
    ObjectManager &library = ObjectManager::sharedManager();
    library.movePhotoToTrash(std::dynamic_pointer_cast<Photo>(photoGrid->itemAtIndex(0)));
    QCoreApplication::processEvents();
    commands->perform(MenuCommand::Trash);
    auto *trash = static_cast<TrashView *>(window->gridPlaces().trashView);
    ASSERT_EQ(trash->photoCount(), 1);
    trash->setSelectionIndexes({0});
    commands->perform(MenuCommand::RemoveFromTrash);
    QCoreApplication::processEvents();
    EXPECT_TRUE(library.trash().isEmpty());
    EXPECT_EQ(MainViewSwitch::nameOf(controller->viewSwitch().storedView()), QStringLiteral("Photo Grid"));
}

TEST_F(MenuCommandsTest, SlideshowPhotosFollowTheSelection)
{
    QList<RecordPtr> items;
    for (int i = 0; i < 10; ++i) {
        PhotoPtr photo = Photo::create();
        photo->setCaption(QString::number(i));
        items.append(photo);
    }
    auto names = [](const std::optional<MenuCommands::SlideshowPhotos> &show) {
        if (!show)
            return QStringLiteral("nothing");
        QStringList list;
        for (const PhotoPtr &photo : show->photos)
            list << photo->caption();
        return list.join(u',') + QStringLiteral(" from ") + QString::number(show->startIndex);
    };
    const struct
    {
        QList<RecordPtr> grid;
        QList<qsizetype> selection;
        QString expected;
    } rows[] = {
        {items, {}, "0,1,2,3,4,5,6,7,8,9 from 0"},
        {items, {4}, "0,1,2,3,4,5,6,7,8,9 from 4"},
        {items, {9, 2, 5}, "2,5,9 from 0"}, // in grid order, whatever order they were selected in
        {items.mid(0, 1), {}, "0 from 0"},
        {items.mid(0, 1), {0}, "0 from 0"},
        {{}, {}, "nothing"},
        {items.mid(0, 2), {1}, "0,1 from 1"},
        {items, {3, 42}, "3 from 0"}, // a stale index is dropped, which leaves one photo
        {items, {42, 43}, "nothing"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(names(MenuCommands::slideshowPhotosForGrid(row.grid, row.selection)), row.expected)
            << row.expected.toStdString();
}

TEST_F(MenuCommandsTest, PlayStartsAndStopsInsideTheDisplayFade)
{
    startWith(10);
    setDefault(QStringLiteral("KXDefaultSlideshow"), 2);
    photoGrid->setSelectionIndexes({9, 2, 5});
    commands->perform(MenuCommand::Play);
    EXPECT_EQ(calls,
              (QStringList {"reserve 1", "to black 0.5", "start p2,p5,p9 from 0 type 2", "from black 0.5", "release"}));

    // The slideshow asks to stop while the full-screen browser shows: it stops, then the browser closes.
    calls.clear();
    presentation->fullScreen = true;
    commands->perform(MenuCommand::Play, {MenuSender::SlideshowController});
    EXPECT_EQ(calls,
              (QStringList {"reserve 1", "to black 0.5", "stop", "from black 0.5", "release", "leave full screen"}));

    // Outside the photo views nothing happens, not even a fade.
    calls.clear();
    controller->toggleTrashMode();
    commands->perform(MenuCommand::Play);
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(MenuCommandsTest, FullScreenFromARunningSlideshowSwitchesOver)
{
    startWith(3);
    presentation->running = true;
    commands->perform(MenuCommand::FullScreen);
    EXPECT_EQ(calls,
              (QStringList {"reserve 1", "to black 0.5", "stop", "enter full screen", "from black 0.5", "release"}));
    calls.clear();
    commands->perform(MenuCommand::FullScreen);
    EXPECT_EQ(calls, (QStringList {"reserve 1", "to black 0.5", "leave full screen", "from black 0.5", "release"}));
}

TEST_F(MenuCommandsTest, OptionItemsActOnlyOnAChange)
{
    startWith(2);
    setDefault(QStringLiteral("KXCurrentPhotoSortOrder"), QStringLiteral("Ascending"));
    int sorts = 0;
    const platform::ObserverToken sorting = platform::UserDefaults::standardUserDefaults().observe(
        QStringLiteral("KXCurrentPhotoSortOrder"), [&](const platform::KeyValueChange &) { ++sorts; });
    commands->menuItemSortOrder(0);
    EXPECT_EQ(sorts, 0);
    commands->menuItemSortOrder(1);
    EXPECT_EQ(sorts, 1);
    EXPECT_EQ(platform::UserDefaults::standardUserDefaults().stringForKey("KXCurrentPhotoSortOrder"), "Descending");
    commands->menuItemSortOrder(5); // a tag that stands for no value
    EXPECT_EQ(sorts, 1);

    // Tagging mode from the trash keeps the stored view.
    controller->toggleTrashMode();
    commands->perform(MenuCommand::TaggingMode);
    EXPECT_EQ(MainViewSwitch::nameOf(controller->viewSwitch().storedView()), QStringLiteral("Trash"));
}

TEST_F(MenuCommandsTest, TaggingModeShowsTheGuideStepOnce)
{
    startWith(1);
    setDefault(QStringLiteral("EnableHandHolding"), true);
    commands->perform(MenuCommand::TaggingMode);
    EXPECT_EQ(MainViewSwitch::nameOf(controller->viewSwitch().storedView()), QStringLiteral("Box Grid"));
    commands->perform(MenuCommand::TaggingMode);
    EXPECT_EQ(MainViewSwitch::nameOf(controller->viewSwitch().storedView()), QStringLiteral("Photo Grid"));
    commands->perform(MenuCommand::TaggingMode);
    EXPECT_EQ(calls, QStringList {"guide step 2"});
}

TEST_F(MenuCommandsTest, SharingWhileDisabledOpensTheSignInStep)
{
    startWith(1);
    window->shareButton()->setState(1);
    commands->perform(MenuCommand::ShareSelectedPhotos);
    EXPECT_EQ(calls, QStringList {"sign-in step"});
    EXPECT_EQ(window->shareButton()->state(), 0);
}

TEST_F(MenuCommandsTest, TheImportPanelChoosesFilesAndFoldersTogether)
{
    startWith(1);
    const QString folder
        = QDir::tempPath() + QStringLiteral("/corvane-import-%1").arg(QCoreApplication::applicationPid());
    QDir().mkpath(folder + QStringLiteral("/nested"));
    QFile picture(folder + QStringLiteral("/a.jpg"));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.close();
    QList<QUrl> chosen {QUrl::fromLocalFile(folder + QStringLiteral("/nested")),
                        QUrl::fromLocalFile(picture.fileName())};
    panels.answersSheetsAtOnce = true;
    panels.answer = [&](platform::RunnablePanel &panel) {
        auto *open = dynamic_cast<platform::OpenPanel *>(&panel);
        return open ? open->choose(chosen) : 0;
    };
    commands->perform(MenuCommand::ImportToLibrary);
    EXPECT_FALSE(commands->importSheetIsOpen());
    const QString both = folder + QStringLiteral("/nested,") + picture.fileName();
    // Cancelled: nothing happens.
    panels.answer = [](platform::RunnablePanel &) { return int(platform::OpenPanel::CancelButton); };
    commands->perform(MenuCommand::ImportToLibrary);
    EXPECT_EQ(calls, QStringList {"import " + both});
    QDir(folder).removeRecursively();
}

TEST_F(MenuCommandsTest, HelpOpensOnlySecureAddressesOfTheSetting)
{
    startWith(1);
    QList<QUrl> opened;
    commands->setUrlOpenerForTesting([&](const QUrl &url) { opened << url; });
    const struct
    {
        const char *base;
        MenuCommand command;
        const char *expected; // empty: nothing opens
    } rows[] = {
        {"https://help.example.org", MenuCommand::Help, "https://help.example.org/help/desktop/"},
        {"https://help.example.org/site/", MenuCommand::KeyboardShortcuts,
         "https://help.example.org/site/help/desktop/keyboard-shortcuts/"},
        {"https://help.example.org/?q=1#x", MenuCommand::ServiceAndSupport,
         "https://help.example.org/help/feedback/desktop/"},
        {"http://help.example.org", MenuCommand::VideoTutorials, ""},
        {"javascript:alert(1)", MenuCommand::Help, ""},
        {"file:///etc/passwd", MenuCommand::Help, ""},
        {"https://user:secret@help.example.org", MenuCommand::Help, ""},
        {"", MenuCommand::Help, ""},
    };
    for (const auto &row : rows) {
        opened.clear();
        setDefault(MenuCommands::HelpBaseAddressKey, QString::fromLatin1(row.base));
        commands->perform(row.command);
        if (*row.expected)
            EXPECT_EQ(opened, QList<QUrl> {QUrl(QString::fromLatin1(row.expected))}) << row.base;
        else
            EXPECT_TRUE(opened.isEmpty()) << row.base;
    }
}

TEST_F(MenuCommandsTest, KeyEquivalentsGoThroughValidation)
{
    startWith(2);
    window->show();
    auto press = [&](Qt::Key key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::ControlModifier, QString(QChar(key - Qt::Key_A + 1)));
        QCoreApplication::sendEvent(window.get(), &event);
    };
    press(Qt::Key_T);
    EXPECT_EQ(MainViewSwitch::nameOf(controller->viewSwitch().storedView()), QStringLiteral("Box Grid"));
    // While the guide is open only help and About may be chosen.
    preferences->guide = true;
    press(Qt::Key_T);
    EXPECT_EQ(MainViewSwitch::nameOf(controller->viewSwitch().storedView()), QStringLiteral("Box Grid"));
    preferences->guide = false;
    press(Qt::Key_T);
    EXPECT_EQ(MainViewSwitch::nameOf(controller->viewSwitch().storedView()), QStringLiteral("Photo Grid"));

    // A menu is validated as it opens: Undo carries the undo manager's title, the options their marks.
    setDefault(QStringLiteral("KXCurrentShowFaces"), true);
    QMenuBar *bar = commands->mainMenu()->menuBar();
    ASSERT_NE(bar, nullptr);
    auto actionTitled = [](QMenu *menu, const QString &prefix) -> QAction * {
        for (QAction *action : menu->actions())
            if (action->text().startsWith(prefix))
                return action;
        return nullptr;
    };
    QMenu *view = nullptr, *edit = nullptr;
    for (QAction *action : bar->actions()) {
        if (action->text() == QLatin1String("View"))
            view = action->menu();
        if (action->text() == QLatin1String("Edit"))
            edit = action->menu();
    }
    ASSERT_TRUE(view && edit);
    emit view->aboutToShow();
    QAction *faceBoxes = actionTitled(view, QStringLiteral("Face Boxes"));
    ASSERT_NE(faceBoxes, nullptr);
    EXPECT_TRUE(faceBoxes->isChecked());
    EXPECT_TRUE(faceBoxes->text().endsWith(
        MainMenu::shortcutText(*commands->mainMenu()->itemForCommand(MenuCommand::FaceBoxes))));
    emit edit->aboutToShow();
    QAction *undo = actionTitled(edit, QStringLiteral("Undo"));
    ASSERT_NE(undo, nullptr);
    EXPECT_FALSE(undo->isEnabled());
}

TEST_F(MenuCommandsTest, EditCommandsReachTheFocusedGridAndLeaveTextFieldsTheirKeys)
{
    startWith(3);
    window->show();
    auto press = [&](QObject *receiver, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(QChar(key - Qt::Key_A + 1)));
        QCoreApplication::sendEvent(receiver, &event);
    };
    ASSERT_TRUE(window->makeFirstResponder(photoGrid));
    EXPECT_FALSE(commands->validate(MenuCommand::Copy, 0).enabled) << "nothing selected";
    EXPECT_TRUE(commands->validate(MenuCommand::SelectAll, 0).enabled);
    EXPECT_FALSE(commands->validate(MenuCommand::Paste, 0).enabled);
    press(window.get(), Qt::Key_A);
    EXPECT_EQ(photoGrid->selectionIndexes().size(), 3);
    EXPECT_FALSE(commands->validate(MenuCommand::SelectAll, 0).enabled) << "everything is selected";
    EXPECT_TRUE(commands->validate(MenuCommand::Copy, 0).enabled);
    press(window.get(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(photoGrid->selectionIndexes().isEmpty());

    // In a text field Ctrl+A selects the field's text, not the photos.
    QLineEdit field;
    field.setText(QStringLiteral("Anna"));
    press(&field, Qt::Key_A);
    EXPECT_TRUE(photoGrid->selectionIndexes().isEmpty());
    EXPECT_EQ(field.selectedText(), QStringLiteral("Anna"));
}

TEST(KeywordExportScriptTest, NamesAndPathsCannotChangeTheScript)
{
    EXPECT_EQ(KeywordExportScript::stringLiteral(QStringLiteral("say \"hi\" \\ bye")),
              QStringLiteral("\"say \\\"hi\\\" \\\\ bye\""));
    EXPECT_EQ(KeywordExportScript::listLiteral({QStringLiteral("Anna"), QString(), QStringLiteral("O\"Neil")}),
              QStringLiteral("{\"Anna\", \"O\\\"Neil\"}"));
    EXPECT_TRUE(KeywordExportScript::assignKeywords(QStringLiteral("/p.jpg"), {QString()}).isEmpty());
    const QString script = KeywordExportScript::assignKeywords(QStringLiteral("/a \"b\".jpg"),
                                                               {QStringLiteral("x\" & do shell script \"rm")});
    EXPECT_TRUE(script.contains(QStringLiteral("is \"/a \\\"b\\\".jpg\"")));
    EXPECT_TRUE(script.contains(QStringLiteral("{\"x\\\" & do shell script \\\"rm\"}")));
}

TEST_F(MenuCommandsTest, TheBreadcrumbBarsButtonsSendTheirCommands)
{
    startWith(3);
    const auto started = [] {
        return std::any_of(calls.cbegin(), calls.cend(), [](const QString &call) { return call.startsWith("start"); });
    };
    // Full screen stays pressed while the browser shows; the next click leaves it.
    button(QStringLiteral("breadCrumb.fullScreen"))->performClick();
    EXPECT_TRUE(calls.contains(QStringLiteral("enter full screen")));
    calls.clear();
    button(QStringLiteral("breadCrumb.fullScreen"))->performClick();
    EXPECT_TRUE(calls.contains(QStringLiteral("leave full screen")));
    // Play starts a slideshow of the grid's photos, and stops it on the next click.
    calls.clear();
    button(QStringLiteral("breadCrumb.play"))->performClick();
    EXPECT_TRUE(started());
    button(QStringLiteral("breadCrumb.play"))->performClick();
    EXPECT_TRUE(calls.contains(QStringLiteral("stop")));
    // Show faces turns the face boxes on and off.
    const QString showFaces = QStringLiteral("KXCurrentShowFaces");
    const bool shown = platform::UserDefaults::standardUserDefaults().boolForKey(showFaces);
    button(QStringLiteral("breadCrumb.showFaces"))->performClick();
    EXPECT_NE(platform::UserDefaults::standardUserDefaults().boolForKey(showFaces), shown);
    // Rotate turns the selected photo; it applies only while a photo is selected.
    EXPECT_FALSE(button(QStringLiteral("breadCrumb.rotate"))->isEnabled());
    photoGrid->setSelectionIndexes({0});
    ASSERT_TRUE(button(QStringLiteral("breadCrumb.rotate"))->isEnabled());
    const PhotoPtr photo = std::dynamic_pointer_cast<Photo>(photoGrid->itemAtIndex(0));
    button(QStringLiteral("breadCrumb.rotate"))->performClick();
    EXPECT_EQ(photo->rotation(), 3);
}

} // namespace menu_commands_test
