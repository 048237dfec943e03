// Images the records make (photo pictures and thumbnails, face images, event icons), the EXIF carried into
// thumbnails, and the records made from iPhoto's album file.
#include "LibraryFixture.h"

#include "BitmapFastArchive.h"
#include "Box.h"
#include "FacePictureCache.h"
#include "GraphicsContext.h"
#include "IPhotoLibrary.h"
#include "IPhotoRoll.h"
#include "KXDataDictionary.h"
#include "KXImageAdditions.h"
#include "LibraryFolders.h"
#include "LibraryPictureServices.h"
#include "Photo.h"
#include "PictureFixtures.h"
#include "Tag.h"
#include "TestSupport.h"
#include <platform/ui/Event.h>

#include "Dates.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <functional>

#include <sys/stat.h>

using namespace graphicstest;

namespace {

QImage pixelsOf(const platform::Image &image)
{
    return image.toQImage();
}

// Runs the event loop until the condition holds; false after a minute.
bool eventually(const std::function<bool()> &condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    return true;
}

} // namespace

class RecordImagesTest : public LibraryFixture
{
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        for (const QString &folder :
             {LibraryFolders::originalDir(), LibraryFolders::thumbDir(), LibraryFolders::iconDir()})
            QDir().mkpath(folder);
        LibraryPictureServices::install(); // real alias files, thumbnails and fast grid images
    }

    // A library photo of a 400 x 300 quadrant picture (red top-left, blue bottom-left).
    PhotoPtr photoOfPicture(const QByteArray &picture = encode(quadrants(400, 300), "jpeg"))
    {
        const QString path = writeFile(testsupport::makeTempDir("pictures"), "p.jpg", picture);
        PhotoPtr photo = Photo::createWithPath(path);
        manager().addPhotoToLibrary(photo);
        return photo;
    }
};

TEST_F(RecordImagesTest, PhotoImagesFallBackFromPictureToThumbnailToFastThumbnail)
{
    PhotoPtr photo = photoOfPicture();
    const double id = photo->objectId();
    ASSERT_TRUE(QFile::exists(photo->aliasThumbPath()));

    struct Case
    {
        const char *what;
        KXImage image;
        QSizeF size;
        std::optional<double> parent;
    };
    const Case withFiles[] = {
        {"image", photo->image(), {400, 300}, id},
        {"thumb", photo->thumb(), {360, 270}, id},
        {"up to 360 from the thumbnail", photo->imageForMaxSize(100), {100, 75}, id},
        {"above 360 from the picture", photo->imageForMaxSize(380), {380, 285}, id},
    };
    for (const Case &c : withFiles) {
        EXPECT_EQ(c.image.size(), c.size) << c.what;
        EXPECT_EQ(c.image.parentId(), c.parent) << c.what;
    }

    // Without picture and thumbnail the fast grid thumbnail is redrawn upright into a fresh bitmap.
    QFile::remove(photo->imagePath());
    QFile::remove(photo->aliasThumbPath());
    const KXImage redrawn = photo->image();
    EXPECT_EQ(redrawn.size(), QSizeF(48, 36));
    EXPECT_FALSE(redrawn.parentId());
    const QImage pixels = pixelsOf(redrawn);
    EXPECT_STREQ(colourName(pixels, 5, 5), "red");
    EXPECT_STREQ(colourName(pixels, 5, 30), "blue");
    EXPECT_EQ(photo->imageForMaxSize(100).parentId(), id);

    // Nothing left to draw from: null images.
    manager().fastPhotoGridThumbnails()->removeAllData();
    EXPECT_TRUE(photo->image().isNull());
    EXPECT_TRUE(photo->imageForMaxSize(500).isNull());
}

// A photo's alias that cannot be read (damaged, emptied, or leading to a picture that is gone) never names the
// photo's picture: the name known before stays, and the photo's picture is missing under it.
TEST_F(RecordImagesTest, AnAliasThatCannotBeReadLeavesThePicturesNameAsItWas)
{
    const QString pictures = testsupport::makeTempDir("named");
    const QString blue = writeFile(pictures, "blue.jpg", encode(quadrants(40, 30), "jpeg"));
    PhotoPtr photo = Photo::createWithPath(blue);
    manager().addPhotoToLibrary(photo);
    ASSERT_EQ(photo->lastKnownImageFileName(), "blue.jpg");
    ASSERT_TRUE(photo->imageExists());
    QFile alias(photo->aliasImagePath());
    ASSERT_TRUE(alias.open(QIODevice::ReadOnly));
    const QByteArray good = alias.readAll();
    alias.close();
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"damaged", QByteArray("\x00\x01garbage\xff", 11)},
        {"empty", QByteArray()},
        {"cut short", good.left(good.size() / 2)},
        {"leading to a picture that is gone", good},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QFile::remove(photo->aliasImagePath()));
        writeFile(LibraryFolders::originalDir(), QFileInfo(photo->aliasImagePath()).fileName(), c.bytes);
        if (c.bytes == good) {
            ASSERT_TRUE(QFile::remove(blue));
        }
        photo->imagePath(); // a look-up, as a movie export or the single-photo view makes
        EXPECT_FALSE(photo->imageExists());
        EXPECT_EQ(photo->lastKnownImageFileName(), "blue.jpg");
    }
}

TEST_F(RecordImagesTest, ThumbnailsCarryThePicturesExifWithoutMakerNoteOrOrientation)
{
    const QByteArray picture
        = withMetadata(encode(quadrants(400, 300), "jpeg"), [](Exiv2::ExifData &exif, Exiv2::IptcData &) {
              exif["Exif.Image.Orientation"] = uint16_t(6);
              exif["Exif.Photo.DateTimeOriginal"] = "2007:06:30 14:05:09";
              exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
              Exiv2::DataValue note(Exiv2::undefined);
              const QByteArray bytes(4000, 'n');
              note.read(reinterpret_cast<const Exiv2::byte *>(bytes.constData()), long(bytes.size()));
              exif.add(Exiv2::ExifKey("Exif.Photo.MakerNote"), &note);
          });
    PhotoPtr photo = photoOfPicture(picture);

    QFile file(photo->aliasThumbPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray thumbnail = file.readAll();
    EXPECT_EQ(exifValue(thumbnail, "Exif.Photo.DateTimeOriginal"), "2007:06:30 14:05:09");
    EXPECT_EQ(exifValue(thumbnail, "Exif.Photo.ExposureTime"), "1/250");
    // The picture is stored turned: the thumbnail's pixels are upright, so its size is turned too.
    EXPECT_EQ(exifValue(thumbnail, "Exif.Photo.PixelXDimension"), "270");
    EXPECT_EQ(exifValue(thumbnail, "Exif.Photo.PixelYDimension"), "360");
    EXPECT_EQ(exifValue(thumbnail, "Exif.Image.Orientation"), "");
    EXPECT_EQ(exifValue(thumbnail, "Exif.Photo.MakerNote"), "");
}

TEST_F(RecordImagesTest, FaceImagesAreCutStoredAndFlipped)
{
    PhotoPtr photo = photoOfPicture();
    // Never set: no image of any kind, and nothing is cut.
    BoxPtr unset = Box::createWithFaceScaleRect(QRectF(Box::UnsetX, 0, 0, 0), photo);
    unset->createImage();
    EXPECT_TRUE(unset->image().isNull());
    EXPECT_TRUE(unset->flippedImage().isNull());
    EXPECT_FALSE(QFile::exists(unset->imagePath()));

    // Across the left quadrants: red above, blue below.
    BoxPtr box = Box::createWithFaceScaleRect(QRectF(0.1, 0.3, 0.2, 0.4), photo);
    manager().addBoxToPhoto(box, photo);
    box->createImage();
    ASSERT_TRUE(box->imageExists());
    EXPECT_TRUE(manager().fastBoxGridThumbnails()->containsDataForKey(box->objectId()));

    const KXImage face = box->image();
    EXPECT_FALSE(face.parentId());
    const QImage upright = pixelsOf(face);
    const QImage flipped = pixelsOf(box->flippedImage());
    ASSERT_EQ(upright.size(), flipped.size());
    const int x = upright.width() / 2, bottom = upright.height() - 3;
    EXPECT_STREQ(colourName(upright, x, 2), "red");
    EXPECT_STREQ(colourName(upright, x, bottom), "blue");
    EXPECT_STREQ(colourName(flipped, x, 2), "blue");
    EXPECT_STREQ(colourName(flipped, x, bottom), "red");
    EXPECT_TRUE(box->flippedImageByReferencingFile().isFlipped());

    // Without its file the box shows its fast grid thumbnail, at most 48 pixels.
    QFile::remove(box->imagePath());
    const KXImage fast = box->image();
    ASSERT_FALSE(fast.isNull());
    EXPECT_LE(std::max(fast.size().width(), fast.size().height()), 48.0);
    EXPECT_STREQ(colourName(pixelsOf(fast), int(fast.size().width() / 2), 2), "red");
}

// A named face kept through a turn of its photo is cut again from the picture as it is now shown.
TEST_F(RecordImagesTest, AKeptFaceIsCutAgainFromTheTurnedPhoto)
{
    PhotoPtr photo = photoOfPicture();
    BoxPtr box = Box::createWithFaceScaleRect(QRectF(0.1, 0.3, 0.2, 0.4), photo); // red above, blue below
    manager().addBoxToPhoto(box, photo);
    addTag("Anna", {box});
    box->createImage();
    ASSERT_TRUE(box->imageExists());

    photo->setRotation(1);
    ASSERT_TRUE(eventually([&] { return !box->imageBeingCreated(); }));
    const QImage face = pixelsOf(box->image());
    ASSERT_FALSE(face.isNull());
    // A clockwise quarter turn puts what was above on the right.
    const int y = face.height() / 2;
    EXPECT_STREQ(colourName(face, 2, y), "blue");
    EXPECT_STREQ(colourName(face, face.width() - 3, y), "red");
}

TEST_F(RecordImagesTest, FacePicturesAreReadInTheBackgroundAndKept)
{
    PhotoPtr photo = photoOfPicture();
    auto faceOf = [&](double x) {
        BoxPtr box = Box::createWithFaceScaleRect(QRectF(x, 0.3, 0.2, 0.4), photo);
        manager().addBoxToPhoto(box, photo);
        return box;
    };
    BoxPtr withFile = faceOf(0.1);
    withFile->createImage();
    BoxPtr withSmallPictureOnly = faceOf(0.12);
    withSmallPictureOnly->createImage();
    QFile::remove(withSmallPictureOnly->imagePath());
    BoxPtr withNothing = faceOf(0.6); // its picture was never made
    ASSERT_TRUE(withFile->imageExists());

    FacePictureCache cache;
    QList<qint64> arrived;
    QObject::connect(&cache, &FacePictureCache::pictureArrived, [&](qint64 id) { arrived << id; });
    for (const BoxPtr &box : {withFile, withSmallPictureOnly, withNothing, withFile})
        EXPECT_EQ(cache.pictureForBox(box).state, FacePictureCache::State::Loading);
    EXPECT_TRUE(cache.isLoading());
    cache.waitForReads();
    EXPECT_FALSE(cache.isLoading());
    // Each face read once, and each told once.
    std::sort(arrived.begin(), arrived.end());
    EXPECT_EQ(arrived,
              (QList<qint64> {qint64(withFile->boxId()), qint64(withSmallPictureOnly->boxId()),
                              qint64(withNothing->boxId())}));

    // The pictures are the boxes' images: the face file, else the small stored picture, else none.
    const FacePictureCache::Picture face = cache.pictureForBox(withFile);
    ASSERT_EQ(face.state, FacePictureCache::State::Ready);
    const QImage upright = pixelsOf(face.image);
    EXPECT_EQ(upright.size(), pixelsOf(withFile->image()).size());
    EXPECT_STREQ(colourName(upright, upright.width() / 2, 2), "red");
    EXPECT_STREQ(colourName(upright, upright.width() / 2, upright.height() - 3), "blue");
    const FacePictureCache::Picture small = cache.pictureForBox(withSmallPictureOnly);
    ASSERT_FALSE(small.image.isNull());
    EXPECT_LE(small.image.size().width(), 48.0);
    const FacePictureCache::Picture none = cache.pictureForBox(withNothing);
    EXPECT_EQ(none.state, FacePictureCache::State::Ready);
    EXPECT_TRUE(none.image.isNull());

    // A face made again is told about and read anew; a read overtaken by that is dropped.
    arrived.clear();
    cache.forget(withFile->boxId());
    EXPECT_EQ(arrived, QList<qint64> {qint64(withFile->boxId())});
    EXPECT_EQ(cache.pictureForBox(withFile).state, FacePictureCache::State::Loading);
    cache.forget(withFile->boxId());
    EXPECT_EQ(cache.pictureForBox(withFile).state, FacePictureCache::State::Loading);
    cache.waitForReads();
    EXPECT_EQ(arrived.count(qint64(withFile->boxId())), 3);
    EXPECT_EQ(cache.pictureForBox(withFile).state, FacePictureCache::State::Ready);
}

TEST_F(RecordImagesTest, EventIconIsCutPastTheCentreOfTheKeyPhotosFastThumbnail)
{
    PhotoPtr photo = addPhoto("p1");
    // 48 x 36: red up to column 16, green to 36, blue after; the icon's square lies at x 16.7 to 36.7.
    QImage bands(48, 36, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 48; ++x)
            bands.setPixelColor(x, y, x < 16 ? Qt::red : (x < 37 ? Qt::green : Qt::blue));
    manager().fastPhotoGridThumbnails()->setData(fastArchiveData(platform::BitmapImageRep(bands)), photo->objectId());

    EventPtr event = Event::createWithName("E");
    EXPECT_TRUE(event->image().isNull());
    event->addPhoto(photo); // the first photo stands in for a missing key photo
    const KXImage icon = event->image();
    EXPECT_EQ(icon.size(), QSizeF(20, 20));
    const QImage pixels = pixelsOf(icon);
    EXPECT_STREQ(colourName(pixels, 0, 10), "green");
    EXPECT_STREQ(colourName(pixels, pixels.width() - 1, 10), "green");
}

TEST_F(RecordImagesTest, IPhotoImagesAndRollsBecomePhotosAndEvents)
{
    PictureServices::install(&pictures); // the album's picture paths do not exist here
    IPhotoLibrary library(testsupport::fixturePath(QStringLiteral("iphoto/AlbumData.xml")));
    ASSERT_TRUE(library.isValid());
    const QDateTime before = QDateTime::currentDateTimeUtc();

    EXPECT_FALSE(Photo::photoWithIPhotoPhoto(*library.iPhotoImageForId("102"))); // no picture path
    const IPhotoPhotoPtr image = library.iPhotoImageForId("101");
    PhotoPtr photo = Photo::photoWithIPhotoPhoto(*image);
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->guid(), QStringLiteral("GUID-A"));
    EXPECT_EQ(photo->iPhotoId(), 101.0);
    EXPECT_EQ(photo->caption(), QStringLiteral("Beach <b>"));
    EXPECT_EQ(photo->aspectRatio(), 1.5f);
    EXPECT_EQ(photo->rating(), 3);
    EXPECT_EQ(photo->date(), image->date());
    EXPECT_EQ(photo->metaModDate(), image->metaModDate());
    EXPECT_GE(photo->modDate(), before); // the rating, set last, stamps it
    EXPECT_TRUE(platform::isDistantPast(photo->dateUploaded()));
    manager().addPhotoToLibrary(photo);

    const EventPtr summer = Event::eventWithIPhotoRoll(*library.rolls().value(1.0));
    EXPECT_EQ(summer->name(), QStringLiteral("Summer"));
    EXPECT_EQ(summer->iPhotoId(), 1.0);
    EXPECT_EQ(platform::secondsSinceReferenceDate(summer->date()), 200000000.0);
    EXPECT_EQ(summer->storedPhotos(), QList<PhotoPtr>({photo}));
    EXPECT_EQ(summer->keyPhoto(), photo);
    EXPECT_EQ(photo->event(), summer);
    // The old-style roll's key image is not in the library: no key photo.
    EXPECT_FALSE(Event::eventWithIPhotoRoll(*library.rolls().value(2.0))->keyPhoto());
}

TEST_F(RecordImagesTest, TagPictureComesFromItsKeyBoxFirstBoxDefaultImageOrTheEmptyTag)
{
    PhotoPtr photo = photoOfPicture();
    // Left column: red above blue; right column: green above yellow.
    BoxPtr left = Box::createWithFaceScaleRect(QRectF(0.1, 0.3, 0.2, 0.4), photo);
    BoxPtr right = Box::createWithFaceScaleRect(QRectF(0.6, 0.3, 0.2, 0.4), photo);
    for (const BoxPtr &box : {left, right}) {
        manager().addBoxToPhoto(box, photo);
        box->createImage();
    }
    const auto topColour = [](const platform::Image &image) {
        const QImage pixels = pixelsOf(image);
        return QByteArray(colourName(pixels, pixels.width() / 2, 2));
    };
    QImage chosen(20, 10, QImage::Format_ARGB32);
    chosen.fill(Qt::blue);

    TagPtr tag = addTag(QStringLiteral("Anna"), {});
    EXPECT_EQ(tag->image().size(), QSizeF(128, 128)); // the empty-tag picture
    tag->setDefaultImage(chosen);
    EXPECT_EQ(topColour(tag->image()), "blue");
    manager().addBoxesToTag({right, left}, tag);
    EXPECT_EQ(topColour(tag->image()), "green"); // the first box
    tag->setKeyBox(left);
    EXPECT_EQ(topColour(tag->image()), "red");
    EXPECT_EQ(topColour(tag->flippedImage()), "blue"); // upside down for flipped views

    // A key box with nothing left to show does not leave the tag blank.
    QFile::remove(left->imagePath());
    manager().fastBoxGridThumbnails()->removeAllData();
    QFile::remove(photo->imagePath());
    EXPECT_EQ(tag->image().size(), QSizeF(20, 10));
}

TEST_F(RecordImagesTest, FastGridImagesAndTagFramesComeFromTheManager)
{
    PhotoPtr photo = photoOfPicture();
    const KXImage fast = manager().fastPhotoGridThumbnailImageForPhoto(photo);
    EXPECT_EQ(fast.size(), QSizeF(48, 36));
    EXPECT_STREQ(colourName(pixelsOf(fast), 5, 5), "red");
    BoxPtr box = Box::createWithFaceScaleRect(QRectF(0.1, 0.3, 0.2, 0.4), photo);
    manager().addBoxToPhoto(box, photo);
    EXPECT_TRUE(manager().fastBoxGridThumbnailImageForBox(box).isNull()); // no face image yet
    box->createImage();
    EXPECT_FALSE(manager().fastBoxGridThumbnailImageForBox(box).isNull());

    // The manager keeps the unselected tag frames: a second draw at the same width uses the first frame.
    const platform::Image face = platform::Image::fromQImage(quadrants(60, 60));
    const auto drawTag = [&] {
        graphicstest::render(80, 80, true, [&](platform::GraphicsContext &) {
            drawTagInRect(face, QRectF(10, 10, 60, 60), false, false, false, true);
        });
        return manager().overlayImageForSize(66);
    };
    const platform::Image first = drawTag();
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(drawTag().isSameObject(first));
}

TEST_F(RecordImagesTest, AThumbnailStoreThatCannotBeOpenedCostsOnlyTheFastImages)
{
    const QString store = ObjectManager::fastPhotoGridThumbnailsPersistentStoreFilePath();
    // Another library's store, which a link in this package must never reach.
    const QString elsewhere = writeFile(testsupport::makeTempDir(QStringLiteral("elsewhere")), "target", "other");
    const struct
    {
        const char *what;
        std::function<void()> make;
    } cases[] = {
        {"folder", [&] { QDir().mkpath(store); }},
        {"symbolic link", [&] { QFile::link(elsewhere, store); }},
        {"fifo", [&] { ::mkfifo(QFile::encodeName(store).constData(), 0600); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ObjectManager::resetSharedManager();
        QDir(store).removeRecursively();
        QFile::remove(store);
        c.make();
        manager().setFastPhotoGridThumbnailsPersistentStoreCommitAllowed(true);
        PhotoPtr photo = photoOfPicture(); // makes the thumbnail and tries the fast image
        EXPECT_TRUE(QFile::exists(photo->aliasThumbPath()));
        EXPECT_TRUE(manager().photos().containsObject(photo));
        EXPECT_NO_THROW(manager().fastPhotoGridThumbnailImageForPhoto(photo)); // at most from memory
        manager().setFastPhotoGridThumbnailsPersistentStoreCommitAllowed(false);
        manager().setFastPhotoGridThumbnailsPersistentStoreCommitAllowed(true);
        QFile other(elsewhere);
        ASSERT_TRUE(other.open(QIODevice::ReadOnly));
        EXPECT_EQ(other.readAll(), QByteArray("other")); // never written through the link
    }
    QDir(store).removeRecursively();
    QFile::remove(store);
}
