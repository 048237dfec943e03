// The sharing manager end to end against the loopback stand-in: the account, the share queues, the upload
// state machine, the archive, the embargo and how failures and stops end a run.
#include "SharingManagerFixture.h"

#include "AutoshareSummary.h"
#include "Box.h"
#include "CorvaneStateMachine.h"
#include "ManualClock.h"
#include "NotificationCenter.h"
#include "ObjectManager.h"
#include "Photo.h"
#include "PrivateArchiveFile.h"
#include "SharingAccount.h"
#include "Tag.h"
#include "TestSupport.h"
#include "UserDefaults.h"
#include "VRKLookupTable.h"
#include "VRKMedia.h"
#include "VRKTag.h"
#include "VRKUser.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslKey>
#include <QTimer>

#include <sys/stat.h>

using namespace sharingtest;

namespace {

// The texts of the authentication notices, in order.
struct NoticeRecorder
{
    // Both notifications feed the one list, so texts holds successes and failures in the order
    // they arrive. The callback captures this, so a recorder has to stay where it was made for as
    // long as it observes.
    NoticeRecorder()
    {
        auto &center = platform::NotificationCenter::defaultCenter();
        for (const QString &name :
             {CorvaneManager::AuthenticationSucceededNotification, CorvaneManager::AuthenticationFailedNotification})
            tokens.push_back(center.addObserver(name, nullptr, [this](const platform::Notification &n) {
                // A notice without a description would still add an entry, an empty string, so the
                // length of the list counts the notices themselves.
                texts << n.userInfo.value(CorvaneManager::AuthenticationFinishedDescriptionKey).toString();
            }));
    }
    QStringList texts;
    // Kept as a member so that the registrations live as long as the recorder. Tests that make a
    // recorder inside a loop therefore see the notices of that round alone.
    std::vector<platform::ObserverToken> tokens;
};

// For each tag identifier, the commands that named it, in order.
QHash<QString, QStringList> commandsByTag(const PhotoServiceStandin &standin)
{
    // Commands that carry no tag_id field are left out, and a command naming several tags is added
    // under each of them. The tag.create that makes a tag does not show up in its chain, since the
    // identifier is not known before its reply.
    QHash<QString, QStringList> chains;
    for (const auto &entry : standin.log())
        for (const auto &field : entry.fields)
            if (field.first == QLatin1String("tag_id"))
                chains[field.second].append(entry.command);
    return chains;
}

} // namespace

// Follows one account and one photo from registration to the archive on disk: first the sign-in
// commands and stored credentials, then the commands of the share, then the records, alerts and
// file that the share leaves behind.
TEST_F(SharingManagerTest, RegistrationSignsInAndAManualShareSendsEveryCommandOfThePhoto)
{
    NoticeRecorder notices;
    CorvaneManager &manager = startManager();
    manager.registerUserWithFullName(QStringLiteral("Ann Berg"), QStringLiteral("ann@example.org"),
                                     QStringLiteral("secret1"));
    // Registering returns before the service has answered; the replies are handled while this wait
    // turns the event loop. The session becomes valid after the fourth command, not when the
    // registration itself succeeds.
    ASSERT_TRUE(waitUntil([&] { return manager.userValidForSession(); }));
    EXPECT_EQ(notices.texts, (QStringList {"Registration succeeded!", "Sharing enabled!"}));
    EXPECT_EQ(
        standin.commands(),
        (QStringList {"auth.register_user", "auth.request_ticket", "auth.authenticate_user", "auth.redeem_ticket"}));
    // The account is kept as the preferences keep it: the address in the defaults, the password as a secret.
    EXPECT_EQ(SharingAccount::email(), QLatin1String("ann@example.org"));
    // The password is looked up by the address, so the two stores have to agree on the exact same
    // text for the account.
    EXPECT_EQ(SharingAccount::password(QStringLiteral("ann@example.org")), QLatin1String("secret1"));

    const auto made = makeTwoFacePhoto(QStringLiteral("one"));
    // Drops the four sign-in commands, so that the signature check and the tag chains further down
    // look at the share alone.
    standin.clearLog();
    manager.manualSharePhotos({made.photo}, {QStringLiteral("friend@example.org")});
    // An empty queue does not by itself say that the run has ended, so both conditions are needed
    // before the log and the records are read.
    ASSERT_TRUE(waitUntil([&] { return manager.manualShareQueue().isEmpty() && !manager.sharingInProgress(); }));

    const QStringList commands = machineCommands();
    ASSERT_FALSE(commands.isEmpty());
    // The upload must come first, because the later commands refer to the photo on the service,
    // and the share must come last, so that nobody is sent a photo whose tags are incomplete. What
    // lies between is checked by count, as its order may vary.
    EXPECT_EQ(commands.first(), QLatin1String("media.upload"));
    EXPECT_EQ(commands.last(), QLatin1String("media.share_with_emails"));
    // Two faces on two different tags give two of each box, tag, icon and connection. The person
    // step and the place step come once each, because one tag is a person with an address and the
    // other a place with a city.
    for (const auto &[command, count] : QList<QPair<QString, int>> {{"media.create_bounding_box", 2},
                                                                    {"tag.create", 2},
                                                                    {"tag.add_icon", 2},
                                                                    {"media.connect_to_tag", 2},
                                                                    {"tag.add_person", 1},
                                                                    {"tag.add_place", 1},
                                                                    {"media.share_with_emails", 1}})
        EXPECT_EQ(commands.count(command), count) << qPrintable(command);
    // Each face's chain in its own order; the two chains may interleave.
    const auto chains = commandsByTag(standin);
    const auto table = manager.lookupTable();
    // The identifiers are given out by the service during the run, so they can be read from the
    // lookup table only after the share has finished.
    const QString personId = table->vrkObjectForTag(personTag)->vrkId();
    const QString placeId = table->vrkObjectForTag(placeTag)->vrkId();
    EXPECT_EQ(chains.value(personId), (QStringList {"tag.add_icon", "media.connect_to_tag", "tag.add_person"}));
    EXPECT_EQ(chains.value(placeId), (QStringList {"tag.add_icon", "media.connect_to_tag", "tag.add_place"}));
    for (const auto &entry : standin.log())
        EXPECT_TRUE(entry.signatureValid) << qPrintable(entry.command);

    // The upload date is set by this run: a window of 60 seconds up to now leaves room for a slow
    // machine, yet rules out the old default date of a photo that was never shared.
    EXPECT_GT(made.photo->dateUploaded(), QDateTime::currentDateTimeUtc().addSecs(-60));
    const auto media = table->vrkObjectForPhoto(made.photo);
    // A finished share moves the address from the waiting set to the shared set. If it stayed in
    // the waiting set, the next share of this photo would send it to the same person again.
    EXPECT_EQ(media->emailsSharedWith().allObjects(), QStringList {"friend@example.org"});
    EXPECT_EQ(media->emailsToShareWith().count(), 0);
    EXPECT_EQ(shell.alerts,
              (QStringList {SharingShellHooks::SharingPhotos, SharingShellHooks::SharingPhotosSucceeded}));
    EXPECT_EQ(shell.sharingAlertTotal, 1);
    ASSERT_TRUE(shell.sharingAlertQueue);
    EXPECT_TRUE(shell.sharingAlertQueue->isEmpty()) << "the alert follows the live queue";
    EXPECT_EQ(shell.saves, 3) << "when the photo was queued, uploaded and shared";

    // The archive holds the shared state, for the user alone, and never the user key.
    const QString archive = PrivateArchiveFile::pathInLibrary(CorvaneManager::ArchiveFileName);
    struct stat info
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(archive).constData(), &info), 0);
    // The mask strips the file type bits that stat also returns. 0600 means that the owner may
    // read and write and that group and others may do nothing.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    QFile file(archive);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The search runs over the raw bytes on disk, not over decoded values, so a key written under
    // an unexpected name would be found as well.
    EXPECT_FALSE(bytes.contains(manager.currentUser()->userKey().toUtf8()));
    EXPECT_FALSE(bytes.contains("secret1"));
}

// Each case injects one fault, shares one photo by hand and compares the alerts, the queue and the
// photo's date. No case calls signIn: the share itself has to sign in, which is how the refused
// connection comes to stop it before the upload.
TEST_F(SharingManagerTest, FailuresEndTheRunTheWayTheUserIsTold)
{
    useAccount();
    struct Case
    {
        const char *what;
        // Run after the manager has been made and before the share, so the fault is in place for
        // the first command the share sends.
        std::function<void(PhotoServiceStandin &)> fault;
        QStringList alerts;
        // True just where the service answered and refused the share; a photo that failed for
        // another reason must still be in the queue afterwards.
        bool queueEmptied;
    };
    const QList<Case> cases {
        // No reply refused the share: the server failed, and the photo stays queued for the next sign-in.
        {"HTTP 500 in the middle of the run",
         [](PhotoServiceStandin &s) { s.setHttpStatusForCommand(QStringLiteral("media.connect_to_tag"), 500); },
         {SharingShellHooks::SharingPhotos, SharingShellHooks::SharingPhotosFailed},
         false},
        {"a failed reply to the share",
         [](PhotoServiceStandin &s) {
             // Every step before the share succeeds here, so the photo is already on the service
             // when the refusal arrives. Even so its upload date must stay unset, as the check at
             // the end of the round shows.
             s.setFailureForCommand(QStringLiteral("media.share_with_emails"), {QStringLiteral("emails")});
         },
         {SharingShellHooks::SharingPhotos, SharingShellHooks::SharingPhotosFailed},
         true},
        // Signing in never got as far as starting the upload: the photo stays queued for the next try.
        {"the connection refused",
         [](PhotoServiceStandin &s) { s.setRefuseConnections(true); },
         {SharingShellHooks::SharingUnableToConnect},
         false},
    };
    // Gives the photos distinct names, fault0 to fault2, since the library is shared by all
    // rounds.
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        NoticeRecorder notices;
        standin.clearFaults();
        shell.alerts.clear();
        shell.sharingAlertQueued = false;
        CorvaneManager &manager = startManager();
        c.fault(standin);
        const auto made = makeTwoFacePhoto(QStringLiteral("fault%1").arg(round++));
        manager.manualSharePhotos({made.photo}, {QStringLiteral("friend@example.org")});
        // Waits for the number of alerts, not for their kinds. A wrong alert then ends the wait
        // and is reported by the comparison below instead of running into the time limit.
        ASSERT_TRUE(waitUntil([&] { return shell.alerts.size() >= c.alerts.size(); }));
        // One end per run: nothing more arrives afterwards.
        waitUntil([] { return false; }, 100);
        EXPECT_EQ(shell.alerts, c.alerts);
        EXPECT_EQ(manager.manualShareQueue().isEmpty(), c.queueEmptied);
        EXPECT_FALSE(manager.sharingInProgress());
        // Any year before 2000 counts as never shared. A null date passes as well, because its
        // year is 0.
        EXPECT_LT(made.photo->dateUploaded().date().year(), 2000) << "not shared";
        if (c.alerts.contains(SharingShellHooks::SharingUnableToConnect)) {
            // value(0) gives an empty string when no notice came, so the check fails with a
            // message instead of reading past the end of the list.
            EXPECT_TRUE(notices.texts.value(0).startsWith(QLatin1String("Error: unable to contact 127.0.0.1: ")))
                << qPrintable(notices.texts.value(0));
        }
        crashManager();
        // Two of the three cases leave their photo queued, and the shell saves archives when
        // asked. With the file still there, the next manager would load that queue and resume the
        // old photo beside the new one.
        QFile::remove(PrivateArchiveFile::pathInLibrary(CorvaneManager::ArchiveFileName));
    }
}

namespace {

// A Qt message handler is a plain function and cannot carry a context, so the list it writes to is
// reached through this pointer. Null means that nothing is being captured.
QStringList *capturedLog = nullptr;

// Messages are not passed on to the earlier handler, so while this one is installed they go to the
// captured list and nowhere else.
void captureLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (capturedLog)
        capturedLog->append(message);
}

// A file that cannot be opened gives an empty array, which in turn makes a null certificate or
// key. The test checks for those before it starts, so a missing fixture is not mistaken for a
// refused connection.
QByteArray fixtureBytes(const char *name)
{
    QFile file(testsupport::fixturePath(QStringLiteral("sharing/") + QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// A service whose certificate this computer does not trust is named as such, in words a person can act on; the
// TLS library's own account of it stays in the log.
TEST_F(SharingManagerTest, ARefusedCertificateIsSaidInPlainWords)
{
    const QSslCertificate selfSigned(fixtureBytes("standin-cert.pem"));
    const QSslKey selfSignedKey(fixtureBytes("standin-key.pem"), QSsl::Rsa);
    const QSslCertificate loopback(fixtureBytes("standin-loopback-cert.pem"));
    const QSslKey loopbackKey(fixtureBytes("standin-loopback-key.pem"), QSsl::Rsa);
    const QSslCertificate authority(fixtureBytes("standin-authority-cert.pem"));
    ASSERT_FALSE(selfSigned.isNull() || loopback.isNull() || authority.isNull());
    ASSERT_FALSE(selfSignedKey.isNull() || loopbackKey.isNull());

    struct Case
    {
        const char *what;
        QSslCertificate served;
        QSslKey key;
        QList<QSslCertificate> trusted; // beside the system's authorities
        QString said; // empty: the sign-in succeeds
        // The TLS error behind the refusal. Its library text must appear in the log and must not
        // appear in the notice.
        QSslError::SslError logged;
    };
    const QString untrusted = QStringLiteral("the service's certificate is not trusted by this computer");
    // The certificates are used in pairs to separate the causes. The self-signed one fails on
    // trust at first; once it is trusted, the name is what remains wrong. The loopback one fails
    // without its authority and succeeds with it, so trust is the sole difference between those
    // two cases.
    const QList<Case> cases {
        {"self-signed", selfSigned, selfSignedKey, {}, untrusted, QSslError::SelfSignedCertificate},
        {"issued by an authority this computer does not know",
         loopback,
         loopbackKey,
         {},
         untrusted,
         QSslError::UnableToGetLocalIssuerCertificate},
        {"trusted, but made out to another name",
         selfSigned,
         selfSignedKey,
         {selfSigned},
         QStringLiteral("the service's certificate is made out to another address"),
         QSslError::HostNameMismatch},
        {"issued by a trusted authority", loopback, loopbackKey, {authority}, QString(), QSslError::NoError},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PhotoServiceStandin secure(kApiKey, kSecret);
        secure.setTlsIdentity(c.served, c.key);
        ASSERT_TRUE(secure.listen());
        secure.addAccount(QStringLiteral("ann@example.org"), QStringLiteral("secret1"));
        SharingAccount::setEmail(QStringLiteral("ann@example.org"));
        SharingAccount::storePassword(QStringLiteral("ann@example.org"), QStringLiteral("secret1"));
        useEndpoint(QStringLiteral("https://127.0.0.1:%1").arg(secure.port()));
        NoticeRecorder notices;
        QStringList log;
        // The pointer is set before the handler is installed and cleared after the earlier handler
        // is back, so the handler never finds a list that has gone out of scope.
        capturedLog = &log;
        const QtMessageHandler previous = qInstallMessageHandler(captureLog);
        CorvaneManager &manager = startManager();
        // The case's certificates are added to the default configuration, so the system's
        // authorities remain trusted, as they are for a real user.
        QSslConfiguration trust = QSslConfiguration::defaultConfiguration();
        trust.addCaCertificates(c.trusted);
        // Set before the sign-in starts, since a connection takes its trust settings from the time
        // of its handshake.
        pool->setSslConfiguration(trust);
        manager.verifyAuthentication();
        // The outcome is kept and asserted two lines later. A failing ASSERT leaves the test at
        // once, and doing so here would leave the handler installed with a pointer to a dead local
        // list.
        const bool ended = waitUntil([&] { return !notices.texts.isEmpty(); });
        qInstallMessageHandler(previous);
        capturedLog = nullptr;
        ASSERT_TRUE(ended);
        if (c.said.isEmpty()) {
            EXPECT_TRUE(waitUntil([&] { return manager.userValidForSession(); }));
            EXPECT_EQ(notices.texts.value(0), QLatin1String("Sharing enabled!"));
        } else {
            // All notices are joined before the comparison, so a second notice would show up as an
            // extra part after a bar and fail the check.
            EXPECT_EQ(notices.texts.join(u'|').toStdString(),
                      ("Error: unable to contact 127.0.0.1: " + c.said).toStdString());
            // The handshake fails before any request is written, so neither the address nor the
            // password has reached a server that could not prove who it is.
            EXPECT_TRUE(secure.log().isEmpty()) << "nothing was sent";
            const QString detail = QSslError(c.logged).errorString();
            EXPECT_TRUE(log.join(u'\n').contains(detail)) << qPrintable(log.join(u'\n'));
            EXPECT_FALSE(notices.texts.value(0).contains(detail));
        }
        crashManager();
    }
}

// Runs the program twice over one library. The first run uploads the photo and fails at a tag; the
// second loads the queue from the archive, learns that the photo is gone from the service, uploads
// it again and finishes the share.
TEST_F(SharingManagerTest, ForgottenMediaIsUploadedAgainAndARestartResumesWithGetInfo)
{
    useAccount();
    CorvaneManager &manager = startManager();
    ASSERT_TRUE(signIn());
    const auto made = makeTwoFacePhoto(QStringLiteral("resume"));
    // An automatic share that fails at a tag keeps its place in the queue, and its progress in the records.
    standin.setHttpStatusForCommand(QStringLiteral("tag.create"), 500);
    // The address goes on the record first, because the queue is handed just the record and has no
    // other way to learn whom the photo is for.
    manager.lookupTable()->vrkObjectForPhoto(made.photo)->addEmailToShare(QStringLiteral("friend@example.org"));
    manager.addVRKMediaToAutoshareQueue(manager.lookupTable()->vrkObjectForPhoto(made.photo));
    ASSERT_TRUE(waitUntil([&] { return shell.alerts.contains(SharingShellHooks::SharingPhotosFailed); }));
    EXPECT_EQ(manager.autoShareQueue().size(), 1);
    EXPECT_FALSE(manager.sharingInProgress());
    EXPECT_EQ(shell.indicator, (QList<bool> {true, false})) << "the indicator goes off with the failed run";
    QString error;
    // Saved explicitly, because crashManager writes nothing; the restarted manager finds what is
    // in the file at this point.
    ASSERT_TRUE(CorvaneManager::saveArchive(&error)) << qPrintable(error);
    // The upload came before the failing tag.create, so the record already has an identifier.
    // Without one there would be nothing for the service to forget, and the restart would simply
    // upload.
    const QString mediaId = manager.lookupTable()->vrkObjectForPhoto(made.photo)->vrkId();
    ASSERT_FALSE(mediaId.isEmpty());

    // The next run of the program finds the queue in the archive and refreshes the photo instead of
    // uploading it; the service has forgotten it meanwhile, so it goes up once more.
    crashManager();
    standin.clearFaults();
    standin.forgetMedia(mediaId);
    standin.clearLog();
    CorvaneManager &restarted = startManager();
    ASSERT_EQ(restarted.autoShareQueue().size(), 1);
    // The library lives on through the restart, so the machine read from the archive must lead to
    // the very same Photo object, not to a copy of it.
    EXPECT_EQ(restarted.autoShareQueue().first()->mediaObject()->photo(), made.photo);
    ASSERT_TRUE(signIn());
    ASSERT_TRUE(waitUntil([&] { return restarted.autoShareQueue().isEmpty() && !restarted.sharingInProgress(); }));
    const QStringList commands = machineCommands();
    ASSERT_GE(commands.size(), 3);
    // A record with an identifier is asked about first. The service no longer knows it, so the
    // upload follows as the second command.
    EXPECT_EQ(commands.mid(0, 2), (QStringList {"media.get_info", "media.upload"}));
    EXPECT_EQ(commands.count("media.create_bounding_box"), 0) << "the boxes were made before the failure";
    EXPECT_EQ(commands.last(), QLatin1String("media.share_with_emails"));
    EXPECT_EQ(shell.indicator.value(shell.indicator.size() - 1), false);
}

// Moves a manual clock in steps of 30 seconds and watches one photo go from the embargo into the
// queue and out to the service. Nothing here signs in; the automatic share has to do that with the
// stored account.
TEST_F(SharingManagerTest, AutoShareWaitsUntilThePhotoHasStayedUnchangedForAMinute)
{
    // Installed before the manager is made, so that the times it takes at start-up come from this
    // clock too. The installer is declared after the clock and is therefore destroyed before it.
    platform::ManualClock clock(QDateTime::currentDateTimeUtc());
    platform::ManualClock::Installer installer(clock);
    useAccount();
    CorvaneManager &manager = startManager();
    personTag = Tag::create();
    personTag->setName(QStringLiteral("Ann Berg"));
    personTag->setPerson(true);
    // The second entry is not a usable address. The share at the end must reach the first one
    // alone, which shows that such entries are dropped and do not fail the run.
    personTag->setEmails({QStringLiteral("ann@example.org"), QStringLiteral("not an address")});
    personTag->setAutoshare(true);
    ObjectManager::sharedManager().addTagToLibrary(personTag);
    placeTag = Tag::create();
    placeTag->setName(QStringLiteral("Beach"));
    placeTag->setPerson(false);
    ObjectManager::sharedManager().addTagToLibrary(placeTag);
    manager.cancelAutoshareTag(personTag); // only the photo's embargo is watched here
    const auto made = makeTwoFacePhoto(QStringLiteral("auto"));
    // Putting a face on a tag marked for automatic sharing is enough to place the photo under the
    // embargo; the test makes no share call of its own.
    ASSERT_TRUE(manager.autoShareEmbargos().containsObject(made.photo));

    clock.advance(30.0);
    EXPECT_TRUE(manager.autoShareQueue().isEmpty()) << "changed less than a minute ago";
    clock.advance(30.0);
    EXPECT_TRUE(manager.autoShareQueue().isEmpty());
    // The clock now stands at 90 seconds. At 60 the queue still had to be empty, so the release
    // falls after the full minute and no later than this step.
    clock.advance(30.0);
    EXPECT_FALSE(manager.autoShareEmbargos().containsObject(made.photo));
    ASSERT_TRUE(waitUntil([&] { return manager.autoShareQueue().isEmpty() && !manager.sharingInProgress(); }));
    const auto media = manager.lookupTable()->vrkObjectForPhoto(made.photo);
    EXPECT_EQ(media->emailsSharedWith().allObjects(), QStringList {"ann@example.org"});
    // The indicator goes on once and off once for the whole run.
    EXPECT_EQ(shell.indicator, (QList<bool> {true, false}));
    EXPECT_TRUE(shell.alerts.isEmpty()) << "automatic shares raise no alert";
}

// Automatic sharing is the user's to turn on (a new user has it off): until then a person's mark sends nothing,
// nothing named meanwhile waits to go out, and what an earlier run queued waits unsent until it is turned on.
TEST_F(SharingManagerTest, NothingGoesOutAutomaticallyWhileTheSettingIsOff)
{
    // With a manual clock the embargo time can pass at once, so an empty queue cannot be explained
    // by too short a wait.
    platform::ManualClock clock(QDateTime::currentDateTimeUtc());
    platform::ManualClock::Installer installer(clock);
    // Removing the key, instead of storing false, puts the defaults in the state of a user who has
    // never made a choice. That state must count as off.
    platform::UserDefaults::standardUserDefaults().removeObjectForKey(SharingAccount::AutomaticSharingDefaultsKey);
    useAccount();
    CorvaneManager &manager = startManager();
    ASSERT_TRUE(signIn());
    personTag = Tag::create();
    personTag->setName(QStringLiteral("Ann Berg"));
    personTag->setEmails({QStringLiteral("ann@example.org")});
    personTag->setAutoshare(true);
    ObjectManager::sharedManager().addTagToLibrary(personTag);
    // Both faces are on the marked person, so the photo would qualify for automatic sharing twice
    // over if the setting were on.
    const auto made = makeTwoFacePhoto(QStringLiteral("off"), true);
    EXPECT_TRUE(personTag->autoshare()) << "the mark stays";
    EXPECT_TRUE(manager.autoShareEmbargos().isEmpty());
    // The direct calls are tried as well as the embargo, since each is a way into the queue of its
    // own and has to respect the setting.
    manager.autosharePhoto(made.photo, false);
    manager.autoshareTag(personTag, false);
    EXPECT_TRUE(manager.autoShareQueue().isEmpty());
    // The sharing pane says so, and whose photos would go where.
    EXPECT_TRUE(AutoshareSummary::text().startsWith(QStringLiteral("Automatic sharing is off")));
    EXPECT_TRUE(AutoshareSummary::text().contains(QStringLiteral("Ann Berg (ann@example.org)")));

    // Queued by an earlier run, when the setting was on.
    const auto media = manager.lookupTable()->vrkObjectForPhoto(made.photo);
    media->addEmailsToShare({QStringLiteral("ann@example.org")});
    // This call fills the queue even with the setting off, which is how the state left by an
    // earlier run is brought about. The setting is therefore also checked when a run would start,
    // not just when a photo is queued.
    manager.addVRKMediaToAutoshareQueue(media);
    clock.advance(90.0);
    // The manual clock has moved on, but network traffic needs real time: 300 milliseconds of
    // event loop give a wrongly started upload the chance to show itself.
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(manager.autoShareQueue().size(), 1);
    EXPECT_FALSE(manager.sharingInProgress());
    // Signing in is allowed while the setting is off, so commands of the account may be in the
    // log; a command of any other kind means that something was shared.
    for (const QString &command : standin.commands())
        EXPECT_TRUE(command.startsWith(QLatin1String("auth."))) << qPrintable(command);

    // Turned on, what waits goes out.
    platform::UserDefaults::standardUserDefaults().setBool(true, SharingAccount::AutomaticSharingDefaultsKey);
    EXPECT_TRUE(AutoshareSummary::text().startsWith(QStringLiteral("Automatic sharing is on")));
    // No call is made to the manager after the setting has changed. It has to notice the new
    // default by itself and start on the waiting photo while this wait turns the loop.
    ASSERT_TRUE(waitUntil([&] { return manager.autoShareQueue().isEmpty() && !manager.sharingInProgress(); }));
    EXPECT_TRUE(standin.commands().contains(QStringLiteral("media.share_with_emails")));
}

// Works out who still needs which photo. The tag has addresses a and b: the first photo already
// went to a, so b remains; the second went to nobody, so both remain; the third went to both and
// is unchanged, so it is not queued at all.
TEST_F(SharingManagerTest, AutoShareAddressesOfATag)
{
    CorvaneManager &manager = startManager();
    ObjectManager &library = ObjectManager::sharedManager();
    auto tag = Tag::create();
    tag->setName(QStringLiteral("Ann Berg"));
    tag->setEmails({QStringLiteral("a@example.org"), QStringLiteral("b@example.org")});
    library.addTagToLibrary(tag);
    // Drops whatever adding the tag may have scheduled, so that the queue holds the result of the
    // explicit autoshareTag calls and nothing else.
    manager.cancelAutoshareTag(tag);
    const auto first = makeTwoFacePhoto(QStringLiteral("first"));
    const auto second = makeTwoFacePhoto(QStringLiteral("second"));
    const auto third = makeTwoFacePhoto(QStringLiteral("third"));
    // The dates follow the order in which the photos are made, a day apart, so the expected order
    // of the queue does not depend on photos that share a date.
    first.photo->setDate(QDateTime(QDate(2009, 1, 1), QTime(10, 0), Qt::UTC));
    second.photo->setDate(QDateTime(QDate(2009, 1, 2), QTime(10, 0), Qt::UTC));
    third.photo->setDate(QDateTime(QDate(2009, 1, 3), QTime(10, 0), Qt::UTC));
    for (const auto &made : {first, second, third})
        library.addTagToPhoto(tag, made.photo);
    // The first was shared with a and changed since; the third was shared with both and not changed since.
    const auto table = manager.lookupTable();
    table->vrkObjectForPhoto(first.photo)->setEmailsSharedWith(TextSet {QStringLiteral("a@example.org")});
    // The upload date is set relative to the modification date, so it has to come after the tags
    // were added, which can itself count as a change. Ten seconds earlier means changed since the
    // upload.
    first.photo->setDateUploaded(first.photo->dateModified().addSecs(-10));
    table->vrkObjectForPhoto(third.photo)
        ->setEmailsSharedWith(TextSet {QStringLiteral("a@example.org"), QStringLiteral("b@example.org")});
    // Ten seconds after the last change, so the service has the current picture. Together with
    // both addresses being served, this leaves nothing to send.
    third.photo->setDateUploaded(third.photo->dateModified().addSecs(10));

    manager.autoshareTag(tag, false);
    manager.autoshareTag(tag, false); // queued twice automatically: still one machine per photo
    QList<std::shared_ptr<Photo>> queued;
    for (const auto &machine : manager.autoShareQueue())
        queued.append(machine->mediaObject()->photo());
    // The third photo is missing from the queue, and the second call has added nothing, although
    // the first two were still waiting.
    EXPECT_EQ(queued, (QList<std::shared_ptr<Photo>> {first.photo, second.photo}));
    EXPECT_EQ(table->vrkObjectForPhoto(first.photo)->emailsToShareWith().allObjects(), QStringList {"b@example.org"});
    EXPECT_EQ(table->vrkObjectForPhoto(second.photo)->emailsToShareWith().allObjects(),
              (QStringList {"a@example.org", "b@example.org"}));

    // By hand, the same photo twice is two machines.
    manager.manualSharePhotos({second.photo, second.photo}, {QStringLiteral("c@example.org")});
    // A share by hand is not merged with what is already waiting, unlike the automatic one above:
    // naming a photo twice gives two entries, and the shell is told of two added photos.
    EXPECT_EQ(manager.manualShareQueue().size(), 2);
    EXPECT_EQ(shell.added, 2);
    EXPECT_TRUE(waitUntil([&] { return shell.loginSteps > 0; })) << "no account stored: the guide asks for one";
    EXPECT_TRUE(standin.commands().isEmpty());
}

// Queues two photos and asks for a stop while the first is on its way. The stop has to let the
// first one end, whether it succeeds or fails, and then keep the second from starting.
TEST_F(SharingManagerTest, AStopPendingEndsWhenTheRunningUploadEnds)
{
    useAccount();
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the upload fails" : "the upload finishes");
        standin.clearFaults();
        CorvaneManager &manager = startManager();
        // Signed in beforehand, so that the first photo starts as soon as it is queued; otherwise
        // the stop would meet a sign-in and not a running upload.
        ASSERT_TRUE(signIn());
        const auto made = makeTwoFacePhoto(fails ? QStringLiteral("stopfail") : QStringLiteral("stopok"));
        const auto later = makeTwoFacePhoto(fails ? QStringLiteral("laterfail") : QStringLiteral("laterok"));
        if (fails)
            standin.setHttpStatusForCommand(QStringLiteral("media.connect_to_tag"), 500);
        for (const auto &photo : {made.photo, later.photo}) {
            const auto media = manager.lookupTable()->vrkObjectForPhoto(photo);
            media->addEmailToShare(QStringLiteral("friend@example.org"));
            manager.addVRKMediaToAutoshareQueue(media);
        }
        // Makes sure that there is a running upload to stop. Without it the wait below would be
        // satisfied at once and prove nothing.
        ASSERT_TRUE(manager.sharingInProgress());
        // The shell's shutdown: ask for the stop, then turn the loop while sharing goes on.
        manager.finishCurrentAndStop();
        ASSERT_TRUE(waitUntil([&] { return !manager.sharingInProgress(); }));
        // After a success the first photo has left the queue and one remains. After a failure it
        // keeps its place, so both are there: 2 against 1.
        EXPECT_EQ(manager.autoShareQueue().size(), fails ? 2 : 1) << "the next upload did not start";
        crashManager();
        QFile::remove(PrivateArchiveFile::pathInLibrary(CorvaneManager::ArchiveFileName));
    }
}

// Covers the path from the manual queue to the automatic one. A failed manual upload would
// normally leave room for the waiting automatic photo, but not when a stop has been asked for.
TEST_F(SharingManagerTest, AManualUploadFailingAtQuitStartsNoAutomaticOne)
{
    useAccount();
    CorvaneManager &manager = startManager();
    ASSERT_TRUE(signIn());
    const auto manual = makeTwoFacePhoto(QStringLiteral("manual"));
    const auto automatic = makeTwoFacePhoto(QStringLiteral("automatic"));
    // The fault lies after media.upload, so the manual photo goes up and its run then fails in the
    // middle, leaving time for the stop to be asked for.
    standin.setHttpStatusForCommand(QStringLiteral("media.connect_to_tag"), 500);
    manager.manualSharePhotos({manual.photo}, {QStringLiteral("friend@example.org")});
    const auto media = manager.lookupTable()->vrkObjectForPhoto(automatic.photo);
    media->addEmailToShare(QStringLiteral("friend@example.org"));
    manager.addVRKMediaToAutoshareQueue(media);
    // The manual share was queued first and must be the one running, with the automatic photo
    // waiting behind it. The rest of the test depends on this order.
    ASSERT_TRUE(manager.manualUploadInProgress());

    // The shell's shutdown asks for the stop while the manual upload runs; that upload then fails.
    manager.finishCurrentAndStop();
    ASSERT_TRUE(waitUntil([&] { return !manager.sharingInProgress(); }));
    // Sharing could stop for a moment and then start again with the automatic photo, so the state
    // is looked at once more after 200 milliseconds.
    waitUntil([] { return false; }, 200);
    EXPECT_FALSE(manager.sharingInProgress()) << "the shutdown would wait for it";
    EXPECT_FALSE(manager.autoUploadInProgress());
    EXPECT_EQ(manager.autoShareQueue().size(), 1) << "kept for the next run";
    EXPECT_EQ(machineCommands().count(QStringLiteral("media.upload")), 1) << "only the manual photo went up";
    // The indicator belongs to automatic sharing, so an empty list shows that no automatic run
    // started, not even for a moment.
    EXPECT_TRUE(shell.indicator.isEmpty());
}

// Puts a photo that cannot be sent ahead of a good one. Were the first treated as an ordinary
// failure, it would keep its place at the head and block the queue at every sign-in.
TEST_F(SharingManagerTest, AnAutomaticShareThatCanNeverSucceedIsDroppedOnceAndTheQueueGoesOn)
{
    useAccount();
    struct Case
    {
        const char *what;
        // Makes the photo unusable after its faces and record exist, so the trouble is first met
        // when the queue is worked through.
        std::function<void(const std::shared_ptr<Photo> &)> kill;
        const char *words;
    };
    const QList<Case> cases {
        {"the photo left the library",
         [](const std::shared_ptr<Photo> &photo) { ObjectManager::sharedManager().deletePhotoFromLibrary(photo); },
         "no longer in the library"},
        {"its picture cannot be read",
         [](const std::shared_ptr<Photo> &photo) {
             // The file is overwritten in place: it still exists and can be opened, but its
             // contents do not decode as an image. This is a different path from a photo that has
             // left the library.
             QFile file(photo->imagePath());
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             file.write("not a picture");
         },
         "cannot be read"},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        shell.alerts.clear();
        shell.messages.clear();
        shell.indicator.clear();
        standin.clearLog();
        // Started without signing in, so both photos can be queued before anything is sent and
        // their order is certain.
        CorvaneManager &manager = startManager();
        const auto dead = makeTwoFacePhoto(QStringLiteral("dead%1").arg(round));
        const auto alive = makeTwoFacePhoto(QStringLiteral("alive%1").arg(round++));
        c.kill(dead.photo);
        // Both wait for the sign-in, the dead one at the head.
        for (const auto &photo : {dead.photo, alive.photo}) {
            // The record is still found for a photo that has been deleted, because the test holds
            // on to the Photo object the lookup uses.
            const auto media = manager.lookupTable()->vrkObjectForPhoto(photo);
            media->addEmailToShare(QStringLiteral("friend@example.org"));
            manager.addVRKMediaToAutoshareQueue(media);
        }
        ASSERT_TRUE(signIn());
        ASSERT_TRUE(waitUntil([&] { return manager.autoShareQueue().isEmpty() && !manager.sharingInProgress(); }));
        EXPECT_EQ(shell.alerts, QStringList {SharingShellHooks::SharingNotice}) << "one alert, no failure loop";
        ASSERT_EQ(shell.messages.size(), 1);
        // The notice names the file, so that the user can tell which photo was dropped; the path
        // is still on the object after the photo has left the library.
        EXPECT_TRUE(shell.messages.first().contains(QFileInfo(dead.photo->imagePath()).fileName()));
        EXPECT_TRUE(shell.messages.first().contains(QLatin1String(c.words)));
        EXPECT_GT(alive.photo->dateUploaded().date().year(), 2000) << "the queue went on";
        // The one upload is that of the good photo: the dead one is given up before any of it is
        // sent.
        EXPECT_EQ(machineCommands().count(QStringLiteral("media.upload")), 1);
        EXPECT_EQ(shell.indicator.value(shell.indicator.size() - 1), false);
        crashManager();
        QFile::remove(PrivateArchiveFile::pathInLibrary(CorvaneManager::ArchiveFileName));
    }
}

TEST_F(SharingManagerTest, AccountChecksAndReasons)
{
    CorvaneManager &manager = startManager();
    struct Registration
    {
        const char *name;
        const char *email;
        const char *password;
        const char *notice;
    };
    // The checks run in the order name, address, password. The first entry is wrong in all three
    // and reports the name; the second has a passing name and reports the address; the third fails
    // on its three-letter password alone.
    const QList<Registration> registrations {
        {"Ann", "nobody", "pw", "Error: full name must be 2 words"}, // the first failing check decides
        {"Ann ", "nobody", "secret", "Error: invalid email address"}, // a trailing blank makes two words
        {"Ann Berg", "ann@example.org", "abc", "Error: password too short"},
    };
    for (const auto &r : registrations) {
        NoticeRecorder notices;
        manager.registerUserWithFullName(QString::fromUtf8(r.name), QString::fromUtf8(r.email),
                                         QString::fromUtf8(r.password));
        // There is no wait in between: the notice has to be there when the call returns, since
        // these checks are made before anything goes to the service.
        EXPECT_EQ(notices.texts, QStringList {QString::fromUtf8(r.notice)}) << r.name;
        EXPECT_FALSE(manager.registrationInProgress());
    }

    // Failed sign-in replies name their reason; the flags are cleared so that the user can try again.
    struct Reply
    {
        QStringList errors;
        const char *notice;
    };
    // The names of the refused fields decide the text. When both email and password are named, the
    // address is reported; when none is named, the general text covers both.
    const QList<Reply> replies {
        {{"email", "password"}, "Error: invalid email address"},
        {{}, "Error: invalid email address or password"},
        {{"api_key"}, "Error: invalid API key"},
    };
    useAccount(QStringLiteral("ann@example.org"), QStringLiteral("secret1"));
    for (const auto &r : replies) {
        NoticeRecorder notices;
        standin.setFailureForCommand(QStringLiteral("auth.authenticate_user"), r.errors);
        manager.verifyAuthentication();
        ASSERT_TRUE(waitUntil([&] { return !notices.texts.isEmpty(); }));
        EXPECT_EQ(notices.texts.first(), QString::fromUtf8(r.notice));
        // The flag must already be off when the failure notice arrives. If it stayed on, the next
        // verifyAuthentication in this loop would be taken for a second request during a running
        // sign-in.
        EXPECT_FALSE(manager.authenticationInProgress());
    }
    // A signed-out user signs in again with a fresh ticket: the one redeemed is never sent again.
    standin.clearFaults();
    ASSERT_TRUE(signIn());
    // Ends the session on this side while the stored address and password remain, so the following
    // sign-in needs no input from the user.
    manager.invalidateCurrentUser();
    standin.clearLog();
    NoticeRecorder notices;
    ASSERT_TRUE(signIn());
    EXPECT_EQ(notices.texts, QStringList {"Sharing enabled!"});
    EXPECT_EQ(standin.commands(),
              (QStringList {"auth.request_ticket", "auth.authenticate_user", "auth.redeem_ticket"}));
}

// A keyring that answers when the test lets it, as a locked one does once the user has unlocked it.
class SlowKeyring : public platform::SecretStore
{
public:
    // The inner store is held by reference and does the real keeping, so it has to outlive this
    // object.
    explicit SlowKeyring(platform::SecretStore &inner)
        : m_inner(inner)
    { }
    // Immediate reads, writes and deletions go straight through; just the deferred read is held
    // back. A password can therefore be stored while an earlier question is still open.
    Status readPassword(const QString &service, const QString &account, QString *password,
                        QString *error = nullptr) override
    {
        return m_inner.readPassword(service, account, password, error);
    }
    Status writePassword(const QString &service, const QString &account, const QString &password,
                         QString *error = nullptr) override
    {
        return m_inner.writePassword(service, account, password, error);
    }
    Status deletePassword(const QString &service, const QString &account, QString *error = nullptr) override
    {
        return m_inner.deletePassword(service, account, error);
    }
    void readPasswordLater(const QString &service, const QString &account, ReadDone done) override
    {
        // Counted when the question is asked, not when it is answered, so that a second question
        // put during the wait is seen.
        ++reads;
        // The arguments are captured by value, because the caller's strings may be gone by the
        // time of the answer. The base class is called by name; a plain call would come back here
        // and queue the question again for ever.
        m_waiting.append([this, service, account, done] { SecretStore::readPasswordLater(service, account, done); });
    }
    // The keyring answers every question asked so far.
    void answer()
    {
        // The list is emptied before the first callback runs. A callback that asks a new question
        // adds it to the fresh list, where it waits for the next answer and does not disturb this
        // loop.
        for (const auto &waiting : std::exchange(m_waiting, {}))
            waiting();
    }
    int reads = 0;

private:
    platform::SecretStore &m_inner;
    QList<std::function<void()>> m_waiting;
};

// The sign-in waits for a keyring that stays silent, the user then gives the password, the share
// completes, and at last the keyring answers. The late answer must find nothing left to do.
TEST_F(SharingManagerTest, TheKeyringIsNeverWaitedForAndItsLateAnswerSendsNothingTwice)
{
    SlowKeyring keyring(secrets);
    platform::SecretStore::install(&keyring);
    // The account of an earlier run: the address in the defaults, the password in the keyring.
    standin.addAccount(QStringLiteral("ann@example.org"), QStringLiteral("secret1"));
    SharingAccount::setEmail(QStringLiteral("ann@example.org"));
    // Written to the inner store directly and not through SharingAccount, so the manager has no
    // password at hand and has to ask the keyring for it.
    ASSERT_EQ(secrets.writePassword(SharingAccount::SecretService, QStringLiteral("ann@example.org"),
                                    QStringLiteral("secret1")),
              platform::SecretStore::Status::Ok);
    CorvaneManager &manager = startManager();
    NoticeRecorder notices;
    // The start-up's sign-in waits for the keyring; a share meanwhile waits as well.
    manager.verifyAuthentication();
    manager.manualSharePhotos({makeTwoFacePhoto(QStringLiteral("meanwhile")).photo},
                              {QStringLiteral("friend@example.org")});
    waitUntil([] { return false; }, 100);
    EXPECT_TRUE(standin.commands().isEmpty());
    // Both the sign-in and the share need the password, yet there is one read: the share joins the
    // wait that is already going on.
    EXPECT_EQ(keyring.reads, 1) << "one question to the keyring at a time";
    // The user signs in with the password, as the Sharing pane or --sign-in does: it goes ahead at once.
    SharingAccount::storePassword(QStringLiteral("ann@example.org"), QStringLiteral("secret1"));
    manager.verifyAuthentication();
    ASSERT_TRUE(waitUntil([&] { return manager.manualShareQueue().isEmpty() && !manager.sharingInProgress(); }));
    // Minutes later the keyring answers: nothing is signed in or shared again.
    const QStringList before = standin.commands();
    keyring.answer();
    waitUntil([] { return false; }, 200);
    // The commands from before and after the answer are compared as whole lists, so an extra
    // command of any kind would be noticed, not just a second sign-in.
    EXPECT_EQ(standin.commands(), before);
    EXPECT_EQ(before.count(QStringLiteral("auth.request_ticket")), 1) << qPrintable(before.join(u' '));
    EXPECT_EQ(before.count(QStringLiteral("media.share_with_emails")), 1);
    EXPECT_EQ(notices.texts, QStringList {"Sharing enabled!"});
    EXPECT_EQ(shell.loginSteps, 0);
    // The slow keyring is a local object, so the fixture's store is put back before it goes out of
    // scope and leaves the installed pointer dangling.
    platform::SecretStore::install(&secrets);
}

// Servers close connections: an idle one after a while, or each one after its reply ("Connection: close").
// The session goes on over a new connection, with each command sent once; a second sign-in takes a new ticket.
TEST_F(SharingManagerTest, AConnectionTheServerClosesKeepsTheSession)
{
    useAccount();
    for (const bool closeAfterEachReply : {false, true}) {
        SCOPED_TRACE(closeAfterEachReply ? "closed after each reply" : "closed while idle");
        // 1 closes the connection after each reply; 0 leaves it open, and in that round the
        // connection is closed further down, between the sign-in and the share.
        standin.setCloseAfterRequests(closeAfterEachReply ? 1 : 0);
        standin.clearLog();
        CorvaneManager &manager = startManager();
        ASSERT_TRUE(signIn()) << qPrintable(standin.commands().join(u' '));
        if (!closeAfterEachReply)
            pool->disconnectForHost(ServiceSettings::hostKeyForUrl(ServiceSettings::current().endpoint));
        // Gives both sides time to notice the closed connection, so that the share begins with
        // none open and not in the middle of the closing.
        waitUntil([] { return false; }, 100);
        const auto made = makeTwoFacePhoto(closeAfterEachReply ? QStringLiteral("each") : QStringLiteral("idle"));
        manager.manualSharePhotos({made.photo}, {QStringLiteral("friend@example.org")});
        ASSERT_TRUE(waitUntil([&] { return manager.manualShareQueue().isEmpty() && !manager.sharingInProgress(); }))
            << qPrintable(standin.commands().join(u' '));
        EXPECT_EQ(shell.alerts.last(), SharingShellHooks::SharingPhotosSucceeded);
        const QStringList commands = standin.commands();
        // A command sent again after a lost connection would be counted twice. For the share this
        // would mean a second mail to the same person, so exactly one is required.
        for (const char *command : {"auth.request_ticket", "auth.authenticate_user", "auth.redeem_ticket",
                                    "media.upload", "media.share_with_emails"})
            EXPECT_EQ(commands.count(QLatin1String(command)), 1) << command << ": " << qPrintable(commands.join(u' '));
        if (closeAfterEachReply) {
            // With one reply per connection, no two commands can share one, so there are at least
            // as many connections as commands.
            EXPECT_GE(standin.connectionsAccepted(), commands.size());
        }
        // Signing in again (after a sign-out) asks for a fresh ticket: a redeemed one is never sent again.
        manager.invalidateCurrentUser();
        ASSERT_TRUE(signIn());
        // One ticket from the first sign-in of the round and one from this one, as the log has not
        // been cleared in between.
        EXPECT_EQ(standin.commands().count(QStringLiteral("auth.request_ticket")), 2);
        crashManager();
    }
}

// The service ends the session (it no longer takes the account's key): the user is signed in afresh with a
// new ticket, and the share goes on.
TEST_F(SharingManagerTest, ASessionTheServiceEndsIsSignedInAfreshAndTheShareGoesOn)
{
    useAccount();
    CorvaneManager &manager = startManager();
    ASSERT_TRUE(signIn());
    // The service alone forgets the session. The manager still believes it is signed in, so the
    // share goes out with a key that is refused.
    standin.endSessions();
    standin.clearLog();
    const auto made = makeTwoFacePhoto(QStringLiteral("expired"));
    manager.manualSharePhotos({made.photo}, {QStringLiteral("friend@example.org")});
    ASSERT_TRUE(waitUntil([&] { return manager.manualShareQueue().isEmpty() && !manager.sharingInProgress(); }));
    // The refused upload comes first, since that is how the manager learns that its session is
    // over; the three sign-in commands follow before the photo is tried again.
    EXPECT_EQ(standin.commands().mid(0, 4),
              (QStringList {"media.upload", "auth.request_ticket", "auth.authenticate_user", "auth.redeem_ticket"}));
    EXPECT_EQ(standin.commands().count(QStringLiteral("media.share_with_emails")), 1)
        << qPrintable(standin.commands().join(u' '));
    EXPECT_EQ(shell.alerts.last(), SharingShellHooks::SharingPhotosSucceeded);
}

// Two faces of one person on a photo: the person is one tag on the service, whichever reply comes first.
TEST_F(SharingManagerTest, TwoFacesOfOnePersonMakeOneTag)
{
    useAccount();
    CorvaneManager &manager = startManager();
    ASSERT_TRUE(signIn());
    // The manager and the tags are kept for both rounds, so the second round, with its 30
    // millisecond delay, also covers a person whom the service already knows from the first.
    for (const int delay : {0, 30}) {
        SCOPED_TRACE(delay);
        standin.setReplyDelay(delay);
        const auto made = makeTwoFacePhoto(QStringLiteral("twice%1").arg(delay), true);
        standin.clearLog();
        manager.manualSharePhotos({made.photo}, {QStringLiteral("friend@example.org")});
        ASSERT_TRUE(waitUntil([&] { return manager.manualShareQueue().isEmpty() && !manager.sharingInProgress(); }));
        const QStringList commands = standin.commands();
        // Boxes and icons are counted by face, so there are two. Connecting is counted by tag, so
        // there is one. In the first round the tag is created and given its person; in the second
        // it exists, and one tag.get_info takes the place of both steps.
        for (const auto &[command, count] : QList<QPair<QString, int>> {{"media.create_bounding_box", 2},
                                                                        {"tag.create", delay ? 0 : 1},
                                                                        {"tag.get_info", delay ? 1 : 0},
                                                                        {"tag.add_icon", 2},
                                                                        {"media.connect_to_tag", 1},
                                                                        {"tag.add_person", delay ? 0 : 1},
                                                                        {"media.share_with_emails", 1}})
            EXPECT_EQ(commands.count(command), count) << qPrintable(command) << ": " << qPrintable(commands.join(u' '));
        EXPECT_EQ(shell.alerts.last(), SharingShellHooks::SharingPhotosSucceeded);
    }
}

TEST_F(SharingManagerTest, UnreadableArchiveGivesAFreshManagerAndIsKeptAside)
{
    const QString path = PrivateArchiveFile::pathInLibrary(CorvaneManager::ArchiveFileName);
    // Three different kinds of damage: plain text, property list XML that breaks off before its
    // end, and 4096 zero bytes.
    const QList<QByteArray> damages
        = {QByteArray("not an archive"), QByteArray("<?xml version=\"1.0\"?><plist><dict>"), QByteArray(4096, '\0')};
    // Each damage is kept under a number of its own, beside the earlier ones, which stay as they were.
    const auto kept = [&](int damage) {
        // The first file kept aside has no number and the next ones count from 2: damage 0 gives
        // .unreadable, damage 1 gives .unreadable.2 and damage 2 gives .unreadable.3.
        return CorvaneManager::ArchiveFileName + QStringLiteral(".unreadable")
            + (damage == 0 ? QString() : QStringLiteral(".%1").arg(damage + 1));
    };
    for (int damage = 0; damage < damages.size(); ++damage) {
        const QByteArray &bytes = damages[damage];
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        CorvaneManager &manager = startManager();
        EXPECT_TRUE(manager.autoShareQueue().isEmpty());
        // The damaged file has been moved, not copied. Its old name is free, so a later save
        // cannot write over the only evidence of what was there.
        EXPECT_FALSE(QFileInfo::exists(path));
        // All files kept so far are read again in each round, which would show a later one having
        // replaced or changed an earlier one.
        for (int earlier = 0; earlier <= damage; ++earlier) {
            QFile aside(PrivateArchiveFile::pathInLibrary(kept(earlier)));
            ASSERT_TRUE(aside.open(QIODevice::ReadOnly)) << qPrintable(kept(earlier));
            EXPECT_EQ(aside.readAll(), damages[earlier]) << "kept as it was";
        }
        // The user is told in the window: which file, where it was kept, what happens now.
        shell.messages.clear();
        // The messages were cleared after the manager was made, so the notice has to come from the
        // event loop and not from within start-up, when there may be no window yet to show it.
        ASSERT_TRUE(waitUntil([&] { return !shell.messages.isEmpty(); }));
        EXPECT_EQ(shell.alerts.last(), SharingShellHooks::SharingNotice);
        for (const QString &words : {QStringLiteral("CorvaneManager.data was unreadable"),
                                     QStringLiteral("kept as %1.").arg(kept(damage)), QStringLiteral("starts afresh")})
            EXPECT_TRUE(shell.messages.first().contains(words)) << qPrintable(words);
        crashManager();
    }
}

// A photo of people already on the service, shared automatically in a later run: their tags are refreshed,
// not made again, and the photo reaches its share.
TEST_F(SharingManagerTest, ASecondPhotoOfTheSameTagsReusesThemInALaterRunAndIsShared)
{
    useAccount();
    CorvaneManager &manager = startManager();
    ASSERT_TRUE(signIn());
    const auto first = makeTwoFacePhoto(QStringLiteral("first"));
    const auto second = makeTwoFacePhoto(QStringLiteral("second"));
    // Sharing the first photo by hand puts both tags on the service. The second photo has the same
    // tags but has not been sent, so its own record is still new in the next run.
    manager.manualSharePhotos({first.photo}, {QStringLiteral("friend@example.org")});
    ASSERT_TRUE(waitUntil([&] { return manager.manualShareQueue().isEmpty() && !manager.sharingInProgress(); }));
    const QString personId = manager.lookupTable()->vrkObjectForTag(personTag)->vrkId();
    const QString placeId = manager.lookupTable()->vrkObjectForTag(placeTag)->vrkId();
    ASSERT_FALSE(personId.isEmpty());
    ASSERT_FALSE(placeId.isEmpty());

    // The next run of the program reads the records back from its archive and signs in afresh; the owner
    // kept with the person's tag holds a key the service no longer accepts.
    QString error;
    ASSERT_TRUE(CorvaneManager::saveArchive(&error)) << qPrintable(error);
    crashManager();
    CorvaneManager &restarted = startManager();
    ASSERT_TRUE(signIn());
    const auto table = restarted.lookupTable();
    const auto formerOwner = std::make_shared<VRKUser>();
    // A separate owner object is made with the right identifier and an outdated key. The commands
    // for this tag must be signed in the name of the user signed in now, not with the key kept
    // beside the tag.
    formerOwner->setVrkId(table->vrkObjectForTag(personTag)->owner()->vrkId());
    formerOwner->setUserKey(QStringLiteral("UKEY-of-an-earlier-run"));
    table->vrkObjectForTag(personTag)->setOwner(formerOwner);
    standin.clearLog();
    shell.alerts.clear();
    const auto media = table->vrkObjectForPhoto(second.photo);
    media->addEmailToShare(QStringLiteral("ann@example.org"));
    restarted.addVRKMediaToAutoshareQueue(media);
    ASSERT_TRUE(waitUntil([&] { return restarted.autoShareQueue().isEmpty() && !restarted.sharingInProgress(); }))
        << qPrintable(machineCommands().join(u' '));
    EXPECT_TRUE(shell.alerts.isEmpty()) << qPrintable(shell.alerts.join(u' '));
    // Both tags have identifiers from the archive, so creating either again would give the service
    // a second tag for the same person or place.
    EXPECT_EQ(machineCommands().count(QStringLiteral("tag.create")), 0) << qPrintable(machineCommands().join(u' '));
    EXPECT_EQ(machineCommands().last(), QLatin1String("media.share_with_emails"));
    // The identifiers are compared with those from before the restart, so a refresh that replaced
    // a tag on the record would be found even if no tag.create had been sent.
    EXPECT_EQ(table->vrkObjectForTag(personTag)->vrkId(), personId);
    EXPECT_EQ(table->vrkObjectForTag(placeTag)->vrkId(), placeId);
    EXPECT_EQ(media->emailsSharedWith().allObjects(), QStringList {"ann@example.org"});
}
