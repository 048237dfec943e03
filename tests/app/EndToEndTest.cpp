// The real program under the X server of the test run, with a fresh home of its own.
#include "EndToEndFixture.h"

#include <Box.h>
#include <LibraryArchive.h>
#include <LibraryFolders.h>
#include <ObjectManager.h>
#include <Photo.h>
#include <SearchCondition.h>
#include <SearchSort.h>
#include <Tag.h>
#include <UserDefaults.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <functional>
#include <memory>
#include <optional>

namespace {

using e2e::EndToEndTest;
using e2e::Keyboard;

const QStringList Archives = {QStringLiteral("Corvane.data"), QStringLiteral("Contacts.data"),
                              QStringLiteral("SlideshowManager.data"), QStringLiteral("CorvaneManager.data")};

int distinctColours(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

} // namespace

TEST_F(EndToEndTest, FirstStartMakesTheLibraryAndShutdownWritesItsArchives)
{
    const QString shot = root + QStringLiteral("/first.png");
    ASSERT_EQ(run({QStringLiteral("--screenshot"), shot}), 0);
    for (const char *folder : {"Photo/Original", "Photo/Thumb", "Tag", "Backup"})
        EXPECT_TRUE(QFileInfo(package + u'/' + QLatin1String(folder)).isDir()) << folder;
    for (const QString &archive : Archives)
        EXPECT_TRUE(QFileInfo(package + u'/' + archive).isFile()) << qPrintable(archive);
    EXPECT_TRUE(backupFiles().isEmpty());
    const QImage picture(shot);
    ASSERT_FALSE(picture.isNull());
    EXPECT_GE(picture.width(), 1000);
    EXPECT_GT(distinctColours(picture), 20) << "the screen shows the window, not an empty screen";
}

TEST_F(EndToEndTest, ASecondStartOpensTheLibraryOfTheFirst)
{
    ASSERT_NO_FATAL_FAILURE(writeManagedLibrary());

    ASSERT_EQ(run({QStringLiteral("--screenshot"), root + QStringLiteral("/second.png")}), 0);
    const QByteArray library = [&] {
        QFile file(package + QStringLiteral("/Corvane.data"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    for (const char *name : {"Harbour", "Lighthouse", "Dunes"})
        EXPECT_TRUE(library.contains(name)) << name;
    EXPECT_TRUE(backupFiles().isEmpty());
}

// The user's typing, key by key, filters the photo grid: the program prints the status line it leaves.
TEST_F(EndToEndTest, TypingInTheSearchFieldFiltersThePhotoGrid)
{
    ASSERT_NO_FATAL_FAILURE(writeManagedLibrary(true));
    ASSERT_EQ(run({QStringLiteral("--type-search"), QStringLiteral("ann"), QStringLiteral("--screenshot"),
                   root + QStringLiteral("/search.png")}),
              0);
    EXPECT_TRUE(output.contains(QStringLiteral("search \"ann\": 2 of 3 photos, 1 tag\n"))) << qPrintable(output);
}

TEST_F(EndToEndTest, ImportingTheFaceFixturesFindsTheAstronautsFace)
{
    // A new user's first import, with the guide inviting to share and pointing at the faces found: neither
    // holds the import or the detection up.
    ASSERT_NO_FATAL_FAILURE(setGuide(true));
    const QString shot = root + QStringLiteral("/imported.png");
    ASSERT_EQ(run({QStringLiteral("--import"), testsupport::fixturePath(QStringLiteral("faces")),
                   QStringLiteral("--screenshot"), shot}),
              0);
    EXPECT_TRUE(output.contains(shot));
    const QImage picture(shot);
    ASSERT_FALSE(picture.isNull());
    EXPECT_GT(distinctColours(picture), 100) << "the grid shows the photos";
    const platform::UserDefaults settings(root + QStringLiteral("/config/Corvane/Corvane.plist"));
    EXPECT_TRUE(settings.boolForKey(QStringLiteral("SeenGettingStarted"))) << "the guide's account form came";
    EXPECT_TRUE(settings.boolForKey(QStringLiteral("Hand_FD"))) << "the guide's step on the faces found came";

    // Three photos; the astronaut's has one face, waiting for a name.
    LibraryFolders::setLibraryDir(package);
    ObjectManager::resetSharedManager();
    QString error;
    ASSERT_EQ(LibraryArchive::load(package, &error), LibraryArchive::LoadResult::Loaded) << qPrintable(error);
    ObjectManager &library = ObjectManager::sharedManager();
    EXPECT_EQ(library.photos().count(), 3);
    ASSERT_EQ(library.boxes().count(), 1);
    EXPECT_FALSE((*library.boxes().begin())->isTagged());
    for (const PhotoPtr &photo : library.photos())
        EXPECT_TRUE(photo->faceDetected());
    EXPECT_TRUE(library.faceDetectQueue().isEmpty());
    ObjectManager::resetSharedManager();
    LibraryFolders::setLibraryDir(QString());
}

TEST_F(EndToEndTest, ACrashWritesACrashLog)
{
    QProcess program;
    program.setProcessEnvironment(environment());
    program.start(QStringLiteral(CORVANE_PROGRAM), QStringList());
    ASSERT_TRUE(program.waitForStarted());
    // The package's folders appear once the main window is wired.
    for (int i = 0; i < 1200 && !QFileInfo(package + QStringLiteral("/Backup")).isDir(); ++i)
        QThread::msleep(50);
    ASSERT_TRUE(QFileInfo(package + QStringLiteral("/Backup")).isDir());
    ::kill(pid_t(program.processId()), SIGSEGV);
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
    const QDir logs(root + QStringLiteral("/state/Corvane/CrashReports"));
    const QStringList names = logs.entryList({QStringLiteral("Corvane_*.crash")});
    ASSERT_EQ(names.size(), 1);
    QFile log(logs.absoluteFilePath(names.first()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("Signal: 11"));
}

// Where a colour covers the screenshot: the pixels near it and the rectangle around them.
struct ColourPatch
{
    int pixels = 0;
    QRect box;
};

ColourPatch findColour(const QImage &image, const QColor &colour)
{
    // JPEG and the small stored pictures move a pure colour a little.
    constexpr int Tolerance = 48;
    ColourPatch patch;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= Tolerance && std::abs(c.green() - colour.green()) <= Tolerance
                && std::abs(c.blue() - colour.blue()) <= Tolerance) {
                ++patch.pixels;
                patch.box |= QRect(x, y, 1, 1);
            }
        }
    return patch;
}

// The pure black bands down one column of the picture that have something else above and below them.
QList<QPair<int, int>> enclosedBlackBands(const QImage &image, int x)
{
    QList<QPair<int, int>> bands;
    int start = -1;
    for (int y = 0; y < image.height(); ++y) {
        const bool black = (image.pixel(x, y) & 0xffffff) == 0;
        if (black && start < 0)
            start = y;
        else if (!black && start >= 0) {
            if (start > 0)
                bands.append({start, y - start});
            start = -1;
        }
    }
    return bands;
}

TEST_F(EndToEndTest, TheScreenshotShowsTheLibrarysPhotosInTheGrid)
{
#ifndef KXLIBRARY_PROGRAM
    GTEST_SKIP() << "needs the kxlibrary tool";
#else
    // Three landscape photos of one colour each.
    const QList<QColor> colours = {QColor(230, 20, 20), QColor(20, 200, 40), QColor(30, 40, 220)};
    importColourLibrary(colours);
    if (HasFailure())
        return;

    const QString shot = root + QStringLiteral("/grid.png");
    ASSERT_EQ(run({QStringLiteral("--screenshot"), shot}), 0);
    const QImage picture = QImage(shot).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(picture.isNull());
    QList<QRect> boxes;
    for (const QColor &colour : colours) {
        const ColourPatch patch = findColour(picture, colour);
        SCOPED_TRACE(qPrintable(colour.name()));
        // A whole picture of the photo's proportions (4:3), filled, at a grid cell's size: not a "loading"
        // cell, not an empty grid.
        ASSERT_GT(patch.pixels, 2000);
        EXPECT_GE(patch.pixels, patch.box.width() * patch.box.height() * 9 / 10);
        // The face-detection queue's label may cover the foot of each photo.
        EXPECT_GE(double(patch.box.width()) / patch.box.height(), 4.0 / 3.0 - 0.1);
        EXPECT_LE(double(patch.box.width()) / patch.box.height(), 1.75);
        boxes.append(patch.box);
    }
    // Side by side in one row of the grid.
    for (const QRect &box : boxes) {
        EXPECT_NEAR(box.top(), boxes.first().top(), 1);
        EXPECT_NEAR(box.width(), boxes.first().width(), 2);
    }
    // No band across the window is solid black: translucent windows (the header's shadows) would show so on
    // this X server, which has no compositor.
    for (const int x : {picture.width() / 4, picture.width() / 2, picture.width() * 3 / 4})
        EXPECT_TRUE(enclosedBlackBands(picture, x).isEmpty()) << "column " << x;
#endif
}

// The movie export as the slideshow's save button starts it: the program starts the Reelsmith built beside it,
// which writes the movie of the photo grid's photos; the program ends it once it has nothing left to do.
TEST_F(EndToEndTest, ExportingAMovieStartsReelsmithWhichWritesTheMovie)
{
#ifndef KXLIBRARY_PROGRAM
    GTEST_SKIP() << "needs the kxlibrary tool";
#else
    if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
        GTEST_SKIP() << "needs ffprobe (scripts/setup installs it)";
    const QList<QColor> colours = {QColor(230, 20, 20), QColor(20, 200, 40), QColor(30, 40, 220)};
    importColourLibrary(colours);
    if (HasFailure())
        return;
    const QString movies = root + QStringLiteral("/home/Movies");
    QDir().mkpath(movies);
    const QString movie = movies + QStringLiteral("/Colours.m4v");

    QProcess program;
    program.setProcessEnvironment(environment());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(CORVANE_PROGRAM), {QStringLiteral("--show"), QStringLiteral("movie:") + movie});
    ASSERT_TRUE(program.waitForStarted());
    const auto renderers = [&] {
        // The program's children, by name: the renderer runs as one while it works.
        QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(program.processId()));
        int count = 0;
        if (children.open(QIODevice::ReadOnly))
            for (const QByteArray &pid : children.readAll().split(' '))
                if (!pid.trimmed().isEmpty()) {
                    QFile name(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(pid.trimmed())));
                    if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "Reelsmith")
                        ++count;
                }
        return count;
    };
    // The movie appears under its name only once it is complete; the renderer is ended after its idle check.
    int mostRenderers = 0;
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < 180000 && program.state() == QProcess::Running
           && (!QFileInfo::exists(movie) || renderers() > 0)) {
        mostRenderers = std::max(mostRenderers, renderers());
        QThread::msleep(100);
    }
    const bool stillRunning = program.state() == QProcess::Running;
    program.kill();
    program.waitForFinished();
    ASSERT_TRUE(stillRunning) << "the program ended";
    ASSERT_TRUE(QFileInfo::exists(movie)) << "no movie after 3 minutes";
    EXPECT_EQ(mostRenderers, 1);
    EXPECT_EQ(renderers(), 0);

    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                 QStringLiteral("format=format_name:format_tags=major_brand:stream=codec_name,width,height,nb_frames,"
                                "has_b_frames"),
                 QStringLiteral("-of"), QStringLiteral("default=noprint_wrappers=1"), movie});
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QString description = QString::fromUtf8(probe.readAllStandardOutput());
    for (const char *line : {"codec_name=h264", "width=640", "height=480", "has_b_frames=0", "TAG:major_brand=M4V "})
        EXPECT_TRUE(description.contains(QLatin1String(line))) << line << "\n" << qPrintable(description);
    // Nothing but the movie is left in its folder.
    EXPECT_EQ(QDir(movies).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("Colours.m4v")});
#endif
}

TEST_F(EndToEndTest, BadOptionsAreRefused)
{
    EXPECT_EQ(run({QStringLiteral("--no-such-option")}), 2);
    EXPECT_EQ(run({QStringLiteral("--help")}), 0);
    EXPECT_TRUE(output.contains(QStringLiteral("--screenshot")));
}

TEST_F(EndToEndTest, KeyEquivalentsReachTheirCommands)
{
    const auto keyboard = keyboardOfOwnDisplay();
    if (!keyboard)
        GTEST_SKIP() << "needs xdotool and Xvfb (scripts/setup installs them)";
    ASSERT_NO_FATAL_FAILURE(writeManagedLibrary());
    QProcess program;
    const QString window = startAndFocus(program, *keyboard);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
    auto send = [&](const QStringList &arguments) { return keyboard->send(arguments); };
    // Ctrl+T switches to the faces.
    send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+t")});
    EXPECT_EQ(storedViewOnceItIs(QStringLiteral("Box Grid")), QStringLiteral("Box Grid"));
    // Ctrl+Q quits through the normal shutdown, which writes the library.
    send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+q")});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(QFileInfo(package + QStringLiteral("/Corvane.data")).isFile());
}

TEST_F(EndToEndTest, APreferenceChangedThroughTheMenuShortcutIsKeptForTheNextStart)
{
    const auto keyboard = keyboardOfOwnDisplay();
    if (!keyboard)
        GTEST_SKIP() << "needs xdotool and Xvfb (scripts/setup installs them)";
    ASSERT_NO_FATAL_FAILURE(writeManagedLibrary());
    auto send = [&](const QStringList &arguments) { return keyboard->send(arguments); };
    auto findWindow = [&](const QString &title) { return keyboard->findWindow(title); };
    const QString settingsFile = root + QStringLiteral("/config/Corvane/Corvane.plist");
    const QString soundKey = QStringLiteral("KXPrefNewTagPromptCheckBox");
    auto stored = [&] { return platform::UserDefaults(settingsFile).objectForKey(soundKey); };
    ASSERT_FALSE(stored().isValid());

    QProcess program;
    const QString mainWindow = startAndFocus(program, *keyboard);
    ASSERT_FALSE(mainWindow.isEmpty()) << "the main window did not show";
    // Ctrl+, opens the preferences on their General pane, its first check box focused; Space ticks it.
    send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+comma")});
    const QString preferences = findWindow(QStringLiteral("^General$"));
    ASSERT_FALSE(preferences.isEmpty()) << "the preferences did not open";
    send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), preferences});
    send({QStringLiteral("key"), QStringLiteral("space")});
    for (int i = 0; i < 300 && !stored().isValid(); ++i)
        QThread::msleep(100);
    EXPECT_EQ(stored(), QVariant(true));
    // Escape closes the preferences; Ctrl+Q in the main window quits.
    send({QStringLiteral("key"), QStringLiteral("Escape")});
    send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), mainWindow});
    send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+q")});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0);

    // The next start finds the setting as the user left it, and the preferences show it again.
    const QString picture = root + QStringLiteral("/prefs.png");
    EXPECT_EQ(
        run({QStringLiteral("--show"), QStringLiteral("preferences:general"), QStringLiteral("--screenshot"), picture}),
        0);
    EXPECT_EQ(stored(), QVariant(true));
    EXPECT_TRUE(QFileInfo(picture).isFile());
}

TEST_F(EndToEndTest, AFaceNamedByTypingKeepsItsNameForTheNextStartAndASearchFindsIt)
{
    const auto keyboard = keyboardOfOwnDisplay();
    if (!keyboard)
        GTEST_SKIP() << "needs xdotool and Xvfb (scripts/setup installs them)";
    // The import waits for the detection when a screenshot is asked for, and the program then quits.
    ASSERT_EQ(run({QStringLiteral("--import"), testsupport::fixturePath(QStringLiteral("faces")),
                   QStringLiteral("--screenshot"), root + QStringLiteral("/imported.png")}),
              0);
    // The user asks for the new-tag sheet, so the name is typed there.
    {
        platform::UserDefaults settings(root + QStringLiteral("/config/Corvane/Corvane.plist"));
        settings.setBool(true, QStringLiteral("KXPrefNewTagPromptCheckBox"));
        ASSERT_TRUE(settings.synchronize());
    }
    QProcess program;
    const QString window = startAndFocus(program, *keyboard);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
    auto send = [&](const QStringList &arguments) { return keyboard->send(arguments); };
    // The faces waiting for a name, all selected; "n" offers "New Tag..." in the popup, Return takes it and the
    // new-tag sheet asks for the name; Return in the sheet is its OK.
    // The keys reach the main window in the order they are sent; only the sheet is waited for, as it comes and
    // goes as a window of its own.
    send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+t")});
    ASSERT_EQ(storedViewOnceItIs(QStringLiteral("Box Grid")), QStringLiteral("Box Grid"));
    const QStringList before = keyboard->visibleWindowsOf(program.processId());
    send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+a")});
    send({QStringLiteral("key"), QStringLiteral("n")});
    send({QStringLiteral("key"), QStringLiteral("Return")});
    QString sheet;
    ASSERT_TRUE(Keyboard::waitFor([&] {
        for (const QString &shown : keyboard->visibleWindowsOf(program.processId()))
            if (!before.contains(shown))
                sheet = shown;
        return !sheet.isEmpty() && send({QStringLiteral("getwindowfocus")}) == sheet;
    })) << "the new-tag sheet did not come with the keyboard";
    send({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("Astronaut")});
    send({QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(Keyboard::waitFor([&] { return !keyboard->visibleWindowsOf(program.processId()).contains(sheet); }))
        << "the new-tag sheet did not close";
    send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+q")});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0);

    // The next start opens the library with the name, and typing it into the search field runs to the end.
    const QString shot = root + QStringLiteral("/search.png");
    EXPECT_EQ(run({QStringLiteral("--type-search"), QStringLiteral("Astronaut"), QStringLiteral("--screenshot"), shot}),
              0);
    EXPECT_TRUE(QFileInfo(shot).isFile());

    LibraryFolders::setLibraryDir(package);
    ObjectManager::resetSharedManager();
    QString error;
    ASSERT_EQ(LibraryArchive::load(package, &error), LibraryArchive::LoadResult::Loaded) << qPrintable(error);
    ObjectManager &library = ObjectManager::sharedManager();
    ASSERT_EQ(library.tags().size(), 1);
    const TagPtr tag = library.tags().first();
    EXPECT_EQ(tag->name(), QStringLiteral("Astronaut"));
    ASSERT_EQ(library.boxes().count(), 1);
    EXPECT_TRUE((*library.boxes().begin())->isTagged());
    // The search field's condition for the name finds the one photo with her face.
    const std::optional<SearchCondition> condition = SearchSort::conditionForText(QStringLiteral("Astronaut"));
    ASSERT_TRUE(condition);
    int found = 0;
    for (const PhotoPtr &photo : library.photos())
        found += condition->matches(*photo) ? 1 : 0;
    EXPECT_EQ(found, 1);
    ObjectManager::resetSharedManager();
    LibraryFolders::setLibraryDir(QString());
}
