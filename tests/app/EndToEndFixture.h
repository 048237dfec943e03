#pragma once

// What the end-to-end tests share: an X server of a test's own, xdotool on it, and the fixture that runs the
// real program with a private home and XDG folders.
#include "TestSupport.h"
#include "XWindowProperties.h"

#include <LibraryArchive.h>
#include <LibraryFolders.h>
#include <ObjectManager.h>
#include <Photo.h>
#include <Tag.h>
#include <UserDefaults.h>

#include <gtest/gtest.h>

#include <initializer_list>

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QSize>
#include <QStandardPaths>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

namespace e2e {

// Keeps a screenshot beside the test's log (in the test's working folder, under "window-manager-shots"), for a person
// to look at, and says where in the log.
inline void keepShot(const QImage &shot, const QString &name)
{
    const QString folder = QDir::current().absoluteFilePath(QStringLiteral("window-manager-shots"));
    if (shot.isNull() || !QDir().mkpath(folder))
        return;
    const QString path = folder + u'/' + name + QStringLiteral(".png");
    if (shot.save(path, "PNG"))
        std::printf("screenshot kept: %s\n", qPrintable(path));
}

// Whether a row across most of the screen's top half has the failure bar's red: the bar spans the main window.
inline bool showsFailureBar(const QImage &screen)
{
    for (int y = 0; y < screen.height() / 2; ++y) {
        int red = 0;
        for (int x = 0; x < screen.width(); ++x) {
            const QColor c = QColor::fromRgb(screen.pixel(x, y));
            red += std::abs(c.red() - 180) < 45 && c.green() < 70 && c.blue() < 70 ? 1 : 0;
        }
        if (red > screen.width() / 2)
            return true;
    }
    return false;
}

// The load average of the last minute is above 8: bounds of time are doubled then.
inline bool heavyLoad()
{
    QFile loadavg(QStringLiteral("/proc/loadavg"));
    return loadavg.open(QIODevice::ReadOnly) && loadavg.readAll().split(' ').value(0).toDouble() > 8.0;
}

// An X server of the test's own, so that keys typed into the program cannot reach, or be taken by, the
// windows of other tests that share the test run's display.
class PrivateDisplay
{
public:
    explicit PrivateDisplay(const QSize &screen = QSize(1280, 800))
    {
        const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (server.isEmpty())
            return;
        // The server picks a free display number itself and writes it to its output once it takes
        // connections: tests started at the same moment never pick the same one.
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start(server,
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
                        QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
        if (!m_server.waitForStarted())
            return;
        QByteArray written;
        while (!written.contains('\n') && m_server.waitForReadyRead(10000))
            written += m_server.readAllStandardOutput();
        bool ok = false;
        const int number = written.trimmed().toInt(&ok);
        if (ok && m_server.state() == QProcess::Running)
            m_name = QStringLiteral(":%1").arg(number);
    }
    ~PrivateDisplay()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(5000))
                m_server.kill();
            m_server.waitForFinished();
        }
    }
    // Empty when no server could be started.
    QString name() const { return m_name; }

private:
    QProcess m_server;
    QString m_name;
};

// Keys and window look-ups sent to the program through xdotool, on the given display.
class Keyboard
{
public:
    Keyboard(QString xdotool, QProcessEnvironment environment)
        : m_xdotool(std::move(xdotool))
        , m_environment(std::move(environment))
    { }

    // Runs xdotool with the arguments; answers what it printed.
    QString send(const QStringList &arguments) const
    {
        QProcess tool;
        tool.setProcessEnvironment(m_environment);
        tool.start(m_xdotool, arguments);
        tool.waitForFinished(10000);
        return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
    }

    // Moves the pointer to (x, y) on the screen and waits until it is there. xdotool's own wait never ends for a
    // pointer that is there already (no motion comes), so that case is asked first.
    void movePointer(int x, int y) const
    {
        const QStringList where
            = send({QStringLiteral("getmouselocation"), QStringLiteral("--shell")}).split(u'\n').mid(0, 2);
        if (where == QStringList {QStringLiteral("X=%1").arg(x), QStringLiteral("Y=%1").arg(y)})
            return;
        send({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(x), QString::number(y)});
    }

    // Drags with the left button from one place on the screen to another: pressed, moved in steps as a hand
    // moves, moved once more over the target and let go there.
    void drag(const QPoint &from, const QPoint &to) const
    {
        movePointer(from.x(), from.y());
        send({QStringLiteral("mousedown"), QStringLiteral("1")});
        for (int step = 1; step <= 12; ++step) {
            const QPoint at = from + (to - from) * step / 12;
            movePointer(at.x(), at.y());
            QThread::msleep(40);
        }
        movePointer(to.x() + 2, to.y());
        movePointer(to.x(), to.y());
        send({QStringLiteral("mouseup"), QStringLiteral("1")});
    }

    // Where the window is on the screen, as xdotool reports it; empty when it cannot tell.
    QRect windowGeometry(const QString &window) const
    {
        int x = -1, y = -1, width = 0, height = 0;
        for (const QString &line :
             send({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window}).split(u'\n')) {
            const QString value = line.section(u'=', 1);
            if (line.startsWith(QLatin1String("X=")))
                x = value.toInt();
            else if (line.startsWith(QLatin1String("Y=")))
                y = value.toInt();
            else if (line.startsWith(QLatin1String("WIDTH=")))
                width = value.toInt();
            else if (line.startsWith(QLatin1String("HEIGHT=")))
                height = value.toInt();
        }
        return x < 0 || y < 0 ? QRect() : QRect(x, y, width, height);
    }

    // The program's windows that show now.
    QStringList visibleWindowsOf(qint64 pid) const
    {
        return send({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                     QString::number(pid)})
            .split(u'\n', Qt::SkipEmptyParts);
    }

    // Asks until the answer is the wanted one, up to a minute; answers whether it came.
    static bool waitFor(const std::function<bool()> &done)
    {
        QElapsedTimer elapsed;
        elapsed.start();
        while (!done()) {
            if (elapsed.elapsed() > 60000)
                return false;
            QThread::msleep(20);
        }
        return true;
    }

    // A window of the program that was not among `before`, once it has the keyboard (given to it when it does not
    // take it itself), waiting up to a minute; empty when none came. Windows the window manager never sees (a menu
    // that is still going after its item was chosen, a tool tip, a list of choices) are no such window: keys typed
    // into a closing menu are lost before the sheet or panel it opened has come.
    QString newWindowWithKeyboard(qint64 pid, const QStringList &before) const
    {
        const XWindowProperties display(m_environment.value(QStringLiteral("DISPLAY")));
        QString window;
        const bool came = waitFor([&] {
            window.clear();
            for (const QString &shown : visibleWindowsOf(pid))
                if (!before.contains(shown) && !display.bypassesWindowManager(XWindowProperties::window(shown)))
                    window = shown;
            if (window.isEmpty())
                return false;
            if (send({QStringLiteral("getwindowfocus")}) == window)
                return true;
            send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
            return false;
        });
        return came ? window : QString();
    }

    // The first visible window whose title matches, waiting up to a minute for it; empty when none came.
    QString findWindow(const QString &title) const
    {
        QString window;
        for (int i = 0; i < 600 && window.isEmpty(); ++i) {
            window = send({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), title})
                         .section(u'\n', 0, 0);
            if (window.isEmpty())
                QThread::msleep(100);
        }
        return window;
    }

private:
    QString m_xdotool;
    QProcessEnvironment m_environment;
};

#ifdef STANDIN_PROGRAM
// The photo service's stand-in, started with one account ("EMAIL:PASSWORD") and any further options; it writes
// a line to its log for each request it answers.
class Standin
{
public:
    Standin(const QString &logPath, const QString &account, const QStringList &options = {})
        : m_log(logPath)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(STANDIN_PROGRAM),
                        QStringList {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--print-port"),
                                     QStringLiteral("--account"), account, QStringLiteral("--log"), logPath}
                            + options);
        if (m_process.waitForStarted() && m_process.waitForReadyRead(10000))
            m_port = m_process.readLine().trimmed().toUShort();
    }
    ~Standin()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished();
    }
    // Zero when it did not start.
    quint16 port() const { return m_port; }
    QString endpoint() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    // The requests it answered, in order, each as its log line: the command and its argument.
    QStringList requests() const
    {
        QFile file(m_log);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                              : QStringList();
    }
    // The commands it answered, in order.
    QStringList commands() const
    {
        QStringList commands;
        for (const QString &request : requests())
            if (!request.trimmed().isEmpty())
                commands << request.section(u' ', 0, 0);
        return commands;
    }

private:
    QString m_log;
    QProcess m_process;
    quint16 m_port = 0;
};
#endif

// The program's movie renderer processes (by name) among the given process's children.
inline QList<qint64> renderersOf(qint64 program)
{
    QList<qint64> found;
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(program));
    if (children.open(QIODevice::ReadOnly))
        for (const QByteArray &pid : children.readAll().split(' '))
            if (!pid.trimmed().isEmpty()) {
                QFile name(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(pid.trimmed())));
                if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "Reelsmith")
                    found << pid.trimmed().toLongLong();
            }
    return found;
}

// The places a program started with `--show commands[:VIEW]` lists, read from its output up to the listing's
// "end" line, by kind and name ("title Help", "button viewModeButton", "cell photo-grid"); empty when it listed
// nothing in time.
inline QHash<QString, QRect> readListedPlaces(QProcess &program)
{
    QHash<QString, QRect> places;
    QByteArray listing;
    const bool listed = Keyboard::waitFor([&] {
        program.waitForReadyRead(100);
        listing += program.readAllStandardOutput();
        return listing.contains("\nend\n");
    });
    if (!listed)
        return places;
    for (const QByteArray &line : listing.split('\n')) {
        const QList<QByteArray> f = line.split('\t');
        const QList<QByteArray> n = f.value(2).split(' ');
        if (f.size() >= 3 && n.size() == 4)
            places.insert(QString::fromUtf8(f[0] + ' ' + f[1]),
                          QRect(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt()));
    }
    return places;
}

class EndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs an X server (the test runner starts one)";
        root = testsupport::makeTempDir(QStringLiteral("e2e"));
        for (const char *sub : {"home", "config", "data", "state", "cache"})
            QDir().mkpath(root + u'/' + QLatin1String(sub));
        package = root + QStringLiteral("/home/Pictures/Corvane Library.vrklib");
        // A new user has the getting-started guide on; its steps would take the keys these tests type, so it is
        // off unless a test switches it on again (setGuide).
        setGuide(false);
        // Each test's program shows its windows on an X server of its own, so that no other test's window
        // covers what a screenshot should show. The shared display serves when no server can be started.
        ownDisplay = std::make_unique<PrivateDisplay>();
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_STATE_HOME"), root + QStringLiteral("/state"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        if (hasOwnDisplay())
            env.insert(QStringLiteral("DISPLAY"), ownDisplay->name());
        if (!sessionBus.isEmpty())
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), sessionBus);
        return env;
    }

    // Runs the program to its end; answers its exit code (-1 when it crashed or did not finish). What it wrote to
    // its error output is kept in `errors` and passed on to the test's.
    int run(const QStringList &arguments)
    {
        QProcess program;
        program.setProcessEnvironment(environment());
        program.start(QStringLiteral(CORVANE_PROGRAM), arguments);
        const bool finished = program.waitForFinished(120000);
        if (!finished) {
            program.kill();
            program.waitForFinished();
        }
        const QByteArray written = program.readAllStandardError();
        std::fwrite(written.constData(), 1, size_t(written.size()), stderr);
        errors = QString::fromLocal8Bit(written);
        if (!finished)
            return -1;
        output = QString::fromLocal8Bit(program.readAllStandardOutput());
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    }

    // Runs the program to its end with the text on its standard input, waiting up to the limit; answers its exit
    // code (-1 when it crashed or did not finish). `meanwhile`, when given, is done every 300 ms while it runs.
    int runWithInput(const QStringList &arguments, const QByteArray &input, int limitMs = 120000,
                     const std::function<void()> &meanwhile = {})
    {
        QProcess program;
        program.setProcessEnvironment(environment());
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(CORVANE_PROGRAM), arguments);
        program.write(input);
        program.waitForBytesWritten(5000);
        program.closeWriteChannel();
        QElapsedTimer elapsed;
        elapsed.start();
        bool finished = false;
        while (!(finished = program.waitForFinished(meanwhile ? 300 : limitMs)) && elapsed.elapsed() < limitMs)
            if (meanwhile)
                meanwhile();
        if (!finished) {
            program.kill();
            program.waitForFinished();
            return -1;
        }
        output = QString::fromLocal8Bit(program.readAllStandardOutput());
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    }

    void setGuide(bool on)
    {
        platform::UserDefaults settings(root + QStringLiteral("/config/Corvane/Corvane.plist"));
        if (on)
            settings.removeObjectForKey(QStringLiteral("EnableHandHolding")); // on as for a new user
        else
            settings.setBool(false, QStringLiteral("EnableHandHolding"));
        ASSERT_TRUE(settings.synchronize());
    }

    // A library of three photos, managed by the program, left by an earlier run; with a person, "Anna", on
    // the first two.
    void writeManagedLibrary(bool withAnna = false)
    {
        LibraryFolders::setLibraryDir(package);
        ObjectManager::resetSharedManager();
        QDir().mkpath(package + QStringLiteral("/Photo/Original"));
        for (const char *name : {"Harbour", "Lighthouse", "Dunes"}) {
            const QString picture
                = root + QStringLiteral("/home/Pictures/") + QLatin1String(name) + QStringLiteral(".jpg");
            QImage image(8, 6, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            ASSERT_TRUE(image.save(picture, "JPEG"));
            PhotoPtr photo = Photo::createWithPath(picture);
            photo->setCaption(QLatin1String(name));
            ObjectManager::sharedManager().addPhotoToLibrary(photo);
        }
        if (withAnna) {
            ObjectManager &library = ObjectManager::sharedManager();
            const TagPtr anna = Tag::create();
            anna->setName(QStringLiteral("Anna"));
            library.addTagToLibrary(anna);
            const QList<PhotoPtr> photos = library.photos().allObjects();
            for (const PhotoPtr &photo : photos.mid(0, 2))
                library.addTagToPhoto(anna, photo);
        }
        ASSERT_TRUE(LibraryArchive::save(package));
        ObjectManager::resetSharedManager();
        LibraryFolders::setLibraryDir(QString());
        platform::UserDefaults settings(root + QStringLiteral("/config/Corvane/Corvane.plist"));
        settings.setBool(true, QStringLiteral("KXManaged"));
        ASSERT_TRUE(settings.synchronize());
    }

#ifdef KXLIBRARY_PROGRAM
    // A managed library of landscape photos of one colour each, imported as the library tool imports them.
    void importColourLibrary(const QList<QColor> &colours)
    {
        QList<QImage> pictures;
        for (const QColor &colour : colours) {
            QImage image(640, 480, QImage::Format_RGB32);
            image.fill(colour);
            pictures.append(image);
        }
        importPictureLibrary(pictures);
    }

    // A managed library of the pictures, saved as JPEG files in the folder "Colours" of the Pictures folder (under
    // the names given, else "colour0.jpg" and on) and imported as the library tool imports them.
    void importPictureLibrary(const QList<QImage> &pictures, const QStringList &names = {})
    {
        const QString folder = root + QStringLiteral("/home/Pictures/Colours");
        QDir().mkpath(folder);
        for (int i = 0; i < pictures.size(); ++i)
            ASSERT_TRUE(pictures[i].save(
                folder + u'/' + (i < names.size() ? names[i] : QStringLiteral("colour%1.jpg").arg(i)), "JPEG", 95));
        importFolderLibrary(folder);
    }

    // A managed library of the picture files in the folder, imported as the library tool imports them.
    void importFolderLibrary(const QString &folder)
    {
        for (const QStringList &arguments : {QStringList {QStringLiteral("create"), package},
                                             QStringList {QStringLiteral("import"), package, folder}}) {
            QProcess tool;
            tool.setProcessEnvironment(environment());
            tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            tool.start(QStringLiteral(KXLIBRARY_PROGRAM), arguments);
            ASSERT_TRUE(tool.waitForFinished(60000));
            ASSERT_EQ(tool.exitCode(), 0) << qPrintable(arguments.join(u' '));
        }
        platform::UserDefaults settings(root + QStringLiteral("/config/Corvane/Corvane.plist"));
        settings.setBool(true, QStringLiteral("KXManaged"));
        ASSERT_TRUE(settings.synchronize());
    }
#endif

    QStringList backupFiles() const
    {
        return QDir(package + QStringLiteral("/Backup")).entryList(QDir::Files);
    }

    // The keys a test types need a display of its own: on the shared one they could reach another test's window.
    bool hasOwnDisplay() const
    {
        return ownDisplay && !ownDisplay->name().isEmpty();
    }

    // xdotool on this test's own display; none when xdotool or Xvfb is missing (the test then skips).
    std::optional<Keyboard> keyboardOfOwnDisplay() const
    {
        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xdotool.isEmpty() || !hasOwnDisplay())
            return std::nullopt;
        return Keyboard(xdotool, environment());
    }

    // Ends what a test started and left running (the program, a window manager).
    static void stopAll(std::initializer_list<QProcess *> processes)
    {
        for (QProcess *process : processes)
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished();
            }
    }

    // Starts the window manager `name` (openbox, icewm) in `process` on the test's own display and waits until it
    // manages windows; false when it is not installed or did not come up.
    bool startWindowManager(QProcess &process, const QString &name, const QStringList &arguments = {}) const
    {
        const QString program = QStandardPaths::findExecutable(name);
        if (program.isEmpty() || !hasOwnDisplay())
            return false;
        process.setProcessEnvironment(environment());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, arguments);
        if (!process.waitForStarted())
            return false;
        const XWindowProperties display(ownDisplay->name());
        return Keyboard::waitFor([&] { return display.windowManagerRuns() || process.state() != QProcess::Running; })
            && process.state() == QProcess::Running;
    }

    // Starts the program on a view (the photo grid unless told) with `--show commands:VIEW` and answers the places it
    // listed (readListedPlaces), as the program itself places them, window manager or not; empty when it listed
    // nothing.
    QHash<QString, QRect> startListingPlaces(QProcess &program, const QString &view = QStringLiteral("photos")) const
    {
        program.setProcessEnvironment(environment());
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(CORVANE_PROGRAM), {QStringLiteral("--show"), QStringLiteral("commands:") + view});
        if (!program.waitForStarted())
            return {};
        return readListedPlaces(program);
    }

    // Starts the program with no options and gives its main window the keyboard; answers the window, empty
    // when it did not show.
    QString startAndFocus(QProcess &program, const Keyboard &keyboard) const
    {
        program.setProcessEnvironment(environment());
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(CORVANE_PROGRAM), QStringList());
        if (!program.waitForStarted())
            return {};
        const QString window = keyboard.findWindow(QStringLiteral("^Corvane$"));
        if (!window.isEmpty())
            keyboard.send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        return window;
    }

    // The main view the running program stored, waiting up to half a minute for it to become the wanted one
    // (the program writes it on the next turn of its event loop).
    QString storedViewOnceItIs(const QString &wanted) const
    {
        const auto stored = [&] {
            return platform::UserDefaults(root + QStringLiteral("/config/Corvane/Corvane.plist"))
                .stringForKey(QStringLiteral("KXCurrentActiveView"));
        };
        for (int i = 0; i < 300 && stored() != wanted; ++i)
            QThread::msleep(100);
        return stored();
    }

    // Opens the library on disk (the one the program left) for the test to read.
    void readLibrary(const std::function<void(ObjectManager &library)> &read)
    {
        LibraryFolders::setLibraryDir(package);
        ObjectManager::resetSharedManager();
        QString error;
        ASSERT_EQ(LibraryArchive::load(package, &error), LibraryArchive::LoadResult::Loaded) << qPrintable(error);
        read(ObjectManager::sharedManager());
        ObjectManager::resetSharedManager();
        LibraryFolders::setLibraryDir(QString());
    }

    // Opens the written library, lets the test change it, and saves it again for the program to open.
    void changeLibrary(const std::function<void(ObjectManager &library)> &change)
    {
        readLibrary([&](ObjectManager &library) {
            change(library);
            ASSERT_TRUE(LibraryArchive::save(package));
        });
    }

    // The whole screen of the private display as it shows now, written to `path` (the root's "screen.png" when
    // none is given); a null image when the grab failed.
    QImage grabScreen(QString path = {}) const
    {
        if (path.isEmpty())
            path = root + QStringLiteral("/screen.png");
        QFile::remove(path);
        QProcess tool;
        tool.setProcessEnvironment(environment());
        tool.start(QStringLiteral(SCREEN_GRAB_PROGRAM), {path});
        tool.waitForFinished(20000);
        return QImage(path).convertToFormat(QImage::Format_RGB32);
    }

    // The astronaut's picture imported, its face found and waiting for a name: the import waits for the detection
    // when a screenshot is asked for, and the program then quits.
    void importFaces()
    {
        ASSERT_EQ(run({QStringLiteral("--import"), testsupport::fixturePath(QStringLiteral("faces")),
                       QStringLiteral("--screenshot"), root + QStringLiteral("/imported.png")}),
                  0);
    }

    // The user asks for the new-tag sheet when naming a face, so a name typed for new faces goes there.
    void askForNewTagSheet()
    {
        platform::UserDefaults settings(root + QStringLiteral("/config/Corvane/Corvane.plist"));
        settings.setBool(true, QStringLiteral("KXPrefNewTagPromptCheckBox"));
        ASSERT_TRUE(settings.synchronize());
    }

    // The face grid with all its faces selected, "n" and Down for "New Tag..." in the popup (below the new tag
    // named "n") and Return: the new-tag
    // sheet, which comes as a window of its own and takes the keyboard. Answers the sheet's window, empty when
    // the face grid or the sheet did not come.
    QString openNewTagSheetForAllFaces(const QProcess &program, const Keyboard &keyboard) const
    {
        const auto send = [&](const QStringList &arguments) { return keyboard.send(arguments); };
        send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+t")});
        if (storedViewOnceItIs(QStringLiteral("Box Grid")) != QLatin1String("Box Grid"))
            return {};
        const QStringList before = keyboard.visibleWindowsOf(program.processId());
        send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+a")});
        send({QStringLiteral("key"), QStringLiteral("n")});
        send({QStringLiteral("key"), QStringLiteral("Down")});
        send({QStringLiteral("key"), QStringLiteral("Return")});
        QString sheet;
        const bool came = Keyboard::waitFor([&] {
            for (const QString &shown : keyboard.visibleWindowsOf(program.processId()))
                if (!before.contains(shown))
                    sheet = shown;
            return !sheet.isEmpty() && send({QStringLiteral("getwindowfocus")}) == sheet;
        });
        return came ? sheet : QString();
    }

    QString root;
    QString package;
    QString output;
    QString errors;
    // A session bus of the test's own for the program, when the test starts one (empty: the test run's).
    QString sessionBus;
    std::unique_ptr<PrivateDisplay> ownDisplay;
};

// An end-to-end test that drives the program on an X display of its own through xdotool: skipped where neither
// is installed.
class OwnDisplayTest : public EndToEndTest
{
protected:
    void SetUp() override
    {
        EndToEndTest::SetUp();
        if (IsSkipped())
            return;
        keyboard = keyboardOfOwnDisplay();
        if (!keyboard)
            GTEST_SKIP() << "needs xdotool and Xvfb (scripts/setup installs them)";
    }

    std::optional<Keyboard> keyboard;
};

// An end-to-end test that runs the program in `program` (and a window manager in `windowManager`, when it starts one)
// and drives its windows through the keyboard and the pointer; whatever still runs is ended with the test.
class ProgramTest : public OwnDisplayTest
{
protected:
    void TearDown() override
    {
        stopAll({&program, &windowManager});
        OwnDisplayTest::TearDown();
    }

    // Starts the program on the photo grid, listing its commands: where the menu bar's titles, the buttons and the
    // grid's first cell are on the screen (`places`), as the program itself places them, window manager or not.
    void startListing()
    {
        places = startListingPlaces(program);
        ASSERT_FALSE(places.isEmpty()) << "the program listed no commands";
        mainWindow = keyboard->findWindow(QStringLiteral("^Corvane$"));
        ASSERT_FALSE(mainWindow.isEmpty());
    }

    void key(const QString &keys) const
    {
        keyboard->send({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
    }

    void focus(const QString &window) const
    {
        keyboard->send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    }

    void focusMainWindow() const
    {
        keyboard->send({QStringLiteral("windowactivate"), QStringLiteral("--sync"), mainWindow});
        focus(mainWindow);
    }

    // The window that has the keyboard.
    QString focused() const { return keyboard->send({QStringLiteral("getwindowfocus")}); }

    void clickAt(const QPoint &at, const char *button = "1") const
    {
        keyboard->movePointer(at.x(), at.y());
        keyboard->send({QStringLiteral("click"), QLatin1String(button)});
    }

    // The program's first visible window whose title matches the pattern; empty when none does.
    QString windowTitled(const QString &title) const
    {
        for (const QString &window : keyboard->visibleWindowsOf(program.processId()))
            if (keyboard->send({QStringLiteral("getwindowname"), window}).contains(QRegularExpression(title)))
                return window;
        return {};
    }

    // File > Quit's keys in the main window; the program ends of itself, and well.
    void quit()
    {
        focusMainWindow();
        key(QStringLiteral("ctrl+q"));
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
    }

    QProcess program;
    QProcess windowManager;
    QString mainWindow;
    QHash<QString, QRect> places;
};

// A test run once under each window manager its parameter names ("none" for none: openbox, icewm, xfwm4), on a
// display of its own; skipped where that window manager is not installed.
class WindowManagerTest : public OwnDisplayTest, public ::testing::WithParamInterface<const char *>
{
public:
    // The test's name for its parameter: "NoWindowManager" or the window manager's.
    static std::string desktopName(const ::testing::TestParamInfo<const char *> &info)
    {
        return std::string(info.param) == "none" ? std::string("NoWindowManager") : std::string(info.param);
    }

protected:
    void SetUp() override
    {
        OwnDisplayTest::SetUp();
        if (IsSkipped())
            return;
        const QString manager = QLatin1String(GetParam());
        if (manager == QLatin1String("none"))
            return;
        QStringList arguments;
        if (manager == QLatin1String("openbox"))
            arguments << QStringLiteral("--sm-disable");
        if (!startWindowManager(windowManager, manager, arguments))
            GTEST_SKIP() << qPrintable(manager) << " is not installed (scripts/setup installs it)";
    }

    void TearDown() override
    {
        stopAll({&windowManager});
        OwnDisplayTest::TearDown();
    }

    QProcess windowManager;
};

} // namespace e2e
