// A tag sent to the search tray with View Photos, as a person sees it: its picture flies from its cell in the tag
// grid to the tray, and the tray takes it at the end. The screen is read straight from the X server in a loop from
// the menu's click until the tray shows the tag; some of those pictures must show the tag on its way. Under no
// window manager, openbox, and xfwm4 with its compositor (where the flight's layer is blended, not drawn over a
// copy of the window). The pictures are kept beside the test's log.
#include "CommandListing.h"
#include "EndToEndFixture.h"

#include <Box.h>
#include <LibraryPictureServices.h>

#include <QFileInfo>

#include <algorithm>

#ifdef KXLIBRARY_PROGRAM
namespace tagflighte2e {

using namespace e2e;

// The face's colour: nothing else in the window has it.
bool faceColour(QRgb c)
{
    return qRed(c) > 190 && qBlue(c) > 150 && qGreen(c) < 80;
}

int facePixels(const QImage &screen, const QRect &area)
{
    int count = 0;
    const QRect within = area & screen.rect();
    for (int y = within.top(); y <= within.bottom(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(screen.constScanLine(y));
        for (int x = within.left(); x <= within.right(); ++x)
            count += faceColour(line[x]) ? 1 : 0;
    }
    return count;
}

// The face's pixels outside both the tag's cell and the tray: on the photo grid's small copy of the photo, and on
// the tag's picture while it flies.
int facePixelsOnTheWay(const QImage &screen, const QRect &cell, const QRect &tray)
{
    int count = 0;
    for (int y = 0; y < screen.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(screen.constScanLine(y));
        for (int x = 0; x < screen.width(); ++x)
            if (faceColour(line[x]) && !cell.contains(x, y) && !tray.contains(x, y))
                ++count;
    }
    return count;
}

class TagFlightEndToEndTest : public WindowManagerTest
{
protected:
    void TearDown() override
    {
        stopAll({&program});
        WindowManagerTest::TearDown();
    }

    QProcess program;
};

TEST_P(TagFlightEndToEndTest, ViewPhotosShowsTheTagFlyingIntoTheSearchTray)
{
    // A photo whose middle is the face, and one without it.
    QImage face(640, 480, QImage::Format_RGB32);
    face.fill(QColor(40, 110, 60));
    for (int y = 120; y < 360; ++y)
        for (int x = 160; x < 480; ++x)
            face.setPixel(x, y, qRgb(235, 20, 215));
    QImage other(640, 480, QImage::Format_RGB32);
    other.fill(QColor(90, 90, 120));
    ASSERT_NO_FATAL_FAILURE(importPictureLibrary({face, other}));
    ASSERT_NO_FATAL_FAILURE(changeLibrary([](ObjectManager &library) {
        QList<PhotoPtr> photos = library.photos().allObjects();
        ASSERT_EQ(photos.size(), 2);
        std::sort(photos.begin(), photos.end(),
                  [](const PhotoPtr &a, const PhotoPtr &b) { return a->imagePath() < b->imagePath(); });
        const PhotoPtr photo = photos.first();
        const TagPtr anna = Tag::create();
        anna->setName(QStringLiteral("Anna"));
        library.addTagToLibrary(anna);
        const BoxPtr box = Box::createWithFaceScaleRect(QRectF(0.4, 0.4, 0.2, 0.2), photo, library.nextObjectId());
        library.addBoxToPhoto(box, photo);
        library.addBoxToTag(box, anna);
        // Her picture made as the program makes it when a face is found.
        LibraryPictureServices::install();
        QDir().mkpath(QFileInfo(box->imagePath()).path());
        box->createImage();
    }));

    program.setProcessEnvironment(environment());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(CORVANE_PROGRAM), {QStringLiteral("--show"), QStringLiteral("commands")});
    ASSERT_TRUE(program.waitForStarted());
    CommandListing listing;
    ASSERT_TRUE(listing.readToEnd(program)) << "the program listed nothing";
    const QString window = keyboard->findWindow(QStringLiteral("^Corvane$"));
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
    const QRect cell = listing.cells.value(QStringLiteral("tag-grid")).adjusted(-6, -6, 6, 6);
    const QRect tray = listing.cells.value(QStringLiteral("search-tray"));
    ASSERT_FALSE(cell.isEmpty() || tray.isEmpty()) << "no tag in the tag grid, or no search tray";
    const XWindowProperties display(ownDisplay->name());
    if (GetParam() == std::string("xfwm4")) {
        EXPECT_TRUE(display.compositorRuns()) << "xfwm4 runs without its compositor";
    }

    // The tag's picture shows in its cell, the tray is empty.
    QImage before;
    const bool ready = Keyboard::waitFor([&] {
        before = display.screen();
        return !before.isNull() && facePixels(before, cell) > cell.width() * cell.height() / 4
            && facePixels(before, tray) == 0;
    });
    keepShot(before, QStringLiteral("tag-flight-%1-before").arg(QLatin1String(GetParam())));
    ASSERT_TRUE(ready) << "the tag's picture does not show in its cell, or the tray is not empty";
    const int alreadyOnTheWay = facePixelsOnTheWay(before, cell, tray);

    // The context menu of the tag, and View Photos, its second item, chosen with the keys.
    const QStringList shown = keyboard->visibleWindowsOf(program.processId());
    keyboard->movePointer(cell.center().x(), cell.center().y());
    keyboard->send({QStringLiteral("click"), QStringLiteral("3")});
    ASSERT_TRUE(Keyboard::waitFor([&] {
        const QStringList now = keyboard->visibleWindowsOf(program.processId());
        return std::any_of(now.begin(), now.end(), [&](const QString &w) { return !shown.contains(w); });
    })) << "the tag's context menu did not open";
    for (const char *key : {"Down", "Down", "Return"})
        keyboard->send({QStringLiteral("key"), QLatin1String(key)});

    // The screen in a loop until the tray shows the tag and the flight has ended; the picture with most of the face
    // on its way is kept.
    QImage flying, landed;
    int most = alreadyOnTheWay;
    int looks = 0;
    const bool inTray = Keyboard::waitFor([&] {
        const QImage screen = display.screen();
        if (screen.isNull())
            return false;
        ++looks;
        const int onTheWay = facePixelsOnTheWay(screen, cell, tray);
        if (onTheWay > most) {
            most = onTheWay;
            flying = screen;
        }
        landed = screen;
        // At rest in the tray: its picture there, and nothing of it left on the way.
        return facePixels(screen, tray) > 100 && onTheWay <= alreadyOnTheWay + 50;
    });
    keepShot(landed, QStringLiteral("tag-flight-%1-landed").arg(QLatin1String(GetParam())));
    if (!flying.isNull())
        keepShot(flying, QStringLiteral("tag-flight-%1-flying").arg(QLatin1String(GetParam())));
    EXPECT_TRUE(inTray) << "the tray does not show the tag";
    // A picture of the tag is 60 points or more across; a quarter of it is seen, at least, away from both ends.
    EXPECT_GT(most - alreadyOnTheWay, 600) << "no picture of " << looks << " showed the tag on its way to the tray";

    // The search is the tag's: the photo without her leaves the grid.
    const auto otherPhotoPixels = [](const QImage &screen) {
        int count = 0;
        for (int y = 0; y < screen.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(screen.constScanLine(y));
            for (int x = 0; x < screen.width(); ++x)
                count += qAbs(qRed(line[x]) - 90) < 6 && qAbs(qGreen(line[x]) - 90) < 6 && qAbs(qBlue(line[x]) - 120) < 6;
        }
        return count;
    };
    QImage searched;
    const bool onlyHers = Keyboard::waitFor([&] {
        searched = display.screen();
        return !searched.isNull() && otherPhotoPixels(searched) < 100;
    });
    keepShot(searched, QStringLiteral("tag-flight-%1-searched").arg(QLatin1String(GetParam())));
    EXPECT_TRUE(onlyHers) << "the photo without her is still shown";

    keyboard->send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    keyboard->send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+q")});
    EXPECT_TRUE(program.waitForFinished(60000));
}

INSTANTIATE_TEST_SUITE_P(Desktops, TagFlightEndToEndTest, ::testing::Values("none", "openbox", "xfwm4"),
                         WindowManagerTest::desktopName);

} // namespace tagflighte2e
#endif
