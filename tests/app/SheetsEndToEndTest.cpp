// Sheets over the real program's main window, on an X server of the test's own without a window manager and with
// each of the window managers people use (when installed): where they hang, that they take the keyboard, that Close
// Window and Escape end them so that the window takes clicks again; and the mode switch, which answers the half that
// was clicked.
#include "EndToEndFixture.h"

#include <QHash>
#include <QRect>
#include <QRegularExpression>

namespace sheets_e2e {

using e2e::EndToEndTest;
using e2e::Keyboard;

const QList<QColor> Colours = {QColor(230, 20, 20), QColor(20, 200, 40), QColor(30, 40, 230)};

class SheetsEndToEndTest : public e2e::ProgramTest
{
protected:
    // The window manager `name` on the test's display, when it is installed; false when it is not.
    bool startWindowManager(const QString &name)
    {
        QStringList arguments;
        if (name == QLatin1String("openbox"))
            arguments << QStringLiteral("--sm-disable");
        // Its compositor draws a shadow of its own around every window, reaching over the windows beside it.
        if (name == QLatin1String("xfwm4"))
            arguments << QStringLiteral("--compositor=off");
        return EndToEndTest::startWindowManager(windowManager, name, arguments);
    }

    // The window `opening` opens (titled `title`) takes the keyboard and leaves the menu bar's "Slideshow" and
    // "Help" in sight; `closing` closes it, after which a double click on the first photo reaches the grid.
    void windowLeavesTheMenuBarAndTheGridTakesClicks(const QString &opening, const QString &title,
                                                     const QString &closing);
};

// The window manager a test runs under: none, or the one named.
class SheetsUnderWindowManagersTest : public SheetsEndToEndTest, public ::testing::WithParamInterface<const char *>
{
};

INSTANTIATE_TEST_SUITE_P(SheetsEndToEndTest, SheetsUnderWindowManagersTest,
                         ::testing::Values("none", "openbox", "icewm", "xfwm4"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string(info.param) == "none" ? std::string("NoWindowManager")
                                                                      : std::string(info.param);
                         });

void SheetsEndToEndTest::windowLeavesTheMenuBarAndTheGridTakesClicks(const QString &opening, const QString &title,
                                                                     const QString &closing)
{
    SCOPED_TRACE(qPrintable(opening + u' ' + closing));
    focusMainWindow();
    const QImage before = grabScreen();
    key(opening);
    QString window;
    ASSERT_TRUE(Keyboard::waitFor([&] { return !(window = windowTitled(title)).isEmpty(); }));
    // It takes the keyboard by itself, with or without a window manager.
    EXPECT_TRUE(Keyboard::waitFor([&] { return keyboard->send({QStringLiteral("getwindowfocus")}) == window; }))
        << "it did not take the keyboard";
    // The menu bar's last titles show as they did before it came.
    QThread::msleep(500);
    const QImage during = grabScreen(root + QStringLiteral("/during.png"));
    const QString shots = QDir::current().absoluteFilePath(QStringLiteral("sheets-shots"));
    if (QDir().mkpath(shots)) {
        const QString name
            = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()).replace(u'/', u'-')
            + u'-' + QString(opening).replace(u'+', u'-') + QStringLiteral(".png");
        if (during.save(shots + u'/' + name, "PNG"))
            std::printf("screenshot kept: %s\n", qPrintable(shots + u'/' + name));
    }
    for (const char *menu : {"Slideshow", "Help"}) {
        const QRect place = places.value(QStringLiteral("title ") + QLatin1String(menu));
        ASSERT_TRUE(place.isValid()) << menu;
        int differing = 0;
        for (int y = place.top(); y <= place.bottom(); ++y)
            for (int x = place.left(); x <= place.right(); ++x)
                differing += before.pixel(x, y) == during.pixel(x, y) ? 0 : 1;
        EXPECT_EQ(differing, 0) << "\"" << menu << "\" is covered";
    }

    key(closing);
    EXPECT_TRUE(Keyboard::waitFor([&] { return windowTitled(title).isEmpty(); })) << "it stayed";
    // A double click on the first photo opens it on its own: the grid took the click.
    const QPoint photo = places.value(QStringLiteral("cell photo-grid")).center();
    keyboard->movePointer(photo.x(), photo.y());
    keyboard->send({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("1")});
    EXPECT_EQ(storedViewOnceItIs(QStringLiteral("Photo Single")), QLatin1String("Photo Single"))
        << "the grid did not take the click";
    key(QStringLiteral("Escape"));
    EXPECT_EQ(storedViewOnceItIs(QStringLiteral("Photo Grid")), QLatin1String("Photo Grid"));
}

} // namespace sheets_e2e

using namespace sheets_e2e;

#ifdef KXLIBRARY_PROGRAM

// The preferences window (Ctrl+,) leaves the menu bar's titles in sight too, as tall as the desktop's fonts make
// it and with the title bar a window manager gives it.
TEST_P(SheetsUnderWindowManagersTest, SheetsHangBelowTheMenuBarAndCloseWindowOrEscapeEndsThem)
{
    if (std::string(GetParam()) != "none" && !startWindowManager(QLatin1String(GetParam())))
        GTEST_SKIP() << GetParam() << " is not installed (scripts/setup installs it)";
    importColourLibrary(sheets_e2e::Colours);
    ASSERT_NO_FATAL_FAILURE(startListing());
    ASSERT_NO_FATAL_FAILURE(windowLeavesTheMenuBarAndTheGridTakesClicks(
        QStringLiteral("ctrl+g"), QStringLiteral("^Tag Groups$"), QStringLiteral("ctrl+w")));
    ASSERT_NO_FATAL_FAILURE(windowLeavesTheMenuBarAndTheGridTakesClicks(
        QStringLiteral("ctrl+g"), QStringLiteral("^Tag Groups$"), QStringLiteral("Escape")));
    ASSERT_NO_FATAL_FAILURE(windowLeavesTheMenuBarAndTheGridTakesClicks(
        QStringLiteral("ctrl+comma"), QStringLiteral("^General$"), QStringLiteral("ctrl+w")));
    ASSERT_NO_FATAL_FAILURE(quit());
}

// The mode switch goes to the half that was clicked, also when the pointer has left it before the program took
// the click (a busy program, or a quick hand).
TEST_F(SheetsEndToEndTest, TheModeSwitchAnswersTheHalfThatWasClicked)
{
    importColourLibrary(sheets_e2e::Colours);
    // A face waiting for a name, so that the switch is enabled.
    double firstPhoto = 0;
    ASSERT_NO_FATAL_FAILURE(changeLibrary([&](ObjectManager &library) {
        firstPhoto = library.photos().allObjects().first()->objectId();
        for (const PhotoPtr &photo : library.photos().allObjects())
            photo->setFaceDetected(true);
    }));
    QProcess tool;
    tool.setProcessEnvironment(environment());
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tool.start(
        QStringLiteral(KXLIBRARY_PROGRAM),
        {QStringLiteral("faces"), package, QString::number(firstPhoto, 'f', 0), QStringLiteral("0.3,0.3,0.3,0.3")});
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitCode(), 0);

    ASSERT_NO_FATAL_FAILURE(startListing());
    const QRect button = places.value(QStringLiteral("button viewModeButton"));
    ASSERT_TRUE(button.isValid()) << "the mode switch is not listed";
    const int y = button.center().y();
    const struct
    {
        int x;
        const char *view;
    } clicks[]
        = {{button.left() + button.width() * 3 / 4, "Box Grid"}, {button.left() + button.width() / 4, "Photo Grid"}};
    for (const auto &click : clicks) {
        SCOPED_TRACE(click.view);
        focusMainWindow();
        keyboard->movePointer(click.x, y);
        // The pointer leaves for the other half at once, before the program has taken the click.
        const int away = click.x < button.center().x() ? button.right() - 5 : button.left() + 5;
        keyboard->send({QStringLiteral("click"), QStringLiteral("1"), QStringLiteral("mousemove"),
                        QString::number(away), QString::number(y)});
        EXPECT_EQ(storedViewOnceItIs(QLatin1String(click.view)), QLatin1String(click.view));
    }
    quit();
}

#endif
