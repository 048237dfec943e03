/*
 * Sets up and takes down the surroundings of a full-screen test: a temporary library, a hand-moved
 * clock, one 1280 by 800 screen and a player tied to a fake shell. SetUp changes state shared by
 * the whole process and TearDown puts most of it back, so a new global override needs a line in
 * both. Between them a test fills the library, takes a controller and sends it keys. Heard works
 * apart from the fixture and logs notifications as they arrive.
 */
#include "FullScreenFixture.h"

#include "TestSupport.h"

#include <FullScreenMenuBase.h>
#include <LibraryFolders.h>
#include <ObjectManager.h>
#include <Slideshow.h>

#include <AnimationPacing.h>
#include <Screen.h>
#include <UserDefaults.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>

#include <algorithm>

namespace fullscreentest {

void FullScreenFixture::SetUp()
{
    // The sleeper below moves this clock by at least 0.01 s, so even a wait of 0 s makes time pass
    // and a loop waiting on the clock can end.
    installer = std::make_unique<platform::ManualClock::Installer>(clock);
    // The blocking animations take their frames from the clock and move it instead of sleeping.
    platform::AnimationPacing::setSleeperForTesting([this](double seconds) { clock.advance(std::max(seconds, 0.01)); });
    platform::Screen::setQtScreenGeometriesForTesting({QRect(0, 0, 1280, 800)});
    libraryDir = testsupport::makeTempDir(QStringLiteral("fullscreen"));
    LibraryFolders::setLibraryDir(libraryDir);
    QDir().mkpath(LibraryFolders::originalDir());
    QDir().mkpath(LibraryFolders::thumbDir());
    PictureServices::install(&pictures);
    ObjectManager::resetSharedManager();
    ObjectManager::sharedManager().setArchiveVersion(ARCHIVE_VERSION_2);
    platform::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("KXDefaultSlideshow"));
    player.setDelegate(&playerShell);
    // This flag is static and TearDown leaves it alone, so a test that ended with keys ignored
    // would otherwise affect the next one.
    FullScreenMenuBase::setKeysIgnored(false);
}

void FullScreenFixture::TearDown()
{
    if (player.running())
        player.stopSlideshow();
    deleteClosedWindows();
    ObjectManager::resetSharedManager();
    PictureServices::install(nullptr);
    LibraryFolders::setLibraryDir(QString());
    platform::Screen::setQtScreenGeometriesForTesting({});
    // The sleeper captures this fixture, so it must be dropped before the fixture is destroyed.
    platform::AnimationPacing::setSleeperForTesting(nullptr);
    platform::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("KXDefaultSlideshow"));
    installer.reset();
}

// File names restart at p0.jpg on each call, so a second call in one test overwrites the first
// call's pictures.
QList<PhotoPtr> FullScreenFixture::addPhotos(int count)
{
    QList<PhotoPtr> photos;
    const QString folder = libraryDir + QStringLiteral("/pictures");
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        QImage picture(64, 48, QImage::Format_RGB32);
        // Hues step by 37 degrees and wrap: photo 9 gets 333, photo 10 gets 370 % 360 = 10.
        picture.fill(QColor::fromHsv((i * 37) % 360, 200, 220));
        const QString path = folder + QStringLiteral("/p%1.jpg").arg(i);
        picture.save(path, "JPEG");
        PhotoPtr photo = Photo::createWithPath(path);
        photo->setAspectRatio(64.0f / 48.0f);
        ObjectManager::sharedManager().addPhotoToLibrary(photo);
        photos.append(photo);
    }
    return photos;
}

void FullScreenFixture::addSlideshows(int count)
{
    for (int i = 0; i < count; ++i) {
        auto record = std::make_shared<Slideshow>();
        record->setSlideshowName(QStringLiteral("Show %1").arg(i));
        ObjectManager::sharedManager().appendSlideshow(record);
    }
}

// The controller receives pointers to fixture members, so it must not outlive the test.
std::unique_ptr<FullScreenController> FullScreenFixture::makeController()
{
    auto controller = std::make_unique<FullScreenController>(&shell, &player);
    controller->setFadeSeconds(0);
    return controller;
}

void FullScreenFixture::releaseKey(QWidget *window, int qtKey, bool autoRepeat)
{
    // sendEvent delivers synchronously, so results can be checked on return.
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(window, &release);
}

void FullScreenFixture::deleteClosedWindows()
{
    // Deferred deletes are requested by type because a plain processEvents call does not deliver
    // them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The observers capture this, so a Heard must stay where it was built.
Heard::Heard(const QStringList &names)
{
    for (const QString &name : names)
        tokens.push_back(platform::NotificationCenter::defaultCenter().addObserver(
            name, nullptr, [this](const platform::Notification &n) {
                // Both lists grow together: userInfos[i] belongs to notices[i].
                notices.append(n.name);
                userInfos.push_back(n.userInfo);
            }));
}

} // namespace fullscreentest
