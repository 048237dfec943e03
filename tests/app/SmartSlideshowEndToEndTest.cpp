// The Slideshow menu's smart-slideshow commands in the real program, chosen with a click on the menu's title and
// the arrow keys as a person chooses them, on an X server of the test's own.
#include "EndToEndFixture.h"

#include <KXStringAdditions.h>
#include <Slideshow.h>
#include <SlideshowManager.h>

#include <QMap>
#include <QSet>

#ifdef KXLIBRARY_PROGRAM

// A namespace of its own: the test files are compiled together.
namespace smartshowe2e {

using e2e::keepShot;
using e2e::Keyboard;

// One colour a photo: Anna and Ben together on red and green, Anna alone on blue, Ben alone on yellow, Cleo on
// magenta.
const QList<QColor> Colours
    = {QColor(230, 20, 20), QColor(20, 200, 40), QColor(30, 40, 230), QColor(230, 210, 30), QColor(200, 40, 200)};
enum { Red, Green, Blue, Yellow, Magenta };

bool near(QRgb pixel, const QColor &colour, int tolerance = 16)
{
    return std::abs(qRed(pixel) - colour.red()) <= tolerance && std::abs(qGreen(pixel) - colour.green()) <= tolerance
        && std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

// The Slideshow menu's items below Play Slideshow, by the Down presses that reach them once the menu is open.
enum SlideshowItem { NewSmartSlideshow = 2, SmartSlideshows = 3, Transitions = 4 };

class SmartSlideshowEndToEndTest : public e2e::ProgramTest
{
protected:
    void makeLibrary()
    {
        importColourLibrary(Colours);
        changeLibrary([](ObjectManager &library) {
            // Each photo known by its colour.
            QMap<int, PhotoPtr> byColour;
            for (const PhotoPtr &photo : library.photos().allObjects()) {
                const QImage picture(resolveAlias(photo->aliasImagePath()));
                for (int i = 0; i < Colours.size(); ++i)
                    if (!picture.isNull() && near(picture.pixel(picture.rect().center()), Colours[i], 24))
                        byColour.insert(i, photo);
            }
            ASSERT_EQ(byColour.size(), Colours.size());
            const auto tag = [&](const char *name, QList<int> colours) {
                const TagPtr person = Tag::create();
                person->setName(QLatin1String(name));
                library.addTagToLibrary(person);
                for (int colour : colours)
                    library.addTagToPhoto(person, byColour.value(colour));
            };
            tag("Anna", {Red, Green, Blue});
            tag("Ben", {Red, Green, Yellow});
            tag("Cleo", {Magenta});
        });
    }

    // Starts the program with its places listed, and reads where the Slideshow menu's title and the tag list are.
    void start()
    {
        program.setProcessEnvironment(environment());
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(CORVANE_PROGRAM), {QStringLiteral("--show"), QStringLiteral("commands")});
        ASSERT_TRUE(program.waitForStarted());
        const auto rect = [](const QString &text) {
            const QStringList n = text.split(u' ');
            return n.size() == 4 ? QRect(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt()) : QRect();
        };
        QElapsedTimer elapsed;
        elapsed.start();
        bool ended = false;
        while (!ended && elapsed.elapsed() < 90000) {
            if (!program.canReadLine() && !program.waitForReadyRead(1000))
                continue;
            while (program.canReadLine()) {
                const QStringList f = QString::fromUtf8(program.readLine()).trimmed().split(u'\t');
                if (f.value(0) == QLatin1String("title") && f.value(1) == QLatin1String("Slideshow"))
                    slideshowTitle = rect(f.value(2));
                else if (f.value(0) == QLatin1String("cell") && f.value(1) == QLatin1String("tag-grid"))
                    tagGrid = rect(f.value(2));
                else if (f.value(0) == QLatin1String("end"))
                    ended = true;
            }
        }
        ASSERT_TRUE(ended) << "the program listed no places";
        ASSERT_FALSE(slideshowTitle.isEmpty());
        ASSERT_FALSE(tagGrid.isEmpty());
        mainWindow = keyboard->findWindow(QStringLiteral("^Corvane$"));
        ASSERT_FALSE(mainWindow.isEmpty());
    }

    // Opens the Slideshow menu with a click on its title and chooses the item with the arrow keys and Return;
    // answers the window that opened, with the keyboard (empty when none did).
    QString choose(SlideshowItem item) const
    {
        focus(mainWindow);
        const QStringList before = keyboard->visibleWindowsOf(program.processId());
        const QPoint title = slideshowTitle.center();
        keyboard->movePointer(title.x(), title.y());
        keyboard->send({QStringLiteral("click"), QStringLiteral("1")});
        // The menu's own window, once it shows.
        const bool open = Keyboard::waitFor([&] { return keyboard->visibleWindowsOf(program.processId()) != before; });
        if (!open)
            return {};
        QThread::msleep(150);
        for (int down = 0; down < int(item); ++down)
            key(QStringLiteral("Down"));
        QStringList menus = keyboard->visibleWindowsOf(program.processId());
        for (const QString &window : before)
            menus.removeAll(window);
        key(QStringLiteral("Return"));
        Keyboard::waitFor([&] {
            const QStringList shown = keyboard->visibleWindowsOf(program.processId());
            return std::none_of(menus.cbegin(), menus.cend(),
                                [&](const QString &menu) { return shown.contains(menu); });
        });
        return keyboard->newWindowWithKeyboard(program.processId(), before);
    }

    QString windowName(const QString &window) const
    {
        return keyboard->send({QStringLiteral("getwindowname"), window});
    }

    bool closes(const QString &window) const
    {
        return Keyboard::waitFor([&] { return !keyboard->visibleWindowsOf(program.processId()).contains(window); });
    }

    // The photo colours that show in the preview pane, under the tag list, now.
    QSet<int> paneColours(const QImage &shot) const
    {
        QSet<int> seen;
        const QRect pane(tagGrid.left(), shot.height() / 2, shot.width() - tagGrid.left(), shot.height() / 2);
        QList<int> hits(Colours.size(), 0);
        for (int y = pane.top(); y < pane.bottom(); y += 3)
            for (int x = pane.left(); x < pane.right(); x += 3)
                for (int i = 0; i < Colours.size(); ++i)
                    hits[i] += near(shot.pixel(x, y), Colours[i]) ? 1 : 0;
        for (int i = 0; i < Colours.size(); ++i)
            if (hits[i] > 200)
                seen.insert(i);
        return seen;
    }

    // The screen once two grabs in a row show the same (a menu just chosen may still be drawn for a moment).
    QImage restingScreen() const
    {
        QImage last = grabScreen();
        QElapsedTimer elapsed;
        elapsed.start();
        while (elapsed.elapsed() < 10000) {
            QThread::msleep(200);
            const QImage now = grabScreen();
            if (now == last)
                break;
            last = now;
        }
        return last;
    }

    void focus(const QString &window) const
    {
        keyboard->send({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
        keyboard->send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    }

    // Keeps the screen at rest for a person to look at when CORVANE_TEST_SHOTS names a folder.
    void keepScreen(const QString &name) const
    {
        if (!qEnvironmentVariableIsEmpty("CORVANE_TEST_SHOTS"))
            keep(restingScreen(), name);
    }

    // Keeps a picture for a person to look at when CORVANE_TEST_SHOTS names a folder.
    static void keep(const QImage &shot, const QString &name)
    {
        const QString folder = qEnvironmentVariable("CORVANE_TEST_SHOTS");
        if (!folder.isEmpty() && !shot.isNull() && QDir().mkpath(folder))
            shot.save(folder + u'/' + name, "PNG");
    }

    QRect slideshowTitle, tagGrid;
};

// In one sitting: Smart Slideshows... and Transitions... open their windows; New Smart Slideshow... cancelled adds
// nothing, and then of Anna and Ben picked with Space plays the photos with both of them and no other, and is
// kept for the next start.
TEST_F(SmartSlideshowEndToEndTest, TheSmartSlideshowCommandsOpenTheirWindowsAndANewOnePlaysOnlyThePickedPeople)
{
    makeLibrary();
    start();

    const QString templates = choose(SmartSlideshows);
    ASSERT_FALSE(templates.isEmpty()) << "Smart Slideshows... opened nothing";
    EXPECT_EQ(windowName(templates), QStringLiteral("Smart Slideshows"));
    keepScreen(QStringLiteral("smart-slideshows.png"));
    key(QStringLiteral("ctrl+w"));
    ASSERT_TRUE(closes(templates));

    // Transitions... brings the preferences' Slideshow pane, then the settings sheet over it, which takes the keys
    // (on a busy machine the pane may show and be handed the keys first).
    ASSERT_FALSE(choose(Transitions).isEmpty()) << "Transitions... opened nothing";
    const QString settings = keyboard->findWindow(QStringLiteral("^Slideshow Settings$"));
    ASSERT_FALSE(settings.isEmpty()) << "Transitions... opened no settings sheet";
    EXPECT_TRUE(Keyboard::waitFor([&] { return keyboard->send({QStringLiteral("getwindowfocus")}) == settings; }))
        << "the settings sheet does not have the keys";
    keepScreen(QStringLiteral("transitions.png"));
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(closes(settings));
    const QString preferences = keyboard->findWindow(QStringLiteral("^Slideshow$"));
    ASSERT_FALSE(preferences.isEmpty()) << "the settings are not in the preferences' Slideshow pane";
    focus(preferences);
    key(QStringLiteral("ctrl+w"));
    ASSERT_TRUE(closes(preferences));

    // Cancelled: nothing is made, nothing plays.
    const QString cancelled = choose(NewSmartSlideshow);
    ASSERT_FALSE(cancelled.isEmpty()) << "New Smart Slideshow... opened nothing";
    EXPECT_EQ(windowName(cancelled), QStringLiteral("New Smart Slideshow"));
    key(QStringLiteral("space"));
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(closes(cancelled));

    // Anna (the first row) and Ben (the second) picked, and Return for Play.
    const QString sheet = choose(NewSmartSlideshow);
    ASSERT_FALSE(sheet.isEmpty());
    key(QStringLiteral("space"));
    key(QStringLiteral("Down"));
    key(QStringLiteral("space"));
    keepScreen(QStringLiteral("new-smart-slideshow.png"));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(closes(sheet)) << "Play left the sheet open";

    // The pane steps through the title card and the two photos, a photo every 1.7 s on a quiet machine: every colour
    // it shows on the way is one of Anna and Ben's photos. A busy machine draws fewer of the show's frames, so the set
    // is waited for up to a minute.
    QSet<int> shown;
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < 60000 && shown.size() < 2) {
        const QImage shot = grabScreen();
        const QSet<int> now = paneColours(shot);
        if (!now.isEmpty() && !shown.contains(now))
            keep(shot, QStringLiteral("pane-%1.png").arg(elapsed.elapsed()));
        shown |= now;
        QThread::msleep(100);
    }
    EXPECT_EQ(shown, QSet<int>({Red, Green})) << "the pane showed other photos than Anna and Ben's together";
    // At the end of the set the pane rests on its last photo, with its row of buttons under it where they were: three
    // seconds on (past the next step of a playing preview), the same photo shows, and the movie button (the sixth of
    // seven buttons of 30 points, 32 apart, centred under the photo) opens the Save Movie panel.
    const auto pictureOf = [&](const QImage &shot, int colour) {
        QRect picture;
        for (int y = shot.height() / 2; y < shot.height(); y += 2)
            for (int x = tagGrid.left(); x < shot.width(); x += 2)
                if (near(shot.pixel(x, y), Colours[colour]))
                    picture |= QRect(x, y, 1, 1);
        return picture;
    };
    QImage last = grabScreen();
    const QList<int> lastColours = paneColours(last).values();
    ASSERT_EQ(lastColours.size(), 1) << "the pane shows no one photo at the end of the set";
    QThread::msleep(3000);
    const QImage rested = grabScreen();
    keepShot(rested, QStringLiteral("preview-pane-after-its-set"));
    EXPECT_EQ(paneColours(rested), QSet<int>({lastColours.first()})) << "the pane did not rest on the set's last photo";
    const QRect picture = pictureOf(rested, lastColours.first());
    ASSERT_GT(picture.width(), 100) << "the pane's photo is not on the screen";
    const QStringList before = keyboard->visibleWindowsOf(program.processId());
    keyboard->movePointer(picture.center().x() - 7 * 32 / 2 + 5 * 32 + 15, picture.bottom() + 12 + 15);
    keyboard->send({QStringLiteral("click"), QStringLiteral("1")});
    const QString panel = keyboard->newWindowWithKeyboard(program.processId(), before);
    ASSERT_FALSE(panel.isEmpty()) << "the click under the pane's photo opened no Save Movie panel";
    EXPECT_EQ(windowName(panel), QStringLiteral("Save Movie"));
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(closes(panel));
    quit();

    // What was made is kept: one set, of the two photos and its title card, made by a template of Anna and Ben. The
    // library is open while the smart slideshows are read, as their records name its photos and tags.
    readLibrary([&](ObjectManager &) {
        SlideshowManager::registerCodableClasses();
        SlideshowManager::resetSharedManager();
        QString error;
        ASSERT_TRUE(
            SlideshowManager::sharedManager().loadFromFile(package + u'/' + SlideshowManager::ArchiveFileName, &error))
            << qPrintable(error);
        const SlideshowManager &smart = SlideshowManager::sharedManager();
        ASSERT_EQ(smart.playedList().size(), 1);
        EXPECT_TRUE(smart.playedList().first()->name().startsWith(QStringLiteral("Anna and Friends Set 1 - ")));
        EXPECT_EQ(smart.playedList().first()->photos().size(), 3);
        int made = 0;
        for (const SlideshowTemplatePtr &t : smart.templates())
            made += t->dynamicName() == QLatin1String("Anna and Friends") ? 1 : 0;
        EXPECT_EQ(made, 1);
        SlideshowManager::resetSharedManager();
    });
}

// Smart Slideshows... as a person opens it: the window opens on its first row, showing that row's people at once
// (a click on the row changes nothing), and two rows of one name, one the program made when the name was given and one
// the user made with New Smart Slideshow, read differently.
TEST_F(SmartSlideshowEndToEndTest, TheSmartSlideshowsWindowShowsItsFirstRowsPeopleAndTellsRowsOfOneNameApart)
{
    makeLibrary();
    // Ben's template first, then Anna's, made for her name, and the one made of Anna alone.
    changeLibrary([&](ObjectManager &library) {
        SlideshowManager::registerCodableClasses();
        SlideshowManager::resetSharedManager();
        SlideshowManager &smart = SlideshowManager::sharedManager();
        QMap<QString, TagPtr> tags;
        for (const TagPtr &tag : library.tags())
            tags.insert(tag->name(), tag);
        smart.tagCreated(tags.value(QStringLiteral("Ben")));
        smart.tagCreated(tags.value(QStringLiteral("Anna")));
        ASSERT_TRUE(smart.newSmartSlideshow({tags.value(QStringLiteral("Anna"))}, {}));
        QString error;
        ASSERT_TRUE(smart.saveToFile(package + u'/' + SlideshowManager::ArchiveFileName, &error)) << qPrintable(error);
        SlideshowManager::resetSharedManager();
    });
    ASSERT_NO_FATAL_FAILURE(start());
    const QString window = choose(SmartSlideshows);
    ASSERT_FALSE(window.isEmpty()) << "Smart Slideshows... opened nothing";
    const QRect area = keyboard->windowGeometry(window);
    const QImage opened = restingScreen().copy(area);
    e2e::keepShot(opened, QStringLiteral("smart-slideshows-opened"));

    // The template list's rows: the lines inside its frame, in the left column, that are not its background.
    const QColor background = QColor::fromRgb(opened.pixel(area.width() / 8, area.height() / 2));
    QList<QRect> rows;
    const int left = 20, right = area.width() * 3 / 7 - 10;
    // Its frame's top line: the first line under the window's background at the column's right.
    const QRgb windowBackground = opened.pixel(right - 5, 5);
    int top = 6;
    while (top < area.height() / 2 && opened.pixel(right - 5, top) == windowBackground)
        ++top;
    top += 2;
    for (int y = top, start = -1; y < area.height() * 3 / 4; ++y) {
        bool text = false;
        for (int x = left + 4; x < right && !text; ++x)
            text = opened.pixel(x, y) != background.rgb();
        if (text && start < 0)
            start = y;
        if (!text && start >= 0) {
            rows.append(QRect(left, start, right - left, y - start));
            start = -1;
        }
    }
    ASSERT_GE(rows.size(), 3) << "the template list shows fewer than three rows";
    // The two rows of Anna's name (the second and third) read differently.
    const QRect second = rows[1], third = rows[2];
    EXPECT_NE(opened.copy(second.adjusted(0, 0, 0, std::max(0, third.height() - second.height()))),
              opened.copy(third.adjusted(0, 0, 0, std::max(0, second.height() - third.height()))))
        << "two rows read alike";

    // A click on the first row, which shows selected, changes nothing: its people showed from the start.
    const QPoint first = area.topLeft() + rows[0].center();
    keyboard->movePointer(first.x(), first.y());
    keyboard->send({QStringLiteral("click"), QStringLiteral("1")});
    QThread::msleep(300);
    const QImage clicked = restingScreen().copy(area);
    e2e::keepShot(clicked, QStringLiteral("smart-slideshows-first-row-clicked"));
    const QRect lists(right, 0, area.width() - right, area.height() * 3 / 4);
    EXPECT_EQ(opened.copy(lists), clicked.copy(lists)) << "the first row's people showed only once it was clicked";
    key(QStringLiteral("ctrl+w"));
    ASSERT_TRUE(closes(window));
    quit();
}

// Slideshow > Transitions... under a window manager, with the built-in setting in use and with a saved one: the
// settings sheet, wide enough for its title, opens on the setting in use with the keys in its Transition box, a box of
// choices where End picks the last one; Return saves it on that setting, or, for the built-in setting, which cannot be
// edited, on its copy under a name of its own, which becomes the setting in use.
struct TransitionsCase
{
    const char *name;
    bool savedSettingInUse;
    const char *settingInUse; // after Return
};

void PrintTo(const TransitionsCase &c, std::ostream *out)
{
    *out << c.name;
}

class TransitionsEndToEndTest : public SmartSlideshowEndToEndTest, public ::testing::WithParamInterface<TransitionsCase>
{
};

INSTANTIATE_TEST_SUITE_P(SmartSlideshowEndToEndTest, TransitionsEndToEndTest,
                         ::testing::Values(TransitionsCase {"BuiltInSettingInUse", false, "My Slideshow"},
                                           TransitionsCase {"SavedSettingInUse", true, "Summer"}),
                         [](const ::testing::TestParamInfo<TransitionsCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_P(TransitionsEndToEndTest, TransitionsChangeTheTransitionOfTheSlideshowInUse)
{
    const TransitionsCase &c = GetParam();
    Slideshow::registerCodableClass();
    makeLibrary();
    const QString settingsFile = root + QStringLiteral("/config/Corvane/Corvane.plist");
    if (c.savedSettingInUse) {
        changeLibrary([](ObjectManager &library) {
            library.appendSlideshow(std::make_shared<Slideshow>());
            auto summer = std::make_shared<Slideshow>();
            summer->setSlideshowName(QStringLiteral("Summer"));
            library.appendSlideshow(summer);
        });
        platform::UserDefaults settings(settingsFile);
        settings.setInteger(1, QStringLiteral("KXDefaultSlideshow"));
        ASSERT_TRUE(settings.synchronize());
    }
    if (!startWindowManager(windowManager, QStringLiteral("openbox"), {QStringLiteral("--sm-disable")}))
        GTEST_SKIP() << "openbox is not installed (scripts/setup installs it)";
    ASSERT_NO_FATAL_FAILURE(start());

    ASSERT_FALSE(choose(Transitions).isEmpty()) << "Transitions... opened nothing";
    const QString settings = keyboard->findWindow(QStringLiteral("^Slideshow Settings$"));
    ASSERT_FALSE(settings.isEmpty()) << "Transitions... opened no settings sheet";
    EXPECT_TRUE(Keyboard::waitFor([&] { return keyboard->send({QStringLiteral("getwindowfocus")}) == settings; }))
        << "the settings sheet does not have the keys";
    // The frame's title, "Slideshow Settings", and its buttons need about 300 pixels.
    EXPECT_GE(keyboard->windowGeometry(settings).width(), 300);
    const QImage opened = restingScreen();
    e2e::keepShot(opened, QStringLiteral("transitions-%1-opened").arg(QLatin1String(c.name)));
    // On a busy machine the window system may hand the sheet the keys before the program has seen it come to the
    // front: a key that changed nothing on the screen is pressed again, as a person presses it again.
    const auto pressUntil = [&](const QString &name, const std::function<bool()> &done) {
        for (int tries = 0; tries < 5; ++tries) {
            key(name);
            QElapsedTimer waited;
            waited.start();
            while (waited.elapsed() < 8000)
                if (done())
                    return true;
                else
                    QThread::msleep(200);
        }
        return false;
    };
    // The sheet alone: the preview plays on beside it.
    const QRect sheet = keyboard->windowGeometry(settings).adjusted(4, 4, -4, -4);
    ASSERT_TRUE(pressUntil(QStringLiteral("End"), [&] { return grabScreen().copy(sheet) != opened.copy(sheet); }))
        << "End changed nothing in the sheet";
    e2e::keepShot(restingScreen(), QStringLiteral("transitions-%1-rotate").arg(QLatin1String(c.name)));
    ASSERT_TRUE(pressUntil(QStringLiteral("Return"), [&] {
        return !keyboard->visibleWindowsOf(program.processId()).contains(settings);
    })) << "Return left the settings sheet open";
    quit();

    // "Rotate" about the first axis offered, "Horizontal", on the setting in use; the built-in one as it was.
    const int inUse = int(platform::UserDefaults(settingsFile).integerForKey(QStringLiteral("KXDefaultSlideshow")));
    readLibrary([&](ObjectManager &library) {
        ASSERT_EQ(library.slideshows().size(), 2);
        const auto builtIn = std::dynamic_pointer_cast<Slideshow>(library.slideshowForIndex(0));
        const auto used = std::dynamic_pointer_cast<Slideshow>(library.slideshowForIndex(inUse));
        ASSERT_TRUE(builtIn && used);
        EXPECT_EQ(inUse, 1);
        EXPECT_EQ(used->slideshowName(), QLatin1String(c.settingInUse));
        EXPECT_EQ(used->transitionType(), 6);
        EXPECT_EQ(builtIn->transitionType(), 1);
    });
}

} // namespace smartshowe2e

#endif
