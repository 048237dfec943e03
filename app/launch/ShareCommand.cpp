#include "ShareCommand.h"

#include "AlertRecord.h"
#include "AppController.h"
#include "MainGrids.h"
#include "MainWindow.h"
#include "ShareTray.h"

#include <Button.h>
#include <CorvaneManager.h>
#include <CorvaneStateMachine.h>
#include <NotificationCenter.h>
#include <SharingAccount.h>
#include <UserDefaults.h>
#include <VRKMedia.h>

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr int SharePollMilliseconds = 100;
constexpr int SignInGraceMilliseconds = 2000;
// How long the keyring may take to give the stored password (a locked one asks the user first).
constexpr int KeyringLimitMilliseconds = 15000;
const QString ShareEnableSharingKey = QStringLiteral("KXCSEnableSharingCheckBox");

struct State
{
    bool finished = false;
    bool succeeded = false;
    bool pressed = false; // the tray's Share button has been pressed
    platform::ObserverToken signInFailed;
    QMetaObject::Connection alerts;
};

State &state()
{
    static State s;
    return s;
}

// Takes its line and its callback by value: they may live in the alert connection this disconnects.
void finish(bool succeeded, QString line, std::function<void()> done)
{
    State &s = state();
    if (s.finished)
        return;
    s.finished = true;
    s.succeeded = succeeded;
    s.signInFailed = {};
    QObject::disconnect(s.alerts);
    std::printf("sharing: %s\n", qPrintable(line));
    std::fflush(stdout);
    if (done)
        done();
}

QString failed(const QString &reason)
{
    return QCoreApplication::translate("ShareCommand", "share failed: %1").arg(reason);
}

// Whether the share still waits in the queue, to be sent at the next sign-in: a queued photo whose record holds
// every address asked for.
bool stillQueued(const QStringList &addresses)
{
    const auto manager = CorvaneManager::existingInstance();
    if (!manager)
        return false;
    for (const auto &machine : manager->manualShareQueue()) {
        const auto media = machine->mediaObject();
        if (media && std::all_of(addresses.cbegin(), addresses.cend(), [&](const QString &address) {
                return media->emailsToShareWith().containsObject(address);
            }))
            return true;
    }
    return false;
}

// The end of a share that did not go out: queued for the next sign-in when it waits, else failed.
void endUnsent(const QStringList &addresses, const QString &reason, const std::function<void()> &done)
{
    if (stillQueued(addresses))
        finish(false,
               QCoreApplication::translate("ShareCommand",
                                           "1 photo queued for %1: it will be sent at the next sign-in "
                                           "(%2)")
                   .arg(addresses.join(QStringLiteral(", ")), reason),
               done);
    else
        finish(false, failed(reason), done);
}

// Waits for the outcome of the share the tray has handed to the sharing manager.
void awaitUpload(AppController *controller, const ShareCommand::Request &request, const std::function<void()> &done)
{
    const QString sent = QCoreApplication::translate("ShareCommand", "1 photo sent to %1")
                             .arg(request.addresses.join(QStringLiteral(", ")));
    const QStringList addresses = request.addresses;
    state().alerts = QObject::connect(
        controller, &AppController::alertRaised, controller, [sent, done, addresses](const QString &type) {
            const auto manager = CorvaneManager::existingInstance();
            const QString problem = manager ? manager->lastProblem() : QString();
            if (type == AlertType::SharingPhotosSucceeded)
                finish(true, sent, done);
            else if (type == AlertType::SharingPhotosFailed)
                endUnsent(addresses,
                          problem.isEmpty() ? QCoreApplication::translate("ShareCommand", "the upload failed")
                                            : problem,
                          done);
            else if (type == AlertType::SharingUnableToConnect)
                endUnsent(addresses,
                          problem.isEmpty()
                              ? QCoreApplication::translate("ShareCommand", "the sharing service cannot be reached")
                              : problem,
                          done);
        });
    // Signing in comes first; when it fails for good, nothing is uploaded. A failed attempt beside a sign-in that
    // holds (or an upload under way) is not the share's end: it is judged a moment later.
    state().signInFailed = platform::NotificationCenter::defaultCenter().addObserver(
        CorvaneManager::AuthenticationFailedNotification, nullptr,
        [done, addresses](const platform::Notification &notice) {
            QString reason = notice.userInfo.value(CorvaneManager::AuthenticationFinishedDescriptionKey).toString();
            if (reason.startsWith(QLatin1String("Error: ")))
                reason.remove(0, 7);
            QTimer::singleShot(SignInGraceMilliseconds, qApp, [done, reason, addresses] {
                const auto manager = CorvaneManager::existingInstance();
                if (!manager || (!manager->sharingInProgress() && !manager->userValidForSession()))
                    endUnsent(addresses, reason, done);
            });
        });
}

void pressShare(AppController *controller, const ShareCommand::Request &request, const std::function<void()> &done)
{
    state().pressed = true;
    MainWindow *window = controller->mainWindow();
    controller->showPhotoGridView();
    MainGrids *grids = controller->grids();
    const qsizetype count = grids ? grids->photoGridItems().size() : 0;
    if (request.index > count) {
        finish(false,
               failed(QCoreApplication::translate("ShareCommand", "there is no photo %1 (the grid shows %2)")
                          .arg(request.index)
                          .arg(count)),
               done);
        return;
    }
    grids->setPhotoGridSelection({request.index - 1});
    ShareTray *tray = controller->shareTrayView();
    if (!tray->isOpen())
        window->shareButton()->performClick();
    if (!tray->isOpen()) {
        finish(false, failed(QCoreApplication::translate("ShareCommand", "the share tray did not open")), done);
        return;
    }
    tray->typeAddresses(request.addresses);
    awaitUpload(controller, request, done);
    tray->views().button(ShareTray::ShareSendTag)->performClick();
    if (!tray->problem().isEmpty())
        finish(false, failed(tray->problem()), done);
}

// A share needs a user signed in, or a password to sign in with: without one, the sign-in that the share starts
// waits at the guide's login step for a person. From the command line the share ends instead, and queues nothing.
void share(AppController *controller, const ShareCommand::Request &request, const std::function<void()> &done)
{
    if (!platform::UserDefaults::standardUserDefaults().boolForKey(ShareEnableSharingKey)) {
        finish(false, failed(QCoreApplication::translate("ShareCommand", "sharing is not enabled: sign in first")),
               done);
        return;
    }
    const auto manager = CorvaneManager::existingInstance();
    if (manager && manager->userValidForSession()) {
        pressShare(controller, request, done);
        return;
    }
    const auto notSignedIn = [done] {
        finish(false,
               failed(QCoreApplication::translate(
                   "ShareCommand", "not signed in (sign in first with --sign-in or in the Sharing preferences)")),
               done);
    };
    QTimer::singleShot(KeyringLimitMilliseconds, qApp, [notSignedIn] {
        if (!state().finished && !state().pressed)
            notSignedIn();
    });
    SharingAccount::loadStoredPassword(SharingAccount::email(), [controller, request, done, notSignedIn](bool found) {
        if (state().finished)
            return;
        if (found)
            pressShare(controller, request, done);
        else
            notSignedIn();
    });
}

} // namespace

ShareCommand::Request ShareCommand::parse(const QString &argument)
{
    Request request;
    const qsizetype colon = argument.indexOf(u':');
    if (colon <= 0)
        return request;
    bool number = false;
    request.index = argument.left(colon).toInt(&number);
    request.addresses = argument.mid(colon + 1).split(u',', Qt::SkipEmptyParts);
    for (QString &address : request.addresses)
        address = address.trimmed();
    request.addresses.removeAll(QString());
    request.ok = number && request.index >= 1 && !request.addresses.isEmpty();
    return request;
}

void ShareCommand::shareWhenOpen(AppController *controller, const Request &request, std::function<bool()> alsoWaitFor,
                                 std::function<void()> done)
{
    auto *poll = new QTimer(qApp);
    poll->setInterval(SharePollMilliseconds);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, controller, request, alsoWaitFor, done] {
        MainWindow *window = controller->mainWindow();
        if (controller->startOutcome() == AppController::StartOutcome::Pending || !window || !window->isVisible()
            || QApplication::activeModalWidget() || (alsoWaitFor && !alsoWaitFor()))
            return;
        poll->stop();
        poll->deleteLater();
        share(controller, request, done);
    });
    poll->start();
}

bool ShareCommand::showTray(AppController *controller, const QString &addresses)
{
    MainWindow *window = controller ? controller->mainWindow() : nullptr;
    if (!window || !platform::UserDefaults::standardUserDefaults().boolForKey(ShareEnableSharingKey))
        return false;
    controller->showPhotoGridView();
    MainGrids *grids = controller->grids();
    if (!grids || grids->photoGridItems().isEmpty())
        return false;
    if (grids->photoGridSelection().empty())
        grids->setPhotoGridSelection({0});
    ShareTray *tray = controller->shareTrayView();
    if (!tray->isOpen())
        window->shareButton()->performClick();
    constexpr int PeopleInSelectedPhotos = 1;
    controller->shareQuickAdd(PeopleInSelectedPhotos);
    tray->typeAddresses(addresses.split(u',', Qt::SkipEmptyParts));
    return tray->isOpen();
}

bool ShareCommand::finished()
{
    return state().finished;
}

bool ShareCommand::succeeded()
{
    return state().succeeded;
}
