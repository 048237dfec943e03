// The real program on libraries and files that other tools wrote or damaged: texts holding NUL, a list of
// photos of the wrong kind, FIFOs in place of the files it reads at the start, a lock file it cannot use. Each
// start opens (or ends) at once, and a second start after the quit's save opens again with the user's photos,
// here or in the copy of the file that the window named.
#include "CommandListing.h"
#include "EndToEndFixture.h"

#include <Box.h>
#include <LibraryArchive.h>
#include <LibraryFolders.h>
#include <LibraryLock.h>
#include <ObjectManager.h>
#include <Photo.h>
#include <Tag.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using e2e::EndToEndTest;

// Rewrites a property list with Python's own reader and writer, which another program could have written.
bool rewriteWithPython(const QString &path, const QString &script)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        return false;
    QProcess process;
    process.start(python,
                  {QStringLiteral("-c"),
                   QStringLiteral("import plistlib, sys\n"
                                  "p = plistlib.load(open(sys.argv[1], 'rb'))\n"
                                  "objects = p['$objects']\n")
                       + script,
                   path});
    return process.waitForFinished(30000) && process.exitCode() == 0;
}

// The alert bar's red band (drawn with a gradient), in pixels.
int redPixels(const QImage &screen)
{
    int red = 0;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x) {
            const QColor colour = screen.pixelColor(x, y);
            red += colour.red() > 150 && colour.green() < 40 && colour.blue() < 40;
        }
    return red;
}

bool lightLoad()
{
    QFile loadavg(QStringLiteral("/proc/loadavg"));
    return loadavg.open(QIODevice::ReadOnly) && loadavg.readAll().split(' ').value(0).toDouble() <= 8.0;
}

// A library package whose library file is gone, though it holds its photos' files and a copy of the library kept
// beside it: the program says so before anything else and offers the copy, which opens with the photos; the quit
// saves the library again and leaves the copy as it was.
TEST_F(EndToEndTest, AMissingLibraryFileIsSaidAndTheKeptCopyOpens)
{
    const auto keyboard = keyboardOfOwnDisplay();
    if (!keyboard)
        GTEST_SKIP() << "needs xdotool and an X server of its own";
    ASSERT_NO_FATAL_FAILURE(writeManagedLibrary());
    const QString library = LibraryArchive::libraryFilePath(package);
    const QString kept = library + QStringLiteral(".unreadable");
    ASSERT_TRUE(QFile::rename(library, kept));
    QFile keptFile(kept);
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    const QByteArray keptBytes = keptFile.readAll();
    keptFile.close();

    QProcess program;
    program.setProcessEnvironment(environment());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(CORVANE_PROGRAM), QStringList());
    ASSERT_TRUE(program.waitForStarted());
    // The panel and the main window both bear the program's name; the panel is the one that says it is a dialog.
    const e2e::XWindowProperties display(ownDisplay->name());
    const auto shownWindow = [&](bool dialog) {
        QString found;
        e2e::Keyboard::waitFor([&] {
            for (const QString &shown : keyboard->visibleWindowsOf(program.processId()))
                if (display.atomNames(shown.toUInt(), "_NET_WM_WINDOW_TYPE")
                            .contains(QLatin1String("_NET_WM_WINDOW_TYPE_DIALOG"))
                        == dialog
                    && keyboard->send({QStringLiteral("getwindowname"), shown}) == QLatin1String("Corvane"))
                    found = shown;
            return !found.isEmpty();
        });
        return found;
    };
    // Its first button opens the copy.
    const QString panel = shownWindow(true);
    ASSERT_FALSE(panel.isEmpty()) << "no panel said the library file is missing";
    ASSERT_TRUE(e2e::Keyboard::waitFor([&] {
        if (keyboard->send({QStringLiteral("getwindowfocus")}) == panel)
            return true;
        keyboard->send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), panel});
        return false;
    })) << "the panel did not take the keys";
    const QImage shot = grabScreen(root + QStringLiteral("/missing.png"));
    e2e::keepShot(shot, QStringLiteral("missing-library-file"));
    keyboard->send({QStringLiteral("key"), QStringLiteral("Return")});
    const QString window = shownWindow(false);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
    EXPECT_EQ(storedViewOnceItIs(QStringLiteral("Photo Grid")), QStringLiteral("Photo Grid"));
    keyboard->send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    keyboard->send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+q")});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0);

    readLibrary([](ObjectManager &opened) { EXPECT_EQ(opened.photos().count(), 3); });
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(keptFile.readAll(), keptBytes) << "the kept copy changed";
}

} // namespace

// A library that another program wrote as a binary property list with NUL in a caption and in a person's
// name, and one whose "Photos" is a dictionary: opened, quit, opened again. The texts stay as they were through
// the quit's save; the photos the second kind could not read are in the copy that the bar names, and their faces
// leave the library with them (the bar says how many): Anna stays, with no face on a photo that is gone.
TEST_F(EndToEndTest, ALibraryWithNulInItsTextsOrPhotosOfTheWrongKindOpensAgainAfterAQuit)
{
    if (!hasOwnDisplay())
        GTEST_SKIP() << "needs an X server of its own";
    const QString nul = QString::fromUtf16(u"a\0b", 3);
    const struct
    {
        const char *name;
        const char *script;
        bool keptAside;
    } cases[] = {
        {"NUL in the texts, binary",
         "def uids(x):\n"
         "    if isinstance(x, dict):\n"
         "        if list(x) == ['CF$UID']: return plistlib.UID(x['CF$UID'])\n"
         "        return {k: uids(v) for k, v in x.items()}\n"
         "    if isinstance(x, list): return [uids(v) for v in x]\n"
         "    return x\n"
         "texts = {'Harbour': 'a\\x00b', 'Anna': 'An\\x00na'}\n"
         "p['$objects'] = [texts.get(o, o) if isinstance(o, str) else o for o in objects]\n"
         "plistlib.dump(uids(p), open(sys.argv[1], 'wb'), fmt=plistlib.FMT_BINARY)\n",
         false},
        {"Photos a dictionary",
         "root = objects[p['$top']['root']['CF$UID']]\n"
         "entry = root['Photos']['CF$UID']\n"
         "members = objects[entry]['NS.objects']\n"
         "objects.append({'$classname': 'NSDictionary', '$classes': ['NSDictionary', 'NSObject']})\n"
         "keys = []\n"
         "for i in range(len(members)):\n"
         "    objects.append('photo %d' % i)\n"
         "    keys.append({'CF$UID': len(objects) - 1})\n"
         "objects[entry] = {'$class': {'CF$UID': len(objects) - len(members) - 1}, 'NS.keys': keys,\n"
         "                  'NS.objects': members}\n"
         "plistlib.dump(p, open(sys.argv[1], 'wb'))\n",
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(package).removeRecursively();
        ASSERT_NO_FATAL_FAILURE(writeManagedLibrary(true));
        // Anna's faces on her two photos.
        ASSERT_NO_FATAL_FAILURE(changeLibrary([](ObjectManager &library) {
            const TagPtr anna = library.tags().first();
            for (const PhotoPtr &photo : library.photos().allObjects()) {
                if (!photo->hasTags())
                    continue;
                const BoxPtr box
                    = Box::createWithFaceScaleRect(QRectF(0.3, 0.3, 0.4, 0.4), photo, library.nextObjectId());
                library.addBoxToPhoto(box, photo);
                library.addBoxToTag(box, anna);
            }
        }));
        const QString libraryFile = LibraryArchive::libraryFilePath(package);
        if (!rewriteWithPython(libraryFile, QLatin1String(c.script)))
            GTEST_SKIP() << "needs python3 to write the library as another program would";
        const QByteArray damaged = testsupport::readFile(libraryFile);

        // The alert bars' texts are listed as they come.
        const QString shot = root + QStringLiteral("/first.png");
        ASSERT_EQ(run({QStringLiteral("--show"), QStringLiteral("commands"), QStringLiteral("--screenshot"), shot}), 0)
            << qPrintable(errors);
        const QString kept = libraryFile + QStringLiteral(".unreadable");
        if (c.keptAside) {
            EXPECT_TRUE(errors.contains(QStringLiteral("the file as it was is kept as ") + kept)) << qPrintable(errors);
            EXPECT_GT(redPixels(QImage(shot)), 2000) << "the alert bar says so";
            EXPECT_TRUE(output.contains(QStringLiteral("2 faces of those photos were left out with them.")))
                << qPrintable(output);
            EXPECT_EQ(testsupport::readFile(kept), damaged) << "the copy holds the photos as the file had them";
        } else {
            EXPECT_FALSE(QFileInfo::exists(kept));
        }

        ASSERT_EQ(run({QStringLiteral("--screenshot"), root + QStringLiteral("/second.png")}), 0) << qPrintable(errors);
        EXPECT_FALSE(QFileInfo::exists(kept + QStringLiteral(".2"))) << "the second start had nothing to repair";
        ASSERT_NO_FATAL_FAILURE(readLibrary([&](ObjectManager &library) {
            EXPECT_FALSE(library.readRepairs().keepFileAsItWas());
            if (c.keptAside) {
                EXPECT_TRUE(library.photos().isEmpty());
                EXPECT_TRUE(library.boxes().isEmpty()) << "faces of photos that are gone were saved";
                ASSERT_EQ(library.tags().size(), 1);
                EXPECT_EQ(library.tags().first()->boxCount(), 0);
                return;
            }
            QStringList captions;
            for (const PhotoPtr &photo : library.photos())
                captions << photo->caption();
            captions.sort();
            EXPECT_EQ(captions, QStringList({QStringLiteral("Dunes"), QStringLiteral("Lighthouse"), nul}));
            ASSERT_EQ(library.tags().size(), 1);
            EXPECT_EQ(library.tags().first()->name(), QString::fromUtf16(u"An\0na", 5));
        }));
    }
}

// A FIFO in place of a file the program reads as it starts is refused with its reason, without waiting for a
// writer: the start goes on and the program quits after its screenshot. Before, the start hung before any
// window, and SIGTERM did not end it.
TEST_F(EndToEndTest, AFifoInPlaceOfAFileReadAtTheStartIsRefusedAndTheStartGoesOn)
{
    if (!hasOwnDisplay())
        GTEST_SKIP() << "needs an X server of its own";
    const QString settings = root + QStringLiteral("/config/Corvane/Corvane.plist");
    const QString paths[] = {
        settings,
        package + QStringLiteral("/Contacts.data"),
        package + QStringLiteral("/SlideshowManager.data"),
        package + QStringLiteral("/CorvaneManager.data"),
    };
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        QDir(package).removeRecursively();
        ASSERT_NO_FATAL_FAILURE(writeManagedLibrary());
        QFile::remove(path);
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        QElapsedTimer started;
        started.start();
        QProcess program;
        program.setProcessEnvironment(environment());
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(CORVANE_PROGRAM), {QStringLiteral("--screenshot"), root + "/fifo.png"});
        const bool ended = program.waitForFinished(60000);
        if (!ended) {
            // Lets a reader that waits go, then ends the program.
            ::close(::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK));
            program.kill();
            program.waitForFinished();
        }
        ASSERT_TRUE(ended) << "the start waited for a writer";
        EXPECT_EQ(program.exitCode(), 0);
        if (lightLoad()) {
            EXPECT_LT(started.elapsed(), 10000);
        }
        EXPECT_TRUE(QFileInfo::exists(root + "/fifo.png"));
        QFile::remove(root + "/fifo.png");
        QFile::remove(path);
        if (path == settings)
            setGuide(false);
    }
}

// A lock file the program refuses (a link, a FIFO, a folder in its place) is said in the window, not only on
// the error output; the program still opens the library.
TEST_F(EndToEndTest, ALockFileThatCannotBeUsedIsSaidInTheWindow)
{
    if (!hasOwnDisplay())
        GTEST_SKIP() << "needs an X server of its own";
    ASSERT_NO_FATAL_FAILURE(writeManagedLibrary());
    // Its faces found: no detection's bar goes in front of the one looked for.
    ASSERT_NO_FATAL_FAILURE(changeLibrary([](ObjectManager &library) {
        for (const PhotoPtr &photo : library.photos())
            photo->setFaceDetected(true);
        library.faceDetectQueue().clear();
    }));
    const QString lock = package + u'/' + LibraryLock::FileName;
    const QString elsewhere = root + QStringLiteral("/elsewhere.lock");
    const struct
    {
        const char *name;
        std::function<bool()> make;
    } cases[] = {
        {"a FIFO", [&] { return ::mkfifo(QFile::encodeName(lock).constData(), 0600) == 0; }},
        {"a folder", [&] { return QDir().mkdir(lock); }},
        {"a symbolic link",
         [&] { return QFile(elsewhere).open(QIODevice::WriteOnly) && QFile::link(elsewhere, lock); }},
        {"a hard link",
         [&] {
             return QFile(elsewhere).open(QIODevice::WriteOnly)
                 && ::link(QFile::encodeName(elsewhere).constData(), QFile::encodeName(lock).constData()) == 0;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(lock);
        QDir().rmdir(lock);
        QFile::remove(elsewhere);
        ASSERT_TRUE(c.make());
        const QString shot = root + QStringLiteral("/lock-%1.png").arg(QString::fromLatin1(c.name).replace(u' ', u'-'));
        ASSERT_EQ(run({QStringLiteral("--screenshot"), shot}), 0) << qPrintable(errors);
        EXPECT_TRUE(errors.contains(QStringLiteral("lock file cannot be made"))) << qPrintable(errors);
        EXPECT_GT(redPixels(QImage(shot)), 2000) << "the alert bar says so";
        EXPECT_EQ(testsupport::readFile(elsewhere), QByteArray()) << "the file the link names is left as it is";
    }
}

// A library whose "Photos" list has a member it cannot read, and a lock file the program refuses (a FIFO), with
// every other bar of a start left to come as it comes (the look for faces in the photos that were read): the
// repair's bar has its turn, and after it the lock's warning, each drawn in the window in its turn.
TEST_F(EndToEndTest, TheLockWarningHasItsTurnAfterTheRepairsBar)
{
    if (!hasOwnDisplay())
        GTEST_SKIP() << "needs an X server of its own";
    ASSERT_NO_FATAL_FAILURE(writeManagedLibrary(true));
    if (!rewriteWithPython(LibraryArchive::libraryFilePath(package),
                           QStringLiteral("root = objects[p['$top']['root']['CF$UID']]\n"
                                          "entry = root['Photos']['CF$UID']\n"
                                          "objects.append('no photo')\n"
                                          "objects[entry]['NS.objects'][0] = {'CF$UID': len(objects) - 1}\n"
                                          "plistlib.dump(p, open(sys.argv[1], 'wb'))\n")))
        GTEST_SKIP() << "needs python3 to write the library as another program would";
    const QString lock = package + u'/' + LibraryLock::FileName;
    ASSERT_EQ(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0);

    QProcess program;
    program.setProcessEnvironment(environment());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(CORVANE_PROGRAM), {QStringLiteral("--show"), QStringLiteral("commands")});
    ASSERT_TRUE(program.waitForStarted());
    e2e::CommandListing listing;
    const auto shows = [&](const QString &words) {
        return std::any_of(listing.showing.cbegin(), listing.showing.cend(),
                           [&](const QString &text) { return text.contains(words); });
    };
    const QString repaired = QStringLiteral("could not be read");
    const QString unlocked = QStringLiteral("\"Corvane.lock\" is not a plain file");
    // The lock's warning comes once the repair's bar (30 seconds) is over, whatever else came between.
    const auto waitForTurn = [&](const QString &words, const QString &name) {
        const bool came = listing.readUntil(
            program, [&] { return shows(words); }, 150000);
        // The bar fades in after its turn comes: drawn in full within its 30 seconds.
        QImage screen;
        const bool drawn = e2e::Keyboard::waitFor([&] {
            screen = grabScreen();
            return e2e::showsFailureBar(screen);
        });
        e2e::keepShot(screen, name);
        EXPECT_TRUE(came) << "no turn for the bar saying " << qPrintable(words)
                          << "; bars in front: " << qPrintable(listing.showing.join(QStringLiteral(" | ")));
        EXPECT_TRUE(drawn) << "no failure bar is drawn";
        return screen;
    };
    const QImage first = waitForTurn(repaired, QStringLiteral("repair-bar-first"));
    const QImage then = waitForTurn(unlocked, QStringLiteral("lock-warning-then"));
    EXPECT_LT(listing.showing.indexOf(QRegularExpression(QStringLiteral(".*could not be read.*"))),
              listing.showing.indexOf(QRegularExpression(QStringLiteral(".*Corvane.lock.*"))));
    EXPECT_NE(first, then) << "the window still shows the repair's bar";
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(60000));
}
