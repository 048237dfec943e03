#include "SharingManagerFixture.h"

#include "Box.h"
#include "ObjectManager.h"
#include "Photo.h"
#include "PictureFixtures.h"
#include "SharingAccount.h"
#include "Tag.h"
#include "TestSupport.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>

namespace sharingtest {

void RecordingShell::showAlertWithType(const QString &type, const QVariantMap &extraUserInfo)
{
    // Alerts are noted in the order they come and not shown, so a test can check the whole
    // sequence afterwards.
    alerts.append(type);
    if (extraUserInfo.contains(MessageKey))
        messages.append(extraUserInfo.value(MessageKey).toString());
    // The sharing alert counts as queued from here until an alert of success or failure arrives.
    // Its total and its queue handle stay readable after that, until the next sharing alert or a
    // crash.
    if (type == SharingPhotos) {
        sharingAlertQueued = true;
        sharingAlertTotal = extraUserInfo.value(TotalNumberOfPhotosToShareKey).toInt();
        sharingAlertQueue = extraUserInfo.value(PhotosToBeSharedKey).value<ShareQueueHandle>();
    } else if (type == SharingPhotosSucceeded || type == SharingPhotosFailed) {
        sharingAlertQueued = false;
    }
}

// Only the sharing alert is tracked, so the answer is false for every other type, even one that
// was recorded.
bool RecordingShell::hasQueuedAlertWithSpecificType(const QString &type) const
{
    return type == SharingPhotos && sharingAlertQueued;
}

void RecordingShell::saveArchives(int mask, bool showSavingHUD)
{
    EXPECT_FALSE(showSavingHUD);
    // The mask may name several archives; only a request that includes the sharing archive is
    // counted and really written. That file is what a restarted manager can read back.
    if (mask & SharingArchiveMask) {
        ++saves;
        QString error;
        EXPECT_TRUE(CorvaneManager::saveArchive(&error)) << qPrintable(error);
    }
}

// The condition is tested before the time, so one that already holds succeeds without handling an
// event. On running out of time it returns false and leaves it to the caller to fail the test.
bool waitUntil(const std::function<bool()> &done, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void SharingManagerTest::SetUp()
{
    LibraryWebClientTest::SetUp();
    ObjectManager::sharedManager().setArchiveVersion(ObjectManager::buildNumber());
    ASSERT_TRUE(standin.listen());
    useEndpoint(QStringLiteral("http://127.0.0.1:%1").arg(standin.port()));
    platform::SecretStore::install(&secrets);
    SharingShellHooks::install(&shell);
    auto &defaults = platform::UserDefaults::standardUserDefaults();
    defaults.removeObjectForKey(SharingAccount::EmailDefaultsKey);
    defaults.removeObjectForKey(SharingAccount::EnableSharingDefaultsKey);
    // The user has turned automatic sharing on: these tests are about what it sends.
    defaults.setBool(true, SharingAccount::AutomaticSharingDefaultsKey);
    picturesDir = testsupport::makeTempDir(QStringLiteral("pictures"));
}

void SharingManagerTest::TearDown()
{
    // The manager goes first, while the hooks and the secret store it may use are still installed;
    // the base class is taken down last.
    crashManager();
    SharingShellHooks::install(nullptr);
    platform::SecretStore::install(nullptr);
    SharingAccount::resetForTesting();
    platform::UserDefaults::standardUserDefaults().removeObjectForKey(SharingAccount::AutomaticSharingDefaultsKey);
    LibraryWebClientTest::TearDown();
}

CorvaneManager &SharingManagerTest::startManager()
{
    // A manager left over from before would make the start meaningless, so crashManager has to
    // come first on a restart.
    EXPECT_FALSE(CorvaneManager::existingInstance());
    CorvaneManager::install();
    CorvaneManager &manager = CorvaneManager::sharedManager();
    // The fixture owns the pool and the manager gets a bare pointer, so the pool must outlive the
    // manager.
    pool = std::make_unique<ConnectionManager>();
    manager.setConnectionPool(pool.get());
    return manager;
}

void SharingManagerTest::crashManager()
{
    // The manager goes before the pool it points to. Nothing is saved here, so a following start
    // sees only what was archived earlier.
    CorvaneManager::resetSharedManagerForTesting();
    // The recorded alert holds a handle to the share queue of the old manager; it is let go so
    // that it does not outlast the crash.
    shell.sharingAlertQueue.reset();
    shell.sharingAlertQueued = false;
    pool.reset();
    // Whatever was queued for the dropped manager's next turn goes nowhere.
    QCoreApplication::processEvents();
}

void SharingManagerTest::useAccount(const QString &email, const QString &password)
{
    standin.addAccount(email, password);
    SharingAccount::setEmail(email);
    SharingAccount::storePassword(email, password);
}

// Needs a started manager and an account. It returns false if the session is not valid within the
// time limit.
bool SharingManagerTest::signIn()
{
    CorvaneManager &manager = CorvaneManager::sharedManager();
    manager.verifyAuthentication();
    return waitUntil([&] { return manager.userValidForSession(); });
}

SharingManagerTest::TwoFacePhoto SharingManagerTest::makeTwoFacePhoto(const QString &name, bool onePerson)
{
    ObjectManager &library = ObjectManager::sharedManager();
    // Both tags are made with the first photo and reused for later ones, so ten photos still share
    // one person and one place.
    if (!personTag) {
        personTag = Tag::create();
        personTag->setName(QStringLiteral("Ann Berg"));
        personTag->setPerson(true);
        personTag->setEmails({QStringLiteral("ann@example.org")});
        library.addTagToLibrary(personTag);
        placeTag = Tag::create();
        placeTag->setName(QStringLiteral("Beach"));
        placeTag->setPerson(false);
        placeTag->setCity(QStringLiteral("Nice"));
        library.addTagToLibrary(placeTag);
    }
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString path
        = graphicstest::writeFile(picturesDir, name + QStringLiteral(".jpg"), graphicstest::encode(picture, "jpeg"));
    TwoFacePhoto made;
    made.photo = Photo::createWithPath(path);
    library.addPhotoToLibrary(made.photo);
    made.personBox = Box::createWithFaceScaleRect(QRectF(0.1, 0.1, 0.2, 0.2), made.photo);
    made.placeBox = Box::createWithFaceScaleRect(QRectF(0.6, 0.5, 0.2, 0.2), made.photo);
    // Each box gets a real image file at the path it names, so that code which reads the face
    // finds one.
    for (const auto &box : {made.personBox, made.placeBox}) {
        library.addBoxToPhoto(box, made.photo);
        QImage face(24, 24, QImage::Format_RGB32);
        face.fill(Qt::yellow);
        graphicstest::writeFile(QFileInfo(box->imagePath()).path(), QFileInfo(box->imagePath()).fileName(),
                                graphicstest::encode(face, "jpeg"));
    }
    library.addBoxToTag(made.personBox, personTag);
    // With onePerson both boxes go to the person tag, which gives a photo showing the same person
    // twice; otherwise the second box stands for the place.
    library.addBoxToTag(made.placeBox, onePerson ? personTag : placeTag);
    return made;
}

// Sign-in commands are left out because their number depends on how often a manager starts.
// "media.upload" stays in the list, while a command beginning with "auth." does not.
QStringList SharingManagerTest::machineCommands() const
{
    QStringList commands;
    for (const QString &command : standin.commands())
        if (!command.startsWith(QLatin1String("auth.")))
            commands.append(command);
    return commands;
}

} // namespace sharingtest
