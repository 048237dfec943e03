// Reelsmith, the movie renderer that Corvane starts to turn a slideshow into a movie. It takes no
// arguments, needs no window system (it draws on the headless GL host) and talks to the program only
// through notices on the session bus.
#include "AppController.h"

#include <DistributedNotificationCenter.h>
#include <ImageSource.h>

#include <QCoreApplication>

#include <clocale>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    platform::initializeImageIO();

    auto &center = platform::DistributedNotificationCenter::defaultCenter();
    if (!center.isConnected()) {
        std::fprintf(stderr, "Reelsmith: no session bus\n");
        return 1;
    }
    AppController controller(center);
    controller.start();
    return app.exec();
}
