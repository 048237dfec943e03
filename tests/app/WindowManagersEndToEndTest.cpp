// The program's windows under the window managers people use (openbox, icewm, xfwm4) and under none, as a person
// meets them: the getting-started guide over the library, what the task bar lists, and the sheets and panels that
// come with a guide step around them taking the keys.
#include "CommandListing.h"
#include "EndToEndFixture.h"

#include <Box.h>

#include <QDateTime>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>

namespace window_managers_e2e {

using e2e::keepShot;
using e2e::Keyboard;
using e2e::XWindowProperties;

const QList<QColor> Colours = {QColor(230, 20, 20), QColor(20, 200, 40), QColor(30, 40, 230), QColor(240, 160, 20)};

// Whether a pixel shows the hue of the colour: a window darkened over black keeps it, black does not.
bool showsHue(QRgb pixel, const QColor &colour)
{
    const int channels[] = {qRed(pixel), qGreen(pixel), qBlue(pixel)};
    const int wanted[] = {colour.red(), colour.green(), colour.blue()};
    const int strongest = int(std::max_element(wanted, wanted + 3) - wanted);
    if (channels[strongest] < 60)
        return false;
    for (int i = 0; i < 3; ++i)
        if (std::abs(channels[i] * 255 - wanted[i] * channels[strongest] * 255 / wanted[strongest]) > 70 * 255)
            return false;
    return true;
}

// Runs under the window manager of the test's parameter ("none" for none), on a display of the test's own.
class WindowManagersEndToEndTest : public e2e::WindowManagerTest
{
protected:
    void TearDown() override
    {
        stopAll({&program});
        WindowManagerTest::TearDown();
    }

    QString shotName(const QString &what) const { return QLatin1String(GetParam()) + u'-' + what; }

    void start(const QStringList &arguments = {})
    {
        program.setProcessEnvironment(environment());
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(CORVANE_PROGRAM), arguments);
        ASSERT_TRUE(program.waitForStarted());
        mainWindow = keyboard->findWindow(QStringLiteral("^Corvane$"));
        ASSERT_FALSE(mainWindow.isEmpty()) << "no main window";
        // The largest of the program's windows named so is the main window (a guide step may carry its name too),
        // leaving out the layers the program stacks itself, such as the guide's darkening of the same size.
        const XWindowProperties display(ownDisplay->name());
        int largest = 0;
        for (const QString &window : keyboard->visibleWindowsOf(program.processId())) {
            const quint32 id = XWindowProperties::window(window);
            const QRect place = display.geometry(id);
            if (place.width() * place.height() > largest && !display.bypassesWindowManager(id)
                && keyboard->send({QStringLiteral("getwindowname"), window}) == QLatin1String("Corvane")) {
                largest = place.width() * place.height();
                mainWindow = window;
            }
        }
    }

    void key(const QString &keys) const
    {
        keyboard->send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
    }

    void type(const QString &text) const
    {
        keyboard->send({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), text});
    }

    QString focused() const { return keyboard->send({QStringLiteral("getwindowfocus")}); }

    // The program's shown windows that are not among `known`.
    QStringList windowsBesides(const QStringList &known) const
    {
        QStringList found;
        for (const QString &window : keyboard->visibleWindowsOf(program.processId()))
            if (!known.contains(window))
                found << window;
        return found;
    }

    // A window of the program titled `title` that shows now; empty when none does.
    QString windowTitled(const QString &title) const
    {
        for (const QString &window : keyboard->visibleWindowsOf(program.processId()))
            if (keyboard->send({QStringLiteral("getwindowname"), window}).contains(QRegularExpression(title)))
                return window;
        return {};
    }

    // Whether the window is a guide step: one that the window manager sees (unlike the layers around it), centred
    // over the main window and narrower than it.
    bool isGuideStep(const QString &window) const
    {
        const XWindowProperties display(ownDisplay->name());
        const QRect main = display.geometry(XWindowProperties::window(mainWindow));
        const quint32 id = XWindowProperties::window(window);
        const QRect place = display.geometry(id);
        return window != mainWindow && !display.bypassesWindowManager(id) && place.width() >= 200
            && place.width() < main.width() - 100 && (place.center() - main.center()).manhattanLength() < 40;
    }

    // The guide's step window, once one shows besides the windows known; empty when none came.
    QString waitForGuideStep(const QStringList &known) const
    {
        QString step;
        Keyboard::waitFor([&] {
            for (const QString &window : windowsBesides(known))
                if (isGuideStep(window))
                    step = window;
            return !step.isEmpty();
        });
        return step;
    }

    // A guide step once it has the keys (its window may be made anew as it shows); empty when none came with them.
    QString waitForGuideStepWithKeys() const
    {
        QString step;
        Keyboard::waitFor([&] {
            step = focused();
            return isGuideStep(step);
        });
        return isGuideStep(step) ? step : QString();
    }

    // Ctrl+Q once the main window has the keys: a panel or sheet that has just gone leaves the keyboard where the
    // window manager puts it, on a busy machine a while after the window was activated, and a key sent meanwhile
    // reaches no window of the program.
    void quit()
    {
        const bool keys = Keyboard::waitFor([&] {
            if (focused() == mainWindow)
                return true;
            keyboard->send({QStringLiteral("windowactivate"), QStringLiteral("--sync"), mainWindow});
            keyboard->send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), mainWindow});
            return false;
        });
        EXPECT_TRUE(keys) << "the main window did not get the keys back; " << qPrintable(focused()) << " has them";
        key(QStringLiteral("ctrl+q"));
        ASSERT_TRUE(program.waitForFinished(60000)) << "the program did not end within 60 s of Ctrl+Q";
        EXPECT_EQ(program.exitCode(), 0);
    }

    QProcess program;
    QString mainWindow;
};

INSTANTIATE_TEST_SUITE_P(Desktops, WindowManagersEndToEndTest, ::testing::Values("none", "openbox", "icewm", "xfwm4"),
                         e2e::WindowManagerTest::desktopName);

// The tool tip of the tag grid's switch at the window's foot, the pointer at the switch's top: the tip stays inside
// the part of the screen the desktop leaves to windows, clear of a panel along the screen's foot (icewm's task bar).
TEST_P(WindowManagersEndToEndTest, TheTagTextSwitchsToolTipStaysInTheWorkArea)
{
    ASSERT_NO_FATAL_FAILURE(writeManagedLibrary());
    ASSERT_NO_FATAL_FAILURE(start({QStringLiteral("--show"), QStringLiteral("commands")}));
    e2e::CommandListing listing;
    ASSERT_TRUE(listing.readToEnd(program)) << "the program listed no places";
    const QRect button = listing.buttons.value(QStringLiteral("tagTextButtons.1"));
    ASSERT_FALSE(button.isEmpty()) << "the tag grid's switch is not on the screen";
    const QStringList known = keyboard->visibleWindowsOf(program.processId());
    const XWindowProperties display(ownDisplay->name());
    const QRect workArea = display.workArea();
    ASSERT_FALSE(workArea.isEmpty());
    keyboard->movePointer(button.center().x() - 2, button.top() + 4);
    keyboard->movePointer(button.center().x(), button.top() + 3);
    QRect tip;
    Keyboard::waitFor([&] {
        for (const QString &window : windowsBesides(known)) {
            const quint32 id = XWindowProperties::window(window);
            if (display.bypassesWindowManager(id))
                tip = display.geometry(id);
        }
        return !tip.isEmpty();
    });
    keepShot(grabScreen(root + QStringLiteral("/tool-tip.png")), shotName(QStringLiteral("tag-text-tool-tip")));
    ASSERT_FALSE(tip.isEmpty()) << "no tool tip came";
    EXPECT_TRUE(workArea.contains(tip)) << "the tip at " << tip.x() << "," << tip.y() << " " << tip.width() << "x"
                                        << tip.height() << " leaves the work area " << workArea.x() << ","
                                        << workArea.y() << " " << workArea.width() << "x" << workArea.height();
    EXPECT_FALSE(tip.contains(QPoint(button.center().x(), button.top() + 3))) << "the tip covers the pointer";
    keyboard->movePointer(button.center().x(), button.top() - 200);
    keyboard->send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), mainWindow});
    quit();
}

// Making the main window smaller as a person does under each window manager (a drag on the frame's corner under
// icewm, Alt and a right-button drag under openbox and xfwm4; without a window manager nothing but a request to the
// X server, as a tool or script makes it): the window stops at its least size, which the window manager is told,
// with its top-left corner where it was, so its title bar and menu bar stay in reach.
TEST_P(WindowManagersEndToEndTest, ShrinkingTheWindowStopsAtItsLeastSizeWithItsTopLeftKept)
{
    ASSERT_NO_FATAL_FAILURE(writeManagedLibrary());
    ASSERT_NO_FATAL_FAILURE(start());
    const XWindowProperties display(ownDisplay->name());
    const quint32 id = XWindowProperties::window(mainWindow);
    const QSize least(1000, 625);
    EXPECT_EQ(display.leastSize(id), least) << "the window manager is not told the window's least size";
    // The window manager may still be placing the window.
    QRect before;
    Keyboard::waitFor([&] {
        const QRect now = display.geometry(id);
        const bool still = !now.isEmpty() && now == before;
        before = now;
        QThread::msleep(200);
        return still;
    });
    ASSERT_GT(before.width(), least.width());
    ASSERT_GT(before.height(), least.height());
    const QString manager = QLatin1String(GetParam());
    const QPoint by(-600, -400);
    if (manager == QLatin1String("none")) {
        keyboard->send({QStringLiteral("windowsize"), mainWindow, QString::number(before.width() + by.x()),
                        QString::number(before.height() + by.y())});
    } else {
        const bool frameCorner = manager == QLatin1String("icewm");
        const QRect frame = display.frameGeometry(id);
        const QPoint from = frameCorner ? frame.bottomRight() - QPoint(1, 1) : before.bottomRight() - QPoint(30, 30);
        const QString button = frameCorner ? QStringLiteral("1") : QStringLiteral("3");
        keyboard->movePointer(from.x(), from.y());
        if (!frameCorner)
            keyboard->send({QStringLiteral("keydown"), QStringLiteral("Alt_L")});
        keyboard->send({QStringLiteral("mousedown"), button});
        for (int step = 1; step <= 12; ++step) {
            const QPoint at = from + by * step / 12;
            keyboard->movePointer(at.x(), at.y());
            QThread::msleep(60);
        }
        keyboard->send({QStringLiteral("mouseup"), button});
        if (!frameCorner)
            keyboard->send({QStringLiteral("keyup"), QStringLiteral("Alt_L")});
    }
    // The menu bar's strip along the window's top is drawn on the screen.
    const auto menuBarShows = [&](const QImage &shot, const QRect &place) {
        int lit = 0;
        for (int x = std::max(place.left(), 0); x < std::min(place.right(), shot.width()); ++x)
            for (int y = std::max(place.top() + 2, 0); y < std::min(place.top() + 18, shot.height()); ++y)
                lit += qGray(shot.pixel(x, y)) > 60 ? 1 : 0;
        return lit > place.width() / 2;
    };
    QRect after;
    QImage shot;
    const bool settled = Keyboard::waitFor([&] {
        after = display.geometry(id);
        if (after.size() != least || (after.topLeft() - before.topLeft()).manhattanLength() > 2)
            return false;
        shot = grabScreen(root + QStringLiteral("/shrunk.png"));
        return !shot.isNull() && menuBarShows(shot, after);
    });
    if (shot.isNull())
        shot = grabScreen(root + QStringLiteral("/shrunk.png"));
    keepShot(shot, shotName(QStringLiteral("shrunk-to-least-size")));
    EXPECT_TRUE(settled) << "the window went from " << before.x() << "," << before.y() << " " << before.width() << "x"
                         << before.height() << " to " << after.x() << "," << after.y() << " " << after.width() << "x"
                         << after.height() << "; wanted its top-left kept at " << least.width() << "x"
                         << least.height() << ", its menu bar on the screen";
    keyboard->send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), mainWindow});
    quit();
}

#ifdef KXLIBRARY_PROGRAM

// A guide step over a library: the main window's menu bar and its grid of photos stay drawn beside the step (no
// layer of the program's is put over them), and only the main window asks for a place in the task bar.
TEST_P(WindowManagersEndToEndTest, TheGuideLeavesTheMainWindowInSightAndOneTaskBarEntry)
{
    importColourLibrary(Colours);
    ASSERT_NO_FATAL_FAILURE(setGuide(true));
    ASSERT_NO_FATAL_FAILURE(start({QStringLiteral("--show"), QStringLiteral("guide:1")}));
    const QString step = waitForGuideStep({mainWindow});
    ASSERT_FALSE(step.isEmpty()) << "no guide step came";
    const XWindowProperties display(ownDisplay->name());
    const QRect main = display.geometry(XWindowProperties::window(mainWindow));
    const QRect guide = display.geometry(XWindowProperties::window(step));
    ASSERT_TRUE(main.contains(guide.center())) << "the step is not over the main window";

    // Each photo's colour shows in the main window beside the step, and the menu bar's strip is not black.
    const auto grid = [&](const QImage &shot) {
        int found = 0;
        for (const QColor &colour : Colours) {
            bool seen = false;
            for (int y = main.top(); y < main.bottom() && !seen; y += 3)
                for (int x = main.left(); x < main.right() && !seen; x += 3)
                    seen = !guide.adjusted(-40, -40, 40, 40).contains(x, y) && showsHue(shot.pixel(x, y), colour);
            found += seen ? 1 : 0;
        }
        return found;
    };
    const auto menuBarLit = [&](const QImage &shot) {
        int lit = 0;
        for (int x = main.left(); x < main.right(); ++x)
            for (int y = main.top() + 2; y < main.top() + 18; ++y)
                lit += qGray(shot.pixel(x, y)) > 60 ? 1 : 0;
        return lit;
    };
    // The step's page shows on its light grey panel.
    const auto stepDrawn = [&](const QImage &shot) {
        const QRgb middle = shot.pixel(guide.center());
        return qGray(middle) > 200 && qAbs(qRed(middle) - qBlue(middle)) < 12;
    };
    QImage shot;
    Keyboard::waitFor([&] {
        shot = grabScreen(root + QStringLiteral("/guide.png"));
        return !shot.isNull() && stepDrawn(shot) && grid(shot) == Colours.size() && menuBarLit(shot) > main.width() / 2;
    });
    keepShot(shot, shotName(QStringLiteral("guide")));
    ASSERT_TRUE(stepDrawn(shot)) << "the step's page is not drawn";
    EXPECT_EQ(grid(shot), Colours.size()) << "the grid's photos are not drawn beside the guide";
    EXPECT_GT(menuBarLit(shot), main.width() / 2) << "the menu bar is not drawn beside the guide";

    // What a task bar lists: only the main window lacks "skip the task bar" among the windows a window manager
    // sees (those that bypass it are in no task bar), and the window manager lists no other window of the
    // program without it.
    const quint32 pid = quint32(program.processId());
    for (const QString &window : keyboard->visibleWindowsOf(program.processId())) {
        const quint32 id = XWindowProperties::window(window);
        if (window == mainWindow || display.bypassesWindowManager(id))
            continue;
        EXPECT_TRUE(display.atomNames(id, "_NET_WM_STATE").contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")))
            << "window " << qPrintable(window) << " ("
            << qPrintable(keyboard->send({QStringLiteral("getwindowname"), window})) << ") asks for a task-bar entry";
    }
    if (display.windowManagerRuns()) {
        int listed = 0;
        for (const quint32 id : display.managedWindows())
            if (display.processOf(id) == pid
                && !display.atomNames(id, "_NET_WM_STATE").contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")))
                ++listed;
        EXPECT_EQ(listed, 1) << "task-bar entries of the program";
    }

    // Continue ends the step; the main window is as it was.
    key(QStringLiteral("Return"));
    EXPECT_TRUE(Keyboard::waitFor([&] { return !keyboard->visibleWindowsOf(program.processId()).contains(step); }));
    keyboard->send({QStringLiteral("windowactivate"), QStringLiteral("--sync"), mainWindow});
    quit();
}

// File > Import's panel opened right after a guide step, and the new-tag sheet once the guide step that comes over
// it (its "A new person" step) is gone, have the keys, whoever hands them over (the window manager, or the program
// where none runs): they take Escape, Close Window and typed text.
TEST_P(WindowManagersEndToEndTest, SheetsAndPanelsAfterAGuideStepTakeTheKeys)
{
    ASSERT_NO_FATAL_FAILURE(setGuide(false));
    ASSERT_NO_FATAL_FAILURE(importFaces());
    ASSERT_NO_FATAL_FAILURE(askForNewTagSheet());
    {
        // The guide is on, with every step seen but the tagging view's and the new-tag sheet's.
        platform::UserDefaults settings(root + QStringLiteral("/config/Corvane/Corvane.plist"));
        settings.removeObjectForKey(QStringLiteral("EnableHandHolding"));
        for (const char *seen : {"SeenGettingStarted", "Hand_FD", "Hand_TagM", "Hand_EncourageSIT", "Hand_SIT",
                                 "Hand_PV", "Hand_CTBoxes", "Hand_TP"})
            settings.setBool(true, QLatin1String(seen));
        settings.setBool(false, QStringLiteral("Hand_TagV"));
        settings.setBool(false, QStringLiteral("Hand_NewT"));
        ASSERT_TRUE(settings.synchronize());
    }
    ASSERT_NO_FATAL_FAILURE(start());
    keyboard->send({QStringLiteral("windowactivate"), QStringLiteral("--sync"), mainWindow});
    keyboard->send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), mainWindow});
    // A guide step has the keys, and Continue ends it.
    const auto stepEnds = [&] {
        const QString step = waitForGuideStepWithKeys();
        if (step.isEmpty())
            keepShot(grabScreen(root + QStringLiteral("/no-step.png")), shotName(QStringLiteral("no-step-with-keys")));
        const QRect holder = XWindowProperties(ownDisplay->name()).geometry(XWindowProperties::window(focused()));
        ASSERT_FALSE(step.isEmpty()) << "no guide step took the keys; " << qPrintable(focused()) << " has them, at "
                                     << holder.x() << "," << holder.y() << " " << holder.width() << "x"
                                     << holder.height() << "; the main window is " << qPrintable(mainWindow);
        key(QStringLiteral("Return"));
        ASSERT_TRUE(Keyboard::waitFor([&] { return !keyboard->visibleWindowsOf(program.processId()).contains(step); }))
            << "Continue did not end the step";
    };

    // Ctrl+T: the faces, with the tagging view's step; Continue.
    key(QStringLiteral("ctrl+t"));
    ASSERT_EQ(storedViewOnceItIs(QStringLiteral("Box Grid")), QLatin1String("Box Grid"));
    ASSERT_NO_FATAL_FAILURE(stepEnds());

    // Right after it, File > Import: the panel has the keys; Escape ends it, and so does Close Window.
    const QStringList known = keyboard->visibleWindowsOf(program.processId());
    const auto openPanel = [&] {
        key(QStringLiteral("shift+ctrl+i"));
        QString panel;
        Keyboard::waitFor([&] { return !(panel = windowsBesides(known).value(0)).isEmpty(); });
        return panel;
    };
    for (const char *ending : {"Escape", "ctrl+w"}) {
        SCOPED_TRACE(ending);
        const QString panel = openPanel();
        ASSERT_FALSE(panel.isEmpty()) << "the import panel did not come";
        EXPECT_TRUE(Keyboard::waitFor([&] { return focused() == panel; }))
            << "the keys went to " << qPrintable(focused()) << ", not to the panel";
        key(QLatin1String(ending));
        EXPECT_TRUE(Keyboard::waitFor([&] { return windowsBesides(known).isEmpty(); }))
            << ending << " did not end the panel";
    }

    // The face selected, "Zed" typed for it, Down to "New Tag...", Return: the sheet, and the step that its opening
    // brings over it, with the keys.
    const QStringList before = keyboard->visibleWindowsOf(program.processId());
    key(QStringLiteral("ctrl+a"));
    type(QStringLiteral("Zed"));
    key(QStringLiteral("Down"));
    key(QStringLiteral("Return"));
    QString sheet;
    const XWindowProperties display(ownDisplay->name());
    const bool came = Keyboard::waitFor([&] {
        for (const QString &window : windowsBesides(before)) {
            const quint32 id = XWindowProperties::window(window);
            if (!isGuideStep(window) && !display.bypassesWindowManager(id) && display.geometry(id).width() >= 300)
                sheet = window;
        }
        const QStringList shown = windowsBesides(before);
        return !sheet.isEmpty()
            && std::any_of(shown.cbegin(), shown.cend(), [&](const QString &window) { return isGuideStep(window); });
    });
    keepShot(grabScreen(root + QStringLiteral("/sheet-step.png")), shotName(QStringLiteral("new-tag-under-step")));
    ASSERT_TRUE(came) << "the new-tag sheet and its guide step did not come";
    ASSERT_NO_FATAL_FAILURE(stepEnds());
    // The sheet has the keys back: Close Window ends it.
    EXPECT_TRUE(Keyboard::waitFor([&] { return focused() == sheet; }))
        << "the keys went to " << qPrintable(focused()) << ", not to the sheet";
    key(QStringLiteral("ctrl+w"));
    EXPECT_TRUE(Keyboard::waitFor([&] { return !keyboard->visibleWindowsOf(program.processId()).contains(sheet); }))
        << "Close Window did not end the sheet";

    // A path typed into the import panel and Return imports it.
    const QString panel = openPanel();
    ASSERT_FALSE(panel.isEmpty()) << "the import panel did not come";
    ASSERT_TRUE(Keyboard::waitFor([&] { return focused() == panel; }));
    const QString folder = root + QStringLiteral("/home/Pictures/More");
    QDir().mkpath(folder);
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(Colours[3]);
    ASSERT_TRUE(picture.save(folder + QStringLiteral("/orange.jpg"), "JPEG"));
    type(folder);
    key(QStringLiteral("Return"));
    EXPECT_TRUE(Keyboard::waitFor([&] { return windowsBesides(known).isEmpty(); }))
        << "the typed path did not end the panel";
    keyboard->send({QStringLiteral("windowactivate"), QStringLiteral("--sync"), mainWindow});
    keyboard->send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), mainWindow});
    quit();
    readLibrary([](ObjectManager &library) {
        EXPECT_EQ(library.photos().count(), 4) << "the typed folder was not imported";
        bool zed = false;
        for (const TagPtr &tag : library.tags())
            zed = zed || tag->name() == QLatin1String("Zed");
        EXPECT_FALSE(zed) << "the sheet closed with Close Window made the tag";
    });
}

// Naming the last face that waits for a name, the twentieth named face, on the face grid: one guide step comes
// ("Type to name", which the naming brings), and once Continue has ended it the main window has the keys again: Ctrl+T
// leaves the faces. (The step that suggests naming faces one photo at a time waits for faces to name.)
TEST_P(WindowManagersEndToEndTest, NamingTheLastFaceBringsOneGuideStepAndGivesTheKeysBack)
{
    ASSERT_NO_FATAL_FAILURE(importColourLibrary({Colours[2]}));
    double photoId = 0;
    ASSERT_NO_FATAL_FAILURE(
        readLibrary([&](ObjectManager &library) { photoId = library.photos().allObjects().first()->objectId(); }));
    // Twenty faces in a grid over the photo: nineteen named Anna, the last one waiting for a name.
    QStringList rectangles;
    for (int i = 0; i < 20; ++i)
        rectangles << QStringLiteral("%1,%2,0.1,0.1").arg(0.02 + (i % 7) * 0.14).arg(0.05 + (i / 7) * 0.3);
    QProcess tool;
    tool.setProcessEnvironment(environment());
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tool.start(QStringLiteral(KXLIBRARY_PROGRAM),
               QStringList {QStringLiteral("faces"), package, QString::number(photoId, 'f', 0)} + rectangles);
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitCode(), 0);
    ASSERT_NO_FATAL_FAILURE(changeLibrary([](ObjectManager &library) {
        const PhotoPtr photo = library.photos().allObjects().first();
        photo->setFaceDetected(true);
        const TagPtr anna = Tag::create();
        anna->setName(QStringLiteral("Anna"));
        library.addTagToLibrary(anna);
        const QList<BoxPtr> boxes = photo->boxes().allObjects();
        ASSERT_EQ(boxes.size(), 20);
        for (const BoxPtr &box : boxes.mid(1))
            library.addBoxToTag(box, anna);
    }));
    {
        // The guide is on, with every step seen but the two that naming faces brings.
        platform::UserDefaults settings(root + QStringLiteral("/config/Corvane/Corvane.plist"));
        settings.removeObjectForKey(QStringLiteral("EnableHandHolding"));
        for (const char *seen : {"SeenGettingStarted", "Hand_FD", "Hand_TagV", "Hand_NewT", "Hand_SIT", "Hand_PV",
                                 "Hand_CTBoxes", "Hand_TP"})
            settings.setBool(true, QLatin1String(seen));
        settings.setBool(false, QStringLiteral("Hand_TagM"));
        settings.setBool(false, QStringLiteral("Hand_EncourageSIT"));
        // A library this version made: the guide stays on for it.
        settings.setObject(QStringLiteral("KX"), QStringLiteral("updated_now"));
        ASSERT_TRUE(settings.synchronize());
    }
    ASSERT_NO_FATAL_FAILURE(start());
    keyboard->send({QStringLiteral("windowactivate"), QStringLiteral("--sync"), mainWindow});
    keyboard->send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), mainWindow});
    key(QStringLiteral("ctrl+t"));
    ASSERT_EQ(storedViewOnceItIs(QStringLiteral("Box Grid")), QLatin1String("Box Grid"));
    // The one face the grid lists, named "Zed" as a new person.
    key(QStringLiteral("ctrl+a"));
    type(QStringLiteral("Zed"));
    key(QStringLiteral("Down"));
    key(QStringLiteral("Return"));
    const QString step = waitForGuideStepWithKeys();
    keepShot(grabScreen(root + QStringLiteral("/step.png")), shotName(QStringLiteral("step-after-last-face")));
    ASSERT_FALSE(step.isEmpty()) << "no guide step came with the keys";
    key(QStringLiteral("Return"));
    ASSERT_TRUE(Keyboard::waitFor([&] { return !keyboard->visibleWindowsOf(program.processId()).contains(step); }))
        << "Continue did not end the step";
    // The keys are the main window's: Ctrl+T leaves the faces for the photos.
    key(QStringLiteral("ctrl+t"));
    const QString view = storedViewOnceItIs(QStringLiteral("Photo Grid"));
    keepShot(grabScreen(root + QStringLiteral("/after.png")), shotName(QStringLiteral("keys-back-after-step")));
    EXPECT_EQ(view, QLatin1String("Photo Grid")) << "Ctrl+T after the step did not reach the main window";
    for (const QString &window : keyboard->visibleWindowsOf(program.processId()))
        EXPECT_FALSE(isGuideStep(window)) << "a second guide step came";
    keyboard->send({QStringLiteral("windowactivate"), QStringLiteral("--sync"), mainWindow});
    quit();
    readLibrary([](ObjectManager &library) {
        const TagPtr zed = library.tagForName(QStringLiteral("Zed"));
        ASSERT_TRUE(zed) << "the last face was not named";
        EXPECT_EQ(zed->boxes().count(), 1);
    });
}

#endif

#ifdef CORVANE_CRASH_REPORTER_PROGRAM
// The crash reporter, under a window manager (openbox) and under none.
class CrashReporterWindowTest : public WindowManagersEndToEndTest
{
};

INSTANTIATE_TEST_SUITE_P(Desktops, CrashReporterWindowTest, ::testing::Values("none", "openbox"),
                         e2e::WindowManagerTest::desktopName);

// The crash reporter's window opens in the middle of the screen, with a window manager and without one, and stays
// there as Show Details makes it larger.
TEST_P(CrashReporterWindowTest, ItsWindowOpensCentredAndStaysSoWithItsDetails)
{
    // A crash log of a process that has ended, as the crash hook leaves it. The process number is one no process
    // can have (the system's limit), so that no other process of a busy machine takes it over meanwhile.
    QFile limit(QStringLiteral("/proc/sys/kernel/pid_max"));
    ASSERT_TRUE(limit.open(QIODevice::ReadOnly));
    const qint64 pid = limit.readAll().trimmed().toLongLong();
    ASSERT_GT(pid, 0);
    const QString logs = root + QStringLiteral("/state/Corvane/CrashReports");
    ASSERT_TRUE(QDir().mkpath(logs));
    QFile log(logs
              + QStringLiteral("/Corvane_%1_%2.crash")
                    .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss")))
                    .arg(pid));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write("Process: corvane\nSignal: 11\n");
    log.close();

    QProcessEnvironment environment = this->environment();
    environment.insert(QStringLiteral("CORVANE_CRASHED_PID"), QString::number(pid));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(CORVANE_CRASH_REPORTER_PROGRAM), {QStringLiteral("basic")});
    ASSERT_TRUE(program.waitForStarted());
    const QString window = keyboard->findWindow(QStringLiteral("^Corvane Crash Reporter$"));
    ASSERT_FALSE(window.isEmpty()) << "the reporter showed no window";
    const XWindowProperties display(ownDisplay->name());
    const QPoint screenCentre(1280 / 2, 800 / 2);
    QRect place;
    // The window manager may still be placing it.
    Keyboard::waitFor([&] {
        place = display.geometry(XWindowProperties::window(window));
        return (place.center() - screenCentre).manhattanLength() <= 2;
    });
    keepShot(grabScreen(root + QStringLiteral("/reporter.png")), shotName(QStringLiteral("crash-reporter")));
    EXPECT_LE(std::abs(place.center().x() - screenCentre.x()), 2)
        << "the window is at " << place.x() << "," << place.y();
    EXPECT_LE(std::abs(place.center().y() - screenCentre.y()), 2)
        << "the window is at " << place.x() << "," << place.y();

    // Show Details, the first button of the row along the window's foot: the window grows around its middle.
    const QRect before = place;
    keyboard->movePointer(before.left() + 45, before.bottom() - 20);
    keyboard->send({QStringLiteral("click"), QStringLiteral("1")});
    const bool resized = Keyboard::waitFor([&] {
        place = display.geometry(XWindowProperties::window(window));
        return place.width() >= 640 && (place.center() - screenCentre).manhattanLength() <= 4;
    });
    keepShot(grabScreen(root + QStringLiteral("/reporter.png")), shotName(QStringLiteral("crash-reporter-details")));
    EXPECT_TRUE(resized) << "the window went to " << place.x() << "," << place.y() << " " << place.width() << "x"
                         << place.height() << ", not in the middle of the screen at its new size";
}

#endif

} // namespace window_managers_e2e
