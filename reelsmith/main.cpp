// Reelsmith, the movie renderer that Corvane starts to turn a slideshow into a movie. It takes no
// arguments, needs no window system (it draws on the headless GL host) and talks to the program only
// through notices on the session bus. With a display it can show a job's frames as they are made.
#include "AppController.h"

#include <DistributedNotificationCenter.h>
#include <ImageSource.h>

#include <QApplication>

#include <clocale>
#include <cstdio>

int main(int argc, char **argv)
{
    // The desktop's window system when there is one, else the offscreen platform (no render window).
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        const bool wayland = qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
        const bool x11 = qEnvironmentVariableIsSet("DISPLAY");
        qputenv("QT_QPA_PLATFORM", wayland ? "wayland;xcb;offscreen" : (x11 ? "xcb;offscreen" : "offscreen"));
    }
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const QString windowSystem = QGuiApplication::platformName();
    platform::initializeImageIO();

    auto &center = platform::DistributedNotificationCenter::defaultCenter();
    if (!center.isConnected()) {
        std::fprintf(stderr, "Reelsmith: no session bus\n");
        return 1;
    }
    AppController controller(center);
    controller.setPreviewWindowEnabled(windowSystem != QLatin1String("offscreen")
                                       && windowSystem != QLatin1String("minimal"));
    controller.start();
    return app.exec();
}
