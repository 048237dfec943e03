#include "Screenshot.h"

#include "AppController.h"
#include "MainGrids.h"
#include "MainWindow.h"

#include <View.h>
#include <Window.h>

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <memory>

namespace {

constexpr int ScreenshotPollMilliseconds = 100;
// Two quiet polls in a row: whatever a quiet moment queued (a repaint, a reload) has run by the second.
constexpr int QuietPollsWanted = 2;
// A window that never comes to rest is still shown, as it is then, rather than never.
constexpr int MostPolls = 150;

bool ready(AppController *controller)
{
    if (QApplication::activeModalWidget())
        return true;
    return controller->startOutcome() != AppController::StartOutcome::Pending && controller->mainWindow()
        && controller->mainWindow()->isVisible();
}

// Every window of ours that shows on a screen is there and has drawn itself. A window just shown (the
// full-screen browser opening over the main window) is blank until the window system has put it up and it
// has painted; on a busy machine that comes well after the window was asked for.
bool windowsDrawn()
{
    QRect screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens |= screen->geometry();
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || !window->frameGeometry().intersects(screens))
            continue;
        const QWindow *handle = window->windowHandle();
        if (!handle || !handle->isExposed())
            return false;
        if (const auto *ours = qobject_cast<platform::Window *>(window))
            if (const platform::View *content = ours->contentView();
                content && content->isVisible() && content->drawCount() == 0)
                return false;
    }
    return true;
}

} // namespace

bool Screenshot::drawingSettled(AppController *controller)
{
    if (MainWindow *main = controller->mainWindow(); main && main->isVisible() && !QApplication::activeModalWidget()
        && main->contentView() && main->contentView()->drawCount() == 0)
        return false;
    return windowsDrawn() && MainGrids::gridsDrawingSettled();
}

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
    poll->setInterval(ScreenshotPollMilliseconds);
    auto quiet = std::make_shared<int>(0);
    auto polls = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, controller, path, alsoWaitFor, quiet, polls] {
        if (!ready(controller) || (alsoWaitFor && !QApplication::activeModalWidget() && !alsoWaitFor()))
            return;
        *quiet = drawingSettled(controller) ? *quiet + 1 : 0;
        if (*quiet < QuietPollsWanted && ++*polls < MostPolls)
            return;
        if (*quiet < QuietPollsWanted)
            std::fprintf(stderr, "corvane: the window did not come to rest; the screenshot shows it as it is\n");
        poll->stop();
        poll->deleteLater();
        if (saveScreen(path))
            std::printf("%s\n", qPrintable(path));
        else
            std::fprintf(stderr, "corvane: cannot write the screenshot %s\n", qPrintable(path));
        std::fflush(stdout);
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
        quitWhenOpened(controller);
    });
    poll->start();
}

void Screenshot::quitWhenOpened(AppController *controller)
{
    auto *poll = new QTimer(qApp);
    poll->setInterval(ScreenshotPollMilliseconds);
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
