#include "ShowCommand.h"

#include "AboutWindowController.h"
#include "AppController.h"
#include "CommandCensus.h"
#include "FullScreenPresentationService.h"
#include "HintWindows.h"
#include "MainGrids.h"
#include "MainMenu.h"
#include "MainViewSwitch.h"
#include "MainWindow.h"
#include "MenuCommands.h"
#include "PreferencesGuideService.h"
#include "ShareCommand.h"
#include "TagSheets.h"

#include <KXSlideshowPlaylistTableView.h>
#include <MovieSavePanel.h>
#include <PreviewController.h>
#include <QuickTimeHelper.h>

#include <QApplication>
#include <QDir>
#include <QMap>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int PollMilliseconds = 100;

bool movieOver = false;
bool movieWritten = false;
bool quitAfterMovie = true;

// Reports the end of the export that "movie:" starts, and quits unless a screenshot will.
void watchMovie(AppController *controller)
{
    QObject::connect(
        &QuickTimeHelper::sharedInstance(), &QuickTimeHelper::movieFinished, qApp,
        [controller](bool written, const QString &path, const QString &message) {
            if (written)
                std::printf("movie: %s written\n", qPrintable(path));
            else
                std::printf("movie: %s not written: %s\n", qPrintable(path), qPrintable(message));
            if (written && !message.isEmpty())
                std::printf("movie: %s\n", qPrintable(message));
            std::fflush(stdout);
            movieOver = true;
            movieWritten = written;
            if (quitAfterMovie)
                controller->terminate();
        },
        Qt::SingleShotConnection);
}

QMap<QString, ShowCommand::Handler> &handlers()
{
    static QMap<QString, ShowCommand::Handler> map = {
        {QStringLiteral("about"),
         [](AppController *, const QString &argument) {
             if (!argument.isEmpty())
                 return false;
             AboutWindowController::aboutController()->showWindow();
             return true;
         }},
        {QStringLiteral("preferences"), &PreferencesGuideService::showPreferences},
        {QStringLiteral("guide"), &PreferencesGuideService::showGuide},
        {QStringLiteral("smart-slideshows"), &PreferencesGuideService::showSmartSlideshows},
        {QStringLiteral("preview"),
         [](AppController *controller, const QString &argument) {
             MenuCommands *commands = controller ? controller->menuCommands() : nullptr;
             if ((!argument.isEmpty() && argument != QLatin1String("play")) || !commands)
                 return false;
             if (!controller->services().presentation->previewRevealShown())
                 commands->menuItemPreview();
             // `preview:play` then plays the playlist's first set, as a click on its row's play button does.
             auto *presentation
                 = dynamic_cast<FullScreenPresentationService *>(controller->services().presentation.get());
             PreviewController *pane = presentation ? presentation->previewPane() : nullptr;
             if (argument.isEmpty() || !pane || pane->playlistTableView()->numberOfRows() == 0)
                 return argument.isEmpty();
             pane->playlistTableView()->rowIndexWasSelected(0);
             return true;
         }},
        {QStringLiteral("movie"),
         [](AppController *controller, const QString &argument) {
             if (!controller || !QDir::isAbsolutePath(argument))
                 return false;
             watchMovie(controller);
             // The path stands for the save panel's answer: the photo grid's photos, under the panel's name.
             controller->savePhotoGridAsMovie(MovieSavePanel::moviePath(argument, MovieSavePanel::savedDevice()));
             return true;
         }},
        {QStringLiteral("share-tray"), &ShareCommand::showTray},
        {QStringLiteral("menu"),
         [](AppController *controller, const QString &argument) {
             MenuCommands *commands = controller ? controller->menuCommands() : nullptr;
             return commands && commands->mainMenu() && commands->mainMenu()->openMenu(argument);
         }},
        {QStringLiteral("commands"), &CommandCensus::print},
        {QStringLiteral("tag-editor"),
         [](AppController *controller, const QString &argument) {
             TagSheets *sheets = controller ? controller->tagSheets() : nullptr;
             return sheets && sheets->showTagEditorForName(argument);
         }},
        {QStringLiteral("new-tag"),
         [](AppController *controller, const QString &argument) {
             TagSheets *sheets = controller ? controller->tagSheets() : nullptr;
             return sheets && sheets->showNewTagSheet(argument);
         }},
        {QStringLiteral("duplicate-chooser"),
         [](AppController *controller, const QString &argument) {
             TagSheets *sheets = controller ? controller->tagSheets() : nullptr;
             return argument.isEmpty() && sheets && sheets->showDuplicateChooser();
         }},
        {QStringLiteral("view"),
         [](AppController *controller, const QString &argument) {
             if (!controller)
                 return false;
             if (argument == QLatin1String("photos"))
                 controller->showPhotoGridView();
             else if (argument == QLatin1String("faces"))
                 controller->showBoxGridView();
             else if (argument == QLatin1String("photo") && controller->grids())
                 controller->grids()->showPhotoSingleImageView();
             else if (argument == QLatin1String("tagger") && controller->grids())
                 controller->grids()->showBoxSingleImageView();
             else if (argument == QLatin1String("trash") && !controller->viewSwitch().isTrash())
                 controller->toggleTrashMode();
             else if (argument != QLatin1String("trash"))
                 return false;
             return true;
         }},
        {QStringLiteral("tag-groups"),
         [](AppController *controller, const QString &argument) {
             MenuCommands *commands = controller ? controller->menuCommands() : nullptr;
             if (!argument.isEmpty() || !commands)
                 return false;
             commands->perform(MenuCommand::TagGroups);
             return true;
         }},
        {QStringLiteral("speed-dial"),
         [](AppController *controller, const QString &argument) {
             MenuCommands *commands = controller ? controller->menuCommands() : nullptr;
             if (!argument.isEmpty() || !commands)
                 return false;
             commands->perform(MenuCommand::SpeedDialSetup);
             return true;
         }},
        {QStringLiteral("help"),
         [](AppController *controller, const QString &argument) {
             MenuCommands *commands = controller ? controller->menuCommands() : nullptr;
             if (!commands)
                 return false;
             commands->openHelpPage(argument.isEmpty() ? QStringLiteral("/help/desktop/") : argument);
             return true;
         }},
        {QStringLiteral("hint"),
         [](AppController *controller, const QString &argument) {
             HintWindows::Hint hint;
             return controller && controller->hintWindows() && HintWindows::hintForName(argument, &hint)
                 && controller->hintWindows()->show(hint);
         }},
    };
    return map;
}

} // namespace

void ShowCommand::registerKind(const QString &kind, Handler handler)
{
    handlers().insert(kind, std::move(handler));
}

QStringList ShowCommand::kinds()
{
    return handlers().keys();
}

bool ShowCommand::isKnown(const QString &what)
{
    return handlers().contains(what.section(u':', 0, 0));
}

bool ShowCommand::show(AppController *controller, const QString &what)
{
    const auto it = handlers().constFind(what.section(u':', 0, 0));
    return it != handlers().constEnd() && it.value()(controller, what.section(u':', 1));
}

bool ShowCommand::movieFinished()
{
    return movieOver;
}

bool ShowCommand::movieWasWritten()
{
    return movieWritten;
}

void ShowCommand::setQuitWhenMovieFinished(bool quit)
{
    quitAfterMovie = quit;
    // A screenshot follows instead: it shows the finished progress window.
    if (!quit)
        QuickTimeHelper::sharedInstance().setKeepsWindowWhenDone(true);
}

void ShowCommand::showWhenReady(AppController *controller, const QString &what)
{
    auto *poll = new QTimer(qApp);
    poll->setInterval(PollMilliseconds);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, controller, what] {
        if (controller->startOutcome() == AppController::StartOutcome::Pending || !controller->mainWindow()
            || !controller->mainWindow()->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        if (!show(controller, what))
            std::fprintf(stderr, "corvane: nothing to show for \"%s\"\n", qPrintable(what));
    });
    poll->start();
}
