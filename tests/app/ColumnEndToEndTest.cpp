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

#ifdef KXLIBRARY_PROGRAM
// One notch of the wheel over the photo grid shows photos further down and takes the first ones out of sight, for
// good: the grid scrolls through its clip view a row at a time. Each photo is of a colour of its own.
TEST_F(ColumnEndToEndTest, TheWheelScrollsThePhotoGrid)
{
    QList<QColor> colours;
    for (int i = 0; i < 30; ++i)
        colours << QColor::fromHsv(i * 12, 230, 230);
    importColourLibrary(colours);
    if (HasFailure())
        return;
    // The photos whose colour shows on the screen, each in a patch of some size.
    const auto shown = [&colours](const QImage &screen) {
        QList<int> pixels(colours.size(), 0);
        for (int y = 0; y < screen.height(); y += 2)
            for (int x = 0; x < screen.width(); x += 2) {
                const QColor c = screen.pixelColor(x, y);
                for (int i = 0; i < colours.size(); ++i)
                    if (std::abs(c.red() - colours[i].red()) + std::abs(c.green() - colours[i].green())
                            + std::abs(c.blue() - colours[i].blue())
                        < 30)
                        ++pixels[i];
            }
        QSet<int> found;
        for (int i = 0; i < colours.size(); ++i)
            if (pixels[i] > 200)
                found.insert(i);
        return found;
    };

    // The program lists its buttons and the grid's first cell once it is idle: no worker runs and no alert bar
    // shows, so nothing but the wheel moves the grid from then on.
    QProcess program;
    program.setProcessEnvironment(environment());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(CORVANE_PROGRAM), {QStringLiteral("--show"), QStringLiteral("commands")});
    ASSERT_TRUE(program.waitForStarted());
    QRect firstCell;
    bool ended = false;
    while (!ended && program.state() == QProcess::Running && program.waitForReadyRead(60000))
        while (program.canReadLine()) {
            const QStringList fields = QString::fromUtf8(program.readLine()).trimmed().split(u'\t');
            ended = ended || fields.value(0) == QLatin1String("end");
            if (fields.value(0) == QLatin1String("cell") && fields.value(1) == QLatin1String("photo-grid")) {
                const QStringList r = fields.value(2).split(u' ');
                firstCell = QRect(r.value(0).toInt(), r.value(1).toInt(), r.value(2).toInt(), r.value(3).toInt());
            }
        }
    ASSERT_TRUE(ended) << "the program did not come to rest";
    ASSERT_FALSE(firstCell.isEmpty()) << "the photo grid shows no photos";
    const QString window = keyboard->findWindow(QStringLiteral("^Corvane$"));
    ASSERT_FALSE(window.isEmpty());

    QSet<int> before;
    ASSERT_TRUE(Keyboard::waitFor([&] {
        before = shown(grabScreen());
        return before.size() >= 4;
    })) << "the grid's photos do not show";
    ASSERT_LT(before.size(), colours.size()) << "the whole library shows: nothing to scroll";
    keep(QStringLiteral("grid-top.png"));

    keyboard->movePointer(firstCell.center().x(), firstCell.center().y());
    keyboard->send({QStringLiteral("click"), QStringLiteral("5")});
    QSet<int> after;
    const bool scrolled = Keyboard::waitFor([&] {
        after = shown(grabScreen());
        return !(after - before).isEmpty() && !(before - after).isEmpty();
    });
    keep(QStringLiteral("grid-scrolled.png"));
    EXPECT_TRUE(scrolled) << "before " << before.size() << " photos, after " << after.size();
    ASSERT_NO_FATAL_FAILURE(quit(program, window));
}
#endif
