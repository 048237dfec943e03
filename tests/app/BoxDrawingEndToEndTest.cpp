// A face marked by hand in the single photo, as the guide says, with the face boxes hidden as they are for a new
// user: the box dragged across the photo, moved, and taken back with Ctrl+Z one step at a time, on the real program
// driven by the pointer and the keys, read back from the screen and from the library the program leaves.
#include "CommandListing.h"
#include "EndToEndFixture.h"

#include <Box.h>
#include <KXSinglePhotoView.h>

#include <cstdlib>

using namespace e2e;

namespace {

const QColor PhotoColour(40, 90, 200);
const QString ShowFacesKey = QStringLiteral("KXCurrentShowFaces");

// Whether the screen shows a box outline along the rectangle's left and top edges: on the blue photo only a box's
// outline (red, or yellow while hovered or selected) is that red.
bool outlinedAt(const QImage &screen, const QRect &rect)
{
    const auto redNear = [&](int x, int y) {
        for (int d = -3; d <= 3; ++d)
            if (screen.rect().contains(x + d, y) && qRed(screen.pixel(x + d, y)) > 150)
                return true;
        return false;
    };
    const auto redAcross = [&](int x, int y) {
        for (int d = -3; d <= 3; ++d)
            if (screen.rect().contains(x, y + d) && qRed(screen.pixel(x, y + d)) > 150)
                return true;
        return false;
    };
    int left = 0, top = 0, rows = 0, columns = 0;
    for (int y = rect.top() + 20; y < rect.bottom() - 20; ++y, ++rows)
        left += redNear(rect.left(), y) ? 1 : 0;
    for (int x = rect.left() + 30; x < rect.right() - 30; ++x, ++columns)
        top += redAcross(x, rect.top()) ? 1 : 0;
    return rows > 0 && columns > 0 && left * 10 >= rows * 9 && top * 10 >= columns * 9;
}

} // namespace

class BoxDrawingEndToEndTest : public OwnDisplayTest
{
protected:
    void setShowFaces(bool on)
    {
        platform::UserDefaults settings(root + QStringLiteral("/config/Corvane/Corvane.plist"));
        settings.setBool(on, ShowFacesKey);
        ASSERT_TRUE(settings.synchronize());
    }

    // Starts the program on the single view of its one photo and answers where that photo shows on the screen
    // (null when the view did not come).
    QRect startOnThePhoto(QProcess &program, CommandListing &listing)
    {
        program.setProcessEnvironment(environment());
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(CORVANE_PROGRAM), {QStringLiteral("--show"), QStringLiteral("commands:photo")});
        if (!program.waitForStarted() || !listing.readToEnd(program))
            return {};
        const QString window = keyboard->findWindow(QStringLiteral("^Corvane$"));
        if (window.isEmpty())
            return {};
        keyboard->send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        const QRect view = listing.cells.value(QStringLiteral("photo"));
        if (view.isEmpty())
            return {};
        return KXSinglePhotoView::photoRectForFrame(view.size(), 640.0 / 480.0, 0).toRect().translated(view.topLeft());
    }

    // Waits until the screen shows the outlines wanted and none of those unwanted; keeps the last screen under the
    // name given when CORVANE_KEEP_SCREENSHOTS names a folder.
    bool screenShows(const QList<QRect> &outlined, const QList<QRect> &clear, const QString &name) const
    {
        QImage screen;
        const bool shown = Keyboard::waitFor([&] {
            screen = grabScreen();
            if (screen.isNull())
                return false;
            for (const QRect &rect : outlined)
                if (!outlinedAt(screen, rect))
                    return false;
            for (const QRect &rect : clear)
                if (outlinedAt(screen, rect))
                    return false;
            return true;
        });
        if (qEnvironmentVariableIsSet("CORVANE_KEEP_SCREENSHOTS"))
            screen.save(qEnvironmentVariable("CORVANE_KEEP_SCREENSHOTS") + u'/' + name);
        return shown;
    }

    void key(const QString &name) const
    {
        keyboard->send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), name});
    }

    void quit(QProcess &program) const
    {
        key(QStringLiteral("ctrl+q"));
        ASSERT_TRUE(program.waitForFinished(60000));
        ASSERT_EQ(program.exitCode(), 0);
    }

    // The boxes of the library's one photo as the program left them, in view points of the photo on the screen.
    QList<QRectF> savedBoxes(const QRect &photo)
    {
        QList<QRectF> boxes;
        readLibrary([&](ObjectManager &library) {
            for (const PhotoPtr &shown : library.photos())
                for (const BoxPtr &box : shown->boxes()) {
                    const QRectF unit = box->faceScaleRect();
                    boxes << QRectF(photo.x() + unit.x() * photo.width(), photo.y() + unit.y() * photo.height(),
                                    unit.width() * photo.width(), unit.height() * photo.height());
                }
        });
        return boxes;
    }

    static bool near(const QRectF &a, const QRect &b)
    {
        return std::abs(a.x() - b.x()) <= 2 && std::abs(a.y() - b.y()) <= 2 && std::abs(a.width() - b.width()) <= 2
            && std::abs(a.height() - b.height()) <= 2;
    }
};

// Face Boxes off, as for a new user: a drag across the photo draws the box (and shows the boxes), a drag inside it
// moves it; the first Ctrl+Z puts it back where it was drawn, the second takes it away. A second sitting with the
// boxes hidden again draws on a photo that has a box, and two Ctrl+Z leave only the first box.
TEST_F(BoxDrawingEndToEndTest, ABoxDrawnWithTheBoxesHiddenMovedAndUndoneStepByStep)
{
    ASSERT_NO_FATAL_FAILURE(importColourLibrary({PhotoColour}));
    ASSERT_NO_FATAL_FAILURE(setShowFaces(false));

    QProcess program;
    CommandListing listing;
    const QRect photo = startOnThePhoto(program, listing);
    ASSERT_FALSE(photo.isEmpty()) << "the single view did not show";
    const QRect drawn(photo.topLeft() + QPoint(photo.width() / 5, photo.height() / 4), QSize(100, 100));
    const QRect moved = drawn.translated(150, 80);
    keyboard->drag(drawn.topLeft(), drawn.bottomRight() + QPoint(1, 1));
    ASSERT_TRUE(screenShows({drawn}, {}, QStringLiteral("box-drawn.png"))) << "no box drawn with the boxes hidden";
    keyboard->drag(drawn.center(), drawn.center() + moved.topLeft() - drawn.topLeft());
    ASSERT_TRUE(screenShows({moved}, {drawn}, QStringLiteral("box-moved.png"))) << "the box did not move";
    key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(screenShows({drawn}, {moved}, QStringLiteral("box-move-undone.png")))
        << "one Ctrl+Z did not put the box back where it was drawn";
    ASSERT_NO_FATAL_FAILURE(quit(program));
    QList<QRectF> boxes = savedBoxes(photo);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(near(boxes.first(), drawn)) << "saved at " << boxes.first().x() << "," << boxes.first().y();
    EXPECT_TRUE(platform::UserDefaults(root + QStringLiteral("/config/Corvane/Corvane.plist")).boolForKey(ShowFacesKey))
        << "the boxes were left hidden";

    ASSERT_NO_FATAL_FAILURE(setShowFaces(false));
    QProcess again;
    CommandListing relisted;
    ASSERT_EQ(startOnThePhoto(again, relisted), photo) << "the single view did not show again";
    const QRect second = drawn.translated(0, 150);
    keyboard->drag(second.topLeft(), second.bottomRight() + QPoint(1, 1));
    ASSERT_TRUE(screenShows({drawn, second}, {}, QStringLiteral("second-drawn.png")))
        << "no box drawn on a photo with a hidden box";
    keyboard->drag(second.center(), second.center() + QPoint(150, 0));
    ASSERT_TRUE(screenShows({second.translated(150, 0)}, {second}, QStringLiteral("second-moved.png")));
    key(QStringLiteral("ctrl+z"));
    ASSERT_TRUE(screenShows({second}, {second.translated(150, 0)}, QStringLiteral("second-move-undone.png")));
    key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(screenShows({drawn}, {second, second.translated(150, 0)}, QStringLiteral("second-undone.png")))
        << "the second Ctrl+Z did not take the box away";
    ASSERT_NO_FATAL_FAILURE(quit(again));
    boxes = savedBoxes(photo);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(near(boxes.first(), drawn));
}

// A face marked by hand is named at once, as the guide's "Mark a face" says: the box just drawn is selected, so
// "Dan" typed and Return name it without a click on the box first.
TEST_F(BoxDrawingEndToEndTest, ABoxJustDrawnIsNamedByTypingAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(importColourLibrary({PhotoColour}));
    ASSERT_NO_FATAL_FAILURE(setShowFaces(false));

    QProcess program;
    CommandListing listing;
    const QRect photo = startOnThePhoto(program, listing);
    ASSERT_FALSE(photo.isEmpty()) << "the single view did not show";
    const QRect drawn(photo.topLeft() + QPoint(photo.width() / 3, photo.height() / 3), QSize(100, 100));
    keyboard->drag(drawn.topLeft(), drawn.bottomRight() + QPoint(1, 1));
    ASSERT_TRUE(screenShows({drawn}, {}, QStringLiteral("box-to-name.png"))) << "no box drawn";
    keyboard->send({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("Dan")});
    key(QStringLiteral("Return"));
    // The name shows under the box once it has one: text drawn in light grey below the box's bottom edge.
    const QRect label(drawn.left() - 20, drawn.bottom() + 2, drawn.width() + 40, 30);
    QImage screen;
    const bool named = Keyboard::waitFor([&] {
        screen = grabScreen();
        int light = 0;
        for (int y = label.top(); y <= label.bottom(); ++y)
            for (int x = label.left(); x <= label.right(); ++x)
                light += screen.rect().contains(x, y) && qGray(screen.pixel(x, y)) > 170 ? 1 : 0;
        return light > 20;
    });
    keepShot(screen, QStringLiteral("box-drawn-then-named"));
    EXPECT_TRUE(named) << "no name shows under the box just drawn";
    ASSERT_NO_FATAL_FAILURE(quit(program));
    readLibrary([](ObjectManager &library) {
        const QList<PhotoPtr> photos = library.photos().allObjects();
        ASSERT_EQ(photos.size(), 1);
        const QList<BoxPtr> boxes = photos.first()->boxes().allObjects();
        ASSERT_EQ(boxes.size(), 1);
        ASSERT_TRUE(boxes.first()->tag()) << "the box drawn was not named";
        EXPECT_EQ(boxes.first()->tag()->name(), QLatin1String("Dan"));
    });
}
