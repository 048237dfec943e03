// Reelsmith, the movie renderer that Corvane starts to turn a slideshow into a movie. It takes no
// arguments, needs no window system (it draws on the headless GL host) and talks to the program only
// through notices on the session bus. With a display it can show a job's frames as they are made.
//
// It answers only the program that started it, and ends cleanly, its partial movies removed, when it is asked to
// terminate (SIGTERM, SIGINT, SIGHUP) and when the program that asked for its movies has left the bus.
#include "ReelsmithController.h"

#include <DistributedNotificationCenter.h>
#include <ImageSource.h>
#include <ProgramUsage.h>

#include <QApplication>
#include <QDBusConnection>
#include <QSocketNotifier>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

int quitPipe[2] = {-1, -1};

extern "C" void askToQuit(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(quitPipe[1], &byte, 1);
}

// The termination signals end the event loop, so that the controller abandons its job and removes its files.
void quitOnTerminationSignals(QCoreApplication &app)
{
    if (::pipe2(quitPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char byte = 0;
        while (::read(quitPipe[0], &byte, 1) > 0) { }
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = askToQuit;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    // Asked by a person at a terminal: no window system or bus is needed to answer.
    if (const int answered = platform::answerUsage(
            argc, argv,
            "Reelsmith\n\nRenders Corvane's slideshows into movies. Corvane starts it and sends it its jobs over the "
            "session bus;\nit takes no arguments.");
        answered >= 0)
        return answered;
    // The desktop's window system when there is one, else the offscreen platform (no render window).
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        const bool wayland = qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
        const bool x11 = qEnvironmentVariableIsSet("DISPLAY");
        qputenv("QT_QPA_PLATFORM", wayland ? "wayland;xcb;offscreen" : (x11 ? "xcb;offscreen" : "offscreen"));
    }
    ReelsmithController::limitSoftwareRasteriserThreads();
    QApplication app(argc, argv);
    quitOnTerminationSignals(app);
    std::setlocale(LC_NUMERIC, "C");
    const QString windowSystem = QGuiApplication::platformName();
    platform::initializeImageIO();

    auto &center = platform::DistributedNotificationCenter::defaultCenter();
    if (!center.isConnected()) {
        std::fprintf(stderr, "Reelsmith: no session bus\n");
        return 1;
    }
    ReelsmithController controller(center);
    // Another copy of the program on the same bus has its own renderer: this one serves the program that started it.
    controller.setRequesterProcess(uint(::getppid()));
    controller.setPreviewWindowEnabled(windowSystem != QLatin1String("offscreen")
                                       && windowSystem != QLatin1String("minimal"));
    QObject::connect(&controller, &ReelsmithController::requesterGone, &app, &QCoreApplication::quit);
    // Without its bus nobody can ask for a movie or hear about one: the session is over.
    QDBusConnection connection = center.connection();
    connection.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"),
                       QStringLiteral("org.freedesktop.DBus.Local"), QStringLiteral("Disconnected"), &app,
                       SLOT(quit()));
    controller.start();
    return app.exec();
}
