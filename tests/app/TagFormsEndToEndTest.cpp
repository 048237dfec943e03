// The new-tag sheet and the tag editor in the real program are drawn from the HUD pictures (their check boxes and
// push buttons are found on the screen picture by picture), and the name typed into the sheet reaches the library
// as the string-array transformer gives it back from the name field: whole, commas and all.
#include "EndToEndFixture.h"

#include <KXImageAdditions.h>

#include <QHash>
#include <QPainter>
#include <QRegularExpression>

#include <functional>

using namespace e2e;

namespace {

// A picture of the program's artwork as the screen shows it over a plain colour, and which of its pixels are
// (nearly) opaque enough to tell it by.
struct Pattern
{
    QImage expected;
    QImage alpha;
};

Pattern patternOver(const QString &name, const QColor &background)
{
    const QImage piece = imageWithName(name).toQImage().convertToFormat(QImage::Format_ARGB32);
    QImage expected(piece.size(), QImage::Format_RGB32);
    expected.fill(background);
    QPainter(&expected).drawImage(0, 0, piece);
    return {expected, piece};
}

// How many times the pattern shows inside the area of the screen picture.
int occurrences(const QImage &screen, const QRect &area, const Pattern &pattern)
{
    constexpr int Tolerance = 16;
    QList<QPoint> opaque;
    for (int y = 0; y < pattern.alpha.height(); ++y)
        for (int x = 0; x < pattern.alpha.width(); ++x)
            if (qAlpha(pattern.alpha.pixel(x, y)) >= 200)
                opaque << QPoint(x, y);
    if (opaque.isEmpty())
        return 0;
    const QRect within = area & screen.rect();
    int found = 0;
    for (int y = within.top(); y + pattern.expected.height() <= within.bottom() + 1; ++y)
        for (int x = within.left(); x + pattern.expected.width() <= within.right() + 1; ++x) {
            bool same = true;
            for (const QPoint &p : opaque) {
                const QRgb a = screen.pixel(x + p.x(), y + p.y()), b = pattern.expected.pixel(p);
                if (std::abs(qRed(a) - qRed(b)) > Tolerance || std::abs(qGreen(a) - qGreen(b)) > Tolerance
                    || std::abs(qBlue(a) - qBlue(b)) > Tolerance) {
                    same = false;
                    break;
                }
            }
            found += same ? 1 : 0;
        }
    return found;
}

// The colour most of the area shows: the panel's body.
QColor commonest(const QImage &screen, const QRect &area)
{
    QHash<QRgb, int> counts;
    const QRect within = area & screen.rect();
    for (int y = within.top(); y <= within.bottom(); y += 2)
        for (int x = within.left(); x <= within.right(); x += 2)
            ++counts[screen.pixel(x, y)];
    QRgb best = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(best))
            best = it.key();
    return QColor(best);
}

} // namespace

class TagFormsEndToEndTest : public OwnDisplayTest
{
protected:
    void key(const QString &name) const
    {
        keyboard->send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), name});
    }

    // Where the window is on the screen, as xdotool reports it.
    QRect geometryOf(const QString &window) const
    {
        const QString text = keyboard->send({QStringLiteral("getwindowgeometry"), window});
        const QRegularExpressionMatch at = QRegularExpression(QStringLiteral("Position: (\\d+),(\\d+)")).match(text);
        const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("Geometry: (\\d+)x(\\d+)")).match(text);
        if (!at.hasMatch() || !size.hasMatch())
            return {};
        return QRect(at.captured(1).toInt(), at.captured(2).toInt(), size.captured(1).toInt(),
                     size.captured(2).toInt());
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
                const QRect area = geometryOf(window);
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
