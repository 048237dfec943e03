// kxlibrary: works on a library package without the interface. Every command but dump loads the package's
// "Corvane.data" and saves it again, as the program does; dump only reads, and leaves every file of the package
// as it was (a damaged library is shown as the program would read it, without the repairs being written).
//
//   kxlibrary create DIR
//   kxlibrary import DIR FOLDER...
//   kxlibrary faces DIR PHOTO-ID x,y,w,h ...
//   kxlibrary iphoto DIR ALBUMDATA.xml
//   kxlibrary dump DIR
//   kxlibrary save DIR
//   kxlibrary churn DIR PICTURE FROM SEED   (edits until killed; see LibraryChurn.h)
//   kxlibrary recognise DIR
//
// recognise describes the faces not yet described, as the program does, and saves their descriptors (the library
// file is left as it is); then it prints "described N of M faces" (N faces of the library's M have a descriptor),
// "suggest NAME K" for each person with named faces (K unnamed faces lie within the threshold of one of them) and
// "group G SIZE" for each group of more than one unnamed face that lie within the threshold of each other.
#include "ToolUsage.h"

#include "ChurnManagers.h"
#include "LibraryChurn.h"
#include "LibraryDump.h"

#include "DirectoryParser.h"
#include "FaceDescriber.h"
#include "FaceDescriptorStore.h"
#include "FaceMatcher.h"
#include "Tag.h"
#include "FaceDetectionAdapter.h"
#include "FaceDetector.h"
#include "IPhotoLibrary.h"
#include "ImageSource.h"
#include "KXStringAdditions.h"
#include "LibraryArchive.h"
#include "LibraryFolders.h"
#include "LibraryShellHooks.h"
#include "ModelServices.h"
#include "ObjectManager.h"
#include "ShellHooks.h"
#include "Utilities.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QSet>
#include <QTextStream>
#include <QThread>

#include <clocale>
#include <future>
#include <cstdio>
#include <thread>

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "kxlibrary: %s\n", qPrintable(message));
    return 1;
}

// A library of a newer version stops the load, which then says why; the tool goes on to say it.
class ToolLibraryShellHooks : public NoLibraryShellHooks
{
public:
    void incompatibleLibrary() override { }
};

bool openLibrary(const QString &dir, bool mustExist, QString *error,
                 LibraryArchive::LoadMode mode = LibraryArchive::LoadMode::Open)
{
    LibraryFolders::setLibraryDir(QDir(dir).absolutePath());
    if (!LibraryFolders::packageFoldersAreSafe(dir, error))
        return false;
    if (mode == LibraryArchive::LoadMode::Open)
        for (const QString &folder :
             {LibraryFolders::originalDir(), LibraryFolders::thumbDir(), LibraryFolders::iconDir()})
            QDir().mkpath(folder);
    switch (LibraryArchive::load(dir, error, nullptr, mode)) {
    case LibraryArchive::LoadResult::Loaded:
        return true;
    case LibraryArchive::LoadResult::NoLibrary:
        if (mustExist && error)
            *error = QStringLiteral("no library in %1").arg(dir);
        return !mustExist;
    case LibraryArchive::LoadResult::Failed:
        if (error)
            *error = QStringLiteral("%1 cannot be read: %2").arg(LibraryArchive::libraryFilePath(dir), *error);
        return false;
    }
    return false;
}

int save(const QString &dir)
{
    QString error;
    return LibraryArchive::save(dir, &error) ? 0 : fail(error);
}

int importFolders(const QString &dir, const QStringList &folders)
{
    ObjectManager &manager = ObjectManager::sharedManager();
    QList<double> added;
    int skipped = 0;
    manager.setFastPhotoGridThumbnailsPersistentStoreCommitAllowed(false);
    for (const QString &path : DirectoryParser::parsePaths(folders)) {
        const QString picture = resolveAlias(path);
        if (!Utilities::validImageAtPath(picture)) {
            ++skipped;
            continue;
        }
        PhotoPtr photo = Photo::createWithPath(picture);
        if (!photo) {
            ++skipped;
            continue;
        }
        manager.addPhotoToLibrary(photo);
        if (manager.photos().containsObject(photo))
            added << photo->objectId();
    }
    manager.setFastPhotoGridThumbnailsPersistentStoreCommitAllowed(true);
    manager.detectEventsForPhotos(added);
    std::printf("imported %lld photos, skipped %d files\n", qlonglong(added.size()), skipped);
    return save(dir);
}

// Hands the rectangles to the object manager as the detector does (through the detector's adapter), then
// waits for the face images.
int faces(const QString &dir, double photoId, const QStringList &rectangles)
{
    ObjectManager &manager = ObjectManager::sharedManager();
    const auto photo = std::dynamic_pointer_cast<Photo>(manager.objectForId(photoId));
    if (!photo)
        return fail(QStringLiteral("no photo %1").arg(LibraryFolders::identifierText(photoId)));
    FaceDetectionAdapter &adapter = FaceDetectionAdapter::shared();
    const FaceDetectionPhoto detected = adapter.photoForDetection(photo);
    QVariantList found;
    for (const QString &text : rectangles) {
        const QStringList parts = text.split(QLatin1Char(','));
        if (parts.size() != 4)
            return fail(QStringLiteral("a rectangle is x,y,w,h: %1").arg(text));
        found << QVariantMap {{FaceDetector::XScaleKey, parts[0].toFloat()},
                              {FaceDetector::YScaleKey, parts[1].toFloat()},
                              {FaceDetector::WScaleKey, parts[2].toFloat()},
                              {FaceDetector::HScaleKey, parts[3].toFloat()},
                              {FaceDetector::ObjectIdKey, adapter.nextObjectId()}};
    }
    adapter.detectionCompleteForPhoto(detected.photoId, found);
    manager.faceDetectQueue().removeOne(photo);
    QElapsedTimer timer;
    timer.start();
    while (!manager.boxesToCreate().isEmpty() && timer.elapsed() < 60000) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    QCoreApplication::processEvents();
    return save(dir);
}

int iphoto(const QString &dir, const QString &albumData)
{
    ObjectManager &manager = ObjectManager::sharedManager();
    IPhotoLibrary library(albumData);
    if (!library.isValid())
        return fail(library.errorString());
    if (library.applicationVersion().section(QLatin1Char('.'), 0, 0).toInt() < 6)
        return fail(QStringLiteral("iPhoto libraries before version 6 are not read"));
    QSet<QString> guids;
    for (const auto &image : library.sortedPhotos()) {
        guids.insert(image->guid());
        if (isValidFileOrAlias(image->imagePath()))
            manager.mergeIPhotoPhoto(*image);
    }
    manager.moveAppropriateIPhotoPhotosToTrash(guids);
    manager.mergeIPhotoRolls(library.rolls().values());
    return save(dir);
}

// Describes what is not described yet, photo by photo on every core, as the program's background describing does.
int recognise(const QString &dir)
{
    const std::shared_ptr<FaceDescriptorModel> model = FaceDescriptorModel::shared();
    if (!model)
        return fail(QStringLiteral("faces are not recognised: %1").arg(FaceDescriptorModel::loadError()));
    const FaceDescriber describer(*model, FaceAligner::shared());
    FaceDescriptorStore &store = FaceDescriptorStore::shared();
    store.load(dir, describer.name());
    ObjectManager &manager = ObjectManager::sharedManager();
    using Face = FaceDescriptorStore::Face;
    std::map<double, std::vector<Face>> byPhoto;
    for (const Face &face : store.refresh(manager))
        byPhoto[face.photoId].push_back(face);
    std::vector<std::future<void>> running;
    for (auto &[photoId, faces] : byPhoto) {
        const auto photo = std::dynamic_pointer_cast<Photo>(manager.objectForId(photoId));
        if (!photo)
            continue;
        if (running.size() >= size_t(std::max(1, QThread::idealThreadCount()))) {
            running.front().get();
            running.erase(running.begin());
        }
        running.push_back(std::async(std::launch::async, [&, path = photo->imagePath(), rotation = photo->rotation(),
                                                          list = faces] {
            std::vector<QRectF> rects;
            for (const Face &face : list)
                rects.push_back(face.rect);
            const auto descriptors = describer.describe(path, rotation, rects);
            for (size_t i = 0; i < list.size(); ++i)
                if (i < descriptors.size() && descriptors[i])
                    store.insert(list[i], *descriptors[i]);
        }));
    }
    for (auto &task : running)
        task.get();
    QString error;
    if (!store.saveIfChanged(dir, &error))
        return fail(QStringLiteral("the faces' descriptors could not be saved: %1").arg(error));

    std::vector<FaceMatcher::Face> named, unnamed;
    int total = 0;
    for (const BoxPtr &box : manager.boxes()) {
        const auto face = FaceDescriptorStore::faceOf(box);
        if (!face)
            continue;
        ++total;
        const auto descriptor = store.descriptor(*face);
        if (!descriptor)
            continue;
        const TagPtr tag = box->tag();
        (tag ? named : unnamed).push_back({box->boxId(), tag ? tag->objectId() : 0.0, *descriptor});
    }
    QTextStream out(stdout);
    out << "described " << (named.size() + unnamed.size()) << " of " << total << " faces\n";
    std::vector<FaceDescriptor> unnamedDescriptors;
    for (const auto &face : unnamed)
        unnamedDescriptors.push_back(face.descriptor);
    const std::map<double, int> near = FaceMatcher(named).facesNearEachPerson(unnamedDescriptors);
    for (const TagPtr &tag : manager.tags()) {
        bool hasFaces = false;
        for (const BoxPtr &box : manager.boxes())
            if (box->tag() == tag && FaceDescriptorStore::faceOf(box)) {
                hasFaces = true;
                break;
            }
        if (hasFaces) {
            const auto it = near.find(tag->objectId());
            out << "suggest " << tag->name() << ' ' << (it == near.end() ? 0 : it->second) << '\n';
        }
    }
    int number = 0;
    for (const auto &group : FaceMatcher::groups(unnamed))
        if (group.size() > 1)
            out << "group " << ++number << ' ' << group.size() << '\n';
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (const int answered = answerUsage(argc, argv, "kxlibrary create|import|faces|iphoto|dump|save|churn|recognise DIR [...]");
        answered >= 0)
        return answered;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return fail(QStringLiteral("usage: kxlibrary create|import|faces|iphoto|dump|save|churn|recognise DIR [...]"));
    const QString command = args[0];
    // What each command needs besides the library, said before anything is read.
    static const QHash<QString, std::pair<int, const char *>> needs {
        {QStringLiteral("create"), {2, ""}},
        {QStringLiteral("import"), {2, "FOLDER..."}},
        {QStringLiteral("faces"), {4, "PHOTO-ID x,y,w,h ..."}},
        {QStringLiteral("iphoto"), {3, "ALBUMDATA.xml"}},
        {QStringLiteral("dump"), {2, ""}},
        {QStringLiteral("save"), {2, ""}},
        {QStringLiteral("churn"), {5, "PICTURE FROM SEED"}},
        {QStringLiteral("recognise"), {2, ""}}};
    const auto need = needs.constFind(command);
    if (need == needs.cend())
        return fail(QStringLiteral("unknown command %1; the commands are create, import, faces, iphoto, dump, save, churn and recognise")
                        .arg(command));
    const bool exact = command != QLatin1String("import") && command != QLatin1String("faces");
    if (args.size() < need->first || (exact && args.size() != need->first))
        return fail(QStringLiteral("usage: kxlibrary %1 DIR %2").arg(command, QLatin1String(need->second)).trimmed());
    const QString dir = args[1];
    ModelServices::installProductionServices();
    FaceDetectionAdapter::install();
    // The tool has no application shell: its hooks are the plain ones, installed as the shell's would be.
    static NoShellHooks shellHooks;
    static ToolLibraryShellHooks libraryShellHooks;
    ShellHooks::install(&shellHooks);
    LibraryShellHooks::install(&libraryShellHooks);
    QString error;
    if (command == QLatin1String("create")) {
        if (QFileInfo::exists(LibraryArchive::libraryFilePath(dir)))
            return fail(QStringLiteral("%1 already holds a library").arg(dir));
        if (!openLibrary(dir, false, &error))
            return fail(error);
        return save(dir);
    }
    if (command == QLatin1String("churn")) {
        ChurnManagers::registerClasses();
        if (!openLibrary(dir, false, &error))
            return fail(error);
        return churnLibrary(dir, args[2], args[3].toLongLong(), args[4].toUInt());
    }
    const bool dump = command == QLatin1String("dump");
    if (!openLibrary(dir, true, &error, dump ? LibraryArchive::LoadMode::Inspect : LibraryArchive::LoadMode::Open))
        return fail(error);
    if (command == QLatin1String("import"))
        return importFolders(dir, args.mid(2));
    if (command == QLatin1String("faces"))
        return faces(dir, args[2].toDouble(), args.mid(3));
    if (command == QLatin1String("iphoto"))
        return iphoto(dir, args[2]);
    if (command == QLatin1String("recognise"))
        return recognise(dir);
    if (dump) {
        QTextStream(stdout) << libraryDump(ObjectManager::sharedManager());
        return 0;
    }
    return save(dir);
}
