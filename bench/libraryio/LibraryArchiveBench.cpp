#include "BenchCommon.h"

#include <cstdio>

#include "LibraryArchive.h"
#include "LibraryFolders.h"
#include "ObjectManager.h"
#include "PropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <plist/plist.h>

namespace {

// A library of the given size, built in memory: photos with three boxes each, boxes named by tags.
void buildLibrary(int photoCount, int boxCount, int tagCount)
{
    ObjectManager &manager = ObjectManager::sharedManager();
    ObjectManager::TagList tags;
    for (int i = 0; i < tagCount; ++i) {
        TagPtr tag = Tag::create();
        tag->setTagId(manager.nextObjectId());
        tag->setName(QStringLiteral("Person %1").arg(i));
        tags << tag;
    }
    ObjectManager::PhotoSet photos;
    ObjectManager::BoxSet boxes;
    const int boxesPerPhoto = photoCount > 0 ? boxCount / photoCount : 0;
    for (int i = 0; i < photoCount; ++i) {
        PhotoPtr photo = Photo::create();
        photo->setPhotoId(manager.nextObjectId());
        photo->setCaption(QStringLiteral("Photo %1").arg(i));
        photo->setDate(QDateTime::fromSecsSinceEpoch(1180000000 + qint64(i) * 60, Qt::UTC));
        for (int b = 0; b < boxesPerPhoto; ++b) {
            BoxPtr box = Box::createWithFaceScaleRect(QRectF(0.1 * b, 0.2, 0.2, 0.25), photo, manager.nextObjectId());
            const TagPtr &tag = tags[(i * boxesPerPhoto + b) % qMax(1, tagCount)];
            box->setTag(tag);
            photo->addBox(box);
            photo->addTag(tag);
            boxes.addObject(box);
        }
        photos.addObject(photo);
    }
    manager.setPhotos(photos);
    manager.setBoxes(boxes);
    manager.setTags(tags);
    manager.rebuildAfterDecoding();
}

} // namespace

// Child process: open the library and report the time and this process's peak memory.
int benchOpenLibrary(const QString &dir)
{
    LibraryFolders::setLibraryDir(dir);
    QString error;
    LibraryArchive::LoadResult result = LibraryArchive::LoadResult::Failed;
    const Timing open = timeWork([&] { result = LibraryArchive::load(dir, &error); });
    std::printf("%f %f %lld %f\n", open.wall, peakMegabytes(),
                qlonglong(ObjectManager::sharedManager().photos().count()), open.cpu);
    return result == LibraryArchive::LoadResult::Loaded ? 0 : 1;
}

void benchLibraryArchive(const QString &dir, int photoCount, int boxCount, int tagCount)
{
    LibraryFolders::setLibraryDir(dir);
    buildLibrary(photoCount, boxCount, tagCount);
    QString error;
    const Timing save = timeWork([&] { LibraryArchive::save(dir, &error); });
    const QString path = LibraryArchive::libraryFilePath(dir);
    QByteArray bytes;
    platform::readWholeFile(path, bytes);

    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("open"), dir});
    child.waitForFinished(-1);
    const QStringList figures = QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char(' '));
    const Timing open {figures.value(0).toDouble(), figures.value(3).toDouble()};
    const double openPeak = figures.value(1).toDouble();

    plist_t root = nullptr;
    const Timing parse = timeWork([&] { plist_from_xml(bytes.constData(), uint32_t(bytes.size()), &root); });
    char *xml = nullptr;
    uint32_t length = 0;
    const Timing write = timeWork([&] { plist_to_xml(root, &xml, &length); });
    plist_to_xml_free(xml);
    plist_free(root);

    std::printf("library archive: %d photos, %d boxes, %d tags; Corvane.data %.1f MB\n", photoCount, boxCount, tagCount,
                bytes.size() / 1e6);
    std::printf(
        "  save     %8.2f s wall, %.2f s cpu   (libplist bare XML write %.2f s wall, %.2f s cpu: ratio %.2f wall, "
        "%.2f cpu)\n",
        save.wall, save.cpu, write.wall, write.cpu, save.wall / write.wall, save.cpu / write.cpu);
    std::printf(
        "  open     %8.2f s wall, %.2f s cpu   (libplist bare XML parse %.2f s wall, %.2f s cpu: ratio %.2f wall, "
        "%.2f cpu)\n",
        open.wall, open.cpu, parse.wall, parse.cpu, open.wall / parse.wall, open.cpu / parse.cpu);
    std::printf("  peak memory of the open %.0f MB (%s photos read)\n", openPeak,
                qPrintable(figures.value(2).trimmed()));
    std::printf("  peak memory of this process (build, save, libplist) %.0f MB\n", peakMegabytes());
}
