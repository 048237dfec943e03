// screen_grab OUT.png: writes what the X display in DISPLAY shows, the whole screen, as a PNG picture. The
// end-to-end tests read the real program's windows with it (OpenGL views included) while it runs.
#include "ToolUsage.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char **argv)
{
    if (const int answered = answerUsage(argc, argv, "screen_grab OUT.png"); answered >= 0)
        return answered;
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: screen_grab OUT.png\n");
        return 2;
    }
    QScreen *screen = QGuiApplication::primaryScreen();
    const QPixmap shot = screen ? screen->grabWindow(0) : QPixmap();
    if (shot.isNull() || !shot.save(arguments.at(1), "PNG")) {
        std::fprintf(stderr, "screen_grab: could not read the screen\n");
        return 1;
    }
    return 0;
}
