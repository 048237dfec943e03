// Frames the main window misses while the library is saved: the program starts as its main starts it (the
// program's services, the application controller and the main window, on the library of the user's HOME),
// and once the library is open and the window idle, a name is changed and the autosave's action runs, twice. A
// timer on the main thread ticks every few milliseconds throughout; a tick that comes more than a frame late
// means the main thread was held, and the window could not be drawn or answer the user meanwhile.
//
//   save_frames [SECONDS_IDLE_BEFORE_SAVE]   (under an X server: xvfb-run, with HOME and XDG folders set)
//
// Prints the save's length and every stall longer than a frame during it and in the second after it.
#include "AppController.h"
#include "MainWindow.h"
#include "ProgramServices.h"

#include <ObjectManager.h>
#include <OnScreenGLHost.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <functional>
#include <unistd.h>
#include <vector>

namespace {

constexpr double kFrameMs = 1000.0 / 60.0;

struct Stall
{
    double atMs;
    double lengthMs;
};

} // namespace

int main(int argc, char **argv)
{
    platform::OnScreenGLHost::prepareApplication();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    std::setlocale(LC_NUMERIC, "C");
    const double idleSeconds = argc > 1 ? std::atof(argv[1]) : 3.0;

    installProgramServices();
    AppController controller;
    MainWindow window(QRectF(60, 60, 1180, 740));
    controller.awakeFromNib(&window);
    window.makeKeyAndOrderFront();

    QElapsedTimer clock;
    clock.start();
    double lastTick = 0;
    std::vector<Stall> stalls;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double now = double(clock.nsecsElapsed()) / 1e6;
        if (now - lastTick > kFrameMs)
            stalls.push_back({lastTick, now - lastTick});
        lastTick = now;
    });
    ticker.start(4);

    // Two saves, a few seconds apart: the first of a session also grows the memory its threads work in.
    double openedAt = -1;
    int saves = 0;
    std::function<void()> save = [&] {
        // A change the user makes: the autosave then has the library to write.
        ObjectManager::sharedManager().tags().first()->setName(QStringLiteral("Renamed before save %1").arg(saves));
        const double saveStart = double(clock.nsecsElapsed()) / 1e6;
        controller.autosaveArchives();
        const double saveEnd = double(clock.nsecsElapsed()) / 1e6;
        // Ticks held back by a save that kept the main thread come in now; the second after is watched too.
        QTimer::singleShot(1000, [&, saveStart, saveEnd] {
            long frames = 0, counted = 0;
            double longest = 0;
            for (const Stall &stall : stalls) {
                if (stall.atMs + stall.lengthMs < saveStart || stall.atMs > saveEnd + 1000)
                    continue;
                ++counted;
                frames += long(stall.lengthMs / kFrameMs);
                longest = std::max(longest, stall.lengthMs);
                std::printf("  stall at %+.3f s of the save, %.1f ms\n", (stall.atMs - saveStart) / 1000,
                            stall.lengthMs);
            }
            std::printf("save %d: %.2f s (the autosave's action until it returned); stalls over a frame %ld, longest "
                        "%.1f ms, frames missed %ld\n",
                        saves + 1, (saveEnd - saveStart) / 1000, counted, longest, frames);
            std::fflush(stdout);
            if (++saves == 2)
                ::_exit(0); // not the quit's own save
            QTimer::singleShot(int(idleSeconds * 1000), save);
        });
    };
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (controller.startOutcome() == AppController::StartOutcome::Pending)
            return;
        poll.stop();
        if (ObjectManager::sharedManager().tags().isEmpty()) {
            std::fprintf(stderr, "save_frames: no library with tags was opened: there is nothing to change and save\n");
            ::_exit(1);
        }
        openedAt = double(clock.nsecsElapsed()) / 1e6;
        std::printf("library open at %.2f s: %lld photos\n", openedAt / 1000,
                    qlonglong(ObjectManager::sharedManager().photos().count()));
        std::fflush(stdout);
        QTimer::singleShot(int(idleSeconds * 1000), save);
    });
    poll.start(50);
    return QApplication::exec();
}
