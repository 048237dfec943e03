/*
 * Gives a test a fresh library, a standing clock and new shared managers, then takes them away
 * again. SetUp points the global services at the test's own objects and connects the slideshow
 * manager last, so that changes the helpers make through ObjectManager can reach it. Photos are
 * records without files, which works because the installed PictureServices reports every path as
 * valid. Work posted by those changes waits for runNextTurn, which TearDown calls before it
 * unhooks or resets anything.
 */
#include "SmartLibraryFixture.h"

#include "TestSupport.h"

#include <Box.h>
#include <LibraryFolders.h>
#include <ObjectManager.h>
#include <PictureServices.h>

#include <QCoreApplication>
#include <QLocale>

namespace {

// Pictures that are always there, without any file.
struct PresentPictures : PictureServices
{
    bool isValidFileOrAlias(const QString &) const override { return true; }
    bool writeAlias(const QString &, const QString &) const override { return true; }
};

PresentPictures pictures;

} // namespace

void SmartLibraryFixture::SetUp()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    installer = std::make_unique<platform::ManualClock::Installer>(clock);
    libraryDir = testsupport::makeTempDir(QStringLiteral("smart"));
    LibraryFolders::setLibraryDir(libraryDir);
    PictureServices::install(&pictures);
    ObjectManager::resetSharedManager();
    ObjectManager::sharedManager().setArchiveVersion(ARCHIVE_VERSION_2);
    ObjectManager::setTagGroupFilter(QStringLiteral("All"));
    SlideshowManager::registerCodableClasses();
    SlideshowManager::resetSharedManager();
    SlideshowHooks::install(&smart());
}

void SmartLibraryFixture::TearDown()
{
    // Pending work must run while the hooks, managers and clock it may use are still in place.
    runNextTurn();
    SlideshowHooks::install(nullptr);
    SlideshowManager::resetSharedManager();
    ObjectManager::resetSharedManager();
    PictureServices::install(nullptr);
    LibraryFolders::setLibraryDir(QString());
    installer.reset();
}

PhotoPtr SmartLibraryFixture::addPhoto(const QString &name, int day, int rating)
{
    PhotoPtr photo = Photo::createWithPath(libraryDir + u'/' + name + QStringLiteral(".jpg"));
    photo->setCaption(name);
    // The date counts from the clock's present reading, so a test that has advanced the clock gets
    // later dates.
    photo->setDate(clock.now().addDays(day));
    photo->setRating(rating);
    ObjectManager::sharedManager().addPhotoToLibrary(photo);
    return photo;
}

QList<PhotoPtr> SmartLibraryFixture::addPhotos(int count)
{
    QList<PhotoPtr> photos;
    for (int i = 0; i < count; ++i)
        photos.append(addPhoto(QStringLiteral("p%1").arg(i), i));
    return photos;
}

// The list must not be empty, as its first photo supplies the box that makes the tag. Eleven
// photos give one such box and ten calls to nameFace.
TagPtr SmartLibraryFixture::tagPhotos(const QString &name, const QList<PhotoPtr> &photos)
{
    ObjectManager &library = ObjectManager::sharedManager();
    BoxPtr first = Box::createWithFaceScaleRect(QRectF(0.1, 0.2, 0.1, 0.1), photos.first());
    library.addBoxToPhoto(first, photos.first());
    TagPtr tag = Tag::createWithBoxes({first});
    tag->setName(name);
    library.addTagToLibrary(tag);
    for (qsizetype i = 1; i < photos.size(); ++i)
        nameFace(tag, photos[i]);
    return tag;
}

void SmartLibraryFixture::nameFace(const TagPtr &tag, const PhotoPtr &photo)
{
    ObjectManager &library = ObjectManager::sharedManager();
    BoxPtr box = Box::createWithFaceScaleRect(QRectF(0.5, 0.2, 0.1, 0.1), photo);
    library.addBoxToPhoto(box, photo);
    library.addBoxToTag(box, tag);
}

void SmartLibraryFixture::runNextTurn()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}
