// The real program under the X server of the test run, with a fresh home of its own.
#include "CommandListing.h"
#include "EndToEndFixture.h"
#include "SharingDesktop.h"

#include <Box.h>
#include <Group.h>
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
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <functional>
#include <memory>
#include <optional>

namespace end_to_end_test {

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

// The user's typing, key by key, filters the photo grid: the program prints the status line it leaves, which counts
// the photos also when the search finds none.
TEST_F(EndToEndTest, TypingInTheSearchFieldFiltersThePhotoGrid)
{
    ASSERT_NO_FATAL_FAILURE(writeManagedLibrary(true));
    const struct
    {
        const char *typed, *line;
    } searches[] = {{"ann", "search \"ann\": 2 of 3 photos, 1 tag\n"}, {"zzz", "search \"zzz\": 0 of 3 photos\n"}};
    for (const auto &search : searches) {
        ASSERT_EQ(run({QStringLiteral("--type-search"), QLatin1String(search.typed), QStringLiteral("--screenshot"),
                       root + QStringLiteral("/search-%1.png").arg(QLatin1String(search.typed))}),
                  0);
        EXPECT_TRUE(output.contains(QLatin1String(search.line))) << qPrintable(output);
    }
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
    // Three landscape photos of one colour each, none the window's own: the notice that detection found no
    // faces, which may come up before the screenshot, is a green band across the window.
    const QList<QColor> colours = {QColor(230, 20, 20), QColor(200, 40, 200), QColor(30, 40, 220)};
    importColourLibrary(colours);
    if (HasFailure())
        return;

    const QString shot = root + QStringLiteral("/grid.png");
    ASSERT_EQ(run({QStringLiteral("--screenshot"), shot}), 0);
    // Taken once the grids the user sees had come to rest, not when the wait for them ran out.
    EXPECT_FALSE(errors.contains(QStringLiteral("did not come to rest"))) << qPrintable(errors);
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

using e2e::renderersOf;

bool processIsGone(qint64 pid)
{
    QFile name(QStringLiteral("/proc/%1/comm").arg(pid));
    return !name.open(QIODevice::ReadOnly) || name.readAll().trimmed() != "Reelsmith";
}

// `--show movie:PATH` exports the library's photos through Reelsmith, waits for the movie, takes the screenshot
// of the finished progress window, says the movie is written and quits; the renderer goes with it.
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
    const QString shot = root + QStringLiteral("/movie.png");

    QProcess program;
    program.setProcessEnvironment(environment());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(CORVANE_PROGRAM),
                  {QStringLiteral("--show"), QStringLiteral("movie:") + movie, QStringLiteral("--screenshot"), shot});
    ASSERT_TRUE(program.waitForStarted());
    QSet<qint64> renderers;
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < 180000 && program.state() == QProcess::Running) {
        for (const qint64 pid : renderersOf(program.processId()))
            renderers.insert(pid);
        program.waitForFinished(100);
    }
    if (program.state() == QProcess::Running) {
        program.kill();
        program.waitForFinished();
        FAIL() << "the program did not quit after the movie";
    }
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    const QString printed = QString::fromLocal8Bit(program.readAllStandardOutput());
    EXPECT_TRUE(printed.contains(QStringLiteral("movie: %1 written").arg(movie))) << qPrintable(printed);
    ASSERT_TRUE(QFileInfo::exists(movie));
    EXPECT_EQ(renderers.size(), 1);
    // The renderer ends when the program that asked for the movie has gone.
    EXPECT_TRUE(Keyboard::waitFor([&] {
        return std::all_of(renderers.begin(), renderers.end(), [](qint64 pid) { return processIsGone(pid); });
    })) << "Reelsmith is still running";

    // The screenshot shows the finished progress window (in the middle of the screen): its bar filled (the
    // style's blue highlight) over most of the window's width, not the empty bar of a window that was pictured
    // before the movie was made.
    const QImage picture = QImage(shot).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(picture.isNull());
    if (const QString keep = qEnvironmentVariable("CORVANE_KEEP_SCREENSHOTS"); !keep.isEmpty())
        picture.save(keep + QStringLiteral("/movie.png"));
    EXPECT_TRUE(printed.contains(shot));
    int longestFill = 0;
    for (int y = 0; y < picture.height(); ++y) {
        int run = 0;
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            run = c.blue() > c.red() + 80 && c.blue() > 150 ? run + 1 : 0;
            longestFill = std::max(longestFill, run);
        }
    }
    EXPECT_GE(longestFill, 300) << "no full progress bar in " << qPrintable(shot);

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

    // Without a screenshot the program quits as soon as the movie is over, here refused for its folder: with the
    // exit status of a failure.
    const QString nowhere = root + QStringLiteral("/home/None/Colours.m4v");
    EXPECT_EQ(run({QStringLiteral("--show"), QStringLiteral("movie:") + nowhere}), 1);
    EXPECT_TRUE(output.contains(QStringLiteral("movie: %1 not written").arg(nowhere))) << qPrintable(output);
    EXPECT_TRUE(output.contains(QStringLiteral("does not exist"))) << qPrintable(output);
#endif
}

// The program killed while Reelsmith renders its movie: Reelsmith notices within a few seconds, abandons the
// movie and ends, leaving no partial file.
TEST_F(EndToEndTest, KillingTheProgramMidExportEndsReelsmith)
{
#ifndef KXLIBRARY_PROGRAM
    GTEST_SKIP() << "needs the kxlibrary tool";
#else
    importColourLibrary({QColor(230, 20, 20), QColor(20, 200, 40), QColor(30, 40, 220), QColor(200, 200, 20)});
    if (HasFailure())
        return;
    const QString movies = root + QStringLiteral("/home/Movies");
    QDir().mkpath(movies);
    // A plain movie is written beside its place while it is made.
    platform::UserDefaults settings(root + QStringLiteral("/config/Corvane/Corvane.plist"));
    settings.setInteger(2, QStringLiteral("KXSavedSlideshowDevice"));
    ASSERT_TRUE(settings.synchronize());

    QProcess program;
    program.setProcessEnvironment(environment());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(CORVANE_PROGRAM),
                  {QStringLiteral("--show"), QStringLiteral("movie:") + movies + QStringLiteral("/Colours.mov")});
    ASSERT_TRUE(program.waitForStarted());
    QList<qint64> renderers;
    const bool rendering = Keyboard::waitFor([&] {
        renderers = renderersOf(program.processId());
        return !renderers.isEmpty() && !QDir(movies).entryList(QDir::Files | QDir::Hidden).isEmpty();
    });
    program.kill();
    program.waitForFinished();
    ASSERT_TRUE(rendering) << "no movie was being made";
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_TRUE(Keyboard::waitFor([&] { return processIsGone(renderers.first()); }));
    EXPECT_LT(elapsed.elapsed(), 5000);
    if (!processIsGone(renderers.first()))
        ::kill(pid_t(renderers.first()), SIGKILL);
    EXPECT_EQ(QDir(movies).entryList(QDir::Files | QDir::Hidden), QStringList());
#endif
}

TEST_F(EndToEndTest, BadOptionsAreRefused)
{
    EXPECT_EQ(run({QStringLiteral("--no-such-option")}), 2);
    EXPECT_EQ(run({QStringLiteral("--help")}), 0);
    EXPECT_TRUE(output.contains(QStringLiteral("--screenshot")));
}

// Options that only print work where there is no display and no session bus at all, as in a terminal of another
// machine; the helper programs answer them as the program does.
TEST_F(EndToEndTest, HelpAndVersionNeedNoDisplay)
{
    QProcessEnvironment bare = environment();
    for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS"})
        bare.remove(QString::fromLatin1(variable));
    const QString helpers
        = QFileInfo(QStringLiteral(CORVANE_PROGRAM)).absolutePath() + QStringLiteral("/../libexec/corvane/");
    const struct
    {
        QString program;
        QString argument;
        const char *printed;
    } rows[] = {
        {QStringLiteral(CORVANE_PROGRAM), QStringLiteral("--help"), "Usage: corvane"},
        {QStringLiteral(CORVANE_PROGRAM), QStringLiteral("--version"), "Corvane 1.0"},
        {helpers + QStringLiteral("Reelsmith"), QStringLiteral("--help"), "usage: Reelsmith"},
        {helpers + QStringLiteral("VRKCrashReporter"), QStringLiteral("--help"), "usage: VRKCrashReporter"},
        {QStringLiteral(SCREEN_GRAB_PROGRAM), QStringLiteral("--help"), "usage: screen_grab"},
#ifdef KXLIBRARY_PROGRAM
        {QStringLiteral(KXLIBRARY_PROGRAM), QStringLiteral("--help"), "usage: kxlibrary"},
#endif
    };
    for (const auto &row : rows) {
        QProcess program;
        program.setProcessEnvironment(bare);
        program.start(row.program, {row.argument});
        ASSERT_TRUE(program.waitForFinished(30000)) << qPrintable(row.program);
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << qPrintable(row.program);
        EXPECT_EQ(program.exitCode(), 0) << qPrintable(row.program);
        EXPECT_TRUE(QString::fromLocal8Bit(program.readAllStandardOutput()).startsWith(QLatin1String(row.printed)))
            << row.printed;
    }
}

// Every value of --show that the developers' page lists is named by --help too.
TEST_F(EndToEndTest, HelpNamesEveryShowValueOfTheDevelopersPage)
{
    QFile readme(testsupport::sourceRoot() + QStringLiteral("/docs/DEVELOPING.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    // The page's --show item runs from its bullet to the next option's; its values, and the names that may
    // follow their colons, are the code spans that start with a lower-case letter.
    const qsizetype start = text.indexOf(QLatin1String("- `--show WHAT`"));
    ASSERT_GE(start, 0);
    QStringList values;
    for (const QString &item : {text.mid(start, text.indexOf(QLatin1String("\n- `--"), start + 1) - start),
                                text.mid(text.indexOf(QLatin1String("- `--show fullscreen:")), 30)}) {
        static const QRegularExpression value(QStringLiteral("`(?:--show )?([a-z][A-Za-z-]*)(?::[^`]*)?`"));
        for (auto match = value.globalMatch(item); match.hasNext();)
            values << match.next().captured(1);
    }
    values.removeDuplicates();
    ASSERT_GT(values.size(), 15) << qPrintable(values.join(u' '));
    ASSERT_EQ(run({QStringLiteral("--help")}), 0);
    for (const QString &name : values)
        EXPECT_TRUE(output.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(name)))) << qPrintable(name);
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
    ASSERT_NO_FATAL_FAILURE(importFaces());
    // The user asks for the new-tag sheet, so the name is typed there.
    ASSERT_NO_FATAL_FAILURE(askForNewTagSheet());
    QProcess program;
    const QString window = startAndFocus(program, *keyboard);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
    auto send = [&](const QStringList &arguments) { return keyboard->send(arguments); };
    // The faces waiting for a name, all selected; "n" offers "New Tag..." in the popup, Return takes it and the
    // new-tag sheet asks for the name; Return in the sheet is its OK.
    // The keys reach the main window in the order they are sent; only the sheet is waited for, as it comes and
    // goes as a window of its own.
    const QString sheet = openNewTagSheetForAllFaces(program, *keyboard);
    ASSERT_FALSE(sheet.isEmpty()) << "the new-tag sheet did not come with the keyboard";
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

// The user turns a photo whose face has a name: the name stays on the face, which turns with the photo, and the
// face found again once the photo is upright again makes no second box.
TEST_F(EndToEndTest, TurningAPhotoKeepsTheNameOfItsFace)
{
    const auto keyboard = keyboardOfOwnDisplay();
    if (!keyboard)
        GTEST_SKIP() << "needs xdotool and Xvfb (scripts/setup installs them)";
#ifndef KXLIBRARY_PROGRAM
    GTEST_SKIP() << "needs the kxlibrary tool";
#else
    ASSERT_NO_FATAL_FAILURE(importFaces());
    // The astronaut's face gets its name.
    QRectF upright;
    QString boxId;
    {
        ASSERT_NO_FATAL_FAILURE(changeLibrary([&](ObjectManager &library) {
            ASSERT_EQ(library.boxes().count(), 1);
            const BoxPtr face = *library.boxes().begin();
            upright = face->faceScaleRect();
            boxId = LibraryFolders::identifierText(face->boxId());
            const TagPtr tag = Tag::createWithBoxes({face});
            tag->setName(QStringLiteral("Astronaut"));
            library.addTagToLibrary(tag);
        }));
    }
    // Every photo selected in the photo grid, Ctrl+R turned `turns` times, and Ctrl+Z once when asked; the
    // program waits for the detection that follows and quits.
    auto turn = [&](int turns, bool undoAfter = false) {
        QProcess program;
        const QString window = startAndFocus(program, *keyboard);
        ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
        keyboard->send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+a")});
        for (int i = 0; i < turns; ++i)
            keyboard->send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+r")});
        if (undoAfter)
            keyboard->send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+z")});
        QThread::sleep(8);
        keyboard->send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+q")});
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitCode(), 0);
    };
    auto dump = [&] {
        QProcess tool;
        tool.setProcessEnvironment(environment());
        tool.start(QStringLiteral(KXLIBRARY_PROGRAM), {QStringLiteral("dump"), package});
        EXPECT_TRUE(tool.waitForFinished(60000));
        return QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n');
    };
    auto lineOf = [](const QStringList &lines, const QString &start) {
        for (const QString &line : lines)
            if (line.startsWith(start))
                return line;
        return QString();
    };

    // A turn taken back at once with one undo: the photo stands as before, with its named face where it was.
    ASSERT_NO_FATAL_FAILURE(turn(1, true));
    QStringList lines = dump();
    const QString tagLine = lineOf(lines, QStringLiteral("tag|"));
    ASSERT_TRUE(tagLine.endsWith(QStringLiteral("|Astronaut"))) << qPrintable(lines.join(u'\n'));
    const QString tagId = tagLine.section(u'|', 1, 1);
    QString boxLine = lineOf(lines, QStringLiteral("box|") + boxId + u'|');
    ASSERT_FALSE(boxLine.isEmpty()) << qPrintable(lines.join(u'\n'));
    const QString photoStart = QStringLiteral("photo|") + boxLine.section(u'|', 3, 3) + u'|';
    // Every photo of the selection turned back, not only the last.
    for (const QString &line : lines.filter(QRegularExpression(QStringLiteral("^photo\\|"))))
        EXPECT_EQ(line.section(u'|', 6, 6), QStringLiteral("0")) << qPrintable(line);
    EXPECT_EQ(boxLine.section(u'|', 4, 4), tagId);
    const QStringList undone = boxLine.section(u'|', 2, 2).split(u' ');
    ASSERT_EQ(undone.size(), 4);
    EXPECT_NEAR(undone[0].toDouble(), upright.x(), 1e-3);
    EXPECT_NEAR(undone[1].toDouble(), upright.y(), 1e-3);

    ASSERT_NO_FATAL_FAILURE(turn(1));
    lines = dump();
    // The turned photo still carries the name, so a search for it still finds the photo.
    const QString photoLine = lineOf(lines, photoStart);
    EXPECT_EQ(photoLine.section(u'|', 6, 6), QStringLiteral("1")) << qPrintable(photoLine);
    {
        LibraryFolders::setLibraryDir(package);
        ObjectManager::resetSharedManager();
        QString error;
        ASSERT_EQ(LibraryArchive::load(package, &error), LibraryArchive::LoadResult::Loaded) << qPrintable(error);
        const std::optional<SearchCondition> condition = SearchSort::conditionForText(QStringLiteral("Astronaut"));
        ASSERT_TRUE(condition);
        int found = 0;
        for (const PhotoPtr &photo : ObjectManager::sharedManager().photos())
            found += condition->matches(*photo) ? 1 : 0;
        EXPECT_EQ(found, 1);
        ObjectManager::resetSharedManager();
        LibraryFolders::setLibraryDir(QString());
    }
    boxLine = lineOf(lines, QStringLiteral("box|") + boxId + u'|');
    ASSERT_FALSE(boxLine.isEmpty()) << qPrintable(lines.join(u'\n'));
    EXPECT_EQ(boxLine.section(u'|', 4, 4), tagId);
    // Turned clockwise: the face's left edge is now its top.
    const QStringList turned = boxLine.section(u'|', 2, 2).split(u' ');
    ASSERT_EQ(turned.size(), 4);
    EXPECT_NEAR(turned[0].toDouble(), 1.0 - upright.y() - upright.height(), 1e-3);
    EXPECT_NEAR(turned[1].toDouble(), upright.x(), 1e-3);

    // Three more turns bring the photo upright; the detection finds the face where the named box is.
    ASSERT_NO_FATAL_FAILURE(turn(3));
    lines = dump();
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^box\\|"))).size(), 1) << qPrintable(lines.join(u'\n'));
    boxLine = lineOf(lines, QStringLiteral("box|") + boxId + u'|');
    ASSERT_FALSE(boxLine.isEmpty()) << qPrintable(lines.join(u'\n'));
    EXPECT_EQ(boxLine.section(u'|', 4, 4), tagId);
    const QStringList back = boxLine.section(u'|', 2, 2).split(u' ');
    ASSERT_EQ(back.size(), 4);
    EXPECT_NEAR(back[0].toDouble(), upright.x(), 1e-3);
    EXPECT_NEAR(back[1].toDouble(), upright.y(), 1e-3);
#endif
}

// The windows of the Tags menu and the help come up in the program on a library of three people, two of them on the
// speed dial and a third slot naming a tag that is gone.
TEST_F(EndToEndTest, TheTagWindowsAndTheHelpShowInTheProgram)
{
    ASSERT_NO_FATAL_FAILURE(writeManagedLibrary(true));
    {
        QVariantList dial(9, qint64(-1));
        ASSERT_NO_FATAL_FAILURE(changeLibrary([&](ObjectManager &library) {
            dial[0] = library.tags().first()->tagId();
            for (const char *name : {"Bea", "Carl"}) {
                const TagPtr tag = Tag::create();
                tag->setName(QLatin1String(name));
                library.addTagToLibrary(tag);
                dial[dial.indexOf(qint64(-1))] = tag->tagId();
            }
            dial[4] = 987654.0; // a tag deleted since
            const GroupPtr family = Group::createWithName(QStringLiteral("Family"));
            library.addGroupToLibrary(family);
            library.tags().first()->setGroups({family});
        }));
        platform::UserDefaults settings(root + QStringLiteral("/config/Corvane/Corvane.plist"));
        settings.setObject(dial, QStringLiteral("SD_TagIds"));
        ASSERT_TRUE(settings.synchronize());
    }
    for (const char *what : {"speed-dial", "tag-groups", "help", "help:/help/desktop/no-such-page/"}) {
        SCOPED_TRACE(what);
        const QString shot = root + u'/' + QString::fromLatin1(what).replace(u'/', u'_') + QStringLiteral(".png");
        ASSERT_EQ(run({QStringLiteral("--show"), QLatin1String(what), QStringLiteral("--screenshot"), shot}), 0);
        const QImage picture(shot);
        ASSERT_FALSE(picture.isNull());
        // Kept for a look when asked for (the run's folders go when it ends).
        if (const QString keep = qEnvironmentVariable("CORVANE_KEEP_SCREENSHOTS"); !keep.isEmpty())
            QFile::copy(shot, keep + u'/' + QFileInfo(shot).fileName());
    }
}

// The keys of the new windows, pressed as the user presses them: F1 opens the help and Escape closes it, Ctrl+G opens
// the tag groups sheet and Return (its Done) closes it, Ctrl+K opens the speed dial and Ctrl+W puts it away.
TEST_F(EndToEndTest, TheWindowsOfTheMenusOpenAndCloseByTheirKeys)
{
    const auto keyboard = keyboardOfOwnDisplay();
    if (!keyboard)
        GTEST_SKIP() << "needs xdotool and Xvfb (scripts/setup installs them)";
    ASSERT_NO_FATAL_FAILURE(writeManagedLibrary(true));
    QProcess program;
    const QString mainWindow = startAndFocus(program, *keyboard);
    ASSERT_FALSE(mainWindow.isEmpty()) << "the main window did not show";
    auto send = [&](const QStringList &arguments) { return keyboard->send(arguments); };
    auto shown = [&](const QString &title) {
        return !send({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), title})
                    .isEmpty();
    };
    auto press = [&](const QString &window, const QString &keys) {
        send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
    };
    const struct
    {
        const char *opening;
        const char *title;
        const char *closing;
    } rows[] = {
        {"F1", "^Corvane Help", "Escape"},
        {"ctrl+g", "^Tag Groups$", "Return"},
        {"ctrl+k", "^Speed Dial$", "ctrl+w"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.title);
        press(mainWindow, QLatin1String(row.opening));
        const QString window = keyboard->findWindow(QLatin1String(row.title));
        ASSERT_FALSE(window.isEmpty()) << "did not open";
        press(window, QLatin1String(row.closing));
        EXPECT_TRUE(Keyboard::waitFor([&] { return !shown(QLatin1String(row.title)); })) << "did not close";
    }
    press(mainWindow, QStringLiteral("ctrl+q"));
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0);
}

// ---- Sharing: the program against the loopback stand-in of the photo web service

#ifdef STANDIN_PROGRAM

const QString SharingAccount = QStringLiteral("anna@example.org");
const QString SharingPassword = QStringLiteral("secret-word");

using e2e::PrivateKeyring;
using e2e::Standin;

// Whether the wanted commands come in this order among the others.
bool inOrder(const QStringList &commands, const QStringList &wanted)
{
    qsizetype at = 0;
    for (const QString &command : wanted) {
        at = commands.indexOf(command, at);
        if (at < 0)
            return false;
        ++at;
    }
    return true;
}

// The tag icons a tray shows in its first row of slots on the screen: groups of columns that a light run as tall
// as most of an icon crosses. An empty slot's dashed outline and the empty tray's text make short runs only.
int trayIcons(const QImage &screen, const QRect &tray)
{
    constexpr int IconRun = 28;
    constexpr int IconWidth = 20;
    constexpr int Slot = 48;
    int icons = 0;
    int width = 0;
    for (int x = tray.left(); x <= tray.right() + 1; ++x) {
        int run = 0;
        int longest = 0;
        for (int y = tray.top(); x <= tray.right() && y <= std::min(tray.bottom(), tray.top() + Slot); ++y) {
            run = qGray(screen.pixel(x, y)) > 60 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        if (longest >= IconRun) {
            ++width;
        } else {
            icons += width >= IconWidth ? 1 : 0;
            width = 0;
        }
    }
    return icons;
}

class SharingEndToEndTest : public EndToEndTest
{
protected:
    // The service's address and the program's key and secret, written where a user writes them: the settings.
    void setUpService(const Standin &standin)
    {
        platform::UserDefaults settings(root + QStringLiteral("/config/Corvane/Corvane.plist"));
        settings.setObject(standin.endpoint(), QStringLiteral("VRKServiceEndpoint"));
        settings.setObject(QStringLiteral("standin-api-key"), QStringLiteral("VRKServiceAPIKey"));
        settings.setObject(QStringLiteral("standin-signing-secret"), QStringLiteral("VRKServiceSigningSecret"));
        ASSERT_TRUE(settings.synchronize());
    }

    // Two pictures of one face: the fixture and its mirror image.
    QString writeFacePictures()
    {
        const QString folder = root + QStringLiteral("/home/Pictures/Faces");
        QDir().mkpath(folder);
        const QImage face(testsupport::fixturePath(QStringLiteral("faces")) + QStringLiteral("/astronaut.png"));
        face.save(folder + QStringLiteral("/astronaut.png"));
        face.mirrored(true, false).save(folder + QStringLiteral("/astronaut-mirrored.png"));
        return folder;
    }

    // Where every sharing run begins: the stand-in with the account, the settings naming it and a keyring for the
    // account's password, on a display of the test's own.
    void startTheService()
    {
        keyboard = keyboardOfOwnDisplay();
        if (!keyboard)
            GTEST_SKIP() << "needs xdotool and Xvfb (scripts/setup installs them)";
        keyring = std::make_unique<PrivateKeyring>(environment());
        if (keyring->address().isEmpty())
            GTEST_SKIP() << "needs gnome-keyring-daemon, dbus-daemon and dbus-send (scripts/setup installs them)";
        sessionBus = keyring->address();
        standin
            = std::make_unique<Standin>(root + QStringLiteral("/standin.log"), SharingAccount + u':' + SharingPassword);
        ASSERT_NE(standin->port(), 0) << "the stand-in did not start";
        ASSERT_NO_FATAL_FAILURE(setUpService(*standin));
    }

    // The account signed in from the command line on the library there is: the password goes to the keyring.
    void signIn()
    {
        ASSERT_EQ(runWithInput({QStringLiteral("--sign-in"), SharingAccount}, SharingPassword.toUtf8() + '\n'), 0)
            << qPrintable(output);
        EXPECT_TRUE(output.contains(QStringLiteral("sharing: signed in as ") + SharingAccount)) << qPrintable(output);
    }

    // The service started, and the library with the two photos of one face, signed in from the command line, both
    // faces named in the new-tag sheet with an address and auto-sharing on.
    void signInAndNameTheFaces()
    {
        ASSERT_NO_FATAL_FAILURE(startTheService());
        if (IsSkipped())
            return;
        ASSERT_NO_FATAL_FAILURE(askForNewTagSheet());

        ASSERT_EQ(run({QStringLiteral("--import"), writeFacePictures(), QStringLiteral("--screenshot"),
                       root + QStringLiteral("/imported.png")}),
                  0);
        ASSERT_NO_FATAL_FAILURE(signIn());

        // Both faces named at once in the new-tag sheet: the name, then (past the groups) the address, and the
        // person's photos shared automatically.
        {
            QProcess program;
            const QString window = startAndFocus(program, *keyboard);
            ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
            auto send = [&](const QStringList &arguments) { return keyboard->send(arguments); };
            const QString sheet = openNewTagSheetForAllFaces(program, *keyboard);
            ASSERT_FALSE(sheet.isEmpty()) << "the new-tag sheet did not come with the keyboard";
            const auto type = [&](const QString &text) {
                send({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
            };
            type(QStringLiteral("Astronaut"));
            for (const char *key : {"Tab", "Tab"})
                send({QStringLiteral("key"), QLatin1String(key)});
            type(QStringLiteral("astro@example.org"));
            // Past the person box (on for a face) to the auto-share box.
            for (const char *key : {"Tab", "Tab", "space", "Return"})
                send({QStringLiteral("key"), QLatin1String(key)});
            ASSERT_TRUE(Keyboard::waitFor([&] {
                return !keyboard->visibleWindowsOf(program.processId()).contains(sheet);
            })) << "the new-tag sheet did not close";
            send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
            send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+q")});
            ASSERT_TRUE(program.waitForFinished(60000));
            EXPECT_EQ(program.exitCode(), 0);
        }
    }

    // The photo grid's first photo shared with a friend through the tray, as --share does it.
    void shareFirstPhotoWithAFriend()
    {
        // The first photo shared with a friend through the tray: uploaded with its face, its tag and its person,
        // then shared.
        const QString shot = root + QStringLiteral("/shared.png");
        ASSERT_EQ(
            run({QStringLiteral("--share"), QStringLiteral("1:bob@example.org"), QStringLiteral("--screenshot"), shot}),
            0)
            << qPrintable(output) << qPrintable(standin->requests().join(u'\n'));
        EXPECT_TRUE(output.contains(QStringLiteral("sharing: 1 photo sent to bob@example.org\n")))
            << qPrintable(output);
        EXPECT_TRUE(QFileInfo(shot).isFile());
        if (qEnvironmentVariableIsSet("CORVANE_KEEP_SCREENSHOTS"))
            QFile::copy(shot, qEnvironmentVariable("CORVANE_KEEP_SCREENSHOTS") + QStringLiteral("/shared.png"));
        manual = standin->commands();
        EXPECT_TRUE(inOrder(manual,
                            {QStringLiteral("media.upload"), QStringLiteral("media.create_bounding_box"),
                             QStringLiteral("tag.create"), QStringLiteral("tag.add_person"),
                             QStringLiteral("media.share_with_emails")}))
            << qPrintable(manual.join(u' '));
    }

    std::optional<Keyboard> keyboard;
    std::unique_ptr<PrivateKeyring> keyring;
    std::unique_ptr<Standin> standin;
    QStringList manual;
};

// A new user's way to share: signed in, the faces found and named with an address, and a photo shared with a
// friend through the tray: the service gets the photo, its face, its tag and its person, then the share.
TEST_F(SharingEndToEndTest, APhotoSharedThroughTheTrayReachesTheServiceWithItsFaceTagAndPerson)
{
    ASSERT_NO_FATAL_FAILURE(signInAndNameTheFaces());
    if (IsSkipped())
        return;
    shareFirstPhotoWithAFriend();
}

// Signing in from the command line while the stored account's own sign-in is under way at start-up, and
// sharing in the same run: one sign-in reaches the service, and no failure is reported beside the share.
TEST_F(SharingEndToEndTest, ASignInUnderWayAtStartUpIsNotStartedTwice)
{
    ASSERT_NO_FATAL_FAILURE(signInAndNameTheFaces());
    if (IsSkipped())
        return;
    const qsizetype before = standin->commands().size();
    ASSERT_EQ(runWithInput({QStringLiteral("--sign-in"), SharingAccount, QStringLiteral("--share"),
                            QStringLiteral("1:bob@example.org")},
                           SharingPassword.toUtf8() + '\n'),
              0)
        << qPrintable(output);
    EXPECT_TRUE(output.contains(QStringLiteral("sharing: signed in as ") + SharingAccount)) << qPrintable(output);
    EXPECT_TRUE(output.contains(QStringLiteral("sharing: 1 photo sent to bob@example.org\n"))) << qPrintable(output);
    EXPECT_FALSE(output.contains(QStringLiteral("failed"))) << qPrintable(output);
    const QStringList sent = standin->commands().mid(before);
    for (const char *command : {"auth.request_ticket", "auth.authenticate_user", "auth.redeem_ticket"})
        EXPECT_EQ(sent.count(QLatin1String(command)), 1) << command << ": " << qPrintable(sent.join(u' '));
}

// The person's other photo goes out on its own once its embargo has passed, in a later run than the one that
// put the person's tag on the service: the tag is refreshed and the photo reaches its share.
TEST_F(SharingEndToEndTest, ANamedPersonsOtherPhotoFollowsOnItsOwnAfterTheEmbargo)
{
    {
        // The user has turned automatic sharing on.
        platform::UserDefaults settings(root + QStringLiteral("/config/Corvane/Corvane.plist"));
        settings.setBool(true, QStringLiteral("KXPrefGlobalAutoshareCheckBox"));
        ASSERT_TRUE(settings.synchronize());
    }
    ASSERT_NO_FATAL_FAILURE(signInAndNameTheFaces());
    if (IsSkipped())
        return;
    ASSERT_NO_FATAL_FAILURE(shareFirstPhotoWithAFriend());
    // The person's other photo goes out on its own once it has been left alone for a minute; the program
    // checks every half minute.
    QProcess program;
    const QString window = startAndFocus(program, *keyboard);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
    const auto uploads = [&] { return standin->commands().count(QStringLiteral("media.upload")); };
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < 150000
           && (uploads() < 2
               || !inOrder(standin->commands().mid(manual.size()),
                           {
                               QStringLiteral("media.upload"),
                               QStringLiteral("media.share_with_emails"),
                           })))
        QThread::msleep(200);
    keyboard->send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    keyboard->send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+q")});
    EXPECT_TRUE(program.waitForFinished(60000));
    const QStringList automatic = standin->commands().mid(manual.size());
    EXPECT_EQ(uploads(), 2) << qPrintable(automatic.join(u' '));
    EXPECT_TRUE(inOrder(automatic,
                        {QStringLiteral("media.upload"), QStringLiteral("media.create_bounding_box"),
                         QStringLiteral("tag.get_info"), QStringLiteral("media.share_with_emails")}))
        << qPrintable(automatic.join(u' '));
    EXPECT_FALSE(automatic.contains(QStringLiteral("tag.create"))) << "the person's tag was made again";
}

// The tray as the user fills it: two people of the selected photo and a typed address. The picture is looked at.
TEST_F(SharingEndToEndTest, TheOpenTrayShowsItsPeopleAndTheTypedAddress)
{
    ASSERT_NO_FATAL_FAILURE(writeManagedLibrary(true));
    // A second person on the first photo, and sharing on as after a sign-in.
    {
        ASSERT_NO_FATAL_FAILURE(changeLibrary([&](ObjectManager &library) {
            const TagPtr bruno = Tag::create();
            bruno->setName(QStringLiteral("Bruno"));
            bruno->setEmails({QStringLiteral("bruno@example.org")});
            library.addTagToLibrary(bruno);
            for (const TagPtr &tag : library.tags())
                tag->setPerson(true);
            const QList<PhotoPtr> photos = library.photos().allObjects();
            for (const PhotoPtr &photo : photos)
                if (photo->tags().isEmpty() == false)
                    library.addTagToPhoto(bruno, photo);
        }));
        platform::UserDefaults settings(root + QStringLiteral("/config/Corvane/Corvane.plist"));
        settings.setBool(true, QStringLiteral("KXCSEnableSharingCheckBox"));
        ASSERT_TRUE(settings.synchronize());
    }
    const QString shot = root + QStringLiteral("/tray.png");
    ASSERT_EQ(run({QStringLiteral("--show"), QStringLiteral("share-tray:carla@example.org"),
                   QStringLiteral("--screenshot"), shot}),
              0);
    const QImage picture(shot);
    ASSERT_FALSE(picture.isNull());
    if (qEnvironmentVariableIsSet("CORVANE_KEEP_SCREENSHOTS"))
        picture.save(qEnvironmentVariable("CORVANE_KEEP_SCREENSHOTS") + QStringLiteral("/share-tray.png"));
    // The tray is open: its e-mail field, a long white band, lies across the lower half of the photos' column.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    int fieldRows = 0;
    for (int y = rgb.height() / 2; y < rgb.height(); ++y) {
        int run = 0, longest = 0;
        for (int x = 0; x < rgb.width() / 2; ++x) {
            const QColor c = rgb.pixelColor(x, y);
            run = c.red() > 225 && c.green() > 225 && c.blue() > 225 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        fieldRows += longest > rgb.width() / 4 ? 1 : 0;
    }
    EXPECT_GE(fieldRows, 10) << "no e-mail field: the tray did not open";
}

// The share tray worked with the mouse: opened with the bottom strip's share button, a person dragged in from the
// tag grid, emptied with Clear, given the people of the selected photo with Quick Add, the person dropped in
// again, and Share: the service gets the photo shared with both. Opened again with another person in it, Cancel
// closes it and nothing more reaches the service.
TEST_F(SharingEndToEndTest, ATagDroppedOnTheShareTrayIsSharedWithAndItsButtonsWorkByMouse)
{
    ASSERT_NO_FATAL_FAILURE(startTheService());
    if (IsSkipped())
        return;
    // Anton and Bruno on no photo, Carla on every photo, in the tag grid in this order; nobody is shared with
    // automatically, so only the tray sends anything.
    const QString anton = QStringLiteral("anton@example.org");
    const QString bruno = QStringLiteral("bruno@example.org");
    const QString carla = QStringLiteral("carla@example.org");
    ASSERT_NO_FATAL_FAILURE(writeManagedLibrary());
    ASSERT_NO_FATAL_FAILURE(changeLibrary([&](ObjectManager &library) {
        for (const QString &address : {anton, bruno, carla}) {
            const TagPtr person = Tag::create();
            QString name = address.section(u'@', 0, 0);
            name[0] = name[0].toUpper();
            person->setName(name);
            person->setPerson(true);
            person->setEmails({address});
            library.addTagToLibrary(person);
            if (address == carla)
                for (const PhotoPtr &photo : library.photos().allObjects())
                    library.addTagToPhoto(person, photo);
        }
    }));
    ASSERT_NO_FATAL_FAILURE(signIn());

    QProcess program;
    program.setProcessEnvironment(environment());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(CORVANE_PROGRAM), {QStringLiteral("--show"), QStringLiteral("commands:photos")});
    ASSERT_TRUE(program.waitForStarted());
    e2e::CommandListing listing;
    ASSERT_TRUE(listing.readToEnd(program)) << "the program listed nothing";
    const QString window = keyboard->findWindow(QStringLiteral("^Corvane$"));
    ASSERT_FALSE(window.isEmpty());
    auto send = [&](const QStringList &arguments) { return keyboard->send(arguments); };
    const auto place = [&](const char *name) {
        const QString key = QLatin1String(name);
        return listing.cells.contains(key) ? listing.cells.value(key) : listing.buttons.value(key);
    };
    const auto click = [&](const char *name) {
        const QPoint at = place(name).center();
        keyboard->movePointer(at.x(), at.y());
        send({QStringLiteral("click"), QStringLiteral("1")});
    };
    const auto dragOntoTray
        = [&](const char *tag) { keyboard->drag(place(tag).center(), place("share-tray").center()); };
    // Whether the open tray comes to show the wanted number of people; the screen is kept when asked for.
    const auto trayShows = [&](int wanted, const QString &shot) {
        int seen = -1;
        const bool came = Keyboard::waitFor([&] {
            seen = trayIcons(grabScreen(), place("share-tray"));
            return seen == wanted;
        });
        if (const QString keep = qEnvironmentVariable("CORVANE_KEEP_SCREENSHOTS"); !keep.isEmpty())
            grabScreen(keep + QStringLiteral("/share-tray-") + shot + QStringLiteral(".png"));
        return came ? ::testing::AssertionSuccess()
                    : ::testing::AssertionFailure() << "the tray shows " << seen << " people, not " << wanted;
    };
    // The tray is listed again, where everything is, once it has opened or closed and any share is over.
    constexpr int ShareLimitMs = 180000;
    const auto trayIs = [&](bool open) { return listing.readUntilShareTrayIs(open, program, ShareLimitMs); };
    const auto shares
        = [&] { return standin->requests().filter(QRegularExpression(QStringLiteral("^media\\.share_with_emails "))); };

    // The first photo selected, and the share button: the tray opens, empty.
    for (const char *name : {"photo-grid", "tag-grid", "tag-grid-2", "shareButton"})
        ASSERT_FALSE(place(name).isEmpty()) << name;
    click("photo-grid");
    click("shareButton");
    ASSERT_TRUE(trayIs(true)) << "the share button did not open the tray";
    ASSERT_FALSE(place("share-tray").isEmpty());
    EXPECT_TRUE(trayShows(0, QStringLiteral("opened")));

    // Bruno dragged onto the tray; Clear empties it.
    dragOntoTray("tag-grid-2");
    EXPECT_TRUE(trayShows(1, QStringLiteral("dropped")));
    click("shareClearButton");
    EXPECT_TRUE(trayShows(0, QStringLiteral("cleared")));

    // Quick Add's menu, and its first item, the people in the selected photo: Carla. The item is clicked: keys sent
    // as the menu first shows may still reach the main window. Then Bruno dropped in beside her.
    const QStringList withoutMenu = keyboard->visibleWindowsOf(program.processId());
    click("shareQuickAddButton");
    QString menu;
    ASSERT_TRUE(Keyboard::waitFor([&] {
        for (const QString &shown : keyboard->visibleWindowsOf(program.processId()))
            if (!withoutMenu.contains(shown))
                menu = shown;
        return !menu.isEmpty();
    })) << "the quick-add menu did not open";
    QMap<QString, int> menuPlace;
    for (const QString &line :
         send({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), menu}).split(u'\n'))
        menuPlace.insert(line.section(u'=', 0, 0), line.section(u'=', 1).toInt());
    if (const QString keep = qEnvironmentVariable("CORVANE_KEEP_SCREENSHOTS"); !keep.isEmpty())
        grabScreen(keep + QStringLiteral("/share-tray-quick-add-menu.png"));
    // Its three items, with no groups in the library: the people in the selected photos, in the visual search, and
    // everyone.
    keyboard->movePointer(menuPlace.value(QStringLiteral("X")) + menuPlace.value(QStringLiteral("WIDTH")) / 2,
                          menuPlace.value(QStringLiteral("Y")) + menuPlace.value(QStringLiteral("HEIGHT")) / 6);
    send({QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_TRUE(trayShows(1, QStringLiteral("quick-added")));
    dragOntoTray("tag-grid-2");
    EXPECT_TRUE(trayShows(2, QStringLiteral("both")));

    // Share: the tray closes, and the service gets the selected photo, shared with both.
    click("shareSendButton");
    ASSERT_TRUE(trayIs(false)) << "Share did not close the tray";
    EXPECT_TRUE(Keyboard::waitFor([&] { return !shares().isEmpty(); }));
    ASSERT_EQ(shares().size(), 1) << qPrintable(standin->requests().join(u'\n'));
    QStringList sentTo = shares().first().section(u' ', 2).split(u',');
    sentTo.sort();
    EXPECT_EQ(sentTo, (QStringList {bruno, carla})) << qPrintable(shares().first());
    EXPECT_EQ(standin->commands().count(QStringLiteral("media.upload")), 1);

    // Opened again, empty after the share; Anton dragged in, and Cancel closes the tray.
    click("shareButton");
    ASSERT_TRUE(trayIs(true)) << "the share button did not open the tray again";
    EXPECT_TRUE(trayShows(0, QStringLiteral("reopened")));
    dragOntoTray("tag-grid");
    EXPECT_TRUE(trayShows(1, QStringLiteral("before-cancel")));
    click("shareCancelButton");
    ASSERT_TRUE(trayIs(false)) << "Cancel did not close the tray";

    // A share under way is finished before the program quits: nothing more went out, to Anton or anyone.
    send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+q")});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(shares().size(), 1) << qPrintable(shares().join(u'\n'));
    EXPECT_EQ(standin->requests().filter(anton).size(), 0) << qPrintable(standin->requests().join(u'\n'));
}
#endif

// The photo grid's Delete key, Rotate (Ctrl+R) in the single-photo view and the bottom strip's trash button,
// typed and clicked into the real window; what they did is read from the library the program leaves.
TEST_F(EndToEndTest, TheDeleteKeyTrashesCtrlRRotatesInTheSinglePhotoViewAndTheTrashButtonOpensTheTrash)
{
    const auto keyboard = keyboardOfOwnDisplay();
    if (!keyboard)
        GTEST_SKIP() << "needs xdotool and Xvfb (scripts/setup installs them)";
    ASSERT_NO_FATAL_FAILURE(writeManagedLibrary());
    // The trash button's place in the strip along the window's foot follows the left column: the first light
    // pixel of the strip's middle line, in a picture of the same window.
    const QString shot = root + QStringLiteral("/strip.png");
    ASSERT_EQ(run({QStringLiteral("--screenshot"), shot}), 0);
    const QImage screen = QImage(shot).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(screen.isNull());

    QProcess program;
    const QString window = startAndFocus(program, *keyboard);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
    auto send = [&](const QStringList &arguments) { return keyboard->send(arguments); };
    auto key = [&](const QString &name) { send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), name}); };
    ASSERT_EQ(storedViewOnceItIs(QStringLiteral("Photo Grid")), QStringLiteral("Photo Grid"));

    // The first photo selected and deleted with the Delete key (not Backspace).
    key(QStringLiteral("Right"));
    key(QStringLiteral("Delete"));
    // The next one opened on its own and turned a quarter clockwise, then back to the grid.
    key(QStringLiteral("Right"));
    key(QStringLiteral("space"));
    ASSERT_EQ(storedViewOnceItIs(QStringLiteral("Photo Single")), QStringLiteral("Photo Single"));
    key(QStringLiteral("ctrl+r"));
    key(QStringLiteral("Escape"));
    ASSERT_EQ(storedViewOnceItIs(QStringLiteral("Photo Grid")), QStringLiteral("Photo Grid"));

    QMap<QString, int> place;
    for (const QString &line :
         send({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window}).split(u'\n'))
        place.insert(line.section(u'=', 0, 0), line.section(u'=', 1).toInt());
    const int y = place.value(QStringLiteral("Y")) + place.value(QStringLiteral("HEIGHT")) - 16;
    int trashX = -1;
    for (int x = place.value(QStringLiteral("X")); x < screen.width() / 2 && trashX < 0; ++x)
        if (qGray(screen.pixel(x, y)) > 150)
            trashX = x + 4;
    ASSERT_GT(trashX, 0) << "no trash button in the strip";
    keyboard->movePointer(trashX, y);
    send({QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_EQ(storedViewOnceItIs(QStringLiteral("Trash")), QStringLiteral("Trash"));

    key(QStringLiteral("ctrl+q"));
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0);

    LibraryFolders::setLibraryDir(package);
    ObjectManager::resetSharedManager();
    QString error;
    ASSERT_EQ(LibraryArchive::load(package, &error), LibraryArchive::LoadResult::Loaded) << qPrintable(error);
    ObjectManager &library = ObjectManager::sharedManager();
    EXPECT_EQ(library.trash().count(), 1);
    EXPECT_EQ(library.photos().count(), 2);
    int turned = 0;
    for (const PhotoPtr &photo : library.photos())
        turned += photo->rotation() != 0 ? 1 : 0;
    EXPECT_EQ(turned, 1);
    ObjectManager::resetSharedManager();
    LibraryFolders::setLibraryDir(QString());
}

} // namespace end_to_end_test
