// The real program keeps the user's work: an import is on disk as soon as it ends, a logout's SIGTERM or
// SIGHUP quits through the normal shutdown and its save, and a save that fails at quit asks in the window.
#include "EndToEndFixture.h"

#include <LibraryArchive.h>
#include <LibraryFolders.h>
#include <LibraryLock.h>
#include <LockFile.h>
#include <ObjectManager.h>
#include <SlideshowManager.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <ctime>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

using e2e::EndToEndTest;
using e2e::Keyboard;

const QStringList ManagerArchives
    = {QStringLiteral("Contacts.data"), QStringLiteral("SlideshowManager.data"), QStringLiteral("CorvaneManager.data")};

} // namespace

class SavingEndToEndTest : public EndToEndTest
{
protected:
    // The photos of the library the program saved last; -1 while there is none that can be read.
    int savedPhotoCount() const
    {
        if (!QFileInfo::exists(package + QStringLiteral("/Corvane.data")))
            return -1;
        LibraryFolders::setLibraryDir(package);
        ObjectManager::resetSharedManager();
        QString error;
        const bool loaded = LibraryArchive::load(package, &error) == LibraryArchive::LoadResult::Loaded;
        const int count = loaded ? int(ObjectManager::sharedManager().photos().count()) : -1;
        ObjectManager::resetSharedManager();
        LibraryFolders::setLibraryDir(QString());
        return count;
    }

    QByteArray packageFile(const QString &name) const
    {
        QFile file(package + u'/' + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Starts the program. Root passes over file permissions, so there it runs without that privilege, as any
    // user's program does; false when that cannot be arranged.
    bool startAsUser(QProcess &program, const QStringList &arguments) const
    {
        program.setProcessEnvironment(environment());
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (::geteuid() != 0) {
            program.start(QStringLiteral(CORVANE_PROGRAM), arguments);
            return program.waitForStarted();
        }
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            return false;
        const QString dropped = QStringLiteral("-dac_override,-dac_read_search");
        program.start(setpriv,
                      QStringList {QStringLiteral("--inh-caps=") + dropped, QStringLiteral("--bounding-set=") + dropped,
                                   QStringLiteral("--"), QStringLiteral(CORVANE_PROGRAM)}
                          + arguments);
        return program.waitForStarted();
    }

    // The smart slideshows listed in the archive the program saved last; -1 when it cannot be read.
    int savedSmartSlideshowCount() const
    {
        LibraryFolders::setLibraryDir(package);
        ObjectManager::resetSharedManager();
        SlideshowManager::registerCodableClasses();
        SlideshowManager::resetSharedManager();
        QString error;
        const bool loaded = LibraryArchive::load(package, &error) == LibraryArchive::LoadResult::Loaded
            && QFileInfo::exists(package + u'/' + SlideshowManager::ArchiveFileName)
            && SlideshowManager::sharedManager().loadFromFile(package + u'/' + SlideshowManager::ArchiveFileName,
                                                              &error);
        const int count = loaded ? int(SlideshowManager::sharedManager().playedList().size()) : -1;
        SlideshowManager::resetSharedManager();
        ObjectManager::resetSharedManager();
        LibraryFolders::setLibraryDir(QString());
        return count;
    }

    QString lockFile() const { return package + u'/' + LibraryLock::FileName; }

    // Starts a copy of the program that is to be refused; answers the first window it shows (its panel), empty
    // when it showed none before it ended.
    QString startRefused(QProcess &program, const Keyboard &keyboard) const
    {
        program.setProcessEnvironment(environment());
        program.start(QStringLiteral(CORVANE_PROGRAM), QStringList());
        if (!program.waitForStarted())
            return {};
        QString panel;
        Keyboard::waitFor([&] {
            const QStringList windows = keyboard.visibleWindowsOf(program.processId());
            panel = windows.value(0);
            return !panel.isEmpty() || program.state() == QProcess::NotRunning;
        });
        return panel;
    }

    // Answers the refused copy's panel with its one button and waits for the copy's end; answers what it wrote
    // to its error output, empty when it did not end with status 1.
    static QString quitRefused(QProcess &program, const Keyboard &keyboard, const QString &panel)
    {
        keyboard.send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), panel});
        keyboard.send({QStringLiteral("key"), QStringLiteral("Return")});
        if (!program.waitForFinished(60000) || program.exitStatus() != QProcess::NormalExit || program.exitCode() != 1)
            return {};
        return QString::fromLocal8Bit(program.readAllStandardError());
    }

    // xdotool's geometry of a window, in screen pixels.
    static QRect geometry(const Keyboard &keyboard, const QString &window)
    {
        QRect rect;
        for (const QString &line :
             keyboard.send({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window}).split(u'\n')) {
            const int value = line.section(u'=', 1).toInt();
            if (line.startsWith(QLatin1String("X=")))
                rect.moveLeft(value);
            else if (line.startsWith(QLatin1String("Y=")))
                rect.moveTop(value);
            else if (line.startsWith(QLatin1String("WIDTH=")))
                rect.setWidth(value);
            else if (line.startsWith(QLatin1String("HEIGHT=")))
                rect.setHeight(value);
        }
        return rect;
    }
};

// Ended right after an import, by a logout's signal or by a kill: the next start has every photo.
TEST_F(SavingEndToEndTest, AnImportIsKeptWhenTheProgramIsEndedRightAfterIt)
{
    const struct
    {
        const char *name;
        QList<int> signalNumbers;
        bool quits; // through the normal shutdown, which writes every archive
    } rows[] = {
        {"SIGTERM", {SIGTERM}, true},
        {"a logout's SIGHUP, then SIGTERM while quitting", {SIGHUP, SIGTERM}, true},
        {"SIGKILL", {SIGKILL}, false},
    };
    bool first = true;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        if (!std::exchange(first, false))
            SetUp(); // a home of its own for each row
        if (IsSkipped())
            return;
        QProcess program;
        program.setProcessEnvironment(environment());
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(CORVANE_PROGRAM),
                      {QStringLiteral("--import"), testsupport::fixturePath(QStringLiteral("faces"))});
        ASSERT_TRUE(program.waitForStarted());
        // A first launch: the library is on disk once the import ends, long before the first autosave (310 s).
        ASSERT_TRUE(Keyboard::waitFor([&] { return savedPhotoCount() == 3; }));

        for (const int signalNumber : row.signalNumbers) {
            ::kill(pid_t(program.processId()), signalNumber);
            QThread::msleep(100);
        }
        ASSERT_TRUE(program.waitForFinished(60000));
        if (row.quits) {
            EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(program.exitCode(), 0);
            for (const QString &archive : ManagerArchives)
                EXPECT_TRUE(QFileInfo(package + u'/' + archive).isFile()) << qPrintable(archive);
        } else {
            EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
        }
        EXPECT_TRUE(backupFiles().isEmpty());

        // The next start opens that library, not a fresh one, and saves it again at its own quit.
        ASSERT_EQ(run({QStringLiteral("--screenshot"), root + QStringLiteral("/next.png")}), 0);
        EXPECT_EQ(savedPhotoCount(), 3);
    }
}

// The library folder turns read-only: the save after the import fails and the old library stays, and the photos
// it could not keep leave the window again; at quit a panel in the main window names the file and the cause;
// once the folder is writable again, "Try Again" writes the library as the window shows it.
TEST_F(SavingEndToEndTest, ASaveThatFailsAtQuitAsksInTheWindowAndTryAgainWritesOnceTheCauseIsGone)
{
    const std::optional<Keyboard> keyboard = keyboardOfOwnDisplay();
    if (!keyboard)
        GTEST_SKIP() << "needs xdotool and an X server of its own";
    ASSERT_NO_FATAL_FAILURE(writeManagedLibrary());
    const QByteArray before = packageFile(QStringLiteral("Corvane.data"));
    const QString backup = package + QStringLiteral("/Backup");
    for (const char *folder : {"Backup", "Photo/Thumb", "Tag"})
        QDir().mkpath(package + u'/' + QLatin1String(folder));
    for (const QString &folder : {package, backup})
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);

    QProcess program;
    const QString shot = root + QStringLiteral("/imported.png");
    if (!startAsUser(program,
                     {QStringLiteral("--import"), testsupport::fixturePath(QStringLiteral("faces")),
                      QStringLiteral("--screenshot"), shot}))
        GTEST_SKIP() << "needs setpriv to run the program without root's privilege";
    const QString mainWindow = keyboard->findWindow(QStringLiteral("^Corvane$"));
    ASSERT_FALSE(mainWindow.isEmpty());

    // The screenshot comes once the import and its face detection are done, and the quit follows it.
    ASSERT_TRUE(Keyboard::waitFor([&] { return QFileInfo::exists(shot); }));
    QString panel;
    ASSERT_TRUE(Keyboard::waitFor([&] {
        for (const QString &window : keyboard->visibleWindowsOf(program.processId()))
            if (window != mainWindow)
                panel = window;
        return !panel.isEmpty();
    }));
    const QRect window = geometry(*keyboard, mainWindow);
    const QRect panelRect = geometry(*keyboard, panel);
    EXPECT_TRUE(window.contains(panelRect.center())) << "the panel sits in the main window, which shows again";
    const QImage screen = grabScreen(root + QStringLiteral("/quit-panel.png"));
    ASSERT_FALSE(screen.isNull());
    std::printf("the quit's panel: %s\n", qPrintable(root + QStringLiteral("/quit-panel.png")));

    // Nothing was written over the last good save while the folder refused writes.
    EXPECT_EQ(packageFile(QStringLiteral("Corvane.data")), before);
    EXPECT_TRUE(backupFiles().isEmpty());
    for (const QString &archive : ManagerArchives)
        EXPECT_FALSE(QFileInfo::exists(package + u'/' + archive)) << qPrintable(archive);

    for (const QString &folder : {package, backup})
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    keyboard->send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), panel});
    keyboard->send({QStringLiteral("key"), QStringLiteral("Return")}); // "Try Again", the default button
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(savedPhotoCount(), 3);
    for (const QString &archive : ManagerArchives)
        EXPECT_TRUE(QFileInfo(package + u'/' + archive).isFile()) << qPrintable(archive);
    EXPECT_TRUE(backupFiles().isEmpty());
}

// Two copies on one library: the second says which Corvane has it (host and process) and quits without
// touching the library; the first's import is saved at its own quit, and its lock goes with it.
TEST_F(SavingEndToEndTest, ASecondCopyOnTheLibrarySaysWhichCorvaneHasItAndQuitsUntouched)
{
    const std::optional<Keyboard> keyboard = keyboardOfOwnDisplay();
    if (!keyboard)
        GTEST_SKIP() << "needs xdotool and an X server of its own";
    ASSERT_NO_FATAL_FAILURE(writeManagedLibrary());
    QProcess first;
    first.setProcessEnvironment(environment());
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // In a session of its own, the copy held still below stays so. In the test's process group, which the runner may
    // leave without a parent in the session, the end of any other member (a refused copy, an xdotool) makes the
    // system send the group's stopped members SIGHUP and SIGCONT: the held copy would go on, quit and save.
    first.setChildProcessModifier([] { ::setsid(); });
    first.start(QStringLiteral(CORVANE_PROGRAM),
                {QStringLiteral("--import"), testsupport::fixturePath(QStringLiteral("faces"))});
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(Keyboard::waitFor([&] { return savedPhotoCount() == 6; }));
    // The first copy goes on detecting and describing faces and saves what it finds: it is held still while
    // the others try, so that any change to the file could only be theirs.
    ASSERT_EQ(::kill(pid_t(first.processId()), SIGSTOP), 0);
    const auto goOn = qScopeGuard([&] { ::kill(pid_t(first.processId()), SIGCONT); });
    const QByteArray saved = packageFile(QStringLiteral("Corvane.data"));

    QProcess second;
    const QString panel = startRefused(second, *keyboard);
    ASSERT_FALSE(panel.isEmpty()) << "the second copy ended without a word";
    const QImage screen = grabScreen(root + QStringLiteral("/second-copy.png"));
    ASSERT_FALSE(screen.isNull());
    std::printf("the second copy's panel: %s\n", qPrintable(root + QStringLiteral("/second-copy.png")));
    const QString told = quitRefused(second, *keyboard, panel);
    EXPECT_TRUE(told.contains(LibraryLock::heldMessage(package, platform::LockFile::hostName(), first.processId())))
        << qPrintable(told);
    EXPECT_EQ(packageFile(QStringLiteral("Corvane.data")), saved);
    EXPECT_EQ(first.state(), QProcess::Running);
    {
        SCOPED_TRACE("a logout while a refused copy's panel is up");
        QProcess refused;
        ASSERT_FALSE(startRefused(refused, *keyboard).isEmpty());
        ::kill(pid_t(refused.processId()), SIGHUP);
        ASSERT_TRUE(refused.waitForFinished(60000)) << "still running after SIGHUP";
        EXPECT_EQ(refused.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(refused.exitCode(), 1);
        EXPECT_EQ(packageFile(QStringLiteral("Corvane.data")), saved);
    }

    ::kill(pid_t(first.processId()), SIGCONT);
    ::kill(pid_t(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(60000));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_EQ(savedPhotoCount(), 6);
    EXPECT_EQ(QFileInfo(lockFile()).size(), 0) << "nothing left that another host could take for a live holder";
}

// A lock that no live Corvane holds does not keep the next start out: one left by a copy that was killed, or
// by another host's copy that has not touched it for longer than a holder's heartbeat allows. Another host's
// lock touched a moment ago is taken as held, as a filesystem may keep locks to each host.
TEST_F(SavingEndToEndTest, ALockLeftBehindDoesNotKeepTheNextStartOut)
{
    const std::optional<Keyboard> keyboard = keyboardOfOwnDisplay();
    if (!keyboard)
        GTEST_SKIP() << "needs xdotool and an X server of its own";
    ASSERT_NO_FATAL_FAILURE(writeManagedLibrary());
    const auto writeOtherHostsLock = [&](int secondsAgo) {
        QFile file(lockFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("darkroom.example\n4242\n");
        file.close();
        const timeval times[2] = {{std::time(nullptr) - secondsAgo, 0}, {std::time(nullptr) - secondsAgo, 0}};
        ASSERT_EQ(::utimes(QFile::encodeName(lockFile()).constData(), times), 0);
    };

    {
        SCOPED_TRACE("a killed copy's lock");
        QProcess killed;
        killed.setProcessEnvironment(environment());
        killed.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        killed.start(QStringLiteral(CORVANE_PROGRAM), QStringList());
        ASSERT_TRUE(killed.waitForStarted());
        const QByteArray holder
            = platform::LockFile::hostName().toUtf8() + '\n' + QByteArray::number(killed.processId());
        ASSERT_TRUE(Keyboard::waitFor([&] {
            QFile file(lockFile());
            return file.open(QIODevice::ReadOnly) && file.readAll().startsWith(holder);
        }));
        ::kill(pid_t(killed.processId()), SIGKILL);
        ASSERT_TRUE(killed.waitForFinished(60000));
        ASSERT_EQ(run({QStringLiteral("--screenshot"), root + QStringLiteral("/after-kill.png")}), 0);
    }
    {
        SCOPED_TRACE("another host's lock untouched for longer than a heartbeat allows");
        writeOtherHostsLock(platform::LockFile::StaleSeconds + 60);
        ASSERT_EQ(run({QStringLiteral("--screenshot"), root + QStringLiteral("/after-other-host.png")}), 0);
        EXPECT_EQ(QFileInfo(lockFile()).size(), 0);
    }
    {
        SCOPED_TRACE("another host's lock touched a moment ago");
        writeOtherHostsLock(5);
        const QDateTime touched = QFileInfo(lockFile()).lastModified();
        QProcess refused;
        const QString panel = startRefused(refused, *keyboard);
        ASSERT_FALSE(panel.isEmpty());
        const QString told = quitRefused(refused, *keyboard, panel);
        EXPECT_TRUE(told.contains(LibraryLock::heldMessage(package, QStringLiteral("darkroom.example"), 4242)))
            << qPrintable(told);
        EXPECT_EQ(QFileInfo(lockFile()).lastModified(), touched) << "asking keeps no dead holder fresh";
    }
    EXPECT_EQ(savedPhotoCount(), 3);
}

#ifdef KXLIBRARY_PROGRAM
// A damaged smart-slideshow archive is set aside and the user told, the sets made from then on are saved, and
// opening the preview pane at three starts of a library of one set's photos lists that set once.
TEST_F(SavingEndToEndTest, ADamagedSmartSlideshowArchiveIsSetAsideAndStartsAddNoSameSetAgain)
{
    QList<QColor> colours;
    for (int i = 0; i < 15; ++i)
        colours << QColor::fromHsv(i * 24, 200, 220);
    ASSERT_NO_FATAL_FAILURE(importColourLibrary(colours));
    const QByteArray damaged("<?xml version=\"1.0\"?><plist><dict><key>$top");
    {
        QFile file(package + u'/' + SlideshowManager::ArchiveFileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE(start);
        const QString shot = root + QStringLiteral("/preview-%1.png").arg(start);
        ASSERT_EQ(run({QStringLiteral("--show"), QStringLiteral("preview"), QStringLiteral("--screenshot"), shot}), 0);
        if (start == 1) {
            EXPECT_TRUE(errors.contains(QStringLiteral("SlideshowManager.data could not be read")))
                << qPrintable(errors);
            std::printf("the first start's window: %s\n", qPrintable(shot));
        }
        QFile aside(package + QStringLiteral("/SlideshowManager.data.unreadable"));
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        EXPECT_EQ(aside.readAll(), damaged);
        EXPECT_EQ(savedSmartSlideshowCount(), 1);
    }
}
#endif

// A logout's SIGTERM ends the program through its normal quit and save whatever shows over the main window: the
// guide's popup right after a first import, a sheet, a panel of its own.
TEST_F(SavingEndToEndTest, SigtermWithAPopupASheetOrAPanelUpQuitsWithTheSave)
{
    const std::optional<Keyboard> keyboard = keyboardOfOwnDisplay();
    if (!keyboard)
        GTEST_SKIP() << "needs xdotool and an X server of its own";
    ASSERT_NO_FATAL_FAILURE(setGuide(true));
    ASSERT_NO_FATAL_FAILURE(askForNewTagSheet());
    enum class Up { GuidePopup, NewTagSheet, PreferencesPanel };
    const struct
    {
        const char *name;
        Up up;
    } rows[] = {
        {"the guide's popup after the first import", Up::GuidePopup},
        {"the new-tag sheet", Up::NewTagSheet},
        {"the preferences panel", Up::PreferencesPanel},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The archives only a quit writes go first: the quit's save writes them again.
        for (const QString &archive : ManagerArchives)
            QFile::remove(package + u'/' + archive);
        QProcess program;
        program.setProcessEnvironment(environment());
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const auto moreWindowsThan = [&](int count) {
            return Keyboard::waitFor([&] { return keyboard->visibleWindowsOf(program.processId()).size() > count; });
        };
        switch (row.up) {
        case Up::GuidePopup:
            program.start(QStringLiteral(CORVANE_PROGRAM),
                          {QStringLiteral("--import"), testsupport::fixturePath(QStringLiteral("faces"))});
            ASSERT_TRUE(program.waitForStarted());
            ASSERT_TRUE(Keyboard::waitFor([&] { return savedPhotoCount() == 3; }));
            // "Faces found" once the detection has found the astronaut's face.
            ASSERT_TRUE(moreWindowsThan(1));
            break;
        case Up::NewTagSheet:
            ASSERT_NO_FATAL_FAILURE(setGuide(false)); // its steps would take the keys typed here
            ASSERT_FALSE(startAndFocus(program, *keyboard).isEmpty());
            ASSERT_FALSE(openNewTagSheetForAllFaces(program, *keyboard).isEmpty());
            break;
        case Up::PreferencesPanel:
            program.start(QStringLiteral(CORVANE_PROGRAM), {QStringLiteral("--show"), QStringLiteral("preferences")});
            ASSERT_TRUE(program.waitForStarted());
            ASSERT_TRUE(moreWindowsThan(1));
            break;
        }
        ::kill(pid_t(program.processId()), SIGTERM);
        ASSERT_TRUE(program.waitForFinished(60000)) << "still running after SIGTERM";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        for (const QString &archive : ManagerArchives)
            EXPECT_TRUE(QFileInfo(package + u'/' + archive).isFile()) << qPrintable(archive);
        EXPECT_EQ(savedPhotoCount(), 3);
    }
}
