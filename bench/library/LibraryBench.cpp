// A library of 100,000 photos, 300,000 boxes and 2,000 tags in memory: the time of naming 10,000 faces one
// by one, of merging two tags of 10,000 boxes each, of one undo of that merge, and the peak memory.
//   library_bench [--photos N]   (N photos, a tenth of them named one by one; default 100,000)
#include "LibraryFolders.h"
#include "ObjectManager.h"
#include "PictureServices.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

namespace {

// Every picture is there; nothing is read or written.
struct NoFiles : PictureServices
{
    bool isValidFileOrAlias(const QString &) const override { return true; }
    bool writeAlias(const QString &, const QString &) const override { return true; }
};

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long peakMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    LibraryFolders::setLibraryDir(dir.path());
    NoFiles files;
    PictureServices::install(&files);
    ObjectManager &m = ObjectManager::sharedManager();
    platform::UndoManager &undo = m.undoManager();
    undo.setGroupsByEvent(false);

    int photoCount = 100000;
    const QStringList args = app.arguments();
    if (args.size() > 2 && args[1] == QLatin1String("--photos"))
        photoCount = std::max(20, args[2].toInt());
    const int Photos = photoCount, Named = photoCount / 10;
    constexpr int BoxesPerPhoto = 3, Tags = 2000;
    auto start = std::chrono::steady_clock::now();
    undo.disableUndoRegistration();
    m.setSilentMode(true);
    QList<PhotoPtr> photos;
    QList<QList<BoxPtr>> boxesOfTag(Tags);
    QList<BoxPtr> untagged;
    std::mt19937 random(42);
    for (int i = 0; i < Photos; ++i) {
        PhotoPtr photo = Photo::create();
        photo->setPhotoId(m.nextObjectId());
        photo->imageExists();
        m.addPhotoToLibrary(photo);
        photos << photo;
        // People are photographed with their own circle: a photo shows members of one circle of ten tags.
        const int circle = 1 + (i % 199);
        for (int b = 0; b < BoxesPerPhoto; ++b) {
            BoxPtr box = Box::createWithFaceScaleRect(QRectF(0.1 + 0.3 * b, 0.2, 0.1, 0.1), photo);
            m.addBoxToPhoto(box, photo);
            if (b == 0 && i < 2 * Named)
                boxesOfTag[i < Named ? 0 : 1] << box; // the two tags to merge, 10,000 boxes each
            else if (b == 2 && i < Named)
                untagged << box; // the faces to name
            else
                boxesOfTag[circle * 10 + int(random() % 10) - 8] << box;
        }
    }
    QList<TagPtr> tags;
    for (int t = 0; t < Tags; ++t) {
        TagPtr tag = Tag::createWithBoxes(boxesOfTag[t]);
        tag->setName(QStringLiteral("Person %1").arg(t));
        m.addTagToLibrary(tag);
        tags << tag;
    }
    m.setSilentMode(false);
    undo.enableUndoRegistration();
    std::printf("built: %d photos, %d boxes, %d tags in %.2f s\n", m.photos().count(), m.boxes().count(),
                int(m.tags().size()), secondsSince(start));

    start = std::chrono::steady_clock::now();
    for (int i = 0; i < Named; ++i) {
        undo.beginUndoGrouping();
        m.addBoxToTag(untagged[i], tags[2 + i % (Tags - 2)]);
        undo.endUndoGrouping();
    }
    const double naming = secondsSince(start);
    std::printf("naming %d faces one by one: %.3f s, %.1f us per face\n", Named, naming, naming / Named * 1e6);

    start = std::chrono::steady_clock::now();
    undo.beginUndoGrouping();
    m.mergeTags({tags[0]}, tags[1]);
    undo.endUndoGrouping();
    std::printf("merging two tags of %d boxes each: %.3f s (%d boxes now)\n", Named, secondsSince(start),
                tags[1]->boxCount());
    if (tags[1]->boxCount() != 2 * Named) {
        std::fprintf(stderr, "the merge left %d boxes, %d expected\n", tags[1]->boxCount(), 2 * Named);
        return 1;
    }

    start = std::chrono::steady_clock::now();
    undo.undo();
    std::printf("undo of the merge: %.3f s (%d and %d boxes)\n", secondsSince(start), tags[0]->boxCount(),
                tags[1]->boxCount());
    if (tags[0]->boxCount() != Named || tags[1]->boxCount() != Named) {
        std::fprintf(stderr, "the undo did not give each tag its %d boxes back\n", Named);
        return 1;
    }
    std::printf("peak memory: %ld MB\n", peakMegabytes());
    PictureServices::install(nullptr);
    return 0;
}
