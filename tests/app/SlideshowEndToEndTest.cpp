// Slideshows of the real program on an X server of the test's own, drawn with the X platform's OpenGL (GLX on
// Mesa), read back from the screen pixel by pixel.
#include "EndToEndFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include <cstdlib>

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

class SlideshowEndToEndTest : public e2e::OwnDisplayTest
{
protected:
    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
        OwnDisplayTest::TearDown();
    }

    void start(const QStringList &arguments = {})
    {
        program.setProcessEnvironment(environment());
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(CORVANE_PROGRAM), arguments);
        ASSERT_TRUE(program.waitForStarted());
        mainWindow = keyboard->findWindow(QStringLiteral("^Corvane$"));
        ASSERT_FALSE(mainWindow.isEmpty());
    }

    void key(const QString &keys) const
    {
        keyboard->send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
    }

    void focusMainWindow() const
    {
        keyboard->send({QStringLiteral("windowactivate"), QStringLiteral("--sync"), mainWindow});
        keyboard->send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), mainWindow});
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

    void quit()
    {
        key(QStringLiteral("ctrl+q"));
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
    }

    QProcess program;
    QString mainWindow;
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
    // The browser has opened once its photo fills much of the screen (it fades in).
    const QImage browser = waitForScreen(
        [&](const QImage &shot) {
            const int centre = centreColour(shot);
            return centre >= 0 && coverage(shot, Colours[centre]) > 0.3;
        },
        30);
    ASSERT_FALSE(browser.isNull()) << "the browser did not open";
    const QColor photo = Colours[centreColour(browser)];
    const QStringList browserWindows = keyboard->visibleWindowsOf(program.processId());
    // The browser takes the keyboard once its windows are up, which a loaded machine may do a moment later.
    ASSERT_TRUE(Keyboard::waitFor([&] {
        const QString focused = keyboard->send({QStringLiteral("getwindowfocus")});
        return focused != mainWindow && keyboard->visibleWindowsOf(program.processId()).contains(focused);
    })) << "the browser did not take the keyboard";

    // The browser's windows come and go by their titles: a window raised to another level is a new window.
    const auto browserShows = [&] {
        return !keyboard
                    ->send({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                            QStringLiteral("^Filmstrip Viewer$")})
                    .isEmpty();
    };
    for (const int pause : {0, 1500}) {
        SCOPED_TRACE(pause ? "Escape once the show plays" : "Escape at once");
        key(QStringLiteral("space"));
        ASSERT_TRUE(Keyboard::waitFor([&] {
            return keyboard->visibleWindowsOf(program.processId()).size() > browserWindows.size();
        })) << "Space did not start a show";
        QThread::msleep(pause);
        const auto showEnded
            = [&] { return keyboard->visibleWindowsOf(program.processId()).size() <= browserWindows.size(); };
        key(QStringLiteral("Escape"));
        ASSERT_TRUE(Keyboard::waitFor(showEnded)) << "Escape did not end the show";
        EXPECT_TRUE(Keyboard::waitFor(browserShows)) << "the browser closed under the show";
        EXPECT_FALSE(waitForScreen([&](const QImage &shot) { return coverage(shot, photo) > 0.3; }, 20).isNull())
            << "the browser is not back";
        // The browser has the keyboard again before the next key.
        ASSERT_TRUE(Keyboard::waitFor([&] {
            const QString focused = keyboard->send({QStringLiteral("getwindowfocus")});
            return focused != mainWindow && keyboard->visibleWindowsOf(program.processId()).contains(focused);
        })) << "the browser did not take the keyboard back";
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
            picture = QRect();
            for (int y = 0; y < image.height(); y += 2)
                for (int x = image.width() / 2; x < image.width(); x += 2)
                    for (const QColor &colour : Colours)
                        if (near(image.pixel(x, y), colour, 12))
                            picture |= QRect(x, y, 1, 1);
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

#endif
