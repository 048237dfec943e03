// The sharing pane of the preferences: its states from signed out through a request to signed in or
// failed, the refused sign-out, and where the account's password is kept.
#include "SharingAccountPane.h"
#include "CorvaneManager.h"
#include "SecretStore.h"
#include "ServiceSettings.h"
#include "SharingAccount.h"
#include "SharingAccountService.h"
#include "SharingManagerFixture.h"
#include "TestSupport.h"
#include "UserDefaults.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace sharing_account_pane_test {

// Notes each request as a line of text and never answers it. A test finishes the request itself
// with postOutcome, and so can look at the pane while it is still waiting.
struct FakeService : SharingAccountService
{
    void registerUser(const QString &fullName, const QString &email, const QString &password) override
    {
        calls << QStringLiteral("register %1 %2 %3").arg(fullName, email, password);
    }
    void verifyAuthentication() override { calls << QStringLiteral("verify"); }
    bool sharingInProgress() const override { return uploading; }
    void invalidateCurrentUser() override { calls << QStringLiteral("invalidate"); }

    QStringList calls;
    // Set by a test to act as a service with photos still going up.
    bool uploading = false;
};

// The pane learns the outcome from a notification and not from the service it called, so posting
// one is enough to end a request. The text travels under the description key and is what the
// status line shows.
void postOutcome(bool succeeded, const QString &text)
{
    platform::NotificationCenter::defaultCenter().postNotificationName(
        succeeded ? CorvaneManager::AuthenticationSucceededNotification
                  : CorvaneManager::AuthenticationFailedNotification,
        nullptr, {{CorvaneManager::AuthenticationFinishedDescriptionKey, text}});
}

class SharingAccountPaneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The store in memory takes the place of the user's keyring, and it has to be in place
        // before an account is read or written.
        platform::SecretStore::install(&secrets);
        auto &defaults = platform::UserDefaults::standardUserDefaults();
        // The standard defaults are one object for the whole program, so values left by an earlier
        // test are removed before a pane looks at them.
        defaults.removeObjectForKey(SharingAccount::EmailDefaultsKey);
        defaults.removeObjectForKey(SharingAccount::EnableSharingDefaultsKey);
        // A usable https endpoint is the starting point, since the pane refuses to submit without
        // one. The test of endpoints replaces it row by row.
        ServiceSettings::setCurrent(ServiceSettings {QUrl(QStringLiteral("https://photos.example.org")), {}, {}});
    }
    void TearDown() override
    {
        // The installed pointer leads to a member of this fixture, so it is taken back before the
        // member is destroyed.
        platform::SecretStore::install(nullptr);
        // Drops what the account code remembers in memory, such as a password, which would
        // otherwise reach the next test.
        SharingAccount::resetForTesting();
        ServiceSettings::setCurrent(ServiceSettings());
    }

    // True only while the three fields and the tab bar are all enabled; one locked control makes
    // it false.
    static bool formIsEditable(const SharingAccountPane &pane)
    {
        return pane.vrk_signupFullNameTextField->isEnabled() && pane.vrk_loginEmailTextField->isEnabled()
            && pane.vrk_loginPasswordTextField->isEnabled() && pane.vrk_tabView->tabBar()->isEnabled();
    }

    platform::MemorySecretStore secrets;
    FakeService service;
};

TEST_F(SharingAccountPaneTest, SignInRunsFromTheFormToTheSignedInView)
{
    SharingAccountPane pane(service);
    // Tab 2 holds the sign-in fields and tab 1 the registration fields. The selected tab also
    // decides whether submitting verifies or registers.
    pane.selectTab(2);
    EXPECT_FALSE(pane.vrk_submitAndEnableSharingButton->isEnabled());
    pane.vrk_loginEmailTextField->setText(QStringLiteral("ann@example.org"));
    EXPECT_FALSE(pane.vrk_submitAndEnableSharingButton->isEnabled()) << "a password is needed too";
    pane.vrk_loginPasswordTextField->setText(QStringLiteral("secret1"));
    ASSERT_TRUE(pane.vrk_submitAndEnableSharingButton->isEnabled());

    // Requesting: fields locked, the tabs stay, the spinner and the status line show.
    pane.vrk_submitAndEnableSharingButton->click();
    EXPECT_EQ(service.calls, QStringList {"verify"});
    EXPECT_TRUE(pane.enablingSharing());
    EXPECT_FALSE(formIsEditable(pane));
    EXPECT_FALSE(pane.vrk_enablingSharingStatusProgressIndicator->isHidden());
    EXPECT_EQ(pane.vrk_enablingSharingStatusTextField->text(), QLatin1String("Enabling sharing..."));
    // Set on the tab view directly, past the locked tab bar. The pane must hold on to the tab
    // whose request is running.
    pane.vrk_tabView->setCurrentIndex(0);
    EXPECT_EQ(pane.selectedTab(), 2);

    // The account is kept: the address in the defaults, the password in the secret store only.
    EXPECT_EQ(SharingAccount::email(), QLatin1String("ann@example.org"));
    EXPECT_EQ(SharingAccount::password(QStringLiteral("ann@example.org")), QLatin1String("secret1"));
    auto &defaults = platform::UserDefaults::standardUserDefaults();
    // Defaults are written out first, so the file read below holds the present state.
    ASSERT_TRUE(defaults.synchronize());
    QFile file(defaults.persistentPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    // Finding the address shows that the file is the right one and stores its text readably, which
    // gives the missing password below its meaning.
    EXPECT_TRUE(stored.contains("ann@example.org"));
    EXPECT_FALSE(stored.contains("secret1"));

    // A success while the pane is not on screen switches without animation.
    postOutcome(true, QStringLiteral("Sharing enabled!"));
    EXPECT_EQ(pane.activeSharingView(), SharingAccountPane::SignedInView);
    EXPECT_FALSE(pane.lastViewChangeAnimated());
    EXPECT_FALSE(pane.enablingSharing());
    // Sharing counts as enabled only after the service has accepted the account; this is what a
    // later start goes by.
    EXPECT_TRUE(SharingAccount::sharingEnabled());

    // Signing out is refused while photos go up, then signs out and keeps the account.
    service.uploading = true;
    // A refused sign-out leaves the view as it was; the same call goes through once the uploads
    // are over.
    pane.logout();
    EXPECT_EQ(pane.activeSharingView(), SharingAccountPane::SignedInView);
    service.uploading = false;
    pane.logout();
    EXPECT_EQ(pane.activeSharingView(), SharingAccountPane::FormView);
    EXPECT_TRUE(pane.lastViewChangeAnimated());
    EXPECT_EQ(service.calls.last(), QLatin1String("invalidate"));
    EXPECT_FALSE(SharingAccount::sharingEnabled());
    // The password survives signing out, so only the enabled mark and the session are given up.
    EXPECT_EQ(SharingAccount::password(QStringLiteral("ann@example.org")), QLatin1String("secret1"));
}

TEST_F(SharingAccountPaneTest, RegistrationFailureShowsTheReasonAndUnlocksTheForm)
{
    SharingAccountPane pane(service);
    pane.selectTab(1);
    pane.vrk_signupFullNameTextField->setText(QStringLiteral("Ann Berg"));
    pane.vrk_signupEmailTextField->setText(QStringLiteral("ann@example.org"));
    // Name and address are filled in, but the password is still missing, so the button stays off.
    EXPECT_FALSE(pane.vrk_submitAndEnableSharingButton->isEnabled());
    pane.vrk_signupPasswordTextField->setText(QStringLiteral("pw"));
    ASSERT_TRUE(pane.vrk_submitAndEnableSharingButton->isEnabled());
    // Called directly instead of through the button; it must lead to the same request.
    pane.enableSharing();
    EXPECT_EQ(service.calls, QStringList {"register Ann Berg ann@example.org pw"});

    postOutcome(false, QStringLiteral("Error: <b>password too short</b>"));
    EXPECT_FALSE(pane.enablingSharing());
    EXPECT_TRUE(formIsEditable(pane));
    EXPECT_FALSE(pane.vrk_errorIconImageView->isHidden());
    EXPECT_EQ(pane.vrk_enablingSharingStatusTextField->text(), QLatin1String("Error: <b>password too short</b>"));
    // The reason may contain markup, as here. Plain text format makes the label show the tags as
    // characters instead of acting on them.
    EXPECT_EQ(pane.vrk_enablingSharingStatusTextField->textFormat(), Qt::PlainText);
    EXPECT_EQ(pane.activeSharingView(), SharingAccountPane::FormView);
    // Switching tabs checks the other tab's fields.
    pane.selectTab(2);
    // The sign-in password was never filled in, so the button goes off although the registration
    // fields are complete.
    EXPECT_FALSE(pane.vrk_submitAndEnableSharingButton->isEnabled());
}

TEST_F(SharingAccountPaneTest, StartUpSignsInAgainOnlyWithAStoredAccount)
{
    {
        SharingAccountPane pane(service);
        pane.enableSharingOnStartup();
        EXPECT_TRUE(service.calls.isEmpty()) << "no account: nothing happens";
    }
    // The password kept by an earlier run: it is read from the keyring, which answers later.
    SharingAccount::setEmail(QStringLiteral("ann@example.org"));
    // Written straight into the store and not through SharingAccount, so no copy is remembered in
    // memory and the pane has to fetch it.
    ASSERT_EQ(secrets.writePassword(SharingAccount::SecretService, QStringLiteral("ann@example.org"),
                                    QStringLiteral("secret1")),
              platform::SecretStore::Status::Ok);
    {
        SharingAccountPane pane(service);
        pane.enableSharingOnStartup();
        // Right after the call the tab has not changed yet. The answer arrives through the event
        // loop, which waitUntil keeps running.
        EXPECT_NE(pane.selectedTab(), 2) << "nothing waits for the keyring";
        ASSERT_TRUE(sharingtest::waitUntil([&] { return pane.selectedTab() == 2; }));
        // An account alone only brings up the sign-in tab; a request also needs the enabled mark,
        // which is set next.
        EXPECT_TRUE(service.calls.isEmpty()) << "sharing was not enabled";
    }
    SharingAccount::setSharingEnabled(true);
    SharingAccountPane pane(service);
    pane.enableSharingOnStartup();
    ASSERT_TRUE(sharingtest::waitUntil([&] { return !service.calls.isEmpty(); }));
    EXPECT_EQ(service.calls, QStringList {"verify"});
    EXPECT_TRUE(pane.isHidden()) << "the preferences stay closed";
}

TEST_F(SharingAccountPaneTest, WithoutAKeyringThePasswordLastsOneRunAndTheUserIsTold)
{
    // From here on the store behaves like a system without a keyring.
    secrets.setAvailable(false);
    SharingAccountPane pane(service);
    pane.selectTab(2);
    pane.vrk_loginEmailTextField->setText(QStringLiteral("ann@example.org"));
    pane.vrk_loginPasswordTextField->setText(QStringLiteral("secret1"));
    pane.enableSharing();
    // The note appears only after the attempt to store has failed, which happens later than the
    // call, hence the wait.
    ASSERT_TRUE(sharingtest::waitUntil([&] { return !pane.m_keyringNote->isHidden(); }));
    EXPECT_TRUE(pane.m_keyringNote->text().contains(QLatin1String("keyring")));
    // The password is still answered, now from memory, so this run can go on working with it.
    EXPECT_EQ(SharingAccount::password(QStringLiteral("ann@example.org")), QLatin1String("secret1"));
    auto &defaults = platform::UserDefaults::standardUserDefaults();
    ASSERT_TRUE(defaults.synchronize());
    QFile file(defaults.persistentPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Failing to reach the keyring must not make the password fall back to the defaults file.
    EXPECT_FALSE(file.readAll().contains("secret1"));
    // Forgetting what is in memory stands for the end of the program.
    SharingAccount::resetForTesting();
    EXPECT_TRUE(SharingAccount::password(QStringLiteral("ann@example.org")).isEmpty()) << "a new run asks again";
}

TEST_F(SharingAccountPaneTest, TheEndpointFromTheDefaultsDecidesWhetherTheFormCanBeUsed)
{
    // As the program starts: the settings come from the defaults file alone.
    platform::UserDefaults file(testsupport::makeTempDir(QStringLiteral("settings")) + QStringLiteral("/s.plist"));
    struct Row
    {
        const char *endpoint;
        const char *note; // empty: the form can be used
    } rows[] = {
        {"", "No sharing service is set up"},
        {"not a url", "names no host"},
        {"http://photos.example.org", "must be https"}, // the password would go in the clear
        {"ftp://photos.example.org", "scheme must be https"},
        {"http://127.0.0.1:8080", ""},
        {"https://photos.example.org", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.endpoint);
        file.setObject(QString::fromLatin1(row.endpoint), ServiceSettings::kEndpointKey);
        // Puts the settings in force and returns the problem found, if there is one. It runs
        // before the pane is built, so that the pane starts out with this row's endpoint.
        const QString problem = ServiceSettings::installFromDefaults(file);
        const bool usable = *row.note == 0;
        EXPECT_EQ(problem.isEmpty(), usable) << qPrintable(problem);
        // The service is shared by the rows, so the calls of the row before are cleared.
        service.calls.clear();
        SharingAccountPane pane(service);
        EXPECT_EQ(pane.m_serviceNote->isHidden(), usable);
        EXPECT_TRUE(pane.m_serviceNote->text().contains(QLatin1String(row.note)));
        if (!usable) {
            EXPECT_TRUE(pane.m_serviceNote->text().contains(ServiceSettings::kEndpointKey)) << "says where to set it";
        }
        pane.selectTab(2);
        pane.vrk_loginEmailTextField->setText(QStringLiteral("ann@example.org"));
        pane.vrk_loginPasswordTextField->setText(QStringLiteral("secret1"));
        EXPECT_EQ(pane.vrk_submitAndEnableSharingButton->isEnabled(), usable);
        // Submitted all the same (the command line does): refused before anything is sent or kept.
        pane.enableSharing();
        // Calling enableSharing goes past the disabled button, so the pane itself has to check the
        // endpoint again.
        EXPECT_EQ(service.calls, usable ? QStringList {QStringLiteral("verify")} : QStringList());
        if (usable)
            continue;
        EXPECT_EQ(secrets.entryCount(), 0) << "nothing is kept for a service that cannot be used";
        EXPECT_FALSE(pane.vrk_errorIconImageView->isHidden());
        // The reason is given twice: in the standing note of the pane and, after an attempt, in
        // the status line.
        EXPECT_TRUE(pane.vrk_enablingSharingStatusTextField->text().contains(QLatin1String(row.note)));
        EXPECT_FALSE(pane.enablingSharing());
    }
}

} // namespace sharing_account_pane_test
