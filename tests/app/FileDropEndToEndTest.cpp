// Files and folders dragged from another program onto the main window, through the X server's drag and drop:
// the photo grid of a library and the welcome view of a new one import them; a drop while an import runs is
// refused. The drags start in a small program of the tests, as from a file manager.
#include "EndToEndFixture.h"

#include <KXStringAdditions.h>

#include <QElapsedTimer>
#include <QMap>
#include <QSet>
#include <QUrl>

#include <fcntl.h>
#include <unistd.h>

namespace file_drop_e2e {

using e2e::Keyboard;

const QColor Red(230, 20, 20), Green(20, 200, 40), Blue(30, 40, 230), Orange(240, 160, 20);
// Enough small pictures that their import lasts well beyond one drag.
constexpr int ManyPictures = 2500;

// Whether a pixel is near the colour (the grid draws thumbnails, so a little off).
bool near(QRgb pixel, const QColor &colour)
{
    return std::abs(qRed(pixel) - colour.red()) < 40 && std::abs(qGreen(pixel) - colour.green()) < 40
        && std::abs(qBlue(pixel) - colour.blue()) < 40;
}

// Whether a block of at least 20 x 20 pixels of the colour shows inside the rectangle of the screen.
bool showsColour(const QImage &screen, const QRect &area, const QColor &colour)
{
    const QRect inside = area.intersected(screen.rect());
    for (int y = inside.top(); y + 20 <= inside.bottom(); y += 4)
        for (int x = inside.left(); x + 20 <= inside.right(); x += 4)
            if (near(screen.pixel(x, y), colour) && near(screen.pixel(x + 19, y), colour)
                && near(screen.pixel(x, y + 19), colour) && near(screen.pixel(x + 19, y + 19), colour))
                return true;
    return false;
}

// Under the window manager of the test's parameter ("none" for none), on a display of the test's own.
class FileDropEndToEndTest : public e2e::WindowManagerTest
{
protected:
    void TearDown() override
    {
        stopAll({&program, &source});
        WindowManagerTest::TearDown();
    }

    QString writePicture(const QString &path, const QColor &colour) const
    {
        QDir().mkpath(QFileInfo(path).path());
        QImage image(320, 240, QImage::Format_RGB32);
        image.fill(colour);
        EXPECT_TRUE(image.save(path, "JPEG", 95));
        return path;
    }

    QRect geometry(const QString &window) const
    {
        QMap<QString, int> place;
        for (const QString &line :
             keyboard->send({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window}).split(u'\n'))
            place.insert(line.section(u'=', 0, 0), line.section(u'=', 1).toInt());
        return QRect(place.value(QStringLiteral("X")), place.value(QStringLiteral("Y")),
                     place.value(QStringLiteral("WIDTH")), place.value(QStringLiteral("HEIGHT")));
    }

    // Starts the program and waits for its main window; the place on the screen where its main view lies.
    QRect startProgram()
    {
        mainWindow = startAndFocus(program, *keyboard);
        if (mainWindow.isEmpty())
            return {};
        // The main view fills the left column, below the bar over it and above the strip below it.
        const QRect window = geometry(mainWindow);
        return QRect(window.x() + 40, window.y() + window.height() / 4, window.width() / 2 - 60, window.height() / 2);
    }

    // Starts the drag source with the files, in place of the one before; answers its window, over the program's in
    // the screen's top left corner, or empty when it did not come.
    QString startSource(const QStringList &files)
    {
        stopAll({&source});
        sourceOutput.clear();
        source.setProcessEnvironment(environment());
        source.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        source.start(QStringLiteral(FILE_DRAG_SOURCE_PROGRAM), files);
        if (!source.waitForStarted() || !waitForSource(QStringLiteral("ready\n")))
            return {};
        QString window;
        Keyboard::waitFor([&] {
            window = keyboard->visibleWindowsOf(source.processId()).value(0);
            return !window.isEmpty();
        });
        if (window.isEmpty())
            return {};
        // A window manager may place it anywhere, and move it in its own time.
        keyboard->send({QStringLiteral("windowmove"), window, QStringLiteral("0"), QStringLiteral("0")});
        keyboard->send({QStringLiteral("windowraise"), window});
        // The file manager is the program in front when a person starts a drag from it.
        if (std::string(GetParam()) != "none")
            keyboard->send({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
        const bool placed = Keyboard::waitFor([&] {
            const QRect place = geometry(window);
            return place.x() < 20 && place.y() < 60;
        });
        return placed ? window : QString();
    }

    // Reads what the source wrote until the text is among it; answers whether it came.
    bool waitForSource(const QString &text)
    {
        return Keyboard::waitFor([&] {
            source.waitForReadyRead(100);
            sourceOutput += QString::fromUtf8(source.readAllStandardOutput());
            return sourceOutput.contains(text);
        });
    }

    // Presses in the source's window and waits until the drag is under way there (the source's own window answers
    // link), then moves over the point in steps as a hand moves, and stays there moving a little, as a hand does:
    // until the program has answered copy when that is the answer wanted, or for a few moves more when it is not.
    // Then lets go. Answers the source's account of the drag: the actions answered while it was under way, then the
    // action the drop took.
    QStringList dragFrom(const QString &window, const QPoint &to, bool copyWanted)
    {
        sourceOutput.clear();
        const QPoint from = geometry(window).center();
        // A press the window did not get (a window manager still raising it) is let go and made again.
        for (int press = 0; press < 3 && !sourceOutput.contains(QLatin1String("dragging\n")); ++press) {
            if (press > 0) {
                keyboard->send({QStringLiteral("mouseup"), QStringLiteral("1")});
                keyboard->send({QStringLiteral("windowraise"), window});
            }
            keyboard->movePointer(from.x(), from.y());
            keyboard->send({QStringLiteral("mousedown"), QStringLiteral("1")});
            QElapsedTimer pressed;
            pressed.start();
            while (!sourceOutput.contains(QLatin1String("dragging\n")) && pressed.elapsed() < 10000) {
                source.waitForReadyRead(100);
                sourceOutput += QString::fromUtf8(source.readAllStandardOutput());
            }
        }
        // A busy computer's source takes the press, and then the pointer, late: the motion the drag needs goes on
        // until the source says what the window under the pointer answered last.
        int wiggle = 0;
        const auto nudge = [&](const QPoint &at) {
            keyboard->movePointer(at.x() + ++wiggle % 2 * 3, at.y());
            source.waitForReadyRead(50);
            sourceOutput += QString::fromUtf8(source.readAllStandardOutput());
        };
        const auto lastAnswer = [&] {
            const QStringList lines = sourceOutput.split(u'\n', Qt::SkipEmptyParts);
            for (auto line = lines.crbegin(); line != lines.crend(); ++line)
                if (line->startsWith(QLatin1String("action ")))
                    return line->mid(7);
            return QString();
        };
        Keyboard::waitFor([&] {
            nudge(from);
            return lastAnswer() == QLatin1String("link");
        });
        for (int step = 1; step <= 12; ++step) {
            const QPoint at = from + (to - from) * step / 12;
            keyboard->movePointer(at.x(), at.y());
        }
        if (copyWanted) {
            Keyboard::waitFor([&] {
                nudge(to);
                return lastAnswer() == QLatin1String("copy");
            });
        } else {
            for (int move = 0; move < 8; ++move)
                nudge(to);
        }
        keyboard->send({QStringLiteral("mouseup"), QStringLiteral("1")});
        waitForSource(QStringLiteral("dropped "));
        return sourceOutput.split(u'\n', Qt::SkipEmptyParts);
    }

    bool screenShows(const QRect &area, const QList<QColor> &colours) const
    {
        return Keyboard::waitFor([&] {
            const QImage screen = grabScreen();
            return std::all_of(colours.begin(), colours.end(),
                               [&](const QColor &colour) { return showsColour(screen, area, colour); });
        });
    }

    void quit()
    {
        keyboard->send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), mainWindow});
        keyboard->send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+q")});
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitCode(), 0);
    }

    // The picture files of the library's photos, by name.
    QSet<QString> namesInLibrary()
    {
        QSet<QString> names;
        readLibrary([&](ObjectManager &library) {
            for (const PhotoPtr &photo : library.photos())
                names.insert(QFileInfo(resolveAlias(photo->aliasImagePath())).fileName());
        });
        return names;
    }

    QProcess program;
    QProcess source;
    QString sourceOutput;
    QString mainWindow;
};

INSTANTIATE_TEST_SUITE_P(Desktops, FileDropEndToEndTest, ::testing::Values("none", "openbox"),
                         e2e::WindowManagerTest::desktopName);

// A picture and a folder dragged together onto the photo grid come in: the grid shows them and the library saved
// at the end holds them. A big folder dropped next starts an import; a picture dropped while it runs is refused
// (the pointer shows no copy) and does not come in.
TEST_P(FileDropEndToEndTest, APictureAndAFolderDroppedOnTheGridAreImportedButNotWhileAnImportRuns)
{
    ASSERT_NO_FATAL_FAILURE(writeManagedLibrary());
    const QString pictures = root + QStringLiteral("/home/Pictures/");
    const QString red = writePicture(pictures + QStringLiteral("Red.jpg"), Red);
    writePicture(pictures + QStringLiteral("Holiday/Green.jpg"), Green);
    writePicture(pictures + QStringLiteral("Holiday/Blue.jpg"), Blue);
    const QString orange = writePicture(pictures + QStringLiteral("Orange.jpg"), Orange);
    const QString many = pictures + QStringLiteral("Many");
    QDir().mkpath(many);
    QImage small(64, 48, QImage::Format_RGB32);
    small.fill(Qt::gray);
    for (int i = 0; i < ManyPictures; ++i)
        ASSERT_TRUE(small.save(many + QStringLiteral("/%1.jpg").arg(i), "JPEG"));

    const QRect grid = startProgram();
    ASSERT_FALSE(grid.isEmpty()) << "the main window did not show";
    const QString first = startSource({red, pictures + QStringLiteral("Holiday")});
    ASSERT_FALSE(first.isEmpty()) << "the drag source did not show";
    const QStringList told = dragFrom(first, grid.center(), true);
    EXPECT_TRUE(told.contains(QLatin1String("action copy")))
        << "no copy pointer over the grid: " << qPrintable(told.join(u'|'));
    EXPECT_EQ(told.value(told.size() - 1), QLatin1String("dropped copy"));
    EXPECT_TRUE(screenShows(grid, {Red, Green, Blue})) << "see " << qPrintable(root + QStringLiteral("/screen.png"));

    // The big folder, then the orange picture while it comes in.
    const QString big = startSource({many});
    ASSERT_FALSE(big.isEmpty());
    const QStringList started = dragFrom(big, grid.center(), true);
    ASSERT_EQ(started.value(started.size() - 1), QLatin1String("dropped copy")) << qPrintable(started.join(u'|'));
    // The drop is taken at once and the import comes up a moment later (until then another drop joins it): the next
    // drag waits until the big folder's grey pictures come into the grid.
    ASSERT_TRUE(screenShows(grid, {QColor(Qt::gray)})) << "the big folder's import did not start";
    const QString second = startSource({orange});
    ASSERT_FALSE(second.isEmpty());
    const QStringList refused = dragFrom(second, grid.center(), false);
    EXPECT_TRUE(refused.contains(QLatin1String("action link"))) << "the drag never got under way";
    EXPECT_FALSE(refused.contains(QLatin1String("action copy"))) << qPrintable(refused.join(u'|'));
    EXPECT_EQ(refused.value(refused.size() - 1), QLatin1String("dropped none"));
    quit();

    const QSet<QString> names = namesInLibrary();
    for (const char *name : {"Harbour.jpg", "Red.jpg", "Green.jpg", "Blue.jpg"})
        EXPECT_TRUE(names.contains(QLatin1String(name))) << name;
    EXPECT_FALSE(names.contains(QStringLiteral("Orange.jpg")));
    // The quit came while the big folder was still coming in, so the orange picture came while it ran.
    EXPECT_LT(names.size(), 6 + ManyPictures) << "the import had ended before the second drop";
}

// A new user's first start shows the welcome view; a picture dragged onto it is imported into a library of the
// program's own, and the photo grid shows it.
TEST_P(FileDropEndToEndTest, APictureDroppedOnTheWelcomeViewOfANewLibraryIsImported)
{
    const QString red = writePicture(root + QStringLiteral("/home/Pictures/Red.jpg"), Red);
    const QRect view = startProgram();
    ASSERT_FALSE(view.isEmpty()) << "the main window did not show";
    const QString window = startSource({red});
    ASSERT_FALSE(window.isEmpty()) << "the drag source did not show";
    // Below the welcome's buttons, on the view itself.
    const QPoint target(view.center().x(), view.bottom() - 20);
    const QStringList told = dragFrom(window, target, true);
    EXPECT_TRUE(told.contains(QLatin1String("action copy"))) << qPrintable(told.join(u'|'));
    EXPECT_EQ(told.value(told.size() - 1), QLatin1String("dropped copy"));
    EXPECT_TRUE(screenShows(view, {Red})) << "see " << qPrintable(root + QStringLiteral("/screen.png"));
    quit();

    EXPECT_EQ(namesInLibrary(), QSet<QString> {QStringLiteral("Red.jpg")});
    EXPECT_TRUE(platform::UserDefaults(root + QStringLiteral("/config/Corvane/Corvane.plist"))
                    .boolForKey(QStringLiteral("KXManaged")));
}

// The program started with its census of places (`--show commands:photos`), which then reports each bar that opens
// with a button: what a person sees and where to click.
class FileDropCensusTest : public FileDropEndToEndTest
{
protected:
    // Starts the program and waits for its listing; the place on the screen where its main view lies.
    QRect startListingProgram()
    {
        program.setProcessEnvironment(environment());
        program.start(QStringLiteral(CORVANE_PROGRAM), {QStringLiteral("--show"), QStringLiteral("commands:photos")});
        if (!program.waitForStarted() || !waitForProgram(QStringLiteral("\nend\n")))
            return {};
        mainWindow = keyboard->findWindow(QStringLiteral("^Corvane$"));
        if (mainWindow.isEmpty())
            return {};
        const QRect window = geometry(mainWindow);
        return QRect(window.x() + 40, window.y() + window.height() / 4, window.width() / 2 - 60, window.height() / 2);
    }

    // Reads what the program wrote until the text is among it (from `from` on); answers whether it came.
    bool waitForProgram(const QString &text, qsizetype from = 0)
    {
        return Keyboard::waitFor([&] {
            program.waitForReadyRead(20);
            programOutput += QString::fromUtf8(program.readAllStandardOutput());
            programErrors += QString::fromLocal8Bit(program.readAllStandardError());
            return programOutput.indexOf(text, from) >= 0;
        });
    }

    // The fields of the first bar line the program wrote from `from` on, waiting for it; empty when none came.
    QStringList barFrom(qsizetype from)
    {
        if (!waitForProgram(QStringLiteral("\nbar\t"), from))
            return {};
        const qsizetype start = programOutput.indexOf(QStringLiteral("\nbar\t"), from) + 1;
        if (!waitForProgram(QStringLiteral("\n"), start))
            return {};
        return programOutput.mid(start, programOutput.indexOf(u'\n', start) - start).split(u'\t');
    }

    // The program has settled (no worker runs, no bar shows) after `from`.
    bool settledFrom(qsizetype from) { return waitForProgram(QStringLiteral("settled\t1\n"), from); }

    QString programOutput;
    QString programErrors;
};

INSTANTIATE_TEST_SUITE_P(Desktop, FileDropCensusTest, ::testing::Values("none"), e2e::WindowManagerTest::desktopName);

// A drop of a huge folder (a slip onto a large share) says at once that the folder is being looked through, and how
// far; its Cancel stops the search, and nothing of it comes in. A second drop's search ends with the program at a
// logout's SIGTERM, within seconds.
TEST_P(FileDropCensusTest, AHugeFoldersSearchShowsAtOnceAndStopsAtCancelOrALogout)
{
    ASSERT_NO_FATAL_FAILURE(writeManagedLibrary());
    const QString share = root + QStringLiteral("/home/Share");
    // Files without a picture's extension, each opened by the search to see whether it is one.
    for (int folder = 0; folder < 300; ++folder) {
        const QByteArray path = QFile::encodeName(share + QStringLiteral("/f%1").arg(folder, 3, 10, QLatin1Char('0')));
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(path)));
        for (int i = 0; i < 400; ++i) {
            const int fd = ::open((path + "/scan" + QByteArray::number(i)).constData(), O_CREAT | O_WRONLY, 0644);
            ASSERT_GE(fd, 0);
            ::close(fd);
        }
    }
    // Found last, if the search gets there.
    writePicture(share + QStringLiteral("/zzz/Last.jpg"), Orange);
    const int bound = e2e::heavyLoad() ? 2000 : 1000;

    const QRect grid = startListingProgram();
    ASSERT_FALSE(grid.isEmpty()) << "the main window did not show";
    const QString source = startSource({share});
    ASSERT_FALSE(source.isEmpty()) << "the drag source did not show";
    qsizetype from = programOutput.size();
    QStringList told = dragFrom(source, grid.center(), true);
    QElapsedTimer sinceDrop;
    sinceDrop.start();
    ASSERT_EQ(told.value(told.size() - 1), QLatin1String("dropped copy")) << qPrintable(told.join(u'|'));
    QStringList bar = barFrom(from);
    EXPECT_LE(sinceDrop.elapsed(), bound) << "the search said nothing for so long";
    ASSERT_EQ(bar.size(), 4) << qPrintable(programOutput.mid(from));
    EXPECT_TRUE(bar[1].startsWith(QStringLiteral("Looking through Share\u2026 "))) << qPrintable(bar[1]);
    EXPECT_EQ(bar[2], QStringLiteral("Cancel"));
    const QStringList place = bar[3].split(u' ');
    ASSERT_EQ(place.size(), 4);
    from = programOutput.size();
    keyboard->movePointer(place[0].toInt() + place[2].toInt() / 2, place[1].toInt() + place[3].toInt() / 2);
    keyboard->send({QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_TRUE(settledFrom(from)) << "the search did not stop";
    const QImage cancelled = grabScreen(root + QStringLiteral("/cancelled.png"));
    e2e::keepShot(cancelled, QStringLiteral("huge-folder-cancelled"));

    // Again, and a logout while it searches.
    from = programOutput.size();
    told = dragFrom(source, grid.center(), true);
    ASSERT_EQ(told.value(told.size() - 1), QLatin1String("dropped copy")) << qPrintable(told.join(u'|'));
    bar = barFrom(from);
    ASSERT_FALSE(bar.isEmpty()) << "the second search said nothing";
    e2e::keepShot(grabScreen(root + QStringLiteral("/searching.png")), QStringLiteral("huge-folder-searching"));
    QElapsedTimer sinceSignal;
    sinceSignal.start();
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_LE(sinceSignal.elapsed(), 5 * bound) << "the program ended long after the signal";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);

    EXPECT_FALSE(namesInLibrary().contains(QStringLiteral("Last.jpg"))) << "a stopped search was imported";
}

// A file manager's drop of a file whose name is not UTF-8 ("%FF%FE"), beside a picture and a path holding NUL
// ("%00"): the picture comes in, the bar names the file that could not, and the toolkit warns of no broken name as
// the pointer moves.
TEST_P(FileDropCensusTest, ADroppedNameThatIsNotUtf8IsNamedAndANulPathSaysNothing)
{
    ASSERT_NO_FATAL_FAILURE(writeManagedLibrary());
    const QString folder = root + QStringLiteral("/home/Pictures/Drops");
    const QString green = writePicture(folder + QStringLiteral("/Green.jpg"), Green);
    // The raw name as a camera or an old file system wrote it.
    QFile picture(green);
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    const QByteArray bytes = picture.readAll();
    const QByteArray badName = QFile::encodeName(folder) + "/bad\xFF\xFE.jpg";
    const int fd = ::open(badName.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fd);

    const QRect grid = startListingProgram();
    ASSERT_FALSE(grid.isEmpty()) << "the main window did not show";
    const QString encodedFolder = QString::fromLatin1(QUrl::fromLocalFile(folder).toEncoded());
    const QString source = startSource(
        {encodedFolder + QStringLiteral("/bad%FF%FE.jpg"), green, encodedFolder + QStringLiteral("/nul%00.jpg")});
    ASSERT_FALSE(source.isEmpty()) << "the drag source did not show";
    const qsizetype from = programOutput.size();
    const QStringList told = dragFrom(source, grid.center(), true);
    EXPECT_EQ(told.value(told.size() - 1), QLatin1String("dropped copy")) << qPrintable(told.join(u'|'));
    EXPECT_TRUE(screenShows(grid, {Green})) << "see " << qPrintable(root + QStringLiteral("/screen.png"));
    const QString shot = root + QStringLiteral("/named.png");
    EXPECT_TRUE(Keyboard::waitFor([&] { return e2e::showsFailureBar(grabScreen(shot)); }))
        << "no bar named the file; see " << qPrintable(shot);
    e2e::keepShot(QImage(shot), QStringLiteral("drop-name-not-utf8"));
    EXPECT_TRUE(settledFrom(from));
    quit();
    programErrors += QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_FALSE(programErrors.contains(QLatin1String("Broken filename"))) << qPrintable(programErrors);
    EXPECT_EQ(namesInLibrary().size(), 4);
    EXPECT_TRUE(namesInLibrary().contains(QStringLiteral("Green.jpg")));
}

} // namespace file_drop_e2e
