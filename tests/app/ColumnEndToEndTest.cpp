// The main window's columns and grids on the real program, driven by the pointer: the divider dragged and its
// place kept for the next start, and the photo grid scrolled by the wheel.
#include "EndToEndFixture.h"

#include <UserDefaults.h>

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QThread>

#include <cstdlib>

using e2e::Keyboard;
using e2e::OwnDisplayTest;

namespace {

struct Place
{
    int x = -1, y = -1;
};

// Where the divider's picture shows on the screen: its first dark stripe, at the column's right edge less 2, and a
// row in its middle. The picture is two stripes, each a dark line beside a light one, three pixels apart; they
// are taken for it only where they run down several rows.
Place dividerOn(const QImage &screen)
{
    const auto stripes = [&screen](int x, int y) {
        const auto is = [&](int dx, int grey) { return screen.pixel(x + dx, y) == qRgb(grey, grey, grey); };
        return is(0, 20) && is(1, 110) && is(3, 20) && is(4, 110);
    };
    constexpr int Rows = 12;
    for (int y = 0; y + Rows < screen.height(); ++y)
        for (int x = 0; x + 4 < screen.width(); ++x) {
            bool whole = true;
            for (int r = 0; r < Rows && whole; ++r)
                whole = stripes(x, y + r);
            if (whole)
                return {x, y + Rows / 2};
        }
    return {};
}

QMap<QString, int> geometryOf(const Keyboard &keyboard, const QString &window)
{
    QMap<QString, int> place;
    for (const QString &line :
         keyboard.send({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window}).split(u'\n'))
        place.insert(line.section(u'=', 0, 0), line.section(u'=', 1).toInt());
    return place;
}

} // namespace

class ColumnEndToEndTest : public OwnDisplayTest
{
protected:
    QString settingsFile() const { return root + QStringLiteral("/config/Corvane/Corvane.plist"); }
    double savedWidth() const
    {
        return platform::UserDefaults(settingsFile()).doubleForKey(QStringLiteral("KXSavedLeftColumnWidth"));
    }

    // The divider's place in the main window, once it shows; x is -1 when it did not come.
    Place dividerInWindow(const QString &window) const
    {
        Place found;
        Keyboard::waitFor([&] {
            found = dividerOn(grabScreen());
            return found.x >= 0;
        });
        const QMap<QString, int> place = geometryOf(*keyboard, window);
        if (found.x >= 0)
            found = {found.x - place.value(QStringLiteral("X")), found.y - place.value(QStringLiteral("Y"))};
        return found;
    }

    void keep(const QString &name) const
    {
        if (qEnvironmentVariableIsSet("CORVANE_KEEP_SCREENSHOTS"))
            grabScreen(qEnvironmentVariable("CORVANE_KEEP_SCREENSHOTS") + u'/' + name);
    }

    void quit(QProcess &program, const QString &window) const
    {
        keyboard->send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        keyboard->send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+q")});
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
    }
};

// The user drags the divider between the columns to the right, quits, and starts again: the left column is as wide
// as they left it.
TEST_F(ColumnEndToEndTest, TheDividerDraggedStaysWhereItWasLeftForTheNextStart)
{
    ASSERT_NO_FATAL_FAILURE(writeManagedLibrary());
    QProcess program;
    const QString window = startAndFocus(program, *keyboard);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
    ASSERT_EQ(storedViewOnceItIs(QStringLiteral("Photo Grid")), QStringLiteral("Photo Grid"));
    const Place before = dividerInWindow(window);
    ASSERT_GE(before.x, 0) << "the divider does not show";

    // Pressed on the divider, moved in steps as a hand moves, let go 120 pixels further right.
    constexpr int Moved = 120;
    const QMap<QString, int> origin = geometryOf(*keyboard, window);
    const QPoint from(origin.value(QStringLiteral("X")) + before.x, origin.value(QStringLiteral("Y")) + before.y);
    keyboard->movePointer(from.x(), from.y());
    keyboard->send({QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int step = 1; step <= 8; ++step) {
        keyboard->movePointer(from.x() + Moved * step / 8, from.y());
        QThread::msleep(30);
    }
    keyboard->send({QStringLiteral("mouseup"), QStringLiteral("1")});

    // The stripes sit 2 pixels left of the column's edge.
    const double left = before.x + 2 + Moved;
    EXPECT_TRUE(Keyboard::waitFor([&] { return savedWidth() == left; }))
        << "the setting holds " << savedWidth() << ", not " << left;
    EXPECT_EQ(dividerInWindow(window).x, before.x + Moved);
    keep(QStringLiteral("column-dragged.png"));
    ASSERT_NO_FATAL_FAILURE(quit(program, window));
    EXPECT_EQ(savedWidth(), left);

    QProcess again;
    const QString reopened = startAndFocus(again, *keyboard);
    ASSERT_FALSE(reopened.isEmpty()) << "the main window did not show again";
    ASSERT_EQ(storedViewOnceItIs(QStringLiteral("Photo Grid")), QStringLiteral("Photo Grid"));
    EXPECT_EQ(dividerInWindow(reopened).x, before.x + Moved);
    keep(QStringLiteral("column-restarted.png"));
    ASSERT_NO_FATAL_FAILURE(quit(again, reopened));
    EXPECT_EQ(savedWidth(), left);
}
