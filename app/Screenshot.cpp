#include "Screenshot.h"

#include "AppController.h"
#include "MainGrids.h"
#include "MainWindow.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

constexpr int PollMilliseconds = 100;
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

// What the user would see is final: the main window has drawn, and every grid on screen has drawn its
// pictures at full quality with nothing more under way (the small stored pictures of a scroll or resize
// give way to the full ones a moment later).
bool drawingSettled(AppController *controller)
{
    if (MainWindow *main = controller->mainWindow(); main && main->isVisible() && !QApplication::activeModalWidget()
        && main->contentView() && main->contentView()->drawCount() == 0)
        return false;
    return MainGrids::gridsDrawingSettled();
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
