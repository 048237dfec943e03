/*
 * Runs alerts, open and save panels and window sheets without a user. A RecordingPanelRunner takes
 * the place of the screen: its answer function gets the panel being run and returns the button
 * code, either inside runModal or, for a sheet, when the test finishes it or at once if so set.
 * The codes and a caller's context value then come back through the sheet callbacks. Two tests use
 * the real file dialog instead, to check its settings and the moment at which its answer arrives.
 */
#include "AlertPanel.h"
#include "OpenPanel.h"
#include "SavePanel.h"
#include "Sheet.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "Window.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>

using namespace platform;

namespace panel_test {

class PanelTest : public UiTest
{
protected:
    // Opening for writing creates an empty file, and the temporary QFile closes it at the end of
    // the statement.
    static void touch(const QString &path) { QFile(path).open(QIODevice::WriteOnly); }

    // Presses the alert's button with the given title, as a user would.
    static std::function<int(RunnablePanel &)> press(const QString &title)
    {
        // The title is captured by value because the runner calls this later. The code is the
        // first button's code plus the button's position, so the second button gives 1000 + 1 =
        // 1001. A panel that is no alert makes the reference cast throw.
        return [title](RunnablePanel &panel) {
            auto &alert = dynamic_cast<AlertPanel &>(panel);
            return int(AlertPanel::FirstButtonReturn + alert.buttonTitles().indexOf(title));
        };
    }
};

TEST_F(PanelTest, AlertButtonsAnswerCodesInOrderModallyAndAsASheet)
{
    RecordingPanelRunner runner;
    AlertPanel alert;
    alert.setMessageText(QStringLiteral("Export Metadata to iPhoto"));
    EXPECT_EQ(alert.addButtonWithTitle(QStringLiteral("OK")), 1000);
    EXPECT_EQ(alert.addButtonWithTitle(QStringLiteral("Cancel")), 1001);
    runner.answer = press(QStringLiteral("Cancel"));
    EXPECT_EQ(alert.runModal(), AlertPanel::SecondButtonReturn);

    Window parent(QRectF(100, 100, 400, 300));
    RecordingView *content = new RecordingView(QRectF(0, 0, 400, 300));
    parent.setContentView(content);
    QList<int> ended;
    // The sheet stays open after this call, as the runner is not set to answer at once; that
    // leaves room to check the blocked parent before finishSheet() delivers the code and the
    // context 42.
    alert.beginSheetModalForWindow(
        &parent,
        [&](AlertPanel *a, int code, const std::any &context) {
            EXPECT_EQ(a, &alert);
            ended << code << std::any_cast<int>(context);
        },
        42);
    // The parent takes no input until the alert is answered.
    parent.sendEvent(Event(Event::LeftMouseDown, QPointF(10, 10), 0, &parent));
    EXPECT_TRUE(content->log.isEmpty());
    runner.answer = press(QStringLiteral("OK"));
    ASSERT_TRUE(runner.finishSheet());
    EXPECT_EQ(ended, QList<int>({1000, 42}));
    EXPECT_FALSE(Sheet::blocksInput(&parent));
}

TEST_F(PanelTest, ClassicAlertMapsItsThreeButtons)
{
    RecordingPanelRunner runner;
    // Codes count the buttons that are present. With an empty alternate title the second button is
    // the other one, so 1001 means OtherReturn in the last row and AlternateReturn in the second.
    const struct
    {
        QString alternate, other;
        int pressed, expected;
    } cases[] = {
        {"Cancel", "Other", 1000, AlertPanel::DefaultReturn},
        {"Cancel", "Other", 1001, AlertPanel::AlternateReturn},
        {"Cancel", "Other", 1002, AlertPanel::OtherReturn},
        {"", "Other", 1001, AlertPanel::OtherReturn},
    };
    for (const auto &c : cases) {
        runner.answer = [&c](RunnablePanel &) { return c.pressed; };
        EXPECT_EQ(AlertPanel::runAlertPanel("T", "M", "OK", c.alternate, c.other), c.expected) << c.pressed;
    }
}

TEST_F(PanelTest, WindowSheetBlocksItsParentMovesWithItAndEndsWithCodeAndContext)
{
    Window parent(QRectF(100, 100, 400, 300));
    RecordingView *content = new RecordingView(QRectF(0, 0, 400, 300));
    parent.setContentView(content);
    Window sheet(QRectF(0, 0, 200, 100), Window::BorderlessWindowMask);
    QStringList ended;
    // The sheet's own origin is replaced. Centred, x = 100 + (400 - 200) / 2 = 200; with y up the
    // parent's top edge is at 400, so y = 400 - 100 = 300.
    ASSERT_TRUE(Sheet::beginSheet(
        &sheet, &parent,
        [&](Window *w, int code, const std::any &context) {
            ended << QString::number(code) << std::any_cast<QString>(context);
            w->orderOut();
        },
        QStringLiteral("group")));
    // Hung from the parent's top edge, centred; a second sheet is refused.
    EXPECT_EQ(sheet.frame(), QRectF(200, 300, 200, 100));
    Window other(QRectF(0, 0, 50, 50));
    EXPECT_FALSE(Sheet::beginSheet(&other, &parent));
    EXPECT_EQ(Sheet::attachedSheet(&parent), &sheet);

    parent.sendEvent(Event(Event::LeftMouseDown, QPointF(10, 10), 0, &parent));
    parent.setFrameOrigin(QPointF(110, 90));
    // The parent moved by (10, -10) and the sheet with it. QRectF's topLeft() is simply the
    // rectangle's origin, which is the lower corner here because y runs up.
    EXPECT_EQ(sheet.frame().topLeft(), QPointF(210, 290));
    EXPECT_TRUE(content->log.isEmpty());

    // The callback runs before endSheet() returns, and it is the callback that orders the sheet
    // out. The next test passes no callback and therefore orders its sheet out itself.
    Sheet::endSheet(&sheet, 1);
    EXPECT_EQ(ended, QStringList({"1", "group"}));
    EXPECT_FALSE(sheet.isVisible());
    // The same click as the one swallowed above now reaches the content view, so it was the sheet
    // that held it back.
    parent.sendEvent(Event(Event::LeftMouseDown, QPointF(10, 10), 0, &parent));
    EXPECT_EQ(content->log, QStringList({"down 10,10"}));
}

// A window that carries a sheet hands the keyboard on to it when it is asked to take it (the program coming back to
// the keyboard asks its main window), and takes it itself once the sheet has ended.
TEST_F(PanelTest, AWindowWithASheetHandsTheKeyboardToIt)
{
    Window parent(QRectF(100, 100, 400, 300));
    parent.orderFront();
    Window sheet(QRectF(0, 0, 200, 100));
    ASSERT_TRUE(Sheet::beginSheet(&sheet, &parent));
    parent.makeKeyWindow();
    EXPECT_TRUE(sheet.isKeyWindow());
    Sheet::endSheet(&sheet);
    sheet.orderOut();
    parent.makeKeyWindow();
    EXPECT_TRUE(parent.isKeyWindow());
}

TEST_F(PanelTest, OpenPanelKeepsOnlyWhatMayBeChosen)
{
    const QString dir = testsupport::makeTempDir();
    touch(dir + "/a.jpg");
    touch(dir + "/b.JPG");
    touch(dir + "/notes.txt");
    QDir(dir).mkdir("folder");
    QFile::link(dir + "/a.jpg", dir + "/link.jpg");
    const auto url = [&](const char *name) { return QUrl::fromLocalFile(dir + "/" + name); };
    // The order matters, as results keep it: the folder comes before the link, which is reported
    // as its target a.jpg, and then b.JPG. With multiple selection off, the first acceptable entry
    // wins, which is the folder.
    const QList<QUrl> offered = {url("notes.txt"), url("folder"), url("missing.jpg"),
                                 url("link.jpg"),  url("b.JPG"),  QUrl("https://example.org/c.jpg")};

    const struct
    {
        bool files, dirs, multiple;
        QStringList expected;
    } cases[] = {
        {true, false, true, {"a.jpg", "b.JPG"}},
        {true, true, true, {"folder", "a.jpg", "b.JPG"}},
        {false, true, true, {"folder"}},
        {true, true, false, {"folder"}},
        {false, false, true, {}},
    };
    for (const auto &c : cases) {
        OpenPanel panel;
        // Types may be given with or without the dot and match in either case, so b.JPG passes for
        // jpg. They do not hold back directories: the folder has no extension and is still
        // accepted.
        panel.setAllowedFileTypes({"jpg", ".png"});
        panel.setCanChooseFiles(c.files);
        panel.setCanChooseDirectories(c.dirs);
        panel.setAllowsMultipleSelection(c.multiple);
        // When nothing offered is acceptable, choose() answers as if the user had cancelled.
        EXPECT_EQ(panel.choose(offered), c.expected.isEmpty() ? SavePanel::CancelButton : SavePanel::OKButton);
        QStringList names;
        for (const QString &path : panel.filenames())
            names << QFileInfo(path).fileName();
        EXPECT_EQ(names, c.expected) << c.files << c.dirs << c.multiple;
    }
}

TEST_F(PanelTest, PanelsAsSheetsReportTheChoiceToTheirCallback)
{
    RecordingPanelRunner runner;
    // With this set the callback has already run when the begin call returns, so the results can
    // be checked on the next line.
    runner.answersSheetsAtOnce = true;
    const QString dir = testsupport::makeTempDir();
    touch(dir + "/x.png");
    Window parent(QRectF(0, 0, 300, 200));

    runner.answer = [&](RunnablePanel &panel) {
        auto &open = dynamic_cast<OpenPanel &>(panel);
        EXPECT_EQ(open.directory(), dir);
        return open.choose({QUrl::fromLocalFile(dir + "/x.png")});
    };
    OpenPanel open;
    QStringList chosen;
    open.beginSheetForDirectory(
        dir, QString(), {"png"}, &parent,
        [&](OpenPanel *p, int code, const std::any &ctx) {
            EXPECT_EQ(code, SavePanel::OKButton);
            EXPECT_EQ(std::any_cast<int>(ctx), 7);
            chosen = p->filenames();
        },
        7);
    EXPECT_EQ(chosen, QStringList({dir + "/x.png"}));

    // A typed name without an allowed extension gets the first one; Cancel leaves no URL.
    runner.answer = [&](RunnablePanel &panel) {
        // No such file exists, and a save panel takes the name all the same, whereas the open
        // panel above leaves out missing.jpg.
        return dynamic_cast<SavePanel &>(panel).choose({QUrl::fromLocalFile(dir + "/movie")});
    };
    SavePanel save;
    save.setAllowedFileTypes({"mov", "mp4"});
    int saveCode = -1;
    save.beginSheetForDirectory(dir, QString(), &parent,
                                [&](SavePanel *, int code, const std::any &) { saveCode = code; });
    EXPECT_EQ(saveCode, SavePanel::OKButton);
    EXPECT_EQ(save.filename(), dir + "/movie.mov");
    // The same panel runs again while it still holds movie.mov, so this shows that cancelling
    // clears an earlier choice.
    runner.answer = [](RunnablePanel &) { return int(SavePanel::CancelButton); };
    EXPECT_EQ(save.runModal(), SavePanel::CancelButton);
    EXPECT_TRUE(save.URL().isEmpty());
}

TEST_F(PanelTest, FileDialogFollowsThePanelsSettings)
{
    OpenPanel panel;
    panel.setDirectory(QDir::tempPath());
    panel.setAllowedFileTypes({"jpg", "png"});
    panel.setCanChooseDirectories(true);
    panel.setCanChooseFiles(false);
    auto dialog = panel.makeDialog(nullptr);
    auto *files = qobject_cast<QFileDialog *>(dialog.get());
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->fileMode(), QFileDialog::Directory);
    EXPECT_EQ(files->acceptMode(), QFileDialog::AcceptOpen);
    // Both sides go through QDir so that a difference in how the path is written, such as a
    // trailing slash, does not matter.
    EXPECT_EQ(files->directory().absolutePath(), QDir(QDir::tempPath()).absolutePath());
    EXPECT_TRUE(files->nameFilters().first().contains("*.jpg *.png"));
    EXPECT_EQ(panel.finishDialog(*dialog, QDialog::Rejected), SavePanel::CancelButton);
}

// Return in a sheet's name field ends the sheet inside that key's own event: the answer reaches the caller once the
// event is over, so the caller may close the window the sheet hangs from. A sheet on a window that floats above the
// others (the full-screen browser) floats above it too.
TEST_F(PanelTest, ASheetAnsweredWithReturnAnswersAfterTheKeyAndFloatsAboveARaisedParent)
{
    const QString dir = testsupport::makeTempDir();
    // Created on the heap because the callback deletes it. The pointer must not be used once the
    // answer has arrived.
    auto *parent = new Window(QRectF(0, 0, 500, 400));
    parent->setLevel(Window::FloatingWindowLevel);
    parent->show();
    SavePanel save;
    int code = -1;
    save.beginSheetForDirectory(dir, QStringLiteral("Holiday"), parent,
                                [&](SavePanel *, int answered, const std::any &) {
                                    code = answered;
                                    // The dialog and its name field are children of this window
                                    // and are destroyed with it. Done inside the key's event, this
                                    // would pull the line edit away while it is still handling the
                                    // key.
                                    delete parent;
                                });
    auto *dialog = parent->findChild<QFileDialog *>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
    // The object name is the one Qt's own file dialog gives its name field.
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(name, &press);
    EXPECT_EQ(code, -1) << "answered inside the key's event";
    // The answer needs the event loop to turn. The limit of 100 turns makes an answer that never
    // comes fail the test instead of hanging it.
    for (int turn = 0; turn < 100 && code == -1; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(code, SavePanel::OKButton);
    // No allowed types are set on this panel, so the typed name gets no extension.
    EXPECT_EQ(save.filename(), dir + QStringLiteral("/Holiday"));
}

} // namespace panel_test
