// The new-tag sheet and the tag editor in the real program are drawn from the HUD pictures (their check boxes and
// push buttons are found on the screen picture by picture), and the name typed into the sheet reaches the library
// as the string-array transformer gives it back from the name field: whole, commas and all.
#include "EndToEndFixture.h"
#include "ScreenPatterns.h"

#include <functional>

using namespace e2e;

class TagFormsEndToEndTest : public OwnDisplayTest
{
protected:
    void key(const QString &name) const
    {
        keyboard->send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), name});
    }

    // Waits until one of the windows shows at least the check boxes and push buttons asked for, drawn from the
    // HUD pictures, and answers which; the screen is kept under the name given (in CORVANE_KEEP_SCREENSHOTS
    // when set). The windows are asked for anew at each look: another window of the program (a hint, a
    // guide) may show before the one looked for.
    QString expectHUDControls(const std::function<QStringList()> &windows, int checkBoxes, int pushButtons,
                              const QString &shotName)
    {
        const QString folder = qEnvironmentVariableIsSet("CORVANE_KEEP_SCREENSHOTS")
            ? qEnvironmentVariable("CORVANE_KEEP_SCREENSHOTS")
            : root;
        int boxes = 0, buttons = 0;
        QString found;
        Keyboard::waitFor([&] {
            const QImage screen = grabScreen(folder + u'/' + shotName);
            if (screen.isNull())
                return false;
            for (const QString &window : windows()) {
                const QRect area = keyboard->windowGeometry(window);
                if (area.isEmpty())
                    continue;
                const QColor body = commonest(screen, area);
                boxes = occurrences(screen, area, patternOver(QStringLiteral("HUDCheckboxOffN"), body))
                    + occurrences(screen, area, patternOver(QStringLiteral("HUDCheckboxOnN"), body));
                buttons = occurrences(screen, area, patternOver(QStringLiteral("HUDButtonLeftN"), body));
                if (boxes >= checkBoxes && buttons >= pushButtons) {
                    found = window;
                    return true;
                }
            }
            return false;
        });
        EXPECT_GE(boxes, checkBoxes) << "HUD check boxes in " << qPrintable(shotName);
        EXPECT_GE(buttons, pushButtons) << "HUD push buttons in " << qPrintable(shotName);
        return found;
    }

    void quit(QProcess &program, const QString &mainWindow)
    {
        keyboard->send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), mainWindow});
        key(QStringLiteral("ctrl+q"));
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitCode(), 0);
    }
};

TEST_F(TagFormsEndToEndTest, TheFormsAreDrawnFromTheHUDControlsAndTheNameGoesThroughTheTransformer)
{
    ASSERT_NO_FATAL_FAILURE(importFaces());
    ASSERT_NO_FATAL_FAILURE(askForNewTagSheet());
    QProcess program;
    const QString window = startAndFocus(program, *keyboard);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
    const QString sheet = openNewTagSheetForAllFaces(program, *keyboard);
    ASSERT_FALSE(sheet.isEmpty()) << "the new-tag sheet did not come with the keyboard";
    // Person and auto-share; the help button, Cancel and OK.
    ASSERT_NO_FATAL_FAILURE(
        expectHUDControls([&] { return QStringList {sheet}; }, 2, 3, QStringLiteral("new-tag-sheet.png")));

    // A name of one token that holds a comma: the field's one token comes back whole.
    keyboard->send(
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("Park, Eileen")});
    key(QStringLiteral("Return"));
    ASSERT_TRUE(Keyboard::waitFor([&] { return !keyboard->visibleWindowsOf(program.processId()).contains(sheet); }))
        << "the new-tag sheet did not close";
    ASSERT_NO_FATAL_FAILURE(quit(program, window));
    QStringList names;
    readLibrary([&](ObjectManager &library) {
        for (const TagPtr &tag : library.tags())
            names << tag->name();
    });
    EXPECT_EQ(names, QStringList {QStringLiteral("Park, Eileen")});

    // The editor on that tag: person, auto-share and address-book boxes; help, Previous, Next, Cancel and OK.
    QProcess editing;
    editing.setProcessEnvironment(environment());
    editing.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    editing.start(QStringLiteral(CORVANE_PROGRAM),
                  {QStringLiteral("--show"), QStringLiteral("tag-editor:Park, Eileen")});
    ASSERT_TRUE(editing.waitForStarted());
    const QString main = keyboard->findWindow(QStringLiteral("^Corvane$"));
    const QString editor = keyboard->findWindow(QStringLiteral("^Tag Editor$"));
    ASSERT_FALSE(editor.isEmpty()) << "the tag editor did not show";
    ASSERT_NO_FATAL_FAILURE(
        expectHUDControls([&] { return QStringList {editor}; }, 3, 5, QStringLiteral("tag-editor.png")));
    ASSERT_NO_FATAL_FAILURE(quit(editing, main));

    // The duplicate chooser, for a new tag named like her: Keep Separate and Merge.
    QProcess choosing;
    choosing.setProcessEnvironment(environment());
    choosing.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    choosing.start(QStringLiteral(CORVANE_PROGRAM), {QStringLiteral("--show"), QStringLiteral("duplicate-chooser")});
    ASSERT_TRUE(choosing.waitForStarted());
    const QString again = keyboard->findWindow(QStringLiteral("^Corvane$"));
    const auto others = [&] {
        QStringList shown = keyboard->visibleWindowsOf(choosing.processId());
        shown.removeAll(again);
        return shown;
    };
    const QString chooser = expectHUDControls(others, 0, 2, QStringLiteral("duplicate-chooser.png"));
    ASSERT_FALSE(chooser.isEmpty()) << "the duplicate chooser did not show";
    // Close Window ends it as Keep Separate does.
    keyboard->send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), chooser});
    key(QStringLiteral("ctrl+w"));
    ASSERT_TRUE(Keyboard::waitFor([&] { return !keyboard->visibleWindowsOf(choosing.processId()).contains(chooser); }))
        << "the duplicate chooser stayed";
    ASSERT_NO_FATAL_FAILURE(quit(choosing, again));
}
