// The detector's results reaching the library through the adapter: fresh results become boxes, results for
// a photo turned or deleted while it was being detected are dropped.
#include "FaceDetectionAdapter.h"
#include "FaceDetector.h"

#include "LibraryFolders.h"
#include "LibraryPictureServices.h"
#include "ObjectManager.h"
#include "Photo.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

namespace face_detection_adapter_test {

QVariantList facesFound(FaceDetectionHost &host, int count)
{
    QVariantList faces;
    for (int i = 0; i < count; ++i)
        faces << QVariantMap {{FaceDetector::XScaleKey, 0.1f + 0.3f * float(i)},
                              {FaceDetector::YScaleKey, 0.2f},
                              {FaceDetector::WScaleKey, 0.25f},
                              {FaceDetector::HScaleKey, 0.3f},
                              {FaceDetector::ObjectIdKey, host.nextObjectId()}};
    return faces;
}

class FaceDetectionAdapterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        LibraryFolders::setLibraryDir(testsupport::makeTempDir(QStringLiteral("library")));
        ObjectManager::resetSharedManager();
        for (const QString &folder :
             {LibraryFolders::originalDir(), LibraryFolders::thumbDir(), LibraryFolders::iconDir()})
            QDir().mkpath(folder);
        LibraryPictureServices::install(); // real alias files, so the photo's picture is found
        const QString picture = LibraryFolders::libraryDir() + QStringLiteral("/p.jpg");
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::gray);
        ASSERT_TRUE(image.save(picture));
        photo = Photo::createWithPath(picture);
        manager().addPhotoToLibrary(photo); // queues it for detection
        ASSERT_TRUE(manager().photos().containsObject(photo));
    }
    void TearDown() override
    {
        ObjectManager::resetSharedManager();
        PictureServices::install(nullptr);
        LibraryFolders::setLibraryDir(QString());
    }
    ObjectManager &manager() { return ObjectManager::sharedManager(); }

    FaceDetectionAdapter adapter;
    PhotoPtr photo;
};

TEST_F(FaceDetectionAdapterTest, AFreshResultBecomesBoxesWithTheDetectorsIdentifiers)
{
    photo->setRotation(1);
    manager().faceDetectQueue() = {photo};
    const FaceDetectionPhoto read = adapter.photoForDetection(photo);
    EXPECT_EQ(read.photoId, photo->objectId());
    EXPECT_EQ(read.rotation, 1);
    const QVariantList faces = facesFound(adapter, 2);
    adapter.detectionCompleteForPhoto(read.photoId, faces);

    EXPECT_TRUE(photo->faceDetected());
    ASSERT_EQ(photo->boxes().count(), 2);
    QList<double> made, given;
    for (const auto &box : photo->boxes())
        made << box->objectId();
    for (const QVariant &face : faces)
        given << face.toMap().value(FaceDetector::ObjectIdKey).toDouble();
    EXPECT_EQ(made, given);
    EXPECT_EQ(manager().boxes().count(), 2);
    EXPECT_EQ(manager().faceDetectQueue().size(), 1); // the worker removes its entry itself
}

TEST_F(FaceDetectionAdapterTest, ResultsForAPhotoTurnedMeanwhileAreDroppedAndThePhotoQueuedAgain)
{
    for (int faceCount : {0, 2}) {
        SCOPED_TRACE(faceCount);
        photo->setFaceDetected(false); // due for detection again, as the previous round left it queued
        manager().faceDetectQueue() = {photo};
        const FaceDetectionPhoto read = adapter.photoForDetection(photo);
        photo->setRotation((photo->rotation() + 1) % 4); // the user turns it during the detection
        adapter.detectionCompleteForPhoto(read.photoId, facesFound(adapter, faceCount));

        EXPECT_FALSE(photo->faceDetected()); // else the worker would never look at it again
        EXPECT_TRUE(photo->boxes().isEmpty());
        EXPECT_EQ(manager().faceDetectQueue(), ObjectManager::PhotoList({photo, photo}));
        manager().faceDetectQueue().removeFirst(); // as the worker does after the hand-off
        // Detected again as it is shown now, the result is taken.
        const FaceDetectionPhoto again = adapter.photoForDetection(photo);
        adapter.detectionCompleteForPhoto(again.photoId, facesFound(adapter, 1));
        EXPECT_TRUE(photo->faceDetected());
        EXPECT_EQ(photo->boxes().count(), 1);
        // Back to where the next round starts: no boxes, unturned.
        manager().removeBoxesFromPhotos(ObjectManager::BoxList(photo->boxes().begin(), photo->boxes().end()));
        photo->setRotation(0);
    }
}

TEST_F(FaceDetectionAdapterTest, AResultForAPhotoDeletedMeanwhileAddsNothing)
{
    const FaceDetectionPhoto read = adapter.photoForDetection(photo);
    manager().deletePhotoFromLibrary(photo);
    adapter.detectionCompleteForPhoto(read.photoId, facesFound(adapter, 1));
    EXPECT_TRUE(manager().boxes().isEmpty());
    EXPECT_TRUE(photo->boxes().isEmpty());
}

} // namespace face_detection_adapter_test
