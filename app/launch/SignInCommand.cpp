#include "SignInCommand.h"

#include "AppController.h"

#include <CorvaneManager.h>
#include <NotificationCenter.h>
#include <SharingAccount.h>
#include <SharingAccountPane.h>
#include <SharingAccountService.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int SignInPollMilliseconds = 50;
// How long a signed-in user waits to hear whether the keyring kept the password; a locked keyring asks first.
constexpr qint64 KeyringGraceMilliseconds = 15000;
// Every request of a sign-in has a time-out of its own; this only keeps a script from waiting for ever.
constexpr qint64 SignInLimitMilliseconds = 120000;

enum class SignInState { NotAsked, Waiting, SignedIn, Failed };

struct PendingSignIn
{
    SignInState state = SignInState::NotAsked;
    QString email;
    QString password;
    bool quitWhenDone = false;
    AppController *controller = nullptr;
    std::unique_ptr<SharingAccountPane> pane;
    std::vector<platform::ObserverToken> tokens;
    QTimer *poll = nullptr;
    QElapsedTimer elapsed;
    bool accountConfirmed = false; // the service accepted the password; its ticket is being redeemed
    qint64 signedInAt = -1; // when the sign-in held; the keyring's answer about the password may follow
};

PendingSignIn &signIn()
{
    static PendingSignIn current;
    return current;
}

QString signInText(const char *text)
{
    return QCoreApplication::translate("SignInCommand", text);
}

void finishSignIn(bool succeeded, const QString &reason = QString())
{
    PendingSignIn &s = signIn();
    if (s.state != SignInState::Waiting)
        return;
    s.state = succeeded ? SignInState::SignedIn : SignInState::Failed;
    s.poll->stop();
    const SharingAccount::Keeping keeping = SharingAccount::keeping(s.email);
    if (succeeded && (keeping == SharingAccount::Keeping::NotKept || keeping == SharingAccount::Keeping::Waiting))
        std::printf("%s\n",
                    qPrintable(signInText("sharing: signed in as %1 for this run only: the password was not kept "
                                          "in the keyring")
                                   .arg(s.email)));
    else if (succeeded)
        std::printf("sharing: signed in as %s\n", qPrintable(s.email));
    else
        std::printf("sharing: sign-in failed: %s\n", qPrintable(reason));
    std::fflush(stdout);
    if (s.quitWhenDone && s.controller)
        QTimer::singleShot(0, qApp, [controller = s.controller] { controller->terminate(); });
}

// Waits for the library to open, then for the end of the sign-in (after the account was accepted, for the
// ticket to be redeemed, which makes the user signed in for this run).
void checkSignIn()
{
    PendingSignIn &s = signIn();
    if (s.signedInAt < 0 && s.elapsed.elapsed() > SignInLimitMilliseconds) {
        finishSignIn(false, signInText("no answer from the sharing service"));
        return;
    }
    const auto manager = CorvaneManager::existingInstance();
    if (!s.pane) {
        if (s.controller->startOutcome() == AppController::StartOutcome::Pending || !manager)
            return;
        s.pane = std::make_unique<SharingAccountPane>(SharingAccountService::manager());
        s.pane->signIn(s.email, s.password);
        s.password.clear();
        // Signed in already (the start-up's own sign-in with the stored account): no notice follows.
        if (s.state == SignInState::Waiting && manager->userValidForSession())
            s.accountConfirmed = true;
        return;
    }
    if (s.signedInAt >= 0) {
        // Signed in: the line also says whether the password was kept, once the keyring has said it.
        if (SharingAccount::keeping(s.email) != SharingAccount::Keeping::Waiting
            || s.elapsed.elapsed() - s.signedInAt > KeyringGraceMilliseconds)
            finishSignIn(true);
        return;
    }
    if (s.accountConfirmed && manager && !manager->authenticationInProgress()) {
        if (manager->userValidForSession())
            s.signedInAt = s.elapsed.elapsed();
        else
            finishSignIn(false, signInText("the sharing service did not confirm the account"));
    }
}

} // namespace

QString SignInCommand::readPassword()
{
    QTextStream input(stdin);
    QString line = input.readLine();
    if (line.endsWith(u'\r'))
        line.chop(1);
    return line;
}

void SignInCommand::signInWhenOpen(AppController *controller, const QString &email, const QString &password,
                                   bool quitWhenDone)
{
    PendingSignIn &s = signIn();
    s.state = SignInState::Waiting;
    s.controller = controller;
    s.email = email;
    s.password = password;
    s.quitWhenDone = quitWhenDone;
    auto &center = platform::NotificationCenter::defaultCenter();
    s.tokens.push_back(center.addObserver(CorvaneManager::AuthenticationSucceededNotification, nullptr,
                                          [](const platform::Notification &) { signIn().accountConfirmed = true; }));
    s.tokens.push_back(center.addObserver(
        CorvaneManager::AuthenticationFailedNotification, nullptr, [](const platform::Notification &notice) {
            QString reason = notice.userInfo.value(CorvaneManager::AuthenticationFinishedDescriptionKey).toString();
            if (reason.startsWith(QLatin1String("Error: ")))
                reason.remove(0, 7);
            finishSignIn(false, reason);
        }));
    // The pane is a window: it goes before the application does.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] {
        signIn().tokens.clear();
        signIn().pane.reset();
    });
    s.poll = new QTimer(qApp);
    s.poll->setInterval(SignInPollMilliseconds);
    QObject::connect(s.poll, &QTimer::timeout, qApp, [] { checkSignIn(); });
    s.elapsed.start();
    s.poll->start();
}

bool SignInCommand::finished()
{
    return signIn().state != SignInState::Waiting;
}

int SignInCommand::exitStatus()
{
    const SignInState state = signIn().state;
    return state == SignInState::NotAsked || state == SignInState::SignedIn ? 0 : 1;
}
