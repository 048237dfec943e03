// The application's delegate: shutdown, activation, the remote control, desktop notices and the contact
// token fields.
#include "AppController.h"

#include "FaceDetectionDriver.h"
#include "IPhotoSynchronisationDriver.h"
#include "ImportDriver.h"
#include "MainGrids.h"
#include "MainWindow.h"
#include "MissingThumbnails.h"
#include "NamesReadDriver.h"
#include "PlaceDriver.h"
#include "SinglePhotoViews.h"

#include <Application.h>
#include <Clock.h>
#include <EventSounds.h>
#include <Group.h>
#include <KXSinglePhotoView.h>
#include <LibraryJournal.h>
#include <MainThread.h>
#include <ObjectManager.h>
#include <UndoManager.h>
#include <UserDefaults.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

namespace {

constexpr int GroupsFieldTag = 1;

} // namespace

bool AppController::applicationShouldTerminate()
{
    // Close every window of the application first.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible())
            window->hide();
    // Let the running upload finish; its callbacks keep arriving while the loop turns. A stalled network
    // must not keep the user's changes from being saved: after a while the archives are written anyway.
    SharingService &sharing = *m_services.sharing;
    if (sharing.sharingInProgress()) {
        sharing.finishCurrentAndStop();
        const platform::Clock &clock = platform::Clock::current();
        const double deadline = clock.monotonicSeconds() + UploadWaitAtQuit;
        while (sharing.sharingInProgress() && clock.monotonicSeconds() < deadline) {
            QEventLoop loop;
            QTimer::singleShot(50, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }
    stopWorkers();
    ObjectManager::sharedManager().blockUntilThreadRecreateThumbnailCachesExits();
    // A save that fails is not quietly lost: the user hears what and why, and decides. The files in the package
    // stay as they were last saved either way.
    m_quitting = true;
    bool saved = saveArchives(AllArchives, false);
    bool tryAgain = false;
    while (!saved && (tryAgain = askToTryAgainAfterFailedSave()))
        saved = saveArchives(0, false);
    // "Quit Without Saving": the changes since the last save go, as the panel said, journal and all, and the
    // next start opens the library as it was last saved. A panel a signal closed was never answered: what the
    // journal holds stays for the next start.
    if (!saved && !tryAgain && !m_failedSavePanelClosedBySignal) {
        m_journal.reset();
        LibraryJournal::removeFiles(libraryDir());
    }
    return true;
}

void AppController::stopWorkers()
{
    // All asked first, so that they wind down together; the import's and the synchronisation's threads end
    // with a detection run, which the stopped detection driver no longer starts.
    m_importDriver->stop();
    m_iPhotoDriver->stop();
    m_faceDetectionDriver->stop();
    m_placeDriver->stop();
    m_namesReadDriver->stop();
    m_missingThumbnails->stop();
    m_importDriver->join();
    m_iPhotoDriver->join();
    m_faceDetectionDriver->join();
    m_placeDriver->join();
    m_namesReadDriver->join();
    m_missingThumbnails->join();
}

void AppController::terminate()
{
    // A signal (a logout) while the quit waits on its failed-save panel ends the program there: the panel closes as
    // "Quit Without Saving", and the files saved last stay as they are.
    if (m_terminated && m_askingAfterFailedSave) {
        m_failedSavePanelClosedBySignal = true;
        QApplication::closeAllWindows();
    }
    if (m_terminated || deferQuitWhileOpening() || deferQuitWhileSaving())
        return;
    m_terminated = true;
    applicationShouldTerminate();
    // The windows are closed and the library saved: the event loop ends whatever shows by then. Qt's quit() would
    // first ask every visible window to close and stay when one does not, and our windows answer a close by hiding
    // themselves, never by accepting: a hint window that came up after the windows were closed (its pointer rested
    // on a button of a busy program), or a guide step or sheet shown during the quit's save, kept the process
    // running with no window left to quit from.
    platform::MainThread::performOnNextTurn([] { QCoreApplication::exit(0); });
}

void AppController::applicationDidBecomeActive()
{
    // The full-screen browser and a show keep the keyboard while they are up. The window system can take it
    // from the program for a moment while their windows come and go (on a busy machine, long enough to count
    // as leaving it); handing it to the main window then would send the user's next key to a window out of sight.
    const bool fullScreenUp = m_services.presentation
        && (m_services.presentation->fullScreenDisplayed() || m_services.presentation->slideshowRunning());
    if (m_window && !fullScreenUp && !m_services.preferences->preferencesWindowVisible() && m_window->isVisible())
        m_window->makeKeyWindow();
    preloadThumbnailsForScrollingForActiveGridView();
}

// Another program took the keyboard: the face single-photo view no longer knows where the pointer is.
void AppController::applicationWillResignActive()
{
    if (m_grids && m_grids->singlePhotoViews())
        if (KXSinglePhotoView *tagger = m_grids->singlePhotoViews()->taggerView())
            tagger->removeAllItemsInHoverOverBoxStack();
}

platform::UndoManager &AppController::windowWillReturnUndoManager()
{
    return ObjectManager::sharedManager().undoManager();
}

bool AppController::sendRemoteButtonEvent(int button, bool pressedDown, platform::RemoteControl *remote)
{
    switch (m_currentRemoteView) {
    case 0:
        m_services.presentation->sendRemoteButtonToFullScreen(button, pressedDown, remote);
        return true;
    case 1:
        m_services.presentation->sendRemoteButtonToSlideshow(button, pressedDown, remote);
        return true;
    default:
        return false;
    }
}

void AppController::desktopNoticeClicked(const QVariant &)
{
    if (!m_window)
        return;
    m_window->makeKeyAndOrderFront();
    m_window->raise();
    m_window->activateWindow();
}

QStringList AppController::tokenFieldCompletions(int fieldTag, const QString &substring) const
{
    if (fieldTag < 0 || fieldTag > 8)
        return {};
    return m_services.contacts->completionsForString(fieldTag, substring);
}

QVariant AppController::tokenFieldRepresentedObject(int fieldTag, const QString &editingString)
{
    if (fieldTag < 0 || fieldTag > 8)
        return {};
    if (fieldTag != GroupsFieldTag) {
        m_services.contacts->addKnownValue(fieldTag, editingString);
        return editingString;
    }
    // A group: the library's of that name, else a temporary one (made once, then found again).
    ObjectManager &library = ObjectManager::sharedManager();
    if (GroupPtr group = library.groupForName(editingString, false))
        return QVariant::fromValue(group);
    if (GroupPtr group = library.groupForName(editingString, true))
        return QVariant::fromValue(group);
    GroupPtr group = Group::createWithName(editingString);
    library.tempGroups().addObject(group);
    return QVariant::fromValue(group);
}

QString AppController::tokenFieldDisplayString(int fieldTag, const QVariant &representedObject) const
{
    if (fieldTag == GroupsFieldTag) {
        const auto group = representedObject.value<GroupPtr>();
        return group ? group->name() : QString();
    }
    return representedObject.toString();
}

void AppController::playFeedbackSound(const QString &name)
{
    if (platform::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("KXPrefSoundCheckBox")))
        platform::EventSounds::shared().play(name);
}
