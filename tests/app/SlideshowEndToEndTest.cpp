// Slideshows of the real program on an X server of the test's own, drawn with the X platform's OpenGL (GLX on
// Mesa), read back from the screen pixel by pixel.
#include "EndToEndFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QPainter>

#include <LibraryFolders.h>
#include <Slideshow.h>

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

namespace slideshow_e2e {

using e2e::EndToEndTest;
using e2e::Keyboard;

bool near(QRgb pixel, const QColor &colour, int tolerance = 48)
{
    return std::abs(qRed(pixel) - colour.red()) <= tolerance && std::abs(qGreen(pixel) - colour.green()) <= tolerance
        && std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

// The share of the picture's pixels (every fourth row and column) close to the colour.
double coverage(const QImage &image, const QColor &colour)
{
    int hits = 0, all = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4, ++all)
            hits += near(image.pixel(x, y), colour) ? 1 : 0;
    return all ? double(hits) / all : 0;
}

// The share of pixels (every fourth row and column) that differ between two pictures of one size.
double changed(const QImage &a, const QImage &b)
{
    int hits = 0, all = 0;
    for (int y = 0; y < a.height() && y < b.height(); y += 4)
        for (int x = 0; x < a.width() && x < b.width(); x += 4, ++all)
            hits += near(a.pixel(x, y), QColor::fromRgb(b.pixel(x, y)), 24) ? 0 : 1;
    return all ? double(hits) / all : 0;
}

const QList<QColor> Colours = {QColor(230, 20, 20), QColor(20, 200, 40), QColor(30, 40, 230)};

// A landscape picture that shows how it is turned: its top half red, its bottom half green, and a magenta patch
// in its top-left corner (which tells a turn from a mirror image).
const QColor TopColour(220, 30, 30), BottomColour(30, 180, 60), CornerColour(200, 40, 200);

QImage turnablePicture()
{
    QImage image(640, 480, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 640, 240, TopColour);
    painter.fillRect(0, 240, 640, 240, BottomColour);
    painter.fillRect(0, 0, 160, 120, CornerColour);
    return image;
}

// How that picture lies on a screen or frame: its shape (3:4 or 4:3, or cut to another), the side its top half
// is on and the corner its top-left patch is in; `box` is where it shows.
struct Orientation
{
    std::string description;
    QRect box;
    int pixels = 0;
};

std::string shapeOf(const QRect &box)
{
    const double tall = double(box.height()) / box.width();
    if (tall > 1.17 && tall < 1.5)
        return "portrait";
    if (tall > 0.67 && tall < 0.85)
        return "landscape";
    return QStringLiteral("cut to %1 x %2").arg(box.width()).arg(box.height()).toStdString();
}

Orientation orientationOf(const QImage &image)
{
    QPointF sums[3];
    int counts[3] = {};
    QRect box;
    const QColor colours[3] = {TopColour, BottomColour, CornerColour};
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            for (int i = 0; i < 3; ++i)
                if (near(image.pixel(x, y), colours[i], 40)) {
                    sums[i] += QPointF(x, y);
                    ++counts[i];
                    box |= QRect(x, y, 2, 2);
                }
    const int pixels = counts[0] + counts[1] + counts[2];
    if (counts[0] < 50 || counts[1] < 50 || counts[2] < 10)
        return {"not shown", box, pixels};
    const QPointF top = sums[0] / counts[0], bottom = sums[1] / counts[1], corner = sums[2] / counts[2];
    const QPointF up = top - bottom;
    const char *side
        = std::abs(up.x()) > std::abs(up.y()) ? (up.x() > 0 ? "right" : "left") : (up.y() < 0 ? "up" : "down");
    const QPointF fromCentre = corner - QRectF(box).center();
    return {shapeOf(box) + ", top half " + side + ", corner " + (fromCentre.y() < 0 ? "upper " : "lower ")
                + (fromCentre.x() > 0 ? "right" : "left"),
            box, pixels};
}

const std::string Upright = "landscape, top half up, corner upper left";
const std::string TurnedClockwise = "portrait, top half right, corner upper right";

class SlideshowEndToEndTest : public e2e::ProgramTest
{
protected:
    // The test's own screen.
    static constexpr int kScreenWidth = 1280, kScreenHeight = 800;

    void start(const QStringList &arguments = {})
    {
        program.setProcessEnvironment(environment());
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(CORVANE_PROGRAM), arguments);
        ASSERT_TRUE(program.waitForStarted());
        mainWindow = keyboard->findWindow(QStringLiteral("^Corvane$"));
        ASSERT_FALSE(mainWindow.isEmpty());
    }

    QImage grab() const { return grabScreen(); }

    // Grabs until the screen answers yes, for up to `seconds`; the last grab (null when the time ran out).
    QImage waitForScreen(const std::function<bool(const QImage &)> &wanted, double seconds) const
    {
        QElapsedTimer elapsed;
        elapsed.start();
        while (elapsed.elapsed() < seconds * 1000) {
            const QImage shot = grab();
            if (!shot.isNull() && wanted(shot))
                return shot;
            QThread::msleep(100);
        }
        return {};
    }

    // The photo the show rests on: one photo's colour alone at the screen's centre, where a fade shows a blend;
    // -1 when none came within `seconds`.
    int restingColour(double seconds = 20) const
    {
        const QImage shot = waitForScreen([](const QImage &shot) { return centreColour(shot, 12) >= 0; }, seconds);
        return shot.isNull() ? -1 : centreColour(shot, 12);
    }

    // The screen once the full-screen browser's photo fills much of it (the browser fades in); null if it never does.
    // A photo of the library shows on 0.3 of the screen, and its thumbnail adds to that only while the controls show.
    QImage waitForBrowser() const
    {
        return waitForScreen(
            [&](const QImage &shot) {
                const int centre = centreColour(shot);
                return centre >= 0 && coverage(shot, Colours[centre]) > 0.25;
            },
            30);
    }

    // Whether the full-screen browser's strip is on screen. The browser's windows are found by their titles: a
    // window raised to another level is a new window.
    bool browserShows() const
    {
        return !keyboard
                    ->send({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                            QStringLiteral("^Filmstrip Viewer$")})
                    .isEmpty();
    }

    // Waits until a window of the program other than the main window has the keyboard (a loaded machine may
    // hand it over a moment late); that window, or empty.
    QString waitForKeysOffTheMainWindow() const
    {
        QString focused;
        const bool taken = Keyboard::waitFor([&] {
            focused = keyboard->send({QStringLiteral("getwindowfocus")});
            return focused != mainWindow && keyboard->visibleWindowsOf(program.processId()).contains(focused);
        });
        return taken ? focused : QString();
    }

    // Points at the save button at the left of the full-screen browser's bar as a person does, and waits until the bar
    // shows there (it fades in when the pointer moves, and out again a few seconds after): the button's ring and glyph
    // are seen over the black below the photo. A compositor shows them dimmer than they are drawn without one. The
    // pointer is left on the button; false when the bar did not show.
    bool pointAtTheBrowsersSaveButton() const
    {
        const QRect button(kScreenWidth / 2 - 116, kScreenHeight - 75, 27, 27);
        keyboard->movePointer(button.center().x(), button.top() + 5);
        const QImage shown = waitForScreen(
            [&](const QImage &shot) {
                int light = 0;
                for (int y = button.top(); y <= button.bottom(); ++y)
                    for (int x = button.left(); x <= button.right(); ++x) {
                        const QRgb pixel = shot.pixel(x, y);
                        light += qMax(qRed(pixel), qMax(qGreen(pixel), qBlue(pixel))) > 76 ? 1 : 0;
                    }
                return light >= 60; // about 300 with the bar in, 150 under xfwm4's compositor
            },
            20);
        keyboard->movePointer(button.center().x(), button.center().y() + 1);
        return !shown.isNull();
    }

    // Keeps a picture for a person to look at when CORVANE_TEST_SHOTS names a folder.
    static void keep(const QImage &shot, const QString &name)
    {
        const QString folder = qEnvironmentVariable("CORVANE_TEST_SHOTS");
        if (!folder.isEmpty() && !shot.isNull() && QDir().mkpath(folder))
            shot.save(folder + u'/' + name, "PNG");
    }

    // The colour of Colours that the screen's centre shows (a fade on its way counts with a wide tolerance),
    // or -1.
    static int centreColour(const QImage &shot, int tolerance = 48)
    {
        const QRgb centre = shot.pixel(shot.width() / 2, shot.height() / 2);
        for (int i = 0; i < Colours.size(); ++i)
            if (near(centre, Colours[i], tolerance))
                return i;
        return -1;
    }

    // The picture the preview pane plays: the box of the photos' colours in the right half of the screen.
    static QRect previewPicture(const QImage &image)
    {
        QRect picture;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = image.width() / 2; x < image.width(); x += 2)
                for (const QColor &colour : Colours)
                    if (near(image.pixel(x, y), colour, 12))
                        picture |= QRect(x, y, 1, 1);
        return picture;
    }

    // The folder the save panels start in.
    QString moviesFolder() const { return root + QStringLiteral("/home/Movies"); }

    // Answers the Save Movie panel as a person does: the name typed into it, then Return. The panel must show
    // and have the keyboard; answers the panel's window (empty when it did not come).
    QString saveMovieWithReturn(const QString &name, int returns = 1) const
    {
        const QString panel = keyboard->findWindow(QStringLiteral("^Save Movie$"));
        if (panel.isEmpty())
            return {};
        EXPECT_TRUE(Keyboard::waitFor([&] { return keyboard->send({QStringLiteral("getwindowfocus")}) == panel; }))
            << "the Save Movie panel does not have the keyboard";
        keyboard->send({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), name});
        for (int i = 0; i < returns; ++i)
            key(QStringLiteral("Return"));
        return panel;
    }

    // Waits until the movie is made: ffprobe reads its video and the program has ended its renderer.
    bool movieMade(const QString &path) const
    {
        QElapsedTimer elapsed;
        elapsed.start();
        bool made = false;
        while (!made && elapsed.elapsed() < 300000)
            made = Keyboard::waitFor([&] {
                if (!e2e::renderersOf(program.processId()).isEmpty() || !QFileInfo::exists(path))
                    return false;
                QProcess ffprobe;
                ffprobe.start(QStringLiteral("ffprobe"),
                              {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                               QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                               QStringLiteral("stream=codec_name"), QStringLiteral("-of"),
                               QStringLiteral("default=nw=1:nk=1"), path});
                ffprobe.waitForFinished(60000);
                return ffprobe.exitCode() == 0 && ffprobe.readAllStandardOutput().trimmed() == "h264";
            });
        return made;
    }

    // The crash logs the program left.
    QStringList crashLogs() const
    {
        return QDir(root + QStringLiteral("/state/Corvane/CrashReports")).entryList(QDir::Files);
    }

    void expectBrowserCoversTheScreen(const QString &manager);
};

} // namespace slideshow_e2e

using slideshow_e2e::SlideshowEndToEndTest;
using namespace slideshow_e2e;

#ifdef KXLIBRARY_PROGRAM

// Play Slideshow on the photo grid: the control bar shows its own pictures on its own plate; Right fades to the
// next photo and Left back to the one before, each within the transition's five seconds.
TEST_F(SlideshowEndToEndTest, TheShowsBarShowsItsPicturesAndTheArrowsStepThroughThePhotos)
{
    importColourLibrary(Colours);
    start();
    focusMainWindow();
    key(QStringLiteral("ctrl+Return"));
    // The bar shows for a few seconds when the show begins, and for as long as the pointer rests at the foot of
    // the screen: there it waits, away from the bar, however slowly a loaded machine brings the show up.
    keyboard->send({QStringLiteral("mousemove"), QStringLiteral("940"), QStringLiteral("780")});

    // The bar over the first photo.
    const int cx = 640, bottom = 800;
    const QImage bar = waitForScreen(
        [&](const QImage &shot) {
            const QRgb plate = shot.pixel(cx - 82, bottom - 30);
            return centreColour(shot) >= 0 && qMax(qRed(plate), qMax(qGreen(plate), qBlue(plate))) < 120;
        },
        30);
    ASSERT_FALSE(bar.isNull()) << "no show with its bar came up";
    keep(bar, QStringLiteral("show-bar.png"));
    const int first = centreColour(bar);
    // The plate, not a photo: dark where no button lies, unlike the photo beside it.
    EXPECT_FALSE(near(bar.pixel(cx - 82, bottom - 30), Colours[first]));
    EXPECT_TRUE(near(bar.pixel(cx - 200, bottom - 30), Colours[first]));
    // Each button is its picture: a grey face with a light glyph, never a flat white square.
    const struct
    {
        const char *what;
        int x, y, half;
    } buttons[] = {{"save", cx - 104, 61, 13},
                   {"previous", cx - 56, 67, 17},
                   {"pause", cx - 2, 65, 29},
                   {"next", cx + 53, 67, 17},
                   {"exit", cx + 104, 61, 15}};
    for (const auto &button : buttons) {
        int white = 0, grey = 0, all = 0;
        for (int dy = -button.half + 2; dy < button.half - 2; ++dy)
            for (int dx = -button.half + 2; dx < button.half - 2; ++dx, ++all) {
                const QRgb p = bar.pixel(button.x + dx, bottom - button.y + dy);
                white += qMin(qRed(p), qMin(qGreen(p), qBlue(p))) > 235 ? 1 : 0;
                grey += qMax(qRed(p), qMax(qGreen(p), qBlue(p))) < 130 ? 1 : 0;
            }
        EXPECT_LT(white, all / 2) << button.what << " is a white square";
        EXPECT_GT(grey, all / 4) << button.what << " shows no face";
        EXPECT_GT(white + grey, 0) << button.what;
    }

    // Right while the first photo shows: the next one within the transition, a blend on the way.
    key(QStringLiteral("Right"));
    QThread::msleep(2500);
    keep(grab(), QStringLiteral("show-next-midway.png"));
    // The fade over (a step asked for during a fade is not taken), the next photo alone.
    const QImage next = waitForScreen(
        [&](const QImage &shot) {
            const int shown = centreColour(shot, 12);
            return shown >= 0 && shown != first;
        },
        12);
    ASSERT_FALSE(next.isNull()) << "Right did not bring the next photo";
    const int second = centreColour(next, 12);
    // The show goes on by itself meanwhile (five seconds a photo, five of fading), so the photo before the one
    // shown is worked out from the order seen: `first`, then `second`, then the third.
    const int order[] = {first, second, 3 - first - second};
    const auto photoBefore = [&](int shown) {
        for (int i = 0; i < 3; ++i)
            if (order[i] == shown)
                return order[(i + 2) % 3];
        return -1;
    };

    // Left on a photo at rest: the one before it. A step asked for during a fade is not taken, and the show may
    // begin its own step to the next photo just as Left comes: a user who sees the show move on instead presses
    // Left again, and so does the test.
    bool stepped = false;
    for (int tries = 0; tries < 4 && !stepped; ++tries) {
        const int resting = restingColour();
        ASSERT_GE(resting, 0) << "the show did not come to rest on a photo";
        key(QStringLiteral("Left"));
        QThread::msleep(2500);
        if (tries == 0)
            keep(grab(), QStringLiteral("show-previous-midway.png"));
        const QImage moved = waitForScreen(
            [&](const QImage &shot) {
                const int shown = centreColour(shot, 12);
                return shown >= 0 && shown != resting;
            },
            12);
        ASSERT_FALSE(moved.isNull()) << "the show stayed on photo " << resting << " after Left";
        stepped = centreColour(moved, 12) == photoBefore(resting);
    }
    EXPECT_TRUE(stepped) << "Left did not bring back the photo before the one shown";

    key(QStringLiteral("Escape"));
    ASSERT_FALSE(waitForScreen([&](const QImage &shot) { return coverage(shot, Colours[first]) < 0.05; }, 20).isNull());
    quit();
}

// Without a compositor the browser's panels still let the photo show through them, as they do with one: the strip
// along the top darkens the photo under it, and no black band rings the button bar at the bottom.
TEST_F(SlideshowEndToEndTest, TheBrowsersPanelsShowThePhotoThroughThemWithoutACompositor)
{
    // Pictures larger than the screen, so that the photo reaches under both panels.
    QList<QImage> pictures;
    for (const QColor &colour : {Colours[0], Colours[1]}) {
        QImage picture(1600, 1200, QImage::Format_RGB32);
        picture.fill(colour);
        pictures.append(picture);
    }
    importPictureLibrary(pictures);
    const QString browser = root + QStringLiteral("/browser.png");
    ASSERT_EQ(run({QStringLiteral("--show"), QStringLiteral("fullscreen:0"), QStringLiteral("--screenshot"), browser}),
              0);
    const QImage shot = QImage(browser).convertToFormat(QImage::Format_RGB32);
    keep(shot, QStringLiteral("browser-panels.png"));
    ASSERT_FALSE(shot.isNull());
    const int photo = centreColour(shot, 12);
    ASSERT_GE(photo, 0) << "no photo at the screen's centre";
    const QColor colour = Colours[photo];
    const int w = shot.width(), h = shot.height();
    // The strip's panel (along the top, 120 high) is black at 60 %: the photo under it shows at 40 %, beside the
    // thumbnails in its middle.
    const QColor darkened(colour.red() * 2 / 5, colour.green() * 2 / 5, colour.blue() * 2 / 5);
    for (const QPoint &inStrip : {QPoint(w / 2 + 350, 60), QPoint(w / 2 - 350, 100)})
        EXPECT_TRUE(near(shot.pixel(inStrip), darkened, 24)) << "strip at " << inStrip.x() << "," << inStrip.y() << ": "
                                                             << qPrintable(QColor(shot.pixel(inStrip)).name());
    // Just beside the bar (260 wide, 10 above the bottom) the photo shows as it is.
    for (const QPoint &besideBar : {QPoint(w / 2 - 140, h - 60), QPoint(w / 2 + 140, h - 60), QPoint(w / 2, h - 107)})
        EXPECT_TRUE(near(shot.pixel(besideBar), colour, 24))
            << "beside the bar at " << besideBar.x() << "," << besideBar.y() << ": "
            << qPrintable(QColor(shot.pixel(besideBar)).name());
}

// The window manager a browser test runs under: none, or the one named.
class BrowserUnderWindowManagersTest : public SlideshowEndToEndTest, public ::testing::WithParamInterface<const char *>
{
protected:
    void SetUp() override
    {
        SlideshowEndToEndTest::SetUp();
        if (IsSkipped() || std::string(GetParam()) == "none")
            return;
        QStringList arguments;
        if (std::string(GetParam()) == "openbox")
            arguments << QStringLiteral("--sm-disable");
        if (!startWindowManager(windowManager, QLatin1String(GetParam()), arguments))
            GTEST_SKIP() << GetParam() << " is not installed (scripts/setup installs it)";
    }

    // Gives the window the keyboard as a person does: through the window manager (a click in the task bar, or
    // Alt+Tab), or straight where none runs.
    void activate(const QString &window) const
    {
        if (std::string(GetParam()) != "none")
            keyboard->send({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
        else
            keyboard->send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    }

    // Comes back to the program: through the window manager, which gives the keyboard to the main window (the one
    // its task bar and Alt+Tab offer), or, where none runs, straight to the browser's window that had it.
    void comeBack(const QString &browserKeys) const
    {
        activate(std::string(GetParam()) != "none" ? mainWindow : browserKeys);
    }

    // Where the window is on the screen (empty when it is gone).
    QRect placeOf(const QString &window) const
    {
        return e2e::XWindowProperties(ownDisplay->name()).geometry(e2e::XWindowProperties::window(window));
    }

    // Where the window's middle is on the screen.
    QPoint middleOf(const QString &window) const { return placeOf(window).center(); }

    // Whether the window is seen at its middle: neither the browser's black nor one of its photos shows there.
    static bool seenAt(const QImage &shot, const QPoint &middle)
    {
        const QRgb seen = shot.pixel(middle);
        const bool photo
            = std::any_of(Colours.cbegin(), Colours.cend(), [&](const QColor &colour) { return near(seen, colour); });
        return qMax(qRed(seen), qMax(qGreen(seen), qBlue(seen))) > 120 && !photo;
    }
};

INSTANTIATE_TEST_SUITE_P(Desktops, BrowserUnderWindowManagersTest,
                         ::testing::Values("none", "openbox", "icewm", "xfwm4"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string(info.param) == "none" ? std::string("NoWindowManager")
                                                                      : std::string(info.param);
                         });

// Another program the user goes to from the full-screen browser shows in front of it while it is active; back in
// the program (through the main window, as a task bar or Alt+Tab gives it), the browser has the keys: Right moves it
// on and Escape leaves it, rather than reaching the main window hidden behind it.
TEST_P(BrowserUnderWindowManagersTest, AnotherProgramShowsInFrontAndBackInTheBrowserTheKeysAreItsOwn)
{
    const QString xmessage = QStandardPaths::findExecutable(QStringLiteral("xmessage"));
    if (xmessage.isEmpty())
        GTEST_SKIP() << "needs xmessage (scripts/setup installs x11-utils)";
    importColourLibrary(Colours);
    start({QStringLiteral("--show"), QStringLiteral("fullscreen:0")});
    const QImage browser = waitForBrowser();
    ASSERT_FALSE(browser.isNull()) << "the browser did not open";
    const int first = centreColour(browser);
    const QString browserKeys = waitForKeysOffTheMainWindow();
    ASSERT_FALSE(browserKeys.isEmpty()) << "the browser did not take the keyboard";

    // Another program takes the keyboard, and shows.
    QProcess other;
    other.setProcessEnvironment(environment());
    other.start(xmessage, {QStringLiteral("-title"), QStringLiteral("Elsewhere"), QStringLiteral("another program")});
    const QString elsewhere = keyboard->findWindow(QStringLiteral("^Elsewhere$"));
    ASSERT_FALSE(elsewhere.isEmpty()) << "xmessage showed no window";
    activate(elsewhere);
    ASSERT_TRUE(Keyboard::waitFor([&] { return keyboard->send({QStringLiteral("getwindowfocus")}) == elsewhere; }))
        << "the other program did not get the keyboard";
    const QPoint middle = middleOf(elsewhere);
    const QImage seen = waitForScreen([&](const QImage &shot) { return seenAt(shot, middle); }, 20);
    e2e::keepShot(seen.isNull() ? grab() : seen,
                  QStringLiteral("%1-browser-and-another-program").arg(QLatin1String(GetParam())));
    EXPECT_FALSE(seen.isNull()) << "the other program is hidden behind the browser";
    // Behind it the browser's black shows where its strip (along the top) and its bar (at the foot) were: neither
    // they nor the main window are drawn there while the other program is active.
    const QRect otherPlace = placeOf(elsewhere).adjusted(-40, -40, 40, 40);
    // Within the part of the screen the desktop leaves to windows (icewm's task bar lies along the foot).
    const QRect workArea = e2e::XWindowProperties(ownDisplay->name()).workArea();
    const auto browserBlackAround = [&](const QImage &shot) {
        for (const QRect &band :
             {QRect(0, 0, kScreenWidth, 130) & workArea, QRect(0, kScreenHeight - 110, kScreenWidth, 110) & workArea})
            for (int y = band.top(); y <= band.bottom(); y += 2)
                for (int x = band.left(); x <= band.right(); x += 2) {
                    const QRgb pixel = shot.pixel(x, y);
                    if (!otherPlace.contains(x, y) && qMax(qRed(pixel), qMax(qGreen(pixel), qBlue(pixel))) > 12)
                        return false;
                }
        return true;
    };
    const QImage black = waitForScreen(browserBlackAround, 20);
    e2e::keepShot(black.isNull() ? grab() : black,
                  QStringLiteral("%1-browser-behind-another-program").arg(QLatin1String(GetParam())));
    EXPECT_FALSE(black.isNull()) << "the browser's strip or bar, or the main window, shows around the other program";
    // The user stays there a moment: long enough for the program to count itself left (a quick hop away and
    // back is not a change of program to it). This is the user's pace, not a wait for the program.
    QThread::msleep(2000);
    other.kill();
    other.waitForFinished();
    // Back in the browser, Right and Escape are its own: the browser takes the keyboard back from the main window that
    // the window manager gives it to.
    comeBack(browserKeys);
    ASSERT_FALSE(waitForKeysOffTheMainWindow().isEmpty())
        << "the keyboard stayed with the main window behind the browser";

    key(QStringLiteral("Right"));
    EXPECT_FALSE(waitForScreen(
                     [&](const QImage &shot) {
                         const int shown = centreColour(shot, 12);
                         return shown >= 0 && shown != first && coverage(shot, Colours[shown]) > 0.25;
                     },
                     20)
                     .isNull())
        << "Right did not reach the browser";
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(Keyboard::waitFor([&] { return !browserShows(); })) << "Escape did not leave the browser";
    quit();
}

// A movie saved from the full-screen browser: its progress shows in front of the browser; Escape pressed while it
// renders leaves the browser, not the movie, which ends written; its end message stays to be read, and closes.
TEST_P(BrowserUnderWindowManagersTest, AMovieFromTheBrowserShowsItsProgressInFrontAndEndsWritten)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
        GTEST_SKIP() << "needs ffmpeg (scripts/setup installs it)";
    importColourLibrary(Colours);
    QDir().mkpath(moviesFolder());
    start({QStringLiteral("--show"), QStringLiteral("fullscreen:0")});
    ASSERT_FALSE(waitForBrowser().isNull()) << "the browser did not open";
    ASSERT_TRUE(pointAtTheBrowsersSaveButton()) << "the browser's bar did not show under the pointer";
    keyboard->send({QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_FALSE(saveMovieWithReturn(QStringLiteral("Browser")).isEmpty())
        << "the browser's save button opened no panel";

    const QString progress = keyboard->findWindow(QStringLiteral("^Exporting Movie$"));
    ASSERT_FALSE(progress.isEmpty()) << "no progress window";
    // Where the window is is asked anew each time: a window manager on a busy machine may place it late.
    const QImage seen
        = waitForScreen([&](const QImage &shot) { return browserShows() && seenAt(shot, middleOf(progress)); }, 60);
    e2e::keepShot(seen.isNull() ? grab() : seen,
                  QStringLiteral("%1-browser-movie-progress").arg(QLatin1String(GetParam())));
    EXPECT_FALSE(seen.isNull()) << "the progress is not seen in front of the browser";

    // Escape leaves the browser while the movie renders.
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(Keyboard::waitFor([&] { return !browserShows(); })) << "Escape did not leave the browser";
    EXPECT_TRUE(movieMade(moviesFolder() + QStringLiteral("/Browser.m4v"))) << "the movie was not written";
    // The end message stays in sight until it is closed. Once the browser went, its window is shown anew, where the
    // window manager puts the program's windows.
    QString endMessage;
    const QImage ended = waitForScreen(
        [&](const QImage &shot) {
            endMessage = keyboard->findWindow(QStringLiteral("^Exporting Movie$"));
            const QRect place = endMessage.isEmpty() ? QRect() : placeOf(endMessage);
            return !place.isEmpty() && seenAt(shot, place.center());
        },
        60);
    e2e::keepShot(ended.isNull() ? grab() : ended,
                  QStringLiteral("%1-browser-movie-ended").arg(QLatin1String(GetParam())));
    ASSERT_FALSE(ended.isNull()) << "the end message is not seen";
    activate(endMessage);
    ASSERT_TRUE(Keyboard::waitFor([&] { return keyboard->send({QStringLiteral("getwindowfocus")}) == endMessage; }));
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(Keyboard::waitFor([&] {
        return keyboard
            ->send({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                    QStringLiteral("^Exporting Movie$")})
            .isEmpty();
    })) << "the end message did not close";
    quit();
    EXPECT_EQ(crashLogs(), QStringList());
}

// The rows of the browser's photo that stand out from the photo's colour (a line of a window across it), by their y;
// none when the photo fills the screen as it is. Only between the strip (along the top) and the bar and the photo's
// caption (at the foot).
QList<int> linesAcrossThePhoto(const QImage &shot, const QColor &photo)
{
    QList<int> lines;
    for (int y = 130; y < shot.height() - 110; ++y) {
        int off = 0;
        for (int x = 12; x < shot.width() - 12; x += 4)
            off += near(shot.pixel(x, y), photo, 24) ? 0 : 1;
        if (off > (shot.width() - 24) / 4 / 3)
            lines << y;
    }
    return lines;
}

// A second movie saved from the browser opened again while the first movie's end message is still up: its progress
// shows in front of the browser, and in front of the main window once Escape has left the browser. The browser's
// photo, which fills the screen, has no line of another window across it.
TEST_P(BrowserUnderWindowManagersTest, ASecondMovieShowsItsProgressInFrontOfTheBrowserOpenedAgain)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
        GTEST_SKIP() << "needs ffmpeg (scripts/setup installs it)";
    QList<QImage> pictures;
    for (const QColor &colour : Colours) {
        QImage picture(kScreenWidth, kScreenHeight, QImage::Format_RGB32);
        picture.fill(colour);
        pictures << picture;
    }
    importPictureLibrary(pictures);
    QDir().mkpath(moviesFolder());
    ASSERT_NO_FATAL_FAILURE(start());
    const auto openBrowser = [&](const QString &name) {
        // The pointer rests in the middle, away from the bar and the strip, which then fade.
        keyboard->movePointer(kScreenWidth / 2, kScreenHeight / 2);
        focusMainWindow();
        key(QStringLiteral("ctrl+f"));
        const QImage browser = waitForBrowser();
        ASSERT_FALSE(browser.isNull()) << "the browser did not open";
        const QColor photo = Colours[centreColour(browser)];
        QImage whole
            = waitForScreen([&](const QImage &shot) { return linesAcrossThePhoto(shot, photo).isEmpty(); }, 20);
        const QImage last = whole.isNull() ? grab() : whole;
        e2e::keepShot(last, QStringLiteral("%1-browser-%2").arg(QLatin1String(GetParam()), name));
        const QList<int> lines = linesAcrossThePhoto(last, photo);
        EXPECT_FALSE(whole.isNull()) << "rows across the photo: " << lines.size()
                                     << ", the first at y = " << lines.value(0)
                                     << ", the last at y = " << lines.value(lines.size() - 1);
    };
    // Where the window is is asked anew each time: a window manager on a busy machine may place it late.
    const auto progressSeen = [&](bool overTheBrowser) {
        QString progress;
        return waitForScreen(
            [&](const QImage &shot) {
                progress = keyboard->findWindow(QStringLiteral("^Exporting Movie$"));
                const QRect place = progress.isEmpty() ? QRect() : placeOf(progress);
                return browserShows() == overTheBrowser && !place.isEmpty() && seenAt(shot, place.center());
            },
            60);
    };

    ASSERT_NO_FATAL_FAILURE(openBrowser(QStringLiteral("first")));
    ASSERT_TRUE(pointAtTheBrowsersSaveButton()) << "the browser's bar did not show under the pointer";
    keyboard->send({QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_FALSE(saveMovieWithReturn(QStringLiteral("First")).isEmpty()) << "the browser's save button opened no panel";
    ASSERT_TRUE(movieMade(moviesFolder() + QStringLiteral("/First.m4v"))) << "the first movie was not written";
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(Keyboard::waitFor([&] { return !browserShows(); })) << "Escape did not leave the browser";
    ASSERT_FALSE(keyboard->findWindow(QStringLiteral("^Exporting Movie$")).isEmpty())
        << "the first movie's end message did not stay";

    // The browser again, and a second movie from it while the first one's end message is up.
    ASSERT_NO_FATAL_FAILURE(openBrowser(QStringLiteral("again")));
    ASSERT_TRUE(pointAtTheBrowsersSaveButton()) << "the browser's bar did not show under the pointer";
    keyboard->send({QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_FALSE(saveMovieWithReturn(QStringLiteral("Second")).isEmpty())
        << "the browser's save button opened no panel";
    const QImage overBrowser = progressSeen(true);
    e2e::keepShot(overBrowser.isNull() ? grab() : overBrowser,
                  QStringLiteral("%1-second-movie-over-the-browser").arg(QLatin1String(GetParam())));
    EXPECT_FALSE(overBrowser.isNull()) << "the second movie's progress is not seen in front of the browser";
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(Keyboard::waitFor([&] { return !browserShows(); })) << "Escape did not leave the browser";
    const QImage overMain = progressSeen(false);
    e2e::keepShot(overMain.isNull() ? grab() : overMain,
                  QStringLiteral("%1-second-movie-after-the-browser").arg(QLatin1String(GetParam())));
    EXPECT_FALSE(overMain.isNull()) << "the second movie's progress is not seen once the browser has gone";
    EXPECT_TRUE(movieMade(moviesFolder() + QStringLiteral("/Second.m4v"))) << "the second movie was not written";
    quit();
}

// A library of one photo plays it, from the grid and from the single view, until Escape ends the show.
TEST_F(SlideshowEndToEndTest, OnePhotoPlaysFromTheGridAndFromTheSingleView)
{
    importColourLibrary({Colours[1]});
    start();
    for (const bool single : {false, true}) {
        SCOPED_TRACE(single ? "from the single view" : "from the grid");
        focusMainWindow();
        if (single) {
            key(QStringLiteral("ctrl+a"));
            key(QStringLiteral("ctrl+o"));
            ASSERT_EQ(storedViewOnceItIs(QStringLiteral("Photo Single")), QLatin1String("Photo Single"));
        }
        key(QStringLiteral("ctrl+Return"));
        // The show fills the screen with the photo, far more of it than the window's views show.
        const QImage show = waitForScreen([](const QImage &shot) { return coverage(shot, Colours[1]) > 0.7; }, 30);
        ASSERT_FALSE(show.isNull()) << "no show of the one photo came up";
        keep(show, single ? QStringLiteral("one-photo-single.png") : QStringLiteral("one-photo-grid.png"));
        key(QStringLiteral("Escape"));
        EXPECT_FALSE(waitForScreen([](const QImage &shot) { return coverage(shot, Colours[1]) < 0.6; }, 20).isNull())
            << "the show did not end";
    }
    quit();
}

// A show started from the full-screen browser and ended with Escape gives the keyboard back to the browser:
// the next Escape leaves it for the photo grid, with no click in between. Escape pressed the moment the show's
// window shows, before that window may have taken the keyboard, ends the show as well, never the browser under it.
TEST_F(SlideshowEndToEndTest, TheBrowserTakesTheKeysBackWhenItsShowEnds)
{
    importColourLibrary(Colours);
    start({QStringLiteral("--show"), QStringLiteral("fullscreen:0")});
    const QImage browser = waitForBrowser();
    ASSERT_FALSE(browser.isNull()) << "the browser did not open";
    const QColor photo = Colours[centreColour(browser)];
    const QStringList browserWindows = keyboard->visibleWindowsOf(program.processId());
    ASSERT_FALSE(waitForKeysOffTheMainWindow().isEmpty()) << "the browser did not take the keyboard";

    for (const bool pause : {false, true}) {
        SCOPED_TRACE(pause ? "Escape once the show plays" : "Escape at once");
        const QStringList beforeShow = keyboard->visibleWindowsOf(program.processId());
        key(QStringLiteral("space"));
        ASSERT_TRUE(Keyboard::waitFor([&] {
            return keyboard->visibleWindowsOf(program.processId()).size() > browserWindows.size();
        })) << "Space did not start a show";
        // The show plays once its own window has the keyboard.
        if (pause) {
            ASSERT_TRUE(Keyboard::waitFor([&] {
                const QString focused = keyboard->send({QStringLiteral("getwindowfocus")});
                return focused != mainWindow && !beforeShow.contains(focused)
                    && keyboard->visibleWindowsOf(program.processId()).contains(focused);
            })) << "the show did not take the keyboard";
        }
        const auto showEnded
            = [&] { return keyboard->visibleWindowsOf(program.processId()).size() <= browserWindows.size(); };
        key(QStringLiteral("Escape"));
        ASSERT_TRUE(Keyboard::waitFor(showEnded)) << "Escape did not end the show";
        EXPECT_TRUE(Keyboard::waitFor([&] { return browserShows(); })) << "the browser closed under the show";
        EXPECT_FALSE(waitForScreen([&](const QImage &shot) { return coverage(shot, photo) > 0.3; }, 20).isNull())
            << "the browser is not back";
        // The browser has the keyboard again before the next key.
        ASSERT_FALSE(waitForKeysOffTheMainWindow().isEmpty()) << "the browser did not take the keyboard back";
    }

    key(QStringLiteral("Escape"));
    const QImage grid = waitForScreen([&](const QImage &shot) { return coverage(shot, photo) < 0.05; }, 20);
    keep(grid.isNull() ? grab() : grid, QStringLiteral("browser-left-after-show.png"));
    EXPECT_FALSE(grid.isNull()) << "Escape in the browser after the show did nothing";
    quit();
}

// The preview pane playing a smart slideshow shows its row of seven buttons under the picture.
TEST_F(SlideshowEndToEndTest, ThePreviewPaneDrawsItsButtons)
{
    QList<QColor> many;
    for (int i = 0; i < 16; ++i)
        many.append(Colours[i % Colours.size()]);
    importColourLibrary(many);
    start({QStringLiteral("--show"), QStringLiteral("preview:play")});
    // The pane's picture: the photo-coloured box in the right half of the screen.
    QRect picture;
    const QImage shot = waitForScreen(
        [&](const QImage &image) {
            picture = previewPicture(image);
            return picture.width() > 100 && picture.height() > 80;
        },
        30);
    keep(shot, QStringLiteral("preview-pane.png"));
    ASSERT_FALSE(shot.isNull()) << "the preview pane plays no photo";
    // Seven buttons of 30 points, 32 apart, centred under it: each shows its light glyph on its key.
    const int top = picture.bottom() + 12, left = picture.center().x() - 7 * 32 / 2;
    for (int slot = 0; slot < 7; ++slot) {
        int light = 0;
        for (int y = top; y < top + 30; ++y)
            for (int x = left + slot * 32; x < left + slot * 32 + 30; ++x) {
                const QRgb p = shot.pixel(x, y);
                light += qMin(qRed(p), qMin(qGreen(p), qBlue(p))) > 150 ? 1 : 0;
            }
        EXPECT_GT(light, 10) << "button " << slot << " is not drawn";
    }
    quit();
}

// Ending a full-screen show with Escape leaves the preferences' own preview playing: it listens to its view only.
TEST_F(SlideshowEndToEndTest, TheEndOfAShowLeavesThePreferencesPreviewPlaying)
{
    importColourLibrary(Colours);
    start({QStringLiteral("--show"), QStringLiteral("preferences:slideshow")});
    const QString preferences = keyboard->findWindow(QStringLiteral("^Slideshow$"));
    ASSERT_FALSE(preferences.isEmpty());
    focusMainWindow();
    key(QStringLiteral("ctrl+Return"));
    ASSERT_FALSE(waitForScreen([&](const QImage &shot) { return centreColour(shot) >= 0; }, 30).isNull())
        << "no show came up";
    QThread::msleep(1500);
    key(QStringLiteral("Escape"));
    QThread::msleep(2000);
    // The main window comes back in front of the preferences: the user brings them forward again.
    keyboard->send({QStringLiteral("windowraise"), preferences});
    QThread::msleep(1000);
    // Something keeps changing on screen: the preview's photos fading into each other.
    QList<QImage> shots;
    for (int i = 0; i < 4; ++i) {
        shots.append(grab());
        QThread::msleep(2600);
    }
    keep(shots.first(), QStringLiteral("preferences-after-show.png"));
    double most = 0;
    for (int i = 1; i < shots.size(); ++i)
        most = std::max(most, changed(shots[i - 1], shots[i]));
    EXPECT_GT(most, 0.01) << "the preferences' preview stopped with the show";
    quit();
}

// One clockwise turn of a photo, by Ctrl+R in the photo grid and kept by the library saved at quit, shows the same
// way everywhere the photo is drawn: in the grid, in a show, in the full-screen browser and in a movie, its top
// on the right. A plain grey photo goes with it, as a show needs two.
TEST_F(SlideshowEndToEndTest, APhotoTurnedOnceShowsTheSameTurnInTheGridTheShowTheBrowserAndAMovie)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        GTEST_SKIP() << "needs ffmpeg (scripts/setup installs it)";
    QImage grey(640, 480, QImage::Format_RGB32);
    grey.fill(QColor(128, 128, 128));
    importPictureLibrary({turnablePicture(), grey});
    start();
    focusMainWindow();
    // How the picture shows on `image` (with a note when it is lower than `height`).
    const auto seen = [](const QImage &image, int height) {
        const Orientation orientation = orientationOf(image);
        return orientation.box.height() >= height
            ? orientation.description
            : orientation.description + ", only " + std::to_string(orientation.box.height()) + " high";
    };
    // Waits until the screen shows the picture as wanted at least `height` high; keeps the last grab, answers
    // how it showed.
    const auto shown = [&](const std::string &wanted, int height, const QString &name) {
        QImage last;
        const QImage shot = waitForScreen(
            [&](const QImage &image) {
                last = image;
                return seen(image, height) == wanted;
            },
            20);
        keep(last, name);
        return seen(last, height);
    };
    // The probe tells the upright photo from the turned one.
    ASSERT_EQ(shown(Upright, 40, QStringLiteral("turn-grid-upright.png")), Upright);
    key(QStringLiteral("ctrl+a"));
    key(QStringLiteral("ctrl+r"));
    EXPECT_EQ(shown(TurnedClockwise, 40, QStringLiteral("turn-grid.png")), TurnedClockwise) << "in the photo grid";

    key(QStringLiteral("ctrl+Return"));
    EXPECT_EQ(shown(TurnedClockwise, 600, QStringLiteral("turn-show.png")), TurnedClockwise) << "in the show";
    key(QStringLiteral("Escape"));
    ASSERT_FALSE(waitForScreen([](const QImage &shot) { return orientationOf(shot).box.height() < 400; }, 20).isNull())
        << "the show did not end";
    quit();

    const QString browser = root + QStringLiteral("/browser.png");
    ASSERT_EQ(run({QStringLiteral("--show"), QStringLiteral("fullscreen:0"), QStringLiteral("--screenshot"), browser}),
              0);
    const QImage browserShot = QImage(browser).convertToFormat(QImage::Format_RGB32);
    keep(browserShot, QStringLiteral("turn-browser.png"));
    // The photo is read below the strip along the top, whose thumbnails show the same picture small once they
    // have loaded.
    const int belowStrip = 130;
    EXPECT_EQ(seen(browserShot.copy(0, belowStrip, browserShot.width(), browserShot.height() - belowStrip), 400),
              TurnedClockwise)
        << "in the full-screen browser";

    const QString movie = root + QStringLiteral("/home/Movies/Turned.m4v");
    QDir().mkpath(QFileInfo(movie).path());
    ASSERT_EQ(run({QStringLiteral("--show"), QStringLiteral("movie:") + movie}), 0);
    ASSERT_TRUE(output.contains(QStringLiteral("movie: %1 written").arg(movie))) << qPrintable(output);
    // A frame a second: the one that shows most of the picture is one where it shows alone.
    const QString frames = root + QStringLiteral("/frames");
    QDir().mkpath(frames);
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), movie, QStringLiteral("-vf"),
                  QStringLiteral("fps=1"), frames + QStringLiteral("/%03d.png")});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000));
    QImage movieFrame;
    for (const QString &name : QDir(frames).entryList(QDir::Files, QDir::Name)) {
        const QImage frame = QImage(frames + u'/' + name).convertToFormat(QImage::Format_RGB32);
        if (movieFrame.isNull() || orientationOf(frame).pixels > orientationOf(movieFrame).pixels)
            movieFrame = frame;
    }
    ASSERT_FALSE(movieFrame.isNull()) << "no frame read from the movie";
    keep(movieFrame, QStringLiteral("turn-movie.png"));
    EXPECT_EQ(seen(movieFrame, 400), TurnedClockwise) << "in the movie";
}

// A movie of the photo grid asked for with --show while the library was left in the faces view: the progress
// window comes up in the middle of the screen showing the movie's file and photos at once, and ends saying where
// the movie went. The name given without an extension gets the movie's; the photos that could not be read (one
// whose picture has gone since the import, one whose picture was damaged) are named as the user knows them.
TEST_F(SlideshowEndToEndTest, AMovieOfThePhotoGridSaysWhatItMakesAndWhereItWent)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
        GTEST_SKIP() << "needs ffmpeg (scripts/setup installs it)";
    QList<QImage> pictures;
    for (const QColor &colour : Colours) {
        QImage image(640, 480, QImage::Format_RGB32);
        image.fill(colour);
        pictures.append(image);
    }
    importPictureLibrary(pictures,
                         {QStringLiteral("Beach.jpg"), QStringLiteral("Garden.jpg"), QStringLiteral("Lake.jpg")});
    const QString originals = root + QStringLiteral("/home/Pictures/Colours/");
    ASSERT_TRUE(QFile::remove(originals + QStringLiteral("Garden.jpg")));
    QFile damaged(originals + QStringLiteral("Lake.jpg"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("no longer a picture");
    damaged.close();
    {
        platform::UserDefaults settings(root + QStringLiteral("/config/Corvane/Corvane.plist"));
        settings.setObject(QStringLiteral("Box Grid"), QStringLiteral("KXCurrentActiveView"));
        ASSERT_TRUE(settings.synchronize());
    }
    const QString movies = root + QStringLiteral("/home/Movies");
    QDir().mkpath(movies);
    const QString last = root + QStringLiteral("/movie-last.png");

    program.setProcessEnvironment(environment());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(CORVANE_PROGRAM),
                  {QStringLiteral("--show"), QStringLiteral("movie:") + movies + QStringLiteral("/Holiday"),
                   QStringLiteral("--screenshot"), last});
    ASSERT_TRUE(program.waitForStarted());
    const QString window = keyboard->findWindow(QStringLiteral("^Exporting Movie$"));
    ASSERT_FALSE(window.isEmpty()) << "no progress window";
    const QImage first = grab();
    keep(first, QStringLiteral("movie-first.png"));
    QMap<QString, int> geometry;
    for (const QString &line :
         keyboard->send({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window}).split(u'\n'))
        geometry.insert(line.section(u'=', 0, 0), line.section(u'=', 1).toInt());
    const QPoint centre(geometry.value(QStringLiteral("X")) + geometry.value(QStringLiteral("WIDTH")) / 2,
                        geometry.value(QStringLiteral("Y")) + geometry.value(QStringLiteral("HEIGHT")) / 2);
    EXPECT_LE((centre - first.rect().center()).manhattanLength(), 60)
        << "the window's centre is at " << centre.x() << ", " << centre.y();

    ASSERT_TRUE(program.waitForFinished(240000));
    EXPECT_EQ(program.exitCode(), 0);
    const QString said = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString movie = movies + QStringLiteral("/Holiday.m4v");
    EXPECT_TRUE(said.contains(QStringLiteral("movie: %1 written").arg(movie))) << qPrintable(said);
    const QString unreadable = said.section(QStringLiteral("show as black slides: "), 1).section(u'\n', 0, 0);
    QStringList named = unreadable.split(QStringLiteral(", "));
    named.sort();
    EXPECT_EQ(named, (QStringList {QStringLiteral("Garden.jpg"), QStringLiteral("Lake.jpg")})) << qPrintable(said);
    EXPECT_EQ(QDir(movies).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("Holiday.m4v")});
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                   QStringLiteral("format_tags=major_brand"), QStringLiteral("-of"),
                   QStringLiteral("default=nw=1:nk=1"), movie});
    ASSERT_TRUE(ffprobe.waitForFinished(60000));
    EXPECT_EQ(QString::fromUtf8(ffprobe.readAllStandardOutput()).trimmed(), QStringLiteral("M4V"));
    keep(QImage(last), QStringLiteral("movie-last.png"));
}

// A movie of 8,000 photos, each at a path of 264 bytes, asked for with --show: a job of over 2 MB, more than one
// notice of the bus carries, reaches Reelsmith, which writes the movie. The photos are one small picture under
// 8,000 names (hard links), shown in cover flow, whose movie lasts two minutes whatever the number of photos.
TEST_F(SlideshowEndToEndTest, AMovieOfEightThousandPhotosAtLongPathsIsWritten)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
        GTEST_SKIP() << "needs ffmpeg (scripts/setup installs it)";
    constexpr int Photos = 8000, PathBytes = 264;
    const QString pictures = root + QStringLiteral("/home/Pictures/");
    const qsizetype nameBytes = QByteArrayLiteral("p0000.jpg").size();
    const QString folder
        = pictures + QString(PathBytes - QFile::encodeName(pictures).size() - 1 - nameBytes, QLatin1Char('l'));
    ASSERT_TRUE(QDir().mkpath(folder));
    QStringList paths;
    for (int i = 0; i < Photos; ++i)
        paths << folder + QStringLiteral("/p%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
    QImage picture(32, 24, QImage::Format_RGB32);
    picture.fill(Colours[0]);
    ASSERT_TRUE(picture.save(paths.first(), "JPEG"));
    for (const QString &path : paths.mid(1))
        ASSERT_EQ(::link(QFile::encodeName(paths.first()).constData(), QFile::encodeName(path).constData()), 0);

    LibraryFolders::setLibraryDir(package);
    ObjectManager::resetSharedManager();
    QDir().mkpath(package + QStringLiteral("/Photo/Original"));
    ObjectManager &library = ObjectManager::sharedManager();
    for (const QString &path : paths) {
        const PhotoPtr photo = Photo::createWithPath(path);
        photo->setFaceDetected(true); // nothing to look for: the movie has the machine
        library.addPhotoToLibrary(photo);
    }
    ASSERT_EQ(QFile::encodeName(library.photos().allObjects().first()->imagePath()).size(), PathBytes);
    auto coverFlow = std::make_shared<Slideshow>();
    coverFlow->setSlideshowName(QStringLiteral("Cover Flow"));
    coverFlow->setSlideshowDisplayType(2);
    library.appendSlideshow(coverFlow);
    ASSERT_TRUE(LibraryArchive::save(package));
    ObjectManager::resetSharedManager();
    LibraryFolders::setLibraryDir(QString());
    {
        platform::UserDefaults settings(root + QStringLiteral("/config/Corvane/Corvane.plist"));
        settings.setBool(true, QStringLiteral("KXManaged"));
        settings.setInteger(0, QStringLiteral("KXDefaultSlideshow"));
        ASSERT_TRUE(settings.synchronize());
    }

    const QString movie = moviesFolder() + QStringLiteral("/Many.m4v");
    QDir().mkpath(moviesFolder());
    program.setProcessEnvironment(environment());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(CORVANE_PROGRAM), {QStringLiteral("--show"), QStringLiteral("movie:") + movie});
    ASSERT_TRUE(program.waitForStarted());
    bool rendererSeen = false;
    QElapsedTimer elapsed;
    elapsed.start();
    while (!program.waitForFinished(200) && elapsed.elapsed() < 600000)
        rendererSeen = rendererSeen || !e2e::renderersOf(program.processId()).isEmpty();
    ASSERT_EQ(program.state(), QProcess::NotRunning) << "the movie was not done in ten minutes";
    const QString said = QString::fromLocal8Bit(program.readAllStandardOutput());
    EXPECT_EQ(program.exitCode(), 0) << qPrintable(said);
    EXPECT_TRUE(rendererSeen) << "Reelsmith never ran";
    EXPECT_TRUE(said.contains(QStringLiteral("movie: %1 written").arg(movie))) << qPrintable(said);
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                   QStringLiteral("v:0"), QStringLiteral("-show_entries"), QStringLiteral("stream=codec_name"),
                   QStringLiteral("-of"), QStringLiteral("default=nw=1:nk=1"), movie});
    ASSERT_TRUE(ffprobe.waitForFinished(60000));
    EXPECT_EQ(ffprobe.readAllStandardOutput().trimmed(), QByteArray("h264"));
}

// The window manager a test runs under: none, or the one named.
class SaveMoviePanelsEndToEndTest : public SlideshowEndToEndTest, public ::testing::WithParamInterface<const char *>
{
};

INSTANTIATE_TEST_SUITE_P(WindowManagers, SaveMoviePanelsEndToEndTest, ::testing::Values("none", "openbox"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string(info.param) == "none" ? "WithoutWindowManager" : "UnderOpenbox";
                         });

// Return in the Save Movie panels of the show and of the full-screen browser makes the movie as Save does, in a
// library that keeps no slideshow settings yet, as a new user's; Return pressed twice makes one movie. The browser's
// panel shows above the browser and has the keyboard. Nothing crashes.
TEST_P(SaveMoviePanelsEndToEndTest, ReturnInEachSaveMoviePanelMakesItsMovie)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
        GTEST_SKIP() << "needs ffmpeg (scripts/setup installs it)";
    if (std::string(GetParam()) != "none"
        && !startWindowManager(windowManager, QLatin1String(GetParam()), {QStringLiteral("--sm-disable")}))
        GTEST_SKIP() << GetParam() << " is not installed (scripts/setup installs it)";
    importColourLibrary(Colours);
    readLibrary([](ObjectManager &library) {
        EXPECT_TRUE(library.slideshows().isEmpty()) << "the library keeps slideshow settings";
    });
    QDir().mkpath(moviesFolder());
    start();
    const int width = 1280, height = 800;
    const auto click = [&](const QPoint &at) {
        keyboard->movePointer(at.x(), at.y());
        keyboard->send({QStringLiteral("click"), QStringLiteral("1")});
    };

    // The show: its save button, at the left of the bar that the pointer at the foot of the screen keeps up.
    focusMainWindow();
    key(QStringLiteral("ctrl+Return"));
    keyboard->movePointer(940, 780);
    ASSERT_FALSE(waitForScreen(
                     [&](const QImage &shot) {
                         const QRgb plate = shot.pixel(width / 2 - 82, height - 30);
                         return centreColour(shot) >= 0 && qMax(qRed(plate), qMax(qGreen(plate), qBlue(plate))) < 120;
                     },
                     30)
                     .isNull())
        << "no show with its bar came up";
    click(QPoint(width / 2 - 104, height - 61));
    // Return twice, as an impatient hand presses it: one movie, and the show ends once.
    ASSERT_FALSE(saveMovieWithReturn(QStringLiteral("Show"), 2).isEmpty()) << "the show's save button opened no panel";
    EXPECT_TRUE(movieMade(moviesFolder() + QStringLiteral("/Show.m4v"))) << "no movie from the show";

    // The full-screen browser: the save button at the left of its bar.
    focusMainWindow();
    key(QStringLiteral("ctrl+f"));
    ASSERT_FALSE(keyboard->findWindow(QStringLiteral("^Filmstrip Viewer$")).isEmpty()) << "the browser did not open";
    ASSERT_TRUE(pointAtTheBrowsersSaveButton()) << "the browser's bar did not show under the pointer";
    keyboard->send({QStringLiteral("click"), QStringLiteral("1")});
    const QString panel = keyboard->findWindow(QStringLiteral("^Save Movie$"));
    ASSERT_FALSE(panel.isEmpty()) << "the browser's save button opened no panel";
    // Seen above the browser: the middle of the panel shows the panel, neither the browser's black nor a photo.
    QMap<QString, int> geometry;
    for (const QString &line :
         keyboard->send({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), panel}).split(u'\n'))
        geometry.insert(line.section(u'=', 0, 0), line.section(u'=', 1).toInt());
    const QPoint middle(geometry.value(QStringLiteral("X")) + geometry.value(QStringLiteral("WIDTH")) / 2,
                        geometry.value(QStringLiteral("Y")) + geometry.value(QStringLiteral("HEIGHT")) / 2);
    const QImage above = waitForScreen(
        [&](const QImage &shot) {
            const QRgb seen = shot.pixel(middle);
            const bool photo = std::any_of(Colours.cbegin(), Colours.cend(),
                                           [&](const QColor &colour) { return near(seen, colour); });
            return qMax(qRed(seen), qMax(qGreen(seen), qBlue(seen))) > 120 && !photo;
        },
        20);
    keep(above.isNull() ? grab() : above, QStringLiteral("browser-save-panel-%1.png").arg(QLatin1String(GetParam())));
    EXPECT_FALSE(above.isNull()) << "the panel is not seen above the browser";
    ASSERT_EQ(saveMovieWithReturn(QStringLiteral("Browser")), panel);
    EXPECT_TRUE(movieMade(moviesFolder() + QStringLiteral("/Browser.m4v"))) << "no movie from the browser";

    // The browser has the keys again: Escape leaves it.
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(Keyboard::waitFor([&] { return !browserShows(); })) << "Escape did not leave the browser";
    focusMainWindow();
    quit();
    EXPECT_EQ(crashLogs(), QStringList());
    QStringList movies = QDir(moviesFolder()).entryList(QDir::Files | QDir::Hidden);
    movies.sort();
    EXPECT_EQ(movies, (QStringList {QStringLiteral("Browser.m4v"), QStringLiteral("Show.m4v")}));
}

// Return in the preview pane's Save Movie panel makes the movie of the smart slideshow it plays, in a library that
// keeps no slideshow settings. (A smart slideshow holds fifteen photos, so this movie is the longest.)
TEST_F(SlideshowEndToEndTest, ReturnInThePreviewPanesSaveMoviePanelMakesItsMovie)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
        GTEST_SKIP() << "needs ffmpeg (scripts/setup installs it)";
    QList<QColor> many;
    for (int i = 0; i < 16; ++i)
        many.append(Colours[i % Colours.size()]);
    importColourLibrary(many);
    QDir().mkpath(moviesFolder());
    start({QStringLiteral("--show"), QStringLiteral("preview:play")});
    // Its movie button is the sixth of the row under its picture.
    QRect picture;
    const QImage pane = waitForScreen(
        [&](const QImage &image) {
            picture = previewPicture(image);
            return picture.width() > 100 && picture.height() > 80;
        },
        30);
    keep(pane, QStringLiteral("save-panel-preview.png"));
    ASSERT_FALSE(pane.isNull()) << "the preview pane plays no photo";
    keyboard->movePointer(picture.center().x() - 7 * 32 / 2 + 5 * 32 + 15, picture.bottom() + 12 + 15);
    keyboard->send({QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_FALSE(saveMovieWithReturn(QStringLiteral("Preview")).isEmpty()) << "the pane's movie button opened no panel";
    EXPECT_TRUE(movieMade(moviesFolder() + QStringLiteral("/Preview.m4v"))) << "no movie from the preview pane";
    focusMainWindow();
    quit();
    EXPECT_EQ(crashLogs(), QStringList());
}

// The points of the screen's edges, every second one in a band 30 points deep, that are neither the browser's
// black nor its control windows: a task bar or a panel of the desktop that shows through.
int uncoveredEdgePoints(const QImage &shot)
{
    // The strip along the top and the bar at the bottom of a 1280 x 800 screen, with room for their outlines.
    const QRect strip(0, 0, 1280, 135), bar(500, 686, 280, 114);
    int points = 0;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2) {
            const bool edge = y < 30 || y >= shot.height() - 30 || x < 30 || x >= shot.width() - 30;
            const QRgb p = shot.pixel(x, y);
            if (edge && !strip.contains(x, y) && !bar.contains(x, y) && qMax(qRed(p), qMax(qGreen(p), qBlue(p))) > 24)
                ++points;
        }
    return points;
}

// The full-screen browser covers the whole screen under the window manager (empty for none): over a task bar too,
// after a click on its bar and after a key, and its photo window takes the window manager's full-screen state;
// none of its windows has a task-bar entry of its own.
void SlideshowEndToEndTest::expectBrowserCoversTheScreen(const QString &manager)
{
    if (!manager.isEmpty() && !startWindowManager(windowManager, manager))
        GTEST_SKIP() << qPrintable(manager) << " is not installed (scripts/setup installs it)";
    const QString name = manager.isEmpty() ? QStringLiteral("none") : manager;
    importColourLibrary(Colours);
    start({QStringLiteral("--show"), QStringLiteral("fullscreen:0")});
    ASSERT_FALSE(keyboard->findWindow(QStringLiteral("^Filmstrip Viewer$")).isEmpty()) << "the browser did not open";
    // Each step shows another photo, with nothing of the desktop on the screen's edges.
    int shown = -1;
    const auto nextPhotoCovers = [&](const QString &step) {
        const QImage shot = waitForScreen(
            [&](const QImage &shot) {
                const int colour = centreColour(shot, 12);
                return colour >= 0 && colour != shown && uncoveredEdgePoints(shot) == 0;
            },
            30);
        const QImage last = shot.isNull() ? grab() : shot;
        keep(last, QStringLiteral("browser-%1-%2.png").arg(name, step));
        EXPECT_FALSE(shot.isNull()) << qPrintable(step) << ": no new photo over the whole screen; "
                                    << uncoveredEdgePoints(last) << " points of the edges show the desktop";
        shown = shot.isNull() ? shown : centreColour(shot, 12);
    };
    nextPhotoCovers(QStringLiteral("opened"));
    const e2e::XWindowProperties display(ownDisplay->name());
    const auto browserWindows = [&] {
        QStringList windows = keyboard->visibleWindowsOf(program.processId());
        windows.removeAll(mainWindow);
        return windows;
    };
    const auto states = [&](const QString &window) {
        return display.atomNames(e2e::XWindowProperties::window(window), "_NET_WM_STATE");
    };
    if (!manager.isEmpty()) {
        Keyboard::waitFor([&] {
            const QStringList windows = browserWindows();
            return std::all_of(windows.begin(), windows.end(), [&](const QString &window) {
                return states(window).contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR"));
            });
        });
    }
    int fullScreen = 0;
    for (const QString &window : browserWindows()) {
        const QStringList windowStates = states(window);
        fullScreen += windowStates.contains(QStringLiteral("_NET_WM_STATE_FULLSCREEN")) ? 1 : 0;
        if (!manager.isEmpty()) {
            EXPECT_TRUE(windowStates.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")))
                << qPrintable(keyboard->send({QStringLiteral("getwindowname"), window}))
                << " has an entry in the task bar: " << qPrintable(windowStates.join(u' '));
        }
    }
    EXPECT_EQ(fullScreen, 1) << "the browser's photo window is not in the full-screen state";
    // The bar's Next button, clicked: the bar does not take the browser's place in front.
    keyboard->movePointer(695, 740);
    keyboard->send({QStringLiteral("click"), QStringLiteral("1")});
    nextPhotoCovers(QStringLiteral("clicked"));
    key(QStringLiteral("Right"));
    nextPhotoCovers(QStringLiteral("key"));
}

TEST_F(SlideshowEndToEndTest, TheBrowserCoversTheScreenUnderAWindowManagerWithATaskBar)
{
    expectBrowserCoversTheScreen(QStringLiteral("icewm"));
}

TEST_F(SlideshowEndToEndTest, TheBrowserCoversTheScreenUnderOpenbox)
{
    expectBrowserCoversTheScreen(QStringLiteral("openbox"));
}

TEST_F(SlideshowEndToEndTest, TheBrowserCoversTheScreenWithNoWindowManager)
{
    expectBrowserCoversTheScreen(QString());
}

// The colours of one photo as it shows on a screen or a movie frame: its marker (a white or a grey left quarter) and
// its three bands on the right, red above green above blue; empty while a fade or a move blends it with another.
struct PhotoColours
{
    QString marker; // "white", "grey" or empty
    QColor bands[3];
};

PhotoColours photoColoursOf(const QImage &image)
{
    QRect box;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QRgb p = image.pixel(x, y);
            if (qMax(qRed(p), qMax(qGreen(p), qBlue(p))) > 60)
                box |= QRect(x, y, 2, 2);
        }
    const double tall = box.isEmpty() ? 0 : double(box.height()) / box.width();
    if (tall < 0.7 || tall > 0.8)
        return {};
    // The mean of a small patch around a point of the photo, none where it is not of one colour.
    const auto patch = [&](double fx, double fy) -> std::optional<QColor> {
        const QPoint at(box.left() + int(fx * box.width()), box.top() + int(fy * box.height()));
        int sums[3] = {}, low[3] = {255, 255, 255}, high[3] = {};
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx) {
                const QRgb p = image.pixel(at + QPoint(dx, dy));
                const int channels[3] = {qRed(p), qGreen(p), qBlue(p)};
                for (int c = 0; c < 3; ++c) {
                    sums[c] += channels[c];
                    low[c] = std::min(low[c], channels[c]);
                    high[c] = std::max(high[c], channels[c]);
                }
            }
        for (int c = 0; c < 3; ++c)
            if (high[c] - low[c] > 8)
                return std::nullopt;
        return QColor(sums[0] / 81, sums[1] / 81, sums[2] / 81);
    };
    const std::optional<QColor> marker = patch(0.125, 0.5);
    const std::optional<QColor> bands[3] = {patch(0.625, 1.0 / 6), patch(0.625, 0.5), patch(0.625, 5.0 / 6)};
    // At full strength: a fade from or to black keeps the shape, not the brightness.
    if (!marker || !bands[0] || !bands[1] || !bands[2] || bands[0]->red() < 200 || bands[1]->green() < 200
        || bands[2]->blue() < 200)
        return {};
    PhotoColours colours;
    if (marker->red() > 230 && marker->green() > 230 && marker->blue() > 230)
        colours.marker = QStringLiteral("white");
    else if (std::abs(marker->red() - 128) < 12 && std::abs(marker->green() - 128) < 12)
        colours.marker = QStringLiteral("grey");
    for (int i = 0; i < 3; ++i)
        colours.bands[i] = *bands[i];
    return colours;
}

// How far two photos' bands are apart, in levels of the farthest channel.
int bandDistance(const PhotoColours &a, const PhotoColours &b)
{
    int most = 0;
    for (int i = 0; i < 3; ++i)
        most = std::max({most, std::abs(a.bands[i].red() - b.bands[i].red()),
                         std::abs(a.bands[i].green() - b.bands[i].green()),
                         std::abs(a.bands[i].blue() - b.bands[i].blue())});
    return most;
}

// A photo kept in Adobe RGB, made with Debian's own ImageMagick and Adobe RGB profile, shows in a show and in a movie
// in the colours of the same photo kept in sRGB, within a few levels: the numbers in its file are not its colours.
TEST_F(SlideshowEndToEndTest, AnAdobeRGBPhotoShowsInTheSameColoursAsItsSRGBTwinInAShowAndAMovie)
{
    const QString profile = QStringLiteral("/usr/share/color/icc/compatibleWithAdobeRGB1998.icc");
    const QString srgbProfile = QStringLiteral("/usr/share/color/icc/sRGB.icc");
    QString convert = QStandardPaths::findExecutable(QStringLiteral("convert-im6.q16"));
    if (convert.isEmpty())
        convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (convert.isEmpty() || !QFileInfo::exists(profile) || !QFileInfo::exists(srgbProfile)
        || QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        GTEST_SKIP() << "needs imagemagick, icc-profiles-free and ffmpeg (scripts/setup installs them)";
    // The same sRGB design twice, told apart by the marker on its left: grey for the sRGB file, white for the one
    // converted into Adobe RGB (both markers keep their numbers in either space).
    const auto design = [](const QColor &marker) {
        QImage image(640, 480, QImage::Format_RGB32);
        QPainter painter(&image);
        painter.fillRect(0, 0, 160, 480, marker);
        painter.fillRect(160, 0, 480, 160, QColor(255, 0, 0));
        painter.fillRect(160, 160, 480, 160, QColor(0, 255, 0));
        painter.fillRect(160, 320, 480, 160, QColor(0, 0, 255));
        return image;
    };
    const QString folder = root + QStringLiteral("/home/Pictures/Colours");
    QDir().mkpath(folder);
    ASSERT_TRUE(design(QColor(128, 128, 128)).save(folder + QStringLiteral("/srgb.jpg"), "JPEG", 95));
    ASSERT_TRUE(design(Qt::white).save(root + QStringLiteral("/design.png")));
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedChannels);
    tool.start(convert,
               {root + QStringLiteral("/design.png"), QStringLiteral("-profile"), srgbProfile,
                QStringLiteral("-profile"), profile, QStringLiteral("-quality"), QStringLiteral("95"),
                folder + QStringLiteral("/adobe.jpg")});
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitCode(), 0);
    // The file keeps other numbers than its colours: its green band is no sRGB green.
    const QImage stored = QImage(folder + QStringLiteral("/adobe.jpg")).convertToFormat(QImage::Format_RGB32);
    ASSERT_GT(qRed(stored.pixel(400, 240)), 60) << "ImageMagick did not convert the picture";
    importFolderLibrary(folder);

    // The show: a frame of each photo at rest.
    start();
    focusMainWindow();
    const qsizetype windowsBeforeShow = keyboard->visibleWindowsOf(program.processId()).size();
    key(QStringLiteral("ctrl+Return"));
    // A photo is at rest once two shots in a row read the same colours: a slow shot can fall in a fade that
    // still passes for full strength.
    QMap<QString, PhotoColours> shown;
    PhotoColours previous;
    waitForScreen(
        [&](const QImage &shot) {
            const PhotoColours colours = photoColoursOf(shot);
            const bool atRest = !colours.marker.isEmpty() && colours.marker == previous.marker
                && bandDistance(colours, previous) <= 1;
            previous = colours;
            if (atRest && !shown.contains(colours.marker)) {
                shown.insert(colours.marker, colours);
                keep(shot, QStringLiteral("colour-show-%1.png").arg(colours.marker));
            }
            return shown.size() == 2;
        },
        90);
    key(QStringLiteral("Escape"));
    ASSERT_EQ(shown.size(), 2) << "the show did not show both photos at rest";
    ASSERT_TRUE(Keyboard::waitFor([&] {
        return keyboard->visibleWindowsOf(program.processId()).size() <= windowsBeforeShow;
    })) << "Escape did not end the show";
    EXPECT_LE(bandDistance(shown.value(QStringLiteral("white")), shown.value(QStringLiteral("grey"))), 6)
        << "in the show: green " << qPrintable(shown.value(QStringLiteral("white")).bands[1].name()) << " for "
        << qPrintable(shown.value(QStringLiteral("grey")).bands[1].name());
    quit();

    // The movie: frames read with ffmpeg.
    const QString movie = root + QStringLiteral("/home/Movies/Colours.m4v");
    QDir().mkpath(QFileInfo(movie).path());
    ASSERT_EQ(run({QStringLiteral("--show"), QStringLiteral("movie:") + movie}), 0) << qPrintable(output);
    const QString frames = root + QStringLiteral("/frames");
    QDir().mkpath(frames);
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), movie, QStringLiteral("-vf"),
                  QStringLiteral("fps=2"), frames + QStringLiteral("/%03d.png")});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000));
    QMap<QString, PhotoColours> framed;
    for (const QString &name : QDir(frames).entryList(QDir::Files, QDir::Name)) {
        const QImage frame = QImage(frames + u'/' + name).convertToFormat(QImage::Format_RGB32);
        // The brightest frame of each photo is the one at rest, between the fades.
        const PhotoColours colours = photoColoursOf(frame);
        if (!colours.marker.isEmpty()
            && (!framed.contains(colours.marker)
                || colours.bands[1].green() > framed.value(colours.marker).bands[1].green())) {
            framed.insert(colours.marker, colours);
            keep(frame, QStringLiteral("colour-movie-%1.png").arg(colours.marker));
        }
    }
    ASSERT_EQ(framed.size(), 2) << "the movie has no frame of each photo at rest";
    EXPECT_LE(bandDistance(framed.value(QStringLiteral("white")), framed.value(QStringLiteral("grey"))), 6)
        << "in the movie: green " << qPrintable(framed.value(QStringLiteral("white")).bands[1].name()) << " for "
        << qPrintable(framed.value(QStringLiteral("grey")).bands[1].name());
}

// A movie that is not made says why, leaves nothing behind, and `--show movie:` then exits with 1: Escape in the
// progress window while the movie renders (the Cancel button's key), and a folder that cannot be written to.
TEST_F(SlideshowEndToEndTest, AMovieNotMadeSaysWhyAndLeavesNothingBehind)
{
    importColourLibrary(Colours);
    const QString movies = moviesFolder();
    QDir().mkpath(movies);
    // A folder no one may add files to, whoever runs the test.
    const QString locked = QStringLiteral("/proc/self");
    const struct
    {
        const char *what;
        QString movie;
        bool escape;
        const char *reason;
    } cases[] = {
        {"Escape while it renders", movies + QStringLiteral("/Cancelled.m4v"), true, "The movie was cancelled."},
        {"a folder that cannot be written to", locked + QStringLiteral("/Locked.m4v"), false, "cannot be written to"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        program.setProcessEnvironment(environment());
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(CORVANE_PROGRAM), {QStringLiteral("--show"), QStringLiteral("movie:") + c.movie});
        ASSERT_TRUE(program.waitForStarted());
        if (c.escape) {
            ASSERT_TRUE(Keyboard::waitFor([&] { return !e2e::renderersOf(program.processId()).isEmpty(); }))
                << "no movie was being made";
            const QString window = keyboard->findWindow(QStringLiteral("^Exporting Movie$"));
            ASSERT_FALSE(window.isEmpty());
            keyboard->send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
            key(QStringLiteral("Escape"));
        }
        ASSERT_TRUE(program.waitForFinished(120000));
        const QString said = QString::fromLocal8Bit(program.readAllStandardOutput());
        EXPECT_EQ(program.exitCode(), 1) << qPrintable(said);
        EXPECT_TRUE(said.contains(QStringLiteral("movie: %1 not written: ").arg(c.movie))) << qPrintable(said);
        EXPECT_TRUE(said.contains(QLatin1String(c.reason))) << qPrintable(said);
        EXPECT_FALSE(QFileInfo::exists(c.movie));
    }
    EXPECT_EQ(QDir(movies).entryList(QDir::Files | QDir::Hidden), QStringList());
}

#endif
