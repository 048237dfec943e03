/*
 * Connects the shell with the slideshow player and the full-screen browser, in both directions.
 * Most switches between browser, show and main window run between a fade-out and a fade-in, and
 * the checks that may refuse one come before the fade, so that the display is not left black.
 * Questions from the browser are answered from the main window's views as they stand at that
 * moment. The controller, its window and its grids may be null, and the answers then fall back to
 * defaults. A --show request is carried out by a timer that polls until the grid is filled.
 */
#include "FullScreenPresentationService.h"

#include "AppController.h"
#include "MainGrids.h"
#include "MainViewSwitch.h"
#include "MainWindow.h"
#include "SinglePhotoViews.h"

#include <FullScreenFade.h>
#include <PhotoPictureSource.h>
#include <PreviewController.h>
#include <SlideshowView.h>

#include <MainThread.h>
#include <Screen.h>

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {

// Kept outside the class objects because the two functions that share it, showWhenReady and
// showPending, are static.
bool showWaiting = false;

MainGrids *grids(AppController *controller)
{
    return controller ? controller->grids() : nullptr;
}

SinglePhotoViews *singleViews(AppController *controller)
{
    MainGrids *hooks = controller ? controller->grids() : nullptr;
    return hooks ? hooks->singlePhotoViews() : nullptr;
}

} // namespace

// The browser is given the player's address, so m_player must stay declared before m_fullScreen:
// members are built in the order of declaration and destroyed in reverse.
FullScreenPresentationService::FullScreenPresentationService(AppController *controller)
    : m_controller(controller)
    , m_player(std::make_shared<LibrarySlideshowRecords>())
    , m_fullScreen(this, &m_player)
{
    m_player.setDelegate(this);
}

FullScreenPresentationService::~FullScreenPresentationService()
{
    // The delegate is taken away first, so that stopping the show cannot call back into an object
    // that is being destroyed.
    m_player.setDelegate(nullptr);
    if (m_player.running())
        m_player.stopSlideshow();
    m_fullScreen.closeFullScreenMode();
}

void FullScreenPresentationService::fadeOut()
{
    FullScreenFade::current().fadeToBlack(m_fullScreen.fadeSeconds(), FullScreenController::kFadeReservationSeconds);
}

void FullScreenPresentationService::fadeIn()
{
    FullScreenFade::current().fadeBack(m_fullScreen.fadeSeconds());
}

// --- The remote --------------------------------------------------------------------------------------------------

void FullScreenPresentationService::sendRemoteButtonToFullScreen(int button, bool pressedDown,
                                                                 platform::RemoteControl *)
{
    m_fullScreen.sendRemoteButtonEvent(button, pressedDown);
}

void FullScreenPresentationService::sendRemoteButtonToSlideshow(int button, bool pressedDown, platform::RemoteControl *)
{
    m_player.sendRemoteButtonEvent(button, pressedDown);
}

void FullScreenPresentationService::setCurrentRemoteView(int view)
{
    if (m_controller)
        m_controller->setCurrentRemoteView(view);
}

// --- Full screen -------------------------------------------------------------------------------------------------

void FullScreenPresentationService::menuItemFullScreen()
{
    // Only a view with photos opens the browser; an open browser can always be left.
    if (!m_fullScreen.displayed() && !m_player.running() && currentViewPhotos().isEmpty())
        return;
    fadeOut();
    // A running show is tested before the browser, so the command leads from the show to the
    // browser, and a second call then leads from the browser to the main window.
    if (m_player.running()) {
        m_player.stopSlideshow();
        m_fullScreen.enableFullScreenMode();
    } else if (m_fullScreen.displayed()) {
        m_fullScreen.closeFullScreenMode();
        if (MainWindow *window = m_controller ? m_controller->mainWindow() : nullptr)
            window->makeKeyAndOrderFront();
    } else {
        m_fullScreen.enableFullScreenMode();
    }
    fadeIn();
}

bool FullScreenPresentationService::ableToRunSlideshow()
{
    return SlideshowView::ableToRunSlideshow();
}

void FullScreenPresentationService::stopSlideshow()
{
    if (m_player.running())
        m_player.stopSlideshow();
}

void FullScreenPresentationService::closeFullScreenMode()
{
    // Without this check a call with no browser open would still pull the main window to the
    // front.
    if (!m_fullScreen.displayed())
        return;
    m_fullScreen.closeFullScreenMode();
    if (MainWindow *window = m_controller ? m_controller->mainWindow() : nullptr)
        window->makeKeyAndOrderFront();
}

// Takes the same steps as closeFullScreenMode, but inside a fade.
void FullScreenPresentationService::exitFullScreen(FullScreenController *)
{
    if (!m_fullScreen.displayed())
        return;
    fadeOut();
    m_fullScreen.closeFullScreenMode();
    // The keys go back to the main window.
    if (MainWindow *window = m_controller ? m_controller->mainWindow() : nullptr)
        window->makeKeyAndOrderFront();
    fadeIn();
}

FullScreenShell::ShownView FullScreenPresentationService::shownView() const
{
    // The views are switched once the window is there.
    if (!m_controller || !m_controller->mainWindow())
        return ShownView::Other;
    const MainViewSwitch &views = m_controller->viewSwitch();
    // The first match wins, so the face view is reported as Tagger whatever the later tests would
    // say.
    if (views.isFaceSingle())
        return ShownView::Tagger;
    if (views.isPhotoSingle())
        return ShownView::SinglePhoto;
    return views.isPhotoGrid() ? ShownView::PhotoGrid : ShownView::Other;
}

QList<PhotoPtr> FullScreenPresentationService::gridPhotos() const
{
    // Records in the grid that are not photos are left out, so this list can be shorter than the
    // grid's own.
    QList<PhotoPtr> photos;
    if (MainGrids *presenter = grids(m_controller))
        for (const RecordPtr &record : presenter->photoGridItems())
            if (auto photo = std::dynamic_pointer_cast<Photo>(record))
                photos.append(photo);
    return photos;
}

PhotoPtr FullScreenPresentationService::singleViewPhoto() const
{
    const SinglePhotoViews *views = singleViews(m_controller);
    return views ? views->shownPhoto() : nullptr;
}

QList<PhotoPtr> FullScreenPresentationService::filmstripPhotos() const
{
    const SinglePhotoViews *views = singleViews(m_controller);
    return views ? views->stripPhotos() : QList<PhotoPtr>();
}

int FullScreenPresentationService::filmstripIndex() const
{
    const SinglePhotoViews *views = singleViews(m_controller);
    // Without the views the index is 0, alongside the empty list that filmstripPhotos returns
    // then.
    return views ? views->stripIndex() : 0;
}

QList<qsizetype> FullScreenPresentationService::gridSelectionIndexes() const
{
    MainGrids *presenter = grids(m_controller);
    return presenter ? presenter->photoGridSelection() : QList<qsizetype>();
}

QRectF FullScreenPresentationService::displayBounds() const
{
    // The display that holds the main window (most of it), else the main display.
    MainWindow *window = m_controller ? m_controller->mainWindow() : nullptr;
    const QVector<platform::Screen> screens = platform::Screen::screens();
    if (!window || screens.isEmpty())
        return FullScreenShell::displayBounds();
    const QRectF frame = window->frame();
    QRectF best = screens.first().frame();
    // Starting below 0 lets the first screen win even with no overlap. A window 1000 by 800 with
    // 600 of its width on one screen and 400 on the next scores 480000 against 320000, so the
    // first is taken. On a tie the earlier screen stays, as the test is a strict "greater than".
    double bestArea = -1;
    for (const platform::Screen &screen : screens) {
        const QRectF common = screen.frame().intersected(frame);
        const double area = common.width() * common.height();
        if (area > bestArea) {
            bestArea = area;
            best = screen.frame();
        }
    }
    return best;
}

// --- The player --------------------------------------------------------------------------------------------------

void FullScreenPresentationService::menuItemPlay(SlideshowController &player)
{
    fadeOut();
    // The show's window may be handling the key that stopped it: it goes on the next turn.
    std::shared_ptr<SlideshowSurface> view = player.slideshowView();
    player.stopSlideshow();
    // The task is empty on purpose: its captured copy of the pointer keeps the surface alive until
    // the task itself is destroyed, after the current event has been handled.
    platform::MainThread::performOnNextTurn([view] {});
    // A show started from the main window gives it the keyboard back (the browser takes it back itself), so
    // that the next key reaches the window the user sees rather than whatever lies under the pointer.
    if (!m_fullScreen.displayed())
        if (MainWindow *window = m_controller ? m_controller->mainWindow() : nullptr)
            window->makeKeyAndOrderFront();
    fadeIn();
}

std::shared_ptr<SlideshowSurface> FullScreenPresentationService::createFullScreenView()
{
    const QSizeF size = SlideshowView::mainDisplaySize();
    return std::make_shared<SlideshowView>(float(size.width()), float(size.height()), true, false);
}

void FullScreenPresentationService::playSlideshow(const QList<PhotoPtr> &photos, int startIndex, int settingsIndex)
{
    if (photos.isEmpty() || !SlideshowView::ableToRunSlideshow())
        return;
    fadeOut();
    // The slideshow is created before its photos, start index and settings are set, and it starts
    // last, once it has all three.
    m_player.createSlideshow();
    m_player.setSlideshowPhotos(std::make_shared<PhotoPictureSource>(photos));
    m_player.setSlideshowIndex(startIndex);
    m_player.initSlideshowByType(settingsIndex);
    m_player.startSlideshow();
    fadeIn();
}

// --- --show fullscreen:INDEX ---------------------------------------------------------------------------------------

bool FullScreenPresentationService::showWhenReady(AppController *controller, const QString &what)
{
    static const QString prefix = QStringLiteral("fullscreen:");
    if (!what.startsWith(prefix))
        return false;
    bool ok = false;
    // For "fullscreen:3" the rest is "3" and the index 3. A bare "fullscreen:" leaves an empty
    // text, which toInt refuses, and "fullscreen:-1" is caught by the test for negatives.
    const int index = what.mid(prefix.size()).toInt(&ok);
    if (!ok || index < 0) {
        std::fprintf(stderr, "corvane: --show %s: the index must be a whole number from 0\n", qPrintable(what));
        // True means that the request was recognised, not that the browser opened; here the error
        // has already been reported.
        return true;
    }
    constexpr int PollMilliseconds = 50;
    // 400 polls of 50 ms make a wait of about 20 seconds.
    constexpr int GiveUpAfterPolls = 400;
    // The timer must live on after this function returns, so it is owned by the application until
    // the poll deletes it.
    auto *poll = new QTimer(qApp);
    poll->setInterval(PollMilliseconds);
    // The count is held through a pointer because the lambda is not mutable and could not change a
    // captured int.
    auto polls = std::make_shared<int>(0);
    showWaiting = true;
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, polls, controller, index, what] {
        // Looked up again at each poll, since the service and the grids may not exist yet when the
        // request is made; a null here just means waiting on.
        auto *service = dynamic_cast<FullScreenPresentationService *>(controller->services().presentation.get());
        MainGrids *presenter = grids(controller);
        const bool opened = controller->startOutcome() != AppController::StartOutcome::Pending;
        // The index counts from 0, so index 3 needs at least 4 photos in the grid.
        if (service && presenter && opened && presenter->photoGridCount() > index) {
            poll->stop();
            // The timer is still emitting its signal here, so it is deleted later rather than at
            // once.
            poll->deleteLater();
            presenter->setPhotoGridSelection({index});
            service->menuItemFullScreen();
            // Cleared after the browser has been opened, so that showPending does not report the
            // request as done too early.
            showWaiting = false;
            return;
        }
        // Counted before the comparison, so the 400th poll without success is the one that gives
        // up.
        if (++*polls >= GiveUpAfterPolls) {
            poll->stop();
            poll->deleteLater();
            showWaiting = false;
            std::fprintf(stderr, "corvane: --show %s: the photo grid has no photo at that index\n", qPrintable(what));
        }
    });
    poll->start();
    return true;
}

bool FullScreenPresentationService::showPending()
{
    return showWaiting;
}

// --- The preview pane --------------------------------------------------------------------------------------------

void FullScreenPresentationService::setPreviewRevealShown(bool shown, bool animate)
{
    // With no pane set the request is dropped, not remembered for a pane that is set later.
    if (m_previewPane)
        m_previewPane->setRevealShown(shown, animate);
}

bool FullScreenPresentationService::previewRevealShown() const
{
    return m_previewPane && m_previewPane->revealShown();
}

void FullScreenPresentationService::setPreviewRunning(bool running)
{
    if (!m_previewPane)
        return;
    // Stopping has its own call, but starting goes through the button that both plays and pauses,
    // so it is pressed only while the preview is not running.
    if (!running)
        m_previewPane->stopPreview();
    else if (!m_previewPane->isRunning())
        m_previewPane->playPauseSlideshowButton();
}
