// The Tags menu's windows in the program: the tag groups sheet and the speed dial, and the digit keys that the
// speed dial sets up; the tag grid's size at the start; Close Window and Escape for the About window; the help that
// comes with the program.
#include "ShellFixture.h"

#include "AboutWindowController.h"
#include "GroupSheet.h"
#include "HelpViewer.h"
#include "MenuCommands.h"
#include "SpeedDialWindow.h"

#include <DraggingInfo.h>
#include <Pasteboard.h>
#include <Sheet.h>
#include <SpeedDialSlots.h>
#include <SpeedDialView.h>
#include <TagEditController.h>
#include <TagView.h>
#include <UserDefaults.h>
#include <platform/ui/Event.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBrowser>

namespace {

class TagWindowsTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        writeLibrary(2, 2, true); // "Anna" names the first face
        setDefault(QStringLiteral("KXManaged"), true);
        start();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        commands = controller->menuCommands();
        anna = ObjectManager::sharedManager().tagForName(QStringLiteral("Anna"));
        ASSERT_TRUE(anna);
    }
    MenuCommands *commands = nullptr;
    TagPtr anna;
};

TEST_F(TagWindowsTest, TheGroupsSheetAddsRenamesFillsAndRemovesGroups)
{
    ObjectManager &library = ObjectManager::sharedManager();
    commands->perform(MenuCommand::TagGroups);
    GroupSheet *sheet = controller->groupSheet();
    ASSERT_TRUE(sheet->isOpen());
    EXPECT_EQ(platform::Sheet::attachedSheet(window.get()), sheet->window());

    const GroupPtr family = sheet->addGroup();
    EXPECT_EQ(family->name(), QStringLiteral("New Group"));
    EXPECT_EQ(sheet->addGroup()->name(), QStringLiteral("New Group 2"));
    EXPECT_TRUE(sheet->renameGroup(family, QStringLiteral("  Family ")));
    EXPECT_EQ(family->name(), QStringLiteral("Family"));
    setDefault(ObjectManager::TagGroupFilterKey, QStringLiteral("Family"));

    // Names that cannot be taken leave the group as it was and say why.
    const struct
    {
        QString typed;
        const char *reason;
    } refused[] = {
        {QString(500, u'x'), "at most 100 characters"},
        {QStringLiteral("   "), "needs a name"},
        {QStringLiteral("New Group 2"), "already a group"},
    };
    for (const auto &row : refused) {
        EXPECT_FALSE(sheet->renameGroup(family, row.typed)) << row.reason;
        EXPECT_EQ(family->name(), QStringLiteral("Family"));
        EXPECT_TRUE(sheet->message().contains(QLatin1String(row.reason))) << qPrintable(sheet->message());
    }

    QCoreApplication::processEvents(); // the lists are filled again after a rename
    sheet->selectGroup(family);
    ASSERT_EQ(sheet->tagList->count(), 1);
    sheet->tagList->item(0)->setCheckState(Qt::Checked); // as the user ticks Anna
    EXPECT_EQ(anna->groups(), QList<GroupPtr>({family}));
    EXPECT_TRUE(family->tags().containsObject(anna));

    sheet->removeSelectedGroup();
    EXPECT_FALSE(library.groups().containsObject(family));
    EXPECT_TRUE(anna->groups().isEmpty());
    EXPECT_EQ(ObjectManager::tagGroupFilter(), QStringLiteral("All")); // the tag grid shows every tag again
    sheet->closeGroupSheet();
    EXPECT_FALSE(sheet->isOpen());
    EXPECT_EQ(platform::Sheet::attachedSheet(window.get()), nullptr);
}

// A tag dropped on the speed dial's third square names the selected face with the digit 3; a slot whose tag was
// deleted reads as free and the window says so; Close Window puts the speed dial away.
TEST_F(TagWindowsTest, TheSpeedDialSetsUpTheDigitKeys)
{
    commands->perform(MenuCommand::SpeedDialSetup);
    SpeedDialWindow *dial = controller->speedDialWindow();
    ASSERT_TRUE(dial->window()->isVisible());

    auto board = std::make_shared<platform::Pasteboard>();
    board->declareTypes({platform::Pasteboard::tagType});
    board->setPropertyList(QVariantList {anna->tagId()}, platform::Pasteboard::tagType);
    platform::DraggingInfo drag(board, platform::DragOperationCopy);
    SpeedDialView *view = dial->speedDialView();
    drag.setDraggingLocation(view->convertPointToView(QPointF(view->frame().width() - 5, 5), nullptr));
    view->draggingEntered(drag);
    view->draggingUpdated(drag);
    ASSERT_TRUE(view->performDragOperation(drag));
    EXPECT_EQ(SpeedDialSlots::tagInSlot(2), anna);

    controller->showBoxGridView();
    BoxPtr waiting;
    for (const BoxPtr &box : ObjectManager::sharedManager().boxes())
        if (!box->isTagged())
            waiting = box;
    ASSERT_TRUE(waiting);
    ObjectManager::sharedManager().selectBox(waiting);
    window->gridPlaces().boxView->keyDown(
        platform::Event::keyEvent(platform::Event::KeyDown, platform::keycode::Digit3, QStringLiteral("3"), 0));
    EXPECT_EQ(waiting->tag(), anna);

    EXPECT_TRUE(SpeedDialWindow::missingTagsMessage().isEmpty());
    SpeedDialSlots::setTagIdForSlot(4, 987654); // a tag deleted since
    EXPECT_EQ(SpeedDialWindow::missingTagsMessage(), QStringLiteral("Square 5: its tag is no longer in the library."));
    EXPECT_FALSE(SpeedDialSlots::tagInSlot(4));

    commands->perform(MenuCommand::Close);
    EXPECT_FALSE(dial->window()->isVisible());
}

// A new user's tag grid is at the medium size, which the View menu marks.
TEST_F(TagWindowsTest, TheTagGridStartsAtTheMediumSize)
{
    auto *tags = qobject_cast<TagView *>(window->gridPlaces().tagView);
    ASSERT_TRUE(tags);
    EXPECT_EQ(tags->photoSize(), 77.0);
    EXPECT_EQ(commands->validate(MenuCommand::TagSize, 1).state, 1);
    EXPECT_EQ(commands->validate(MenuCommand::TagSize, 0).state, 0);
}

TEST_F(TagWindowsTest, CloseWindowAndEscapeCloseTheAboutWindow)
{
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Close Window");
        commands->perform(MenuCommand::About);
        AboutWindowController *about = AboutWindowController::existingController();
        ASSERT_TRUE(about);
        QWidget *shown = about->window();
        shown->activateWindow();
        QApplication::setActiveWindow(shown);
        ASSERT_TRUE(shown->isActiveWindow());
        if (escape) {
            QShortcut *shortcut = nullptr;
            for (QShortcut *candidate : shown->findChildren<QShortcut *>())
                if (candidate->key() == QKeySequence(Qt::Key_Escape))
                    shortcut = candidate;
            ASSERT_TRUE(shortcut);
            emit shortcut->activated(); // as the key does
        } else {
            commands->perform(MenuCommand::Close);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(AboutWindowController::existingController(), nullptr);
    }
}

// Without a help address the Help menu and the guide's Help buttons open the pages that come with the program;
// a page that is not there is named in the help window.
TEST_F(TagWindowsTest, TheHelpComesWithTheProgram)
{
    QList<QUrl> shown;
    commands->setHelpPageViewerForTesting([&](const QUrl &page) {
        shown << page;
        HelpViewer::shared().showPage(page);
    });
    commands->perform(MenuCommand::Help);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(QFileInfo(shown.first().toLocalFile()).isFile()) << qPrintable(shown.first().toString());
    HelpViewer &viewer = HelpViewer::shared();
    EXPECT_TRUE(viewer.window()->isVisible());
    EXPECT_EQ(viewer.browser()->documentTitle(), QStringLiteral("Corvane Help"));
    EXPECT_TRUE(viewer.missingPageMessage().isEmpty());

    // Every page the menu and the guide name is there.
    for (const char *path : {"/help/videos/", "/help/desktop/keyboard-shortcuts/", "/help/feedback/desktop/",
                             "help/desktop/faces", "help/desktop/naming", "help/desktop/search"})
        EXPECT_TRUE(QFileInfo(HelpViewer::pageForPath(QLatin1String(path)).toLocalFile()).isFile()) << path;
    EXPECT_TRUE(HelpViewer::pageForPath(QStringLiteral("/help/../../etc/passwd")).isEmpty());

    commands->openHelpPage(QStringLiteral("/help/desktop/no-such-page/"));
    EXPECT_EQ(viewer.missingPageMessage(),
              QStringLiteral("The help page \u201cdesktop/no-such-page.html\u201d is not installed with Corvane."));
    EXPECT_TRUE(viewer.browser()->toPlainText().startsWith(viewer.missingPageMessage()));

    // The help address of the settings still wins.
    QList<QUrl> opened;
    commands->setUrlOpenerForTesting([&](const QUrl &url) { opened << url; });
    setDefault(MenuCommands::HelpBaseAddressKey, QStringLiteral("https://help.example.org"));
    commands->perform(MenuCommand::Help);
    EXPECT_EQ(opened, QList<QUrl>({QUrl(QStringLiteral("https://help.example.org/help/desktop/"))}));
    EXPECT_EQ(shown.size(), 2);
    viewer.window()->close();
}

// A help path names a page under the help folder and, after a '#', a section of it; nothing else is a page.
TEST_F(TagWindowsTest, HelpPathsNameAPageAndItsSection)
{
    const QString root = QFileInfo(HelpViewer::pageForPath(QStringLiteral("/help/desktop/")).toLocalFile()).path();
    struct Case
    {
        const char *path;
        const char *file; // under the help folder; empty: no page
        const char *section;
    };
    const Case cases[] = {
        {"/help/desktop/sharing/#automatic-sharing", "desktop/sharing.html", "automatic-sharing"},
        {"/help/desktop/sharing#waiting", "desktop/sharing.html", "waiting"},
        {"help/desktop/sharing/#", "desktop/sharing.html", ""},
        {"/help/desktop/faces/", "desktop/faces.html", ""},
        {"/help/../../etc/passwd", "", ""},
        {"/help/desktop/sharing/#../../etc/passwd", "", ""},
        {"/help/desktop/sharing/#a/b", "", ""},
        {"/help/desktop/sharing/#one#two", "", ""},
        {"/help/desktop/sharing/?x=1#automatic-sharing", "", ""},
        {"#automatic-sharing", "", ""},
        {"/help/%2e%2e/x#y", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const QUrl page = HelpViewer::pageForPath(QLatin1String(c.path));
        if (!*c.file) {
            EXPECT_TRUE(page.isEmpty()) << qPrintable(page.toString());
            continue;
        }
        EXPECT_EQ(page.toLocalFile(), root + u'/' + QLatin1String(c.file));
        EXPECT_TRUE(QFileInfo(page.toLocalFile()).isFile());
        EXPECT_EQ(page.fragment(), QLatin1String(c.section));
    }

    // The viewer opens the page at that section, and a help site gets it as the address's fragment.
    HelpViewer &viewer = HelpViewer::shared();
    viewer.showPage(HelpViewer::pageForPath(TagEditController::AutoshareHelpPath));
    EXPECT_TRUE(viewer.missingPageMessage().isEmpty());
    EXPECT_EQ(viewer.browser()->documentTitle(), QStringLiteral("Sharing photos"));
    EXPECT_GT(viewer.browser()->verticalScrollBar()->value(), 0) << "the page shows its top, not the section";
    viewer.window()->close();
    setDefault(MenuCommands::HelpBaseAddressKey, QStringLiteral("https://help.example.org/site/"));
    EXPECT_EQ(MenuCommands::helpPageAddress(TagEditController::AutoshareHelpPath),
              QUrl(QStringLiteral("https://help.example.org/site/help/desktop/sharing/#automatic-sharing")));
}

} // namespace
