// The window's own controls and windows on the real program: the rating segments beside the filmstrips and the tag
// grid's switch, the speed dial that a window manager keeps above the main window while a tag is dragged onto it,
// Tag Groups taking the keyboard right after a naming without one, and a click inside a named face box. Driven
// through xdotool; looked at on the screen and read back from the saved library.
#include "CommandListing.h"
#include "EndToEndFixture.h"

#include <Box.h>
#include <SpeedDialSlots.h>

using namespace e2e;

namespace {

const QColor PhotoColour(40, 90, 200);

bool isLitStar(const QColor &c)
{
    return c.red() > 200 && c.green() > 150 && c.blue() < 120;
}

bool isLight(const QColor &c)
{
    return c.red() > 150 && c.green() > 150 && c.blue() > 150;
}

} // namespace

class WindowControlsEndToEndTest : public ProgramTest
{
protected:
    void TearDown() override
    {
        ObjectManager::resetSharedManager();
        LibraryFolders::setLibraryDir(QString());
        ProgramTest::TearDown();
    }

    // One photo of one colour, rated one star, with two faces: Anna on the left, the right one waiting for a name.
    void writeLibrary()
    {
        QImage picture(640, 480, QImage::Format_RGB32);
        picture.fill(PhotoColour);
        ASSERT_NO_FATAL_FAILURE(importPictureLibrary({picture}));
        double photoId = 0;
        ASSERT_NO_FATAL_FAILURE(
            readLibrary([&](ObjectManager &library) { photoId = library.photos().allObjects().first()->objectId(); }));
        QProcess tool;
        tool.setProcessEnvironment(environment());
        tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tool.start(QStringLiteral(KXLIBRARY_PROGRAM),
                   {QStringLiteral("faces"), package, QString::number(photoId, 'f', 0),
                    QStringLiteral("0.1,0.3,0.25,0.3"), QStringLiteral("0.6,0.3,0.25,0.3")});
        ASSERT_TRUE(tool.waitForFinished(60000));
        ASSERT_EQ(tool.exitCode(), 0);
        ASSERT_NO_FATAL_FAILURE(changeLibrary([](ObjectManager &library) {
            const PhotoPtr photo = library.photos().allObjects().first();
            photo->setRating(1);
            // Looked at already: no detection runs while the test clicks.
            photo->setFaceDetected(true);
            const TagPtr anna = Tag::create();
            anna->setName(QStringLiteral("Anna"));
            library.addTagToLibrary(anna);
            for (const BoxPtr &box : photo->boxes().allObjects())
                if (box->faceScaleRect().x() < 0.5)
                    library.addBoxToTag(box, anna);
        }));
    }

    void setDefault(const QString &key, const QVariant &value)
    {
        platform::UserDefaults settings(root + QStringLiteral("/config/Corvane/Corvane.plist"));
        settings.setObject(value, key);
        ASSERT_TRUE(settings.synchronize());
    }

    // A window manager on the test's display; false when none is installed.
    bool startWindowManager()
    {
        return EndToEndTest::startWindowManager(windowManager, QStringLiteral("openbox"),
                                                {QStringLiteral("--sm-disable")});
    }

    // Starts the program on the view ("photos", "photo", "tagger"), reading where it shows its buttons and cells.
    void start(const QString &view)
    {
        listing = CommandListing();
        program.setProcessEnvironment(environment());
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(CORVANE_PROGRAM), {QStringLiteral("--show"), QStringLiteral("commands:") + view});
        ASSERT_TRUE(program.waitForStarted());
        ASSERT_TRUE(listing.readToEnd(program)) << "the program listed nothing";
        mainWindow = keyboard->findWindow(QStringLiteral("^Corvane$"));
        ASSERT_FALSE(mainWindow.isEmpty());
        focusMainWindow();
    }

    void click(const QPoint &at) const
    {
        keyboard->movePointer(at.x(), at.y());
        keyboard->send({QStringLiteral("click"), QStringLiteral("1")});
    }

    QRect place(const QString &kind, const QString &name) const
    {
        return kind == QLatin1String("button") ? listing.buttons.value(name) : listing.cells.value(name);
    }

    PhotoPtr savedPhoto()
    {
        PhotoPtr photo;
        readLibrary([&](ObjectManager &library) { photo = library.photos().allObjects().value(0); });
        return photo;
    }

    void keepScreen(const QString &name) const
    {
        if (qEnvironmentVariableIsSet("CORVANE_KEEP_SCREENSHOTS"))
            grabScreen(qEnvironmentVariable("CORVANE_KEEP_SCREENSHOTS") + u'/' + name + QStringLiteral(".png"));
    }

    CommandListing listing;
};

#ifdef KXLIBRARY_PROGRAM

// In each single view, the segment left of the rating takes a star off the shown photo and the one right of it adds
// one, never below none or above three; the middle shows the rating; each change is one step of undo.
TEST_F(WindowControlsEndToEndTest, TheRatingSegmentsLowerAndRaiseTheShownPhotosRatingWithinItsRange)
{
    ASSERT_NO_FATAL_FAILURE(writeLibrary());
    for (const char *view : {"photo", "tagger"}) {
        SCOPED_TRACE(view);
        const QString control
            = QLatin1String(view == QLatin1String("photo") ? "photoToolbarRating" : "boxToolbarRating");
        ASSERT_NO_FATAL_FAILURE(start(QLatin1String(view)));
        const QRect lower = place(QStringLiteral("button"), control + QStringLiteral(".1"));
        const QRect shown = place(QStringLiteral("button"), control + QStringLiteral(".2"));
        const QRect raise = place(QStringLiteral("button"), control + QStringLiteral(".3"));
        ASSERT_TRUE(lower.isValid() && shown.isValid() && raise.isValid()) << "the rating segments are not on screen";
        // The middle segment's stars, lit as far as the rating goes.
        const auto stars = [&] {
            const QImage screen = grabScreen();
            int lit = 0;
            for (int star = 0; star < 3; ++star)
                lit += isLitStar(screen.pixelColor(shown.left() + 12 + 18 * star, shown.center().y())) ? 1 : 0;
            return lit;
        };
        const auto showsStars = [&](int wanted) { return Keyboard::waitFor([&] { return stars() == wanted; }); };
        ASSERT_TRUE(showsStars(view == QLatin1String("photo") ? 1 : 2)) << "the rating does not show";
        if (view == QLatin1String("photo")) {
            // One star up to three, and a further click keeps it at three.
            for (int i = 0; i < 3; ++i)
                click(raise.center());
            EXPECT_TRUE(showsStars(3));
            keepScreen(QStringLiteral("rating-three"));
            // Down to none, and a further click keeps it at none; the middle segment changes nothing.
            for (int i = 0; i < 4; ++i)
                click(lower.center());
            click(shown.center());
            EXPECT_TRUE(showsStars(0));
            // Undo gives back the last star taken off.
            key(QStringLiteral("ctrl+z"));
            EXPECT_TRUE(showsStars(1));
            click(raise.center());
            EXPECT_TRUE(showsStars(2));
        } else {
            click(lower.center());
            EXPECT_TRUE(showsStars(1));
            key(QStringLiteral("ctrl+z"));
            EXPECT_TRUE(showsStars(2));
            click(raise.center());
            EXPECT_TRUE(showsStars(3));
        }
        ASSERT_NO_FATAL_FAILURE(quit());
        const PhotoPtr photo = savedPhoto();
        ASSERT_TRUE(photo);
        EXPECT_EQ(photo->rating(), view == QLatin1String("photo") ? 2 : 3);
    }
}

// Over a tagger with no face to name, the rating segments show no photo's rating and rate nothing: they are off,
// and a click on them changes no photo.
TEST_F(WindowControlsEndToEndTest, TheRatingSegmentsAreOffOverAnEmptyTagger)
{
    ASSERT_NO_FATAL_FAILURE(writeManagedLibrary());
    const auto ratings = [this] {
        QList<int> all;
        readLibrary([&](ObjectManager &library) {
            for (const PhotoPtr &photo : library.photos().allObjects())
                all << photo->rating();
        });
        return all;
    };
    const QList<int> before = ratings();
    ASSERT_NO_FATAL_FAILURE(start(QLatin1String("tagger")));
    for (const char *segment : {"boxToolbarRating.1", "boxToolbarRating.3"}) {
        ASSERT_TRUE(listing.buttons.contains(QLatin1String(segment))) << segment << " is not on the screen";
        EXPECT_FALSE(listing.buttonEnabled.value(QLatin1String(segment))) << segment << " is on over no photo";
    }
    click(place(QStringLiteral("button"), QStringLiteral("boxToolbarRating.3")).center());
    click(place(QStringLiteral("button"), QStringLiteral("boxToolbarRating.1")).center());
    keepScreen(QStringLiteral("empty-tagger-rating"));
    ASSERT_NO_FATAL_FAILURE(quit());
    EXPECT_EQ(ratings(), before);
}

// Over a photo whose file is missing the single view offers to find or remove it, and the rating segments rate
// nothing: they are off, and a click on them changes neither the stars shown nor the photo.
TEST_F(WindowControlsEndToEndTest, TheRatingSegmentsAreOffOverAPhotoWhoseFileIsMissing)
{
    ASSERT_NO_FATAL_FAILURE(writeLibrary());
    ASSERT_TRUE(QFile::remove(root + QStringLiteral("/home/Pictures/Colours/colour0.jpg")));
    ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("photo")));
    const QString lower = QStringLiteral("photoToolbarRating.1"), raise = QStringLiteral("photoToolbarRating.3");
    for (const QString &segment : {lower, raise}) {
        ASSERT_TRUE(listing.buttons.contains(segment)) << qPrintable(segment) << " is not on the screen";
        EXPECT_FALSE(listing.buttonEnabled.value(segment)) << qPrintable(segment) << " is on";
    }
    const QImage before = grabScreen(root + QStringLiteral("/rating-before.png"));
    click(place(QStringLiteral("button"), raise).center());
    click(place(QStringLiteral("button"), lower).center());
    click(place(QStringLiteral("button"), raise).center());
    const QRect stars = place(QStringLiteral("button"), QStringLiteral("photoToolbarRating.2"));
    // The one star the photo has stays lit, no more.
    const auto lit = [&](const QImage &screen) {
        int count = 0;
        for (int star = 0; star < 3; ++star)
            count += isLitStar(screen.pixelColor(stars.left() + 12 + 18 * star, stars.center().y())) ? 1 : 0;
        return count;
    };
    QThread::msleep(500);
    const QImage after = grabScreen(root + QStringLiteral("/rating-after.png"));
    keepShot(after, QStringLiteral("rating-off-over-missing-file"));
    EXPECT_EQ(lit(before), 1);
    EXPECT_EQ(lit(after), 1) << "the stars shown changed";
    ASSERT_NO_FATAL_FAILURE(quit());
    const PhotoPtr photo = savedPhoto();
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->rating(), 1);
}

// Escape closes the speed dial and the tag editor, as Close Window does.
TEST_F(WindowControlsEndToEndTest, EscapeClosesTheSpeedDialAndTheTagEditor)
{
    ASSERT_NO_FATAL_FAILURE(writeLibrary());
    ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("photos")));
    const QRect anna = place(QStringLiteral("cell"), QStringLiteral("tag-grid"));
    ASSERT_TRUE(anna.isValid()) << "the tag grid shows no tag";
    for (const char *title : {"Speed Dial", "Tag Editor"}) {
        SCOPED_TRACE(title);
        focusMainWindow();
        const QImage before = grabScreen(root + QStringLiteral("/before.png"));
        const QStringList known = keyboard->visibleWindowsOf(program.processId());
        if (title == QLatin1String("Tag Editor")) {
            click(anna.center());
            key(QStringLiteral("ctrl+i"));
        } else {
            key(QStringLiteral("ctrl+k"));
        }
        const QString window = keyboard->newWindowWithKeyboard(program.processId(), known);
        ASSERT_FALSE(window.isEmpty()) << "the window did not come with the keys";
        keepShot(grabScreen(root + QStringLiteral("/open.png")), QStringLiteral("escape-") + QLatin1String(title));
        key(QStringLiteral("Escape"));
        EXPECT_TRUE(Keyboard::waitFor([&] {
            return !keyboard->visibleWindowsOf(program.processId()).contains(window);
        })) << "Escape did not close it";
        // The main window shows again where the window was.
        EXPECT_TRUE(Keyboard::waitFor([&] {
            const QImage now = grabScreen();
            int same = 0, all = 0;
            for (int y = 0; y < now.height(); y += 7)
                for (int x = 0; x < now.width(); x += 7, ++all)
                    same += now.pixel(x, y) == before.pixel(x, y) ? 1 : 0;
            return same * 10 >= all * 9;
        })) << "the screen is not as it was before the window opened";
    }
    ASSERT_NO_FATAL_FAILURE(quit());
}

// With nothing in the trash, the trash's commands in the menu bar are off: they would do nothing.
TEST_F(WindowControlsEndToEndTest, TheTrashCommandsAreOffWithAnEmptyTrash)
{
    ASSERT_NO_FATAL_FAILURE(writeLibrary());
    ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("photos")));
    for (const char *item : {"Photos/Put Back", "Photos/Delete from Trash", "Photos/Empty Trash"}) {
        ASSERT_TRUE(listing.menuEnabled.contains(QLatin1String(item))) << item << " is not in the menu bar";
        EXPECT_FALSE(listing.menuEnabled.value(QLatin1String(item))) << item << " is on with an empty trash";
    }
    // Empty Trash's key deletes nothing.
    key(QStringLiteral("ctrl+shift+BackSpace"));
    ASSERT_NO_FATAL_FAILURE(quit());
    readLibrary([](ObjectManager &library) { EXPECT_EQ(library.photos().count(), 1); });
}

// Backspace on a person in the tag grid sends the person to the Trash and says so in the alert bar: which person and
// how many faces lost their name with them, with an Undo button that brings both back.
TEST_F(WindowControlsEndToEndTest, BackspaceOnAPersonSaysWhatWentToTheTrashAndUndoesIt)
{
    ASSERT_NO_FATAL_FAILURE(writeLibrary());
    ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("photos")));
    const QRect anna = place(QStringLiteral("cell"), QStringLiteral("tag-grid"));
    ASSERT_TRUE(anna.isValid()) << "the tag grid shows no tag";
    click(anna.center());
    const QImage before = grabScreen(root + QStringLiteral("/before.png"));
    key(QStringLiteral("BackSpace"));
    ASSERT_TRUE(listing.readUntil(program, [&] { return !listing.bars.isEmpty(); })) << "no alert bar came";
    const CommandListing::Bar bar = listing.bars.last();
    EXPECT_EQ(bar.text, QStringLiteral("\"Anna\" and the name of 1 face went to the Trash."));
    EXPECT_EQ(bar.button, QStringLiteral("Undo"));
    // The bar shows where the program says its button is: the screen there is not as it was.
    const QImage during = grabScreen(root + QStringLiteral("/bar.png"));
    keepShot(during, QStringLiteral("person-to-trash-bar"));
    int changed = 0, all = 0;
    for (int y = bar.place.top(); y <= bar.place.bottom(); y += 2)
        for (int x = bar.place.left(); x <= bar.place.right(); x += 2, ++all)
            changed += before.pixel(x, y) == during.pixel(x, y) ? 0 : 1;
    EXPECT_GT(changed * 2, all) << "the bar's Undo button is not on the screen";
    click(bar.place.center());
    // Anna's picture is back in the tag grid.
    EXPECT_TRUE(Keyboard::waitFor([&] {
        const QImage now = grabScreen();
        int same = 0, cells = 0;
        for (int y = anna.top() + 4; y < anna.bottom() - 4; y += 2)
            for (int x = anna.left() + 4; x < anna.right() - 4; x += 2, ++cells)
                same += now.pixel(x, y) == before.pixel(x, y) ? 1 : 0;
        return same * 10 > cells * 9;
    })) << "Undo did not bring the person back into the tag grid";
    ASSERT_NO_FATAL_FAILURE(quit());
    readLibrary([](ObjectManager &library) {
        const TagPtr tag = library.tagForName(QStringLiteral("Anna"));
        ASSERT_TRUE(tag) << "Anna stayed in the Trash";
        EXPECT_FALSE(library.trash().containsObject(tag));
        EXPECT_EQ(tag->boxes().count(), 1);
    });
}

// The tag grid's left segment shows its pictures alone, the right one their names under them.
TEST_F(WindowControlsEndToEndTest, TheTagTextSegmentsShowTheTagGridWithAndWithoutNames)
{
    ASSERT_NO_FATAL_FAILURE(writeLibrary());
    ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("photos")));
    const QRect pictures = place(QStringLiteral("button"), QStringLiteral("tagTextButtons.1"));
    const QRect names = place(QStringLiteral("button"), QStringLiteral("tagTextButtons.2"));
    const QRect tag = place(QStringLiteral("cell"), QStringLiteral("tag-grid"));
    ASSERT_TRUE(pictures.isValid() && names.isValid()) << "the tag grid's switch is not on screen";
    ASSERT_TRUE(tag.isValid());
    // The light pixels of the name under Anna's picture.
    const auto nameShown = [&] {
        const QImage screen = grabScreen();
        int light = 0;
        for (int y = tag.bottom() + 5; y <= tag.bottom() + 20; ++y)
            for (int x = tag.left(); x <= tag.right(); ++x)
                light += isLight(screen.pixelColor(x, y)) ? 1 : 0;
        return light > 10;
    };
    ASSERT_FALSE(nameShown()) << "names show before they were asked for";
    click(names.center());
    EXPECT_TRUE(Keyboard::waitFor(nameShown)) << "the right segment did not show the names";
    keepScreen(QStringLiteral("tag-names"));
    click(pictures.center());
    EXPECT_TRUE(Keyboard::waitFor([&] { return !nameShown(); })) << "the left segment did not hide the names";
    ASSERT_NO_FATAL_FAILURE(quit());
}

// Under a window manager the speed dial stays above the main window while a tag pressed in the tag grid is dragged
// onto one of its squares, which then holds the tag.
TEST_F(WindowControlsEndToEndTest, TheSpeedDialStaysAboveTheMainWindowWhileATagIsDraggedOntoIt)
{
    if (!startWindowManager())
        GTEST_SKIP() << "needs openbox (scripts/setup installs it)";
    ASSERT_NO_FATAL_FAILURE(writeLibrary());
    ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("photos")));
    const QRect tag = place(QStringLiteral("cell"), QStringLiteral("tag-grid"));
    ASSERT_TRUE(tag.isValid());
    key(QStringLiteral("ctrl+k"));
    const QString dial = keyboard->findWindow(QStringLiteral("^Speed Dial$"));
    ASSERT_FALSE(dial.isEmpty()) << "the speed dial did not open";
    // Moved over the photo grid, clear of the tag grid, as a user moves it; where its squares are then: the middle
    // one, square 5, lies in the middle of its nine.
    keyboard->send({QStringLiteral("windowmove"), dial, QStringLiteral("70"), QStringLiteral("150")});
    QRect frame;
    ASSERT_TRUE(Keyboard::waitFor([&] {
        const QStringList geometry
            = keyboard->send({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), dial}).split(u'\n');
        QHash<QString, int> values;
        for (const QString &line : geometry)
            values.insert(line.section(u'=', 0, 0), line.section(u'=', 1).toInt());
        frame = QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
                      values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")));
        return frame.width() > 300 && frame.right() < tag.left();
    })) << "the speed dial did not move off the tag grid";
    const QPoint square5 = frame.topLeft() + QPoint(200, frame.height() - 200);
    QThread::msleep(300);
    const QImage before = grabScreen(root + QStringLiteral("/before.png"));
    const auto dialCovered = [&](const QImage &screen) {
        int differing = 0, all = 0;
        for (int y = frame.top() + 30; y < frame.bottom() - 30; y += 3)
            for (int x = frame.left() + 30; x < frame.right() - 30; x += 3, ++all)
                differing += before.pixel(x, y) == screen.pixel(x, y) ? 0 : 1;
        return differing * 10 > all;
    };

    // Anna pressed in the tag grid and moved along as a hand moves, out of the grid towards the dial.
    focusMainWindow();
    keyboard->movePointer(tag.center().x(), tag.center().y());
    keyboard->send({QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int step = 1; step <= 12; ++step) {
        const QPoint at = tag.center() + (square5 - tag.center()) * step / 12;
        keyboard->movePointer(at.x(), at.y());
        QThread::msleep(40);
        if (step == 4) {
            QThread::msleep(500);
            const QImage during = grabScreen(root + QStringLiteral("/during.png"));
            EXPECT_FALSE(dialCovered(during)) << "the main window came over the speed dial";
            keepScreen(QStringLiteral("speed-dial-drag"));
        }
    }
    keyboard->movePointer(square5.x() + 2, square5.y());
    keyboard->movePointer(square5.x(), square5.y());
    keyboard->send({QStringLiteral("mouseup"), QStringLiteral("1")});
    // The drop stores the slot.
    qint64 annaId = -1;
    ASSERT_NO_FATAL_FAILURE(readLibrary(
        [&](ObjectManager &library) { annaId = qint64(library.tagForName(QStringLiteral("Anna"))->tagId()); }));
    const auto slotFive = [&] {
        return platform::UserDefaults(root + QStringLiteral("/config/Corvane/Corvane.plist"))
            .objectForKey(SpeedDialSlots::key())
            .toList()
            .value(4)
            .toLongLong();
    };
    EXPECT_TRUE(Keyboard::waitFor([&] { return slotFive() == annaId; })) << "the drop did not reach square 5";
    ASSERT_NO_FATAL_FAILURE(quit());
    EXPECT_EQ(slotFive(), annaId);
}

// A click inside a named face box selects it, in the faces' single view and in the photo's with the face boxes
// shown, and makes no box of its own.
TEST_F(WindowControlsEndToEndTest, AClickInsideANamedBoxSelectsItAndAddsNone)
{
    ASSERT_NO_FATAL_FAILURE(writeLibrary());
    for (const char *view : {"tagger", "photo"}) {
        SCOPED_TRACE(view);
        ASSERT_NO_FATAL_FAILURE(setDefault(QStringLiteral("KXCurrentShowFaces"), view == QLatin1String("photo")));
        ASSERT_NO_FATAL_FAILURE(start(QLatin1String(view)));
        const QRect named = place(QStringLiteral("cell"), QLatin1String(view) + QStringLiteral("-named-face"));
        const QRect single = place(QStringLiteral("cell"), QLatin1String(view));
        ASSERT_TRUE(named.isValid() && single.isValid());
        // The photo between the two faces, which a selection dims.
        const QPoint between(named.right() + named.width() / 2, named.center().y());
        const auto dimmed = [&] {
            const QColor c = grabScreen().pixelColor(between);
            return c.blue() < PhotoColour.blue() / 2;
        };
        // The faces' view walks to the face waiting for a name and selects it: Escape lets it go.
        if (view == QLatin1String("tagger"))
            key(QStringLiteral("Escape"));
        ASSERT_TRUE(Keyboard::waitFor([&] { return !dimmed(); })) << "a face is still selected";
        click(named.center());
        EXPECT_TRUE(Keyboard::waitFor(dimmed)) << "the named face was not selected";
        keepScreen(QStringLiteral("named-face-") + QLatin1String(view));
        ASSERT_NO_FATAL_FAILURE(quit());
        const PhotoPtr photo = savedPhoto();
        ASSERT_TRUE(photo);
        EXPECT_EQ(photo->boxes().allObjects().size(), 2) << "the click made a box";
    }
}

#endif

// Without a window manager, Tag Groups opened right after a face was named on the new-tag sheet takes the keyboard
// (the sheet's going left it with no window, and the program's coming back to the keyboard must not take it from
// Tag Groups): Escape ends it.
TEST_F(WindowControlsEndToEndTest, EscapeEndsTagGroupsOpenedRightAfterANaming)
{
    ASSERT_NO_FATAL_FAILURE(importFaces());
    ASSERT_NO_FATAL_FAILURE(askForNewTagSheet());
    mainWindow = startAndFocus(program, *keyboard);
    ASSERT_FALSE(mainWindow.isEmpty()) << "the main window did not show";
    const QString sheet = openNewTagSheetForAllFaces(program, *keyboard);
    ASSERT_FALSE(sheet.isEmpty()) << "the new-tag sheet did not come with the keyboard";
    keyboard->send({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("Eileen")});
    key(QStringLiteral("Return"));
    ASSERT_TRUE(Keyboard::waitFor([&] { return !keyboard->visibleWindowsOf(program.processId()).contains(sheet); }))
        << "the new-tag sheet did not close";
    key(QStringLiteral("ctrl+g"));
    QString groups;
    ASSERT_TRUE(Keyboard::waitFor([&] {
        for (const QString &shown : keyboard->visibleWindowsOf(program.processId()))
            if (keyboard->send({QStringLiteral("getwindowname"), shown}) == QLatin1String("Tag Groups"))
                groups = shown;
        return !groups.isEmpty();
    })) << "Tag Groups did not open";
    EXPECT_TRUE(Keyboard::waitFor([&] { return keyboard->send({QStringLiteral("getwindowfocus")}) == groups; }))
        << "Tag Groups did not take the keyboard";
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(Keyboard::waitFor([&] { return !keyboard->visibleWindowsOf(program.processId()).contains(groups); }))
        << "Escape did not end Tag Groups";
    ASSERT_NO_FATAL_FAILURE(quit());
}
