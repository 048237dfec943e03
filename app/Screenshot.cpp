#include "Screenshot.h"

#include "AppController.h"
#include "MainWindow.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int PollMilliseconds = 100;
constexpr int SettleMilliseconds = 500;

bool ready(AppController *controller)
{
    if (QApplication::activeModalWidget())
        return true;
    return controller->startOutcome() != AppController::StartOutcome::Pending && controller->mainWindow()
        && controller->mainWindow()->isVisible();
}

} // namespace

bool Screenshot::saveScreen(const QString &path)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    QPixmap shot = screen->grabWindow(0);
    if (shot.isNull() || QGuiApplication::platformName() == QLatin1String("offscreen")) {
        // No window system to read from: compose the program's own windows.
        shot = QPixmap(screen->geometry().size());
        shot.fill(Qt::black);
        QPainter p(&shot);
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->isVisible())
                p.drawPixmap(window->geometry().topLeft() - screen->geometry().topLeft(), window->grab());
    }
    return shot.save(path, "PNG");
}

void Screenshot::takeWhenIdle(AppController *controller, const QString &path, std::function<bool()> alsoWaitFor)
{
    auto *poll = new QTimer(qApp);
    poll->setInterval(PollMilliseconds);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, controller, path, alsoWaitFor] {
        if (!ready(controller) || (alsoWaitFor && !QApplication::activeModalWidget() && !alsoWaitFor()))
            return;
        poll->stop();
        poll->deleteLater();
        // Give the window system a moment to draw what was just shown.
        QTimer::singleShot(SettleMilliseconds, qApp, [controller, path] {
            if (saveScreen(path))
                std::printf("%s\n", qPrintable(path));
            else
                std::fprintf(stderr, "corvane: cannot write the screenshot %s\n", qPrintable(path));
            std::fflush(stdout);
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                dialog->reject();
            quitWhenOpened(controller);
        });
    });
    poll->start();
}

void Screenshot::quitWhenOpened(AppController *controller)
{
    auto *poll = new QTimer(qApp);
    poll->setInterval(PollMilliseconds);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, controller] {
        if (QApplication::activeModalWidget() || controller->startOutcome() == AppController::StartOutcome::Pending)
            return;
        poll->stop();
        poll->deleteLater();
        // A library that could not be opened has already made the program quit without saving.
        if (controller->startOutcome() != AppController::StartOutcome::QuitWithoutSaving)
            controller->terminate();
    });
    poll->start();
}
