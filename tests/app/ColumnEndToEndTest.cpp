// The main window's columns and grids on the real program, driven by the pointer: the divider dragged and its
// place kept for the next start, the right column kept inside a smaller window, and the photo grid scrolled by the
// wheel.
#include "CommandListing.h"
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

    // Starts the program as a person does, with its places listed once it is at rest; answers its main window.
    QString startListed(QProcess &program, e2e::CommandListing &listing) const
    {
        program.setProcessEnvironment(environment());
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(CORVANE_PROGRAM), {QStringLiteral("--show"), QStringLiteral("commands")});
        if (!program.waitForStarted() || !listing.readToEnd(program))
            return {};
        return keyboard->findWindow(QStringLiteral("^Corvane$"));
    }

    // Every button the program lists, the tag grid's first tag and the search tray lie inside the window, and
    // the window inside the screen.
    static void expectAllInsideTheWindow(const e2e::CommandListing &listing, const QSize &screen)
    {
        ASSERT_FALSE(listing.window.isEmpty());
        EXPECT_TRUE(QRect(QPoint(), screen).contains(listing.window))
            << "window at " << listing.window.x() << "," << listing.window.y() << " " << listing.window.width() << "x"
            << listing.window.height();
        for (const QString &cell : {QStringLiteral("tag-grid"), QStringLiteral("search-tray")}) {
            ASSERT_TRUE(listing.cells.contains(cell)) << qPrintable(cell) << " does not show";
            EXPECT_TRUE(listing.window.contains(listing.cells.value(cell))) << qPrintable(cell);
        }
        // The share tray's own buttons wait out of sight below the photo grid until the tray opens.
        for (auto it = listing.buttons.cbegin(); it != listing.buttons.cend(); ++it) {
            if (!it.key().startsWith(QLatin1String("share")) || it.key() == QLatin1String("shareButton")) {
                EXPECT_TRUE(listing.window.contains(it.value())) << qPrintable(it.key()) << " lies outside the window";
            }
        }
        // The tray's and the bottom strip's buttons beside the tag grid, by name.
        for (const char *name : {"finderAndOrButton", "finderClearButton", "shareButton", "previewButton"})
            EXPECT_TRUE(listing.buttons.contains(QLatin1String(name))) << name << " does not show";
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

// The user widens the window, drags the divider far to the right and quits; the next start has a smaller window
// (the program's own size): the right column is held inside it, with the divider, the tag grid and every button on
// the screen. A width saved far beyond any window is held the same way.
TEST_F(ColumnEndToEndTest, TheRightColumnStaysInsideASmallerWindowThanTheOneTheDividerWasDraggedIn)
{
    ASSERT_NO_FATAL_FAILURE(writeManagedLibrary(true));
    QProcess program;
    const QString window = startAndFocus(program, *keyboard);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
    ASSERT_EQ(storedViewOnceItIs(QStringLiteral("Photo Grid")), QStringLiteral("Photo Grid"));
    const Place first = dividerInWindow(window);
    ASSERT_GE(first.x, 0) << "the divider does not show";
    keyboard->send(
        {QStringLiteral("windowmove"), QStringLiteral("--sync"), window, QStringLiteral("0"), QStringLiteral("0")});
    keyboard->send({QStringLiteral("windowsize"), QStringLiteral("--sync"), window, QStringLiteral("1270"),
                    QStringLiteral("790")});
    // The left column takes the width the window gained.
    Place before;
    ASSERT_TRUE(Keyboard::waitFor([&] {
        before = dividerInWindow(window);
        return before.x > first.x;
    })) << "the window did not grow";
    // Dragged to the window's right edge: the right column stops at its minimum.
    const QMap<QString, int> origin = geometryOf(*keyboard, window);
    const QPoint from(origin.value(QStringLiteral("X")) + before.x, origin.value(QStringLiteral("Y")) + before.y);
    keyboard->drag(from, QPoint(origin.value(QStringLiteral("X")) + 1260, from.y()));
    constexpr double Widest = 1270 - 141;
    EXPECT_TRUE(Keyboard::waitFor([&] { return savedWidth() == Widest; }))
        << "the setting holds " << savedWidth() << ", not " << Widest;
    keep(QStringLiteral("column-widest.png"));
    ASSERT_NO_FATAL_FAILURE(quit(program, window));

    QProcess again;
    e2e::CommandListing listing;
    const QString smaller = startListed(again, listing);
    ASSERT_FALSE(smaller.isEmpty()) << "the main window did not show again";
    ASSERT_LT(listing.window.width(), 1270);
    expectAllInsideTheWindow(listing, QSize(1280, 800));
    const Place divider = dividerInWindow(smaller);
    EXPECT_GE(divider.x, 0) << "the divider does not show";
    EXPECT_LT(divider.x, listing.window.width() - 141);
    keep(QStringLiteral("column-smaller-window.png"));
    ASSERT_NO_FATAL_FAILURE(quit(again, smaller));

    platform::UserDefaults settings(settingsFile());
    settings.setDouble(1e12, QStringLiteral("KXSavedLeftColumnWidth"));
    ASSERT_TRUE(settings.synchronize());
    QProcess huge;
    e2e::CommandListing hugeListing;
    const QString held = startListed(huge, hugeListing);
    ASSERT_FALSE(held.isEmpty()) << "the main window did not show with a huge width saved";
    expectAllInsideTheWindow(hugeListing, QSize(1280, 800));
    keep(QStringLiteral("column-huge-width.png"));
    ASSERT_NO_FATAL_FAILURE(quit(huge, held));
}

// A screen smaller than the window's least size: the window fits it, whole, with both columns and every button.
TEST_F(ColumnEndToEndTest, AScreenSmallerThanTheWindowsLeastSizeHoldsTheWholeWindow)
{
    ownDisplay = std::make_unique<e2e::PrivateDisplay>(QSize(900, 600));
    keyboard = keyboardOfOwnDisplay();
    if (!keyboard)
        GTEST_SKIP() << "no X server of 900 x 600 could be started";
    ASSERT_NO_FATAL_FAILURE(writeManagedLibrary(true));
    QProcess program;
    e2e::CommandListing listing;
    const QString window = startListed(program, listing);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
    expectAllInsideTheWindow(listing, QSize(900, 600));
    keep(QStringLiteral("column-small-screen.png"));
    ASSERT_NO_FATAL_FAILURE(quit(program, window));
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
