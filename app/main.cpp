// The program's entry: the crash hook goes in before anything else runs, then the application starts with
// its main window and the application controller.
#include "AppController.h"
#include "CommandLine.h"
#include "PlaceCommand.h"
#include "CrashHook.h"
#include "FullScreenPresentationService.h"
#include "ImportOnLaunch.h"
#include "LibraryLock.h"
#include "MainWindow.h"
#include "ProgramServices.h"
#include "QuitSignals.h"
#include "Screenshot.h"
#include "SearchFieldTyping.h"
#include "ShareCommand.h"
#include "ShowCommand.h"
#include "SignInCommand.h"

#include <LibraryFolders.h>
#include <LockFile.h>
#include <MainThread.h>
#include <ObjectManager.h>
#include <OnScreenGLHost.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <climits>
#include <clocale>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// bin/corvane finds its crash reporter at libexec/corvane/VRKCrashReporter, from the build tree as well as
// installed. Worked out without Qt, which is not running yet.
std::string crashReporterPath()
{
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return {};
    std::string path(self, size_t(length));
    path.erase(path.rfind('/'));
    const size_t bin = path.rfind('/');
    return (bin == std::string::npos ? path : path.substr(0, bin)) + "/libexec/corvane/VRKCrashReporter";
}

QRectF initialFrame()
{
    // Centred on the main screen, as large as the minimum or a little larger where there is room.
    QSizeF size(MainWindow::MinimumWidth, MainWindow::MinimumHeight);
    QRectF screen(0, 0, 1440, 900);
    if (QScreen *main = QGuiApplication::primaryScreen())
        screen = main->availableGeometry();
    size = size.expandedTo(QSizeF(std::min(1180.0, screen.width() - 60), std::min(740.0, screen.height() - 80)));
    // A screen smaller than the minimum still holds the whole window.
    size = size.boundedTo(screen.size());
    return QRectF((screen.width() - size.width()) / 2, (screen.height() - size.height()) / 2, size.width(),
                  size.height());
}

} // namespace

int main(int argc, char **argv)
{
    const std::string reporter = crashReporterPath();
    kx_setup_signal_handler_and_crash_reporter_path(reporter.c_str());
    // A logout or a service manager ending the program is a Quit: the library is saved on the way out.
    QuitSignals::installHandlers();

    // Options that only print need no display: answered before the application object is made.
    if (const std::optional<int> exitCode = CommandLine::answerPrintingOptions(argc, argv))
        return *exitCode;
    if (const std::optional<int> exitCode = PlaceCommand::answer(argc, argv))
        return *exitCode;

    // Slideshow views share their textures with the hidden context that makes them before a view shows.
    platform::OnScreenGLHost::prepareApplication();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QGuiApplication::setDesktopFileName(QStringLiteral("corvane"));
    // Reals in archives and settings are written the same way whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");

    const CommandLine options = CommandLine::parse(QApplication::arguments());
    if (!options.ok) {
        std::fprintf(options.helpRequested ? stdout : stderr, "%s\n", qPrintable(options.message));
        return options.helpRequested ? 0 : 2;
    }

    const bool showFullScreen = options.show.startsWith(QLatin1String("fullscreen:"));
    if (!options.show.isEmpty() && !showFullScreen && !ShowCommand::isKnown(options.show)) {
        std::fprintf(stderr, "corvane: --show knows %s, fullscreen\n",
                     qPrintable(ShowCommand::kinds().join(QStringLiteral(", "))));
        return 2;
    }

    const ShareCommand::Request shareRequest = ShareCommand::parse(options.share);
    if (!options.share.isEmpty() && !shareRequest.ok) {
        std::fprintf(stderr, "corvane: --share needs INDEX:EMAIL[,EMAIL...], INDEX counting from 1\n");
        return 2;
    }

    // Held until the end of main, past the quit's save; a second copy quits here, before it reads anything.
    std::unique_ptr<platform::LockFile> libraryLock;
    QString libraryUnlocked; // said in the window once it shows the library
    {
        // Nothing is open yet, so nothing needs saving: a signal closes the panel saying why this copy cannot
        // start, and the copy quits. One that finds no panel waits in the pipe for the quit further down.
        QuitSignals closesTheLockPanel([] { QApplication::closeAllWindows(); });
        if (!LibraryLock::take(LibraryFolders::libraryDir(), &libraryLock, &libraryUnlocked))
            return 1;
    }

    const QString signInPassword = options.signInEmail.isEmpty() ? QString() : SignInCommand::readPassword();
    installProgramServices();
    AppController controller;
    controller.setLibraryUnlocked(libraryUnlocked);
    MainWindow window(initialFrame());
    controller.awakeFromNib(&window);
    window.makeKeyAndOrderFront();
    QuitSignals quitSignals([&controller] { controller.terminate(); });
    if (!options.importFolder.isEmpty())
        ImportOnLaunch::start(&controller, options.importFolder);
    if (!options.signInEmail.isEmpty()) {
        // It quits the program itself when nothing else that is asked for keeps it open.
        const bool alone = options.screenshotPath.isEmpty() && options.importFolder.isEmpty() && options.show.isEmpty()
            && options.typedSearch.isEmpty() && options.share.isEmpty();
        SignInCommand::signInWhenOpen(&controller, options.signInEmail, signInPassword, alone);
    }
    if (showFullScreen)
        FullScreenPresentationService::showWhenReady(&controller, options.show);
    else if (!options.show.isEmpty())
        ShowCommand::showWhenReady(&controller, options.show);
    const std::function<bool()> imported = options.importFolder.isEmpty() ? std::function<bool()>() : [&controller] {
        return ImportOnLaunch::finished(&controller);
    };
    const bool sharing = !options.share.isEmpty();
    if (sharing)
        ShareCommand::shareWhenOpen(
            &controller, shareRequest, [imported] { return SignInCommand::finished() && (!imported || imported()); },
            [&controller, &options] {
                if (options.screenshotPath.isEmpty())
                    controller.terminate();
            });
    // A movie's screenshot shows its finished progress window, and the screenshot then quits.
    const bool movie = ShowCommand::isMovie(options.show);
    ShowCommand::setQuitWhenMovieFinished(!movie || options.screenshotPath.isEmpty());
    const auto screenshot = [&controller, &options, imported, sharing, movie] {
        if (options.screenshotPath.isEmpty())
            return;
        Screenshot::takeWhenIdle(&controller, options.screenshotPath, [imported, sharing, movie] {
            return SignInCommand::finished() && (!imported || imported()) && (!sharing || ShareCommand::finished())
                && (!movie || ShowCommand::movieFinished()) && !FullScreenPresentationService::showPending();
        });
    };
    if (options.typedSearch.isEmpty())
        screenshot();
    else
        SearchFieldTyping::typeWhenOpen(&controller, options.typedSearch, screenshot);
    const int status = app.exec();
    // A perform left queued (one keeping a stopped show's window until its key is handled) goes now, while
    // the windows can still be taken down.
    platform::MainThread::dropPendingPerforms();
    // The quit has saved the library (or the user gave up its changes): what remains is only memory, which the
    // end of the process returns at once, while freeing a large library record by record takes many seconds.
    ObjectManager::leaveSharedManagerToProcessExit();
    if (status != 0)
        return status;
    if (movie && !ShowCommand::movieWasWritten())
        return 1;
    return sharing && !ShareCommand::succeeded() ? 1 : SignInCommand::exitStatus();
}
