// Where Preferences comes up over the library's window, under the window managers people use and under none: whatever
// was shown and closed before it (nothing, a guide step, About, Preferences itself) and whichever pane it shows, the
// menu bar's last titles stay in sight and its own title bar is on the screen; and it stays in front with the keys
// once its "Slideshow Settings" sheet has closed.
#include "EndToEndFixture.h"

#include <QHash>
#include <QRect>
#include <QRegularExpression>

#include <tuple>

namespace preferences_placement_e2e {

using e2e::EndToEndTest;
using e2e::keepShot;
using e2e::Keyboard;
using e2e::XWindowProperties;

const QList<QColor> Colours = {QColor(230, 20, 20), QColor(20, 200, 40), QColor(30, 40, 230)};

// The window manager ("none" for none) and the pane Preferences shows ("General", or "Slideshow", the taller one,
// reached through Slideshow > Transitions...).
class PreferencesPlacementTest : public e2e::ProgramTest,
                                 public ::testing::WithParamInterface<std::tuple<const char *, const char *>>
{
protected:
    QString manager() const { return QLatin1String(std::get<0>(GetParam())); }
    QString pane() const { return QLatin1String(std::get<1>(GetParam())); }

    bool startWindowManager()
    {
        QStringList arguments;
        if (manager() == QLatin1String("openbox"))
            arguments << QStringLiteral("--sm-disable");
        // Its compositor draws a shadow of its own around every window, reaching over the menu bar's titles.
        if (manager() == QLatin1String("xfwm4"))
            arguments << QStringLiteral("--compositor=off");
        return EndToEndTest::startWindowManager(windowManager, manager(), arguments);
    }

    // A menu of the menu bar opened with a click on its title; the item `steps` Down (or Up, when negative) from
    // none chosen with Return, once the menu has gone.
    void chooseMenuItem(const QString &menu, int steps) const
    {
        const QStringList before = keyboard->visibleWindowsOf(program.processId());
        const QPoint title = places.value(QStringLiteral("title ") + menu).center();
        keyboard->movePointer(title.x(), title.y());
        keyboard->send({QStringLiteral("click"), QStringLiteral("1")});
        QString popup;
        ASSERT_TRUE(Keyboard::waitFor([&] {
            for (const QString &window : keyboard->visibleWindowsOf(program.processId()))
                if (!before.contains(window))
                    popup = window;
            return !popup.isEmpty();
        })) << "the menu "
            << qPrintable(menu) << " did not open";
        for (int i = 0; i < std::abs(steps); ++i)
            key(steps > 0 ? QStringLiteral("Down") : QStringLiteral("Up"));
        key(QStringLiteral("Return"));
        ASSERT_TRUE(Keyboard::waitFor([&] { return !keyboard->visibleWindowsOf(program.processId()).contains(popup); }))
            << "the menu stayed";
    }

    void startProgram(const QStringList &arguments)
    {
        program.setProcessEnvironment(environment());
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(CORVANE_PROGRAM), arguments);
        ASSERT_TRUE(program.waitForStarted());
        mainWindow = keyboard->findWindow(QStringLiteral("^Corvane$"));
        ASSERT_FALSE(mainWindow.isEmpty());
    }

    // The window titled `title` comes with the keys; it leaves "Slideshow" and "Help" drawn as they were in `before`
    // and its title bar on the screen. Answers the window.
    QString comesInSight(const QString &title, const QImage &before, const QString &row)
    {
        QString window;
        EXPECT_TRUE(Keyboard::waitFor([&] { return !(window = windowTitled(title)).isEmpty(); }))
            << qPrintable(title) << " did not come";
        if (window.isEmpty())
            return {};
        EXPECT_TRUE(Keyboard::waitFor([&] { return focused() == window; })) << "it did not take the keys";
        // Placed by the window manager (and, with the sheet, the sheet hung from it) by then.
        QThread::msleep(700);
        const QImage during = grabScreen(root + QStringLiteral("/during.png"));
        keepShot(during, manager() + u'-' + pane() + u'-' + row);
        for (const char *menu : {"Slideshow", "Help"}) {
            const QRect place = places.value(QStringLiteral("title ") + QLatin1String(menu));
            int differing = 0;
            for (int y = place.top(); y <= place.bottom(); ++y)
                for (int x = place.left(); x <= place.right(); ++x)
                    differing += before.pixel(x, y) == during.pixel(x, y) ? 0 : 1;
            EXPECT_EQ(differing, 0) << "\"" << menu << "\" is covered";
        }
        const XWindowProperties display(ownDisplay->name());
        const quint32 id = XWindowProperties::window(window);
        const QRect inside = display.geometry(id);
        const int titleBarTop = inside.top() - display.frameExtents(id).top();
        EXPECT_GE(titleBarTop, display.workArea().top())
            << "its title bar is off the screen: the window is at " << inside.x() << "," << inside.y();
        EXPECT_GE(inside.left(), 0) << "the window is at " << inside.x() << "," << inside.y();
        return window;
    }

    void closePreferences(const QString &window) const
    {
        key(QStringLiteral("ctrl+w"));
        EXPECT_TRUE(Keyboard::waitFor([&] {
            return !keyboard->visibleWindowsOf(program.processId()).contains(window);
        })) << "Preferences stayed";
    }

    // Preferences opened after `row` was shown and closed: through Slideshow > Transitions... the first time for the
    // Slideshow pane (then its sheet is ended with Escape), with Ctrl+, otherwise.
    void openPreferences(const QString &row, bool first)
    {
        SCOPED_TRACE(qPrintable(row));
        focusMainWindow();
        QThread::msleep(300);
        const QImage before = grabScreen(root + QStringLiteral("/before.png"));
        const bool throughTransitions = first && pane() == QLatin1String("Slideshow");
        if (!throughTransitions) {
            key(QStringLiteral("ctrl+comma"));
            const QString window = comesInSight(u'^' + pane() + u'$', before, row);
            ASSERT_FALSE(window.isEmpty());
            closePreferences(window);
            return;
        }
        ASSERT_NO_FATAL_FAILURE(chooseMenuItem(QStringLiteral("Slideshow"), -1));
        const QString sheet = comesInSight(QStringLiteral("^Slideshow Settings$"), before, row);
        ASSERT_FALSE(sheet.isEmpty());
        const QString window = windowTitled(QStringLiteral("^Slideshow$"));
        ASSERT_FALSE(window.isEmpty()) << "Preferences is not shown with its sheet";
        // Its sheet ended, Preferences stays in front of the library's window, with the keys.
        key(QStringLiteral("Escape"));
        ASSERT_TRUE(Keyboard::waitFor([&] { return windowTitled(QStringLiteral("^Slideshow Settings$")).isEmpty(); }))
            << "Escape did not end the sheet";
        EXPECT_TRUE(Keyboard::waitFor([&] { return focused() == window; })) << "Preferences lost the keys";
        QThread::msleep(700);
        const QImage after = grabScreen(root + QStringLiteral("/after-sheet.png"));
        keepShot(after, manager() + u'-' + pane() + QStringLiteral("-after-sheet"));
        const QRect place = XWindowProperties(ownDisplay->name()).geometry(XWindowProperties::window(window));
        int same = 0;
        int all = 0;
        for (int y = std::max(0, place.top()); y <= std::min(after.height() - 1, place.bottom()); y += 2)
            for (int x = std::max(0, place.left()); x <= std::min(after.width() - 1, place.right()); x += 2, ++all)
                same += before.pixel(x, y) == after.pixel(x, y) ? 1 : 0;
        EXPECT_LT(same, all / 2) << "the library's window shows where Preferences should be";
        closePreferences(window);
    }
};

INSTANTIATE_TEST_SUITE_P(Desktops, PreferencesPlacementTest,
                         ::testing::Combine(::testing::Values("none", "openbox", "icewm", "xfwm4"),
                                            ::testing::Values("General", "Slideshow")),
                         [](const ::testing::TestParamInfo<std::tuple<const char *, const char *>> &info) {
                             const std::string manager = std::get<0>(info.param);
                             return (manager == "none" ? std::string("NoWindowManager") : manager) + "_"
                                 + std::get<1>(info.param);
                         });

} // namespace preferences_placement_e2e

using namespace preferences_placement_e2e;

#ifdef KXLIBRARY_PROGRAM

// What came before Ctrl+,: nothing, Preferences itself (closed and opened again) and About in one run of the program;
// the guide's first step in another.
TEST_P(PreferencesPlacementTest, PreferencesLeavesTheMenuBarInSightWhateverCameBefore)
{
    if (manager() != QLatin1String("none") && !startWindowManager())
        GTEST_SKIP() << qPrintable(manager()) << " is not installed (scripts/setup installs it)";
    importColourLibrary(Colours);
    places = startListingPlaces(program);
    ASSERT_FALSE(places.isEmpty()) << "the program listed no commands";
    mainWindow = keyboard->findWindow(QStringLiteral("^Corvane$"));
    ASSERT_FALSE(mainWindow.isEmpty());

    ASSERT_NO_FATAL_FAILURE(openPreferences(QStringLiteral("nothing-before"), true));
    ASSERT_NO_FATAL_FAILURE(openPreferences(QStringLiteral("after-preferences"), false));
    // About, from the program's menu, closed with Close Window.
    focusMainWindow();
    ASSERT_NO_FATAL_FAILURE(chooseMenuItem(QStringLiteral("Corvane"), 1));
    QString about;
    ASSERT_TRUE(Keyboard::waitFor([&] { return !(about = windowTitled(QStringLiteral("^About Corvane$"))).isEmpty(); }))
        << "About did not come";
    ASSERT_TRUE(Keyboard::waitFor([&] { return focused() == about; })) << "About did not take the keys";
    key(QStringLiteral("ctrl+w"));
    ASSERT_TRUE(Keyboard::waitFor([&] { return windowTitled(QStringLiteral("^About Corvane$")).isEmpty(); }));
    ASSERT_NO_FATAL_FAILURE(openPreferences(QStringLiteral("after-about"), false));
    ASSERT_NO_FATAL_FAILURE(quit());

    // The guide's first step, over the window where it was left (the menu bar's titles where they were listed),
    // ended with Continue.
    ASSERT_NO_FATAL_FAILURE(setGuide(true));
    ASSERT_NO_FATAL_FAILURE(startProgram({QStringLiteral("--show"), QStringLiteral("guide:1")}));
    // The step: a window the window manager sees, narrower than the main window, with the keys.
    const XWindowProperties display(ownDisplay->name());
    const auto isStep = [&](const QString &window) {
        const quint32 id = XWindowProperties::window(window);
        const int width = display.geometry(id).width();
        return window != mainWindow && !display.bypassesWindowManager(id) && width >= 200
            && width < display.geometry(XWindowProperties::window(mainWindow)).width() - 100
            && keyboard->visibleWindowsOf(program.processId()).contains(window);
    };
    QString step;
    ASSERT_TRUE(Keyboard::waitFor([&] { return isStep(step = focused()); })) << "no guide step took the keys";
    key(QStringLiteral("Return"));
    ASSERT_TRUE(Keyboard::waitFor([&] { return !keyboard->visibleWindowsOf(program.processId()).contains(step); }))
        << "Continue did not end the step";
    ASSERT_NO_FATAL_FAILURE(openPreferences(QStringLiteral("after-guide-step"), true));
    ASSERT_NO_FATAL_FAILURE(quit());
}

#endif
