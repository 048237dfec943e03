/*
 * Fills the process-wide object manager with a small made-up library on disk and returns handles
 * to its photos, tags and untagged face boxes. The pictures are drawn, written as JPEG files with
 * dates and read back as photos, which then get thumbnails, events and faces. The order matters:
 * the library folder and picture services come before the first photo, and the face images are
 * waited for before anything goes to the trash or loses its file.
 */
#include "FixtureLibrary.h"

#include "PictureFixtures.h"

#include <Box.h>
#include <LibraryFolders.h>
#include <LibraryPictureServices.h>
#include <ObjectManager.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QThread>

namespace {

// A solid picture with a marked top-left quadrant, so that turns and flips show, and a face-like disc.
QImage picture(QSize size, QColor colour, int number)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter p(&image);
    p.fillRect(QRect(0, 0, size.width() / 2, size.height() / 2), colour.lighter(150));
    p.setPen(Qt::white);
    QFont font;
    font.setPixelSize(size.height() / 4);
    p.setFont(font);
    p.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, QString::number(number));
    p.setBrush(QColor(230, 190, 160));
    p.setPen(Qt::NoPen);
    // The disc covers 0.55 to 0.75 of the width and 0.15 to 0.45 of the height. The face box in
    // build, 0.53 to 0.77 by 0.12 to 0.48, is drawn closely around it, so move both together.
    p.drawEllipse(QRectF(size.width() * 0.55, size.height() * 0.15, size.width() * 0.2, size.height() * 0.3));
    return image;
}

QByteArray jpegTakenAt(const QImage &image, const QString &date)
{
    const std::string stamp = date.toStdString();
    return graphicstest::withMetadata(
        graphicstest::encode(image, "jpeg"),
        [&](Exiv2::ExifData &exif, Exiv2::IptcData &) { exif["Exif.Photo.DateTimeOriginal"] = stamp; });
}

// A face's unit rectangle on the picture as drawn, for the picture turned by a rotation code (clockwise
// quarter turns): boxes are kept in the turned picture's coordinates.
QRectF turned(QRectF rect, int rotation)
{
    // Each pass is one quarter turn: the old distance from the bottom edge becomes x, the old x
    // becomes y, and the sides swap. The box (0.53, 0.12, 0.24, 0.36) turned once is (0.52, 0.53,
    // 0.36, 0.24).
    for (int i = 0; i < rotation; ++i)
        rect = QRectF(1.0 - rect.y() - rect.height(), rect.x(), rect.height(), rect.width());
    return rect;
}

void waitForFaceImages()
{
    QElapsedTimer timer;
    timer.start();
    // Events are processed so that work posted to this thread can finish. After 20 seconds the
    // wait ends without an error and build goes on with the images there are.
    while (ObjectManager::sharedManager().boxCreationRunning() && timer.elapsed() < 20000) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
}

} // namespace

FixtureLibrary FixtureLibrary::build(const QString &folder)
{
    FixtureLibrary fixture;
    QDir().mkpath(folder + "/pictures");
    LibraryFolders::setLibraryDir(folder + "/Corvane Library.vrklib");
    for (const QString &dir : {LibraryFolders::originalDir(), LibraryFolders::thumbDir(), LibraryFolders::iconDir()})
        QDir().mkpath(dir);
    LibraryPictureServices::install();
    ObjectManager &library = ObjectManager::sharedManager();

    const QSize sizes[] = {QSize(300, 200), QSize(180, 240), QSize(240, 240), QSize(375, 150)};
    const QColor colours[] = {QColor(70, 110, 150), QColor(150, 90, 60), QColor(80, 130, 80), QColor(130, 80, 130)};
    // Three days months apart, the photos of a day minutes apart: three events.
    const char *days[] = {"2009:07:04", "2009:09:12", "2010:01:01"};
    // The 27 photos are numbered straight through the events, so size and rotation vary within
    // each. Number 8 is the second of the second event: 300 by 200, taken 2009:09:12 12:11:00.
    const int perEvent[] = {7, 11, 9};
    QList<double> ids;
    int number = 0;
    for (int event = 0; event < 3; ++event)
        for (int i = 0; i < perEvent[event]; ++i, ++number) {
            const QString path = QStringLiteral("%1/pictures/p%2.jpg").arg(folder).arg(number, 2, 10, QChar('0'));
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(jpegTakenAt(picture(sizes[number % 4], colours[event], number),
                                   QStringLiteral("%1 12:%2:00").arg(days[event]).arg(10 + i)));
            // Closed first, so that all the data is in the file when the photo reads it.
            file.close();
            PhotoPtr photo = Photo::createWithPath(path);
            if (!photo)
                continue;
            // Numbers 7, 11, 15 and 23 get the codes 1, 2, 3 and 1; the rest stay at 0. It is set
            // before the thumbnail is made.
            photo->setRotation(number % 4 == 3 ? number / 4 % 4 : 0);
            library.addPhotoToLibrary(photo);
            PictureServices::current().generateThumbForPhoto(photo);
            fixture.photos.append(photo);
            ids.append(photo->objectId());
        }
    library.detectEventsForPhotos(ids);

    // Faces: one on most photos; every third named, a few left for the face grid.
    const QStringList names = {QStringLiteral("Anna Vuziv"), QStringLiteral("Andrew"), QStringLiteral("Bert")};
    for (const QString &name : names) {
        TagPtr tag = Tag::createWithBoxes({});
        tag->setName(name);
        library.addTagToLibrary(tag);
        fixture.tags.append(tag);
    }
    QList<BoxPtr> boxes;
    for (int i = 0; i < fixture.photos.size(); ++i) {
        const PhotoPtr &photo = fixture.photos[i];
        photo->setFaceDetected(true);
        BoxPtr box = Box::createWithFaceScaleRect(turned(QRectF(0.53, 0.12, 0.24, 0.36), photo->rotation()), photo);
        library.addBoxToPhoto(box, photo);
        boxes.append(box);
        // The named photos go round the three tags: 0, 3 and 6 take tags 0, 1 and 2, and 9 starts
        // again at 0.
        if (i % 3 == 0)
            library.addBoxToTag(box, fixture.tags[i % 9 / 3]);
        else
            fixture.untaggedBoxes.append(box);
    }
    library.createImagesForBoxes(boxes);
    waitForFaceImages();

    // Trash: two photos and a tag with a face.
    library.movePhotosToTrash({fixture.photos.takeLast(), fixture.photos.takeLast()});
    TagPtr gone = Tag::createWithBoxes({});
    gone->setName(QStringLiteral("Old Friend"));
    library.addTagToLibrary(gone);
    // Taken out of the list because it gets a tag on the next line, so untaggedBoxes stays true to
    // its name.
    const BoxPtr face = fixture.untaggedBoxes.takeFirst();
    library.addBoxToTag(face, gone);
    library.moveTagToTrash(gone);

    // A photo whose file is gone, and a picture that does not decode.
    fixture.missing = fixture.photos[5];
    QFile::remove(fixture.missing->imagePath());
    fixture.missing->imageExists();
    const QString broken = folder + "/pictures/broken.jpg";
    QFile file(broken);
    file.open(QIODevice::WriteOnly);
    file.write("not a picture");
    file.close();
    // Added after the loops above, so this photo gets no thumbnail, event detection or face box
    // here.
    if (PhotoPtr photo = Photo::createWithPath(broken)) {
        library.addPhotoToLibrary(photo);
        fixture.photos.append(photo);
    }
    return fixture;
}
