// What describing faces costs: the descriptor network alone on a chip, a chip aligned and described, a library of
// 15,000 faces described from its pictures (decoding, alignment and the network, one core), and the longest time
// the main thread is held while the program's background describing runs over a large library.
//
//   recognition_bench [--photos N] [--faces-per-photo K] [--chips N] [--side PIXELS] [--library-photos N]
//                     [--people-only 1]
//
// The photos are made from the astronaut's portrait of tests/fixtures/faces, pasted K times (turned a little, at
// several sizes) into JPEG photos of PIXELS on their longer side, as a camera writes them. The 15,000-face figure
// is the time per face of describing the photos on one core, times 15,000. The stall is measured on a library of
// --library-photos photos (100,000 unless told) with one and a half faces each, described already but for the
// faces of the made photos, which the program describes in the background on every core meanwhile.
//
// People edited on a library of --library-photos photos (100,000) with three faces for ten photos, whose descriptors
// are made up, clustered by person (a person for 75 faces: 400 people, a few with thousands of faces, most with few; 60 % of the faces named): the two largest people merged,
// half of the largest split off as a new person, faces taken out of it, each one undo step, timed with its undo;
// the unnamed faces gathered by person (the Faces view's groups, computed off the main thread); and a face named by a
// click until the face grid has drawn the suggestions that follow (with --people-only 1 only these).
//
// Each figure is one function below; a new figure is a function of its own called from main. Every line is
// printed with the load average at the start and the end.
#include "FaceDescriber.h"
#include "FaceDetectionDriver.h"
#include "FaceDetector.h"
#include "WorkerActivity.h"
#include "WorkerHost.h"
#include "WorkingImage.h"

#include <Bundle.h>
#include <FaceGroupView.h>
#include <KXClipView.h>
#include <KXScrollView.h>
#include <LibraryFaceSuggestions.h>
#include <PeopleRecord.h>
#include <UnnamedFaceGroups.h>
#include <Window.h>
#include <FaceDescriptorStore.h>
#include <LibraryFolders.h>
#include <MainThread.h>
#include <ModelServices.h>
#include <ObjectManager.h>
#include <Photo.h>
#include <PictureServices.h>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <functional>
#include <random>

namespace {

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2)
                                          : QStringLiteral("?");
}

// A photo of `side` x 2/3 side pixels with `faces` head-and-shoulders cuts of the portrait in it, each face about
// a twentieth of the photo's width with two faces; written as a JPEG.
void makePhoto(const cv::Mat &wholePortrait, int index, int faces, int side, const QString &path)
{
    const cv::Mat portrait = wholePortrait(cv::Rect(110, 0, 300, 300));
    cv::Mat photo(side * 2 / 3, side, CV_8UC3);
    cv::randu(photo, cv::Scalar(60, 70, 80), cv::Scalar(150, 160, 170));
    cv::GaussianBlur(photo, photo, cv::Size(0, 0), 3);
    for (int f = 0; f < faces; ++f) {
        const double width = side * (0.25 + 0.05 * ((index + f) % 3)) / faces;
        const double scale = width / portrait.cols;
        const cv::Point2d at(side * (0.05 + 0.9 * (f + 0.5) / faces) - width / 2, photo.rows * 0.1 + 13 * (index % 9));
        cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(portrait.cols / 2.0f, portrait.rows / 2.0f),
                                            ((index + f) % 5 - 2) * 3.0, scale);
        m.at<double>(0, 2) += at.x + width / 2 - portrait.cols / 2.0;
        m.at<double>(1, 2) += at.y + width / 2 - portrait.rows / 2.0;
        cv::Mat mask(portrait.rows, portrait.cols, CV_8UC1, cv::Scalar(255)), placedMask, placed;
        cv::warpAffine(portrait, placed, m, photo.size());
        cv::warpAffine(mask, placedMask, m, photo.size(), cv::INTER_NEAREST);
        placed.copyTo(photo, placedMask);
    }
    QImage(photo.data, photo.cols, photo.rows, int(photo.step), QImage::Format_BGR888).save(path, "JPEG", 90);
}

std::vector<QRectF> facesOf(const QVariantList &found)
{
    std::vector<QRectF> rects;
    for (const QVariant &entry : found) {
        const QVariantMap box = entry.toMap();
        rects.emplace_back(box[FaceDetector::XScaleKey].toDouble(), box[FaceDetector::YScaleKey].toDouble(),
                           box[FaceDetector::WScaleKey].toDouble(), box[FaceDetector::HScaleKey].toDouble());
    }
    return rects;
}

class Ids : public FaceDetectionHost
{
public:
    double nextObjectId() override { return ++m_next; }
    void detectionCompleteForPhoto(double, const QVariantList &) override { }

private:
    double m_next = 0;
};

} // namespace

namespace {

// The photos made for the run, with the faces the detector finds in them.
struct MadePhoto
{
    QString path;
    std::vector<QRectF> faces;
};

struct Options
{
    int photos = 60;
    int facesPerPhoto = 2;
    int chips = 100;
    int side = 3000;
    int libraryPhotos = 100000;
    bool peopleOnly = false;
};

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// The network alone on one chip, one core, the chip cut and scaled before the clock starts.
void descriptorMsPerFace(const FaceDescriptorModel &model, const cv::Mat &portrait, int chips)
{
    cv::Mat chip;
    cv::resize(portrait(cv::Rect(130, 20, 260, 260)), chip, cv::Size(150, 150), 0, 0, cv::INTER_AREA);
    model.describe(chip);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < chips; ++i)
        model.describe(chip);
    std::printf("descriptor ms per face (one core): %.2f\n", msSince(timer) / chips);
}

std::vector<MadePhoto> makePhotos(const cv::Mat &portrait, const Options &options, const QString &folder)
{
    const std::shared_ptr<const FaceDetector::Cascades> cascades = FaceDetector::cascades();
    Ids ids;
    std::vector<MadePhoto> made;
    for (int i = 0; i < options.photos; ++i) {
        const QString path = QDir(folder).filePath(QStringLiteral("photo%1.jpg").arg(i));
        makePhoto(portrait, i, options.facesPerPhoto, options.side, path);
        made.push_back({path, facesOf(FaceDetector::facesInPhoto({double(i), path, 0}, ids))});
    }
    return made;
}

qsizetype faceCount(const std::vector<MadePhoto> &made)
{
    qsizetype count = 0;
    for (const MadePhoto &photo : made)
        count += qsizetype(photo.faces.size());
    return count;
}

// Alignment and the network, on one core, from a picture decoded before the clock starts.
void alignedDescriptorMsPerFace(const FaceDescriber &describer, const std::vector<MadePhoto> &made, int chips)
{
    const auto photo = std::find_if(made.begin(), made.end(), [](const MadePhoto &p) { return !p.faces.empty(); });
    const cv::Mat upright = WorkingImage::toBgr(
        WorkingImage::uprightImage(photo->path, 0, FaceDescriber::decodeSide(photo->faces)));
    int eyes = 0;
    describer.describeIn(upright, photo->faces, &eyes);
    QElapsedTimer timer;
    timer.start();
    int described = 0;
    while (described < chips) {
        describer.describeIn(upright, photo->faces, &eyes);
        described += int(photo->faces.size());
    }
    std::printf("aligned descriptor ms per face (one core): %.2f\n", msSince(timer) / described);
}

// The made photos described from their files as the program's background describing does it, on one core;
// scaled to the 15,000 faces of a library of 10,000 photos.
void describe15000FacesSeconds(const FaceDescriber &describer, const std::vector<MadePhoto> &made, const Options &options)
{
    QElapsedTimer timer;
    timer.start();
    qsizetype described = 0;
    for (const MadePhoto &photo : made)
        for (const auto &descriptor : describer.describe(photo.path, 0, photo.faces))
            described += descriptor ? 1 : 0;
    const double perFace = msSince(timer) / 1000 / double(faceCount(made));
    std::printf("photos: %d of %d x %d pixels, %lld of their %d faces found, %lld described, %.1f ms a face from the "
                "file\n",
                options.photos, options.side, options.side * 2 / 3, qlonglong(faceCount(made)),
                options.photos * options.facesPerPhoto, qlonglong(described), perFace * 1000);
    std::printf("describe 15000 faces s (one core): %.0f\n", perFace * 15000);
}

// Every picture counts as there (the library's photos but the made ones have none); no small picture is made.
struct BenchPictures : PictureServices
{
    bool isValidFileOrAlias(const QString &) const override { return true; }
};

// A library of `photos` photos whose pictures are not read, one and a half faces each, described already (random
// descriptors of this model), and the made photos with their faces, not described yet.
void makeLibrary(const std::vector<MadePhoto> &made, int photos, const QByteArray &model, const QString &package)
{
    LibraryFolders::setLibraryDir(package);
    QDir().mkpath(LibraryFolders::originalDir());
    static BenchPictures pictures;
    PictureServices::install(&pictures);
    FaceDescriptorStore &store = FaceDescriptorStore::shared();
    store.load(package, model);
    ObjectManager &library = ObjectManager::sharedManager();
    library.setSilentMode(true);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> number(-0.2f, 0.2f);
    for (int i = 0; i < photos; ++i) {
        PhotoPtr photo = Photo::create();
        photo->setPhotoId(library.nextObjectId());
        photo->setAspectRatio(1.5f);
        photo->imageExists();
        library.addPhotoToLibrary(photo);
        for (int b = 0; b < 1 + i % 2; ++b) {
            BoxPtr box = Box::createWithFaceScaleRect(QRectF(0.1 + 0.4 * b, 0.2, 0.2, 0.3), photo);
            library.addBoxToPhoto(box, photo);
            FaceDescriptor descriptor;
            for (float &value : descriptor)
                value = number(random);
            store.insert(*FaceDescriptorStore::faceOf(box), descriptor);
        }
    }
    for (const MadePhoto &photo : made) {
        PhotoPtr record = Photo::createWithPath(photo.path);
        if (!record)
            continue;
        record->imageExists();
        library.addPhotoToLibrary(record);
        for (const QRectF &face : photo.faces)
            library.addBoxToPhoto(Box::createWithFaceScaleRect(face, record), record);
    }
    library.setSilentMode(false);
    library.faceDetectQueue().clear();
}

// The program's background describing over the library, on every core, while a timer on the main thread measures
// how late each of its ticks comes.
void longestMainThreadStall(QApplication &app, const std::vector<MadePhoto> &made, int photos, const QByteArray &model,
                            const QString &folder)
{
    cv::setNumThreads(-1);
    QElapsedTimer building;
    building.start();
    makeLibrary(made, photos, model, QDir(folder).filePath(QStringLiteral("Library.vrklib")));
    const qsizetype before = FaceDescriptorStore::shared().count();
    std::printf("library: %d photos and %d faces made in %.1f s\n", ObjectManager::sharedManager().photos().count(),
                ObjectManager::sharedManager().boxes().count(), building.elapsed() / 1000.0);
    WorkerHost host;
    WorkerActivity activity;
    FaceDetectionDriver driver(host, activity);
    driver.setDescribing(true);
    // A second of ticks with nothing running first: how late they come on this machine anyway.
    constexpr int QuietMs = 1000;
    QElapsedTimer clock;
    clock.start();
    double lastTick = 0, longest = 0, quietLongest = 0;
    bool started = false;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double now = msSince(clock);
        double &gap = started ? longest : quietLongest;
        gap = std::max(gap, now - lastTick);
        lastTick = now;
    });
    ticker.start(2);
    QTimer::singleShot(QuietMs, [&] {
        started = true;
        driver.describeFacesInBackground();
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if ((started && !driver.describing()) || clock.elapsed() > 30 * 60 * 1000)
            app.quit();
    });
    poll.start(20);
    lastTick = msSince(clock);
    app.exec();
    driver.stop();
    driver.join();
    std::printf("background describing: %lld faces described in %.1f s on %d threads\n",
                qlonglong(FaceDescriptorStore::shared().count() - before), (clock.elapsed() - QuietMs) / 1000.0,
                driver.poolSize());
    std::printf("longest main-thread tick gap with nothing running ms: %.1f\n", quietLongest);
    std::printf("longest main-thread stall ms: %.1f\n", longest);
}


// A library of `photos` photos and `faces` faces of `people` people (descriptors around a centre of each person's own),
// 60 % of them named; answers the people, largest first.
QList<TagPtr> makePeopleLibrary(int photos, int faces, int people, const QByteArray &model, const QString &package)
{
    ObjectManager::resetSharedManager();
    LibraryFolders::setLibraryDir(package);
    QDir().mkpath(LibraryFolders::originalDir());
    static BenchPictures pictures;
    PictureServices::install(&pictures);
    FaceDescriptorStore &store = FaceDescriptorStore::shared();
    store.clear();
    store.setModel(model);
    ObjectManager &library = ObjectManager::sharedManager();
    library.undoManager().disableUndoRegistration();
    library.setSilentMode(true);
    std::mt19937 random(11);
    std::normal_distribution<float> centreValue(0.0f, 0.1f), noise(0.0f, 0.015f);
    std::vector<FaceDescriptor> centres(static_cast<std::size_t>(people));
    for (FaceDescriptor &centre : centres)
        for (float &value : centre)
            value = centreValue(random);
    std::vector<double> weights;
    for (int k = 0; k < people; ++k)
        weights.push_back(std::pow(k + 1.0, -0.8));
    std::discrete_distribution<int> whose(weights.begin(), weights.end());
    QList<PhotoPtr> made;
    for (int i = 0; i < photos; ++i) {
        PhotoPtr photo = Photo::create();
        photo->setPhotoId(library.nextObjectId());
        photo->setAspectRatio(1.5f);
        photo->imageExists();
        library.addPhotoToLibrary(photo);
        made.append(photo);
    }
    std::uniform_int_distribution<int> anyPhoto(0, photos - 1);
    std::uniform_real_distribution<double> chance(0, 1);
    QList<QList<BoxPtr>> named(people);
    for (int f = 0; f < faces; ++f) {
        const PhotoPtr &photo = made[anyPhoto(random)];
        const double x = 0.05 + 0.2 * double(photo->boxes().count() % 4);
        BoxPtr box = Box::createWithFaceScaleRect(QRectF(x, 0.2, 0.15, 0.2), photo);
        library.addBoxToPhoto(box, photo);
        const int person = whose(random);
        FaceDescriptor descriptor = centres[std::size_t(person)];
        for (float &value : descriptor)
            value += noise(random);
        store.insert(*FaceDescriptorStore::faceOf(box), descriptor);
        if (chance(random) < 0.6)
            named[person].append(box);
    }
    QList<TagPtr> tags;
    for (int k = 0; k < people; ++k) {
        if (named[k].isEmpty())
            continue;
        TagPtr tag = Tag::createWithBoxes(named[k]);
        tag->setName(QStringLiteral("Person %1").arg(k + 1));
        library.addTagToLibrary(tag);
        tags.append(tag);
    }
    library.setSilentMode(false);
    library.undoManager().enableUndoRegistration();
    library.faceDetectQueue().clear();
    std::sort(tags.begin(), tags.end(), [](const TagPtr &a, const TagPtr &b) { return a->boxCount() > b->boxCount(); });
    return tags;
}

// One undo step around the change, timed; then its undo, timed.
std::pair<double, double> timedStep(const std::function<void()> &change)
{
    platform::UndoManager &undo = ObjectManager::sharedManager().undoManager();
    QElapsedTimer timer;
    timer.start();
    undo.beginUndoGrouping();
    change();
    undo.endUndoGrouping();
    const double done = msSince(timer);
    timer.restart();
    undo.undo();
    return {done, msSince(timer)};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void peopleEditing(const QByteArray &model, const QString &folder, int photos)
{
    const int Photos = std::max(100, photos), Faces = Photos * 3 / 10, People = std::max(10, Faces / 75);
    QElapsedTimer building;
    building.start();
    const QList<TagPtr> people
        = makePeopleLibrary(Photos, Faces, People, model, QDir(folder).filePath(QStringLiteral("People.vrklib")));
    ObjectManager &library = ObjectManager::sharedManager();
    library.undoManager().setGroupsByEvent(false);
    std::printf("people library: %d photos, %d faces, %lld people (largest %d and %d faces) made in %.1f s\n",
                library.photos().count(), library.boxes().count(), qlonglong(people.size()), people[0]->boxCount(),
                people[1]->boxCount(), building.elapsed() / 1000.0);

    const TagPtr largest = people[0], second = people[1];
    const auto [merge, mergeUndo] = timedStep([&] { library.mergeTags({second}, largest); });
    std::printf("merge ms: %.1f (%d and %d faces; undo %.1f ms)\n", merge, largest->boxCount(), second->boxCount(),
                mergeUndo);
    const QList<BoxPtr> faces = largest->boxList();
    const QList<BoxPtr> half = faces.mid(0, faces.size() / 2);
    const auto [split, splitUndo] = timedStep([&] { library.splitTag(half, QStringLiteral("Split")); });
    std::printf("split ms: %.1f (%lld of %lld faces; undo %.1f ms)\n", split, qlonglong(half.size()),
                qlonglong(faces.size()), splitUndo);
    const auto [takeOut, takeOutUndo] = timedStep([&] { library.untagBoxes({faces.last()}); });
    std::printf("take out ms: %.2f (one face; undo %.2f ms)\n", takeOut, takeOutUndo);
    const QList<BoxPtr> many = faces.mid(0, 500);
    const auto [takeOutMany, takeOutManyUndo] = timedStep([&] { library.untagBoxes(many); });
    std::printf("take out 500 faces ms: %.1f (undo %.1f ms)\n", takeOutMany, takeOutManyUndo);

    // The Faces view's groups, computed off the main thread.
    MUPhotoView::Items waiting;
    std::vector<FaceDescriptorStore::Face> unnamed;
    for (const BoxPtr &box : library.boxes())
        if (BoxView::isWaitingForName(box)) {
            waiting.append(box);
            unnamed.push_back(*FaceDescriptorStore::faceOf(box));
        }
    QElapsedTimer timer;
    timer.start();
    const UnnamedFaceGroups::Result groups = UnnamedFaceGroups::compute(unnamed, FaceDescriptorStore::shared());
    std::printf("unnamed groups ms: %.0f (%lld faces in %lld groups, off the main thread)\n", msSince(timer),
                qlonglong(unnamed.size()), qlonglong(groups.groups.size()));

    // A face named by a click until the face grid drew the suggestions that follow it.
    PeopleRecord::shared().load(QDir(folder).filePath(QStringLiteral("People.vrklib")));
    LibraryFaceSuggestions suggestions(library, FaceDescriptorStore::shared(), PeopleRecord::shared());
    suggestions.reload();
    platform::Window window(QRectF(0, 0, 1000, 800));
    auto *scroll = new KXScrollView(QRectF(0, 0, 1000, 800));
    scroll->setContentView(new KXClipView(scroll->contentView()->frame()));
    window.contentView()->addSubview(scroll);
    auto *grid = new FaceGroupView(QRectF(0, 0, 985, 800));
    grid->placeInScrollView(scroll);
    grid->setPhotoSize(120);
    grid->suggestionMarks().setSource([&](double boxId) {
        std::vector<FaceSuggestionMarks::Offer> offers;
        if (const FaceSuggestions::Suggestion *s = suggestions.suggestionFor(boxId))
            for (const FaceMatcher::Match &match : s->people)
                if (const auto tag = std::dynamic_pointer_cast<Tag>(library.objectForId(match.personId)))
                    offers.push_back({match.personId, tag->name()});
        return offers;
    });
    grid->setPhotosArray(waiting);
    window.orderFront();
    QCoreApplication::processEvents();
    std::vector<double> times;
    for (int round = 0; round < 20 && round < waiting.size(); ++round) {
        const BoxPtr box = std::static_pointer_cast<Box>(waiting.at(round));
        timer.restart();
        library.undoManager().beginUndoGrouping();
        library.addBoxesToTag({box}, people[2 + round % 10]);
        library.undoManager().endUndoGrouping();
        grid->followRenamedBoxes({box});
        suggestions.facesChanged({box});
        grid->setNeedsDisplay(true);
        QCoreApplication::processEvents();
        times.push_back(msSince(timer));
    }
    std::printf("name to suggestions drawn ms: %.1f (median of %zu namings; %lld faces offered someone)\n",
                median(times), times.size(), qlonglong(suggestions.suggestions().size()));

    // A change that names nobody (a rating): every face is compared with what the suggestions hold on another
    // thread, the library's faces read before on the main thread a slice at a time (as the face grid's controller
    // does) and what differed followed after. The figure is the longest of those main-thread turns.
    times.clear();
    std::vector<double> aside;
    for (int round = 0; round < 10; ++round) {
        std::static_pointer_cast<Box>(waiting.at(round))->photo()->setRating(round % 5);
        timer.restart();
        QList<BoxPtr> boxes = library.boxes().allObjects();
        double longest = msSince(timer);
        std::vector<LibraryFaceSuggestions::FaceState> state;
        for (qsizetype from = 0; from < boxes.size(); from += 4096) {
            timer.restart();
            suggestions.readState(boxes, from, from + 4096, state);
            longest = std::max(longest, msSince(timer));
        }
        timer.restart();
        auto compare = suggestions.comparison(std::move(state));
        boxes.clear();
        longest = std::max(longest, msSince(timer));
        timer.restart();
        const LibraryFaceSuggestions::Differences differences = compare();
        aside.push_back(msSince(timer));
        timer.restart();
        suggestions.follow(differences);
        times.push_back(std::max(longest, msSince(timer)));
    }
    std::printf("library change to suggestions followed ms: %.1f (median of %zu changes, the longest main-thread "
                "turn; the comparison aside %.1f ms)\n",
                median(times), times.size(), median(aside));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const int value = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--photos"))
            options.photos = std::max(1, value);
        else if (!std::strcmp(argv[i], "--faces-per-photo"))
            options.facesPerPhoto = std::max(1, value);
        else if (!std::strcmp(argv[i], "--chips"))
            options.chips = std::max(1, value);
        else if (!std::strcmp(argv[i], "--side"))
            options.side = std::max(640, value);
        else if (!std::strcmp(argv[i], "--library-photos"))
            options.libraryPhotos = std::max(0, value);
        else if (!std::strcmp(argv[i], "--people-only"))
            options.peopleOnly = value != 0;
    }
    ModelServices::installProductionServices();
    QString error;
    const auto model = FaceDescriptorModel::load(FaceDescriptorModel::shippedFolder(), &error);
    if (!model) {
        std::fprintf(stderr, "recognition_bench: %s\n", qPrintable(error));
        return 1;
    }
    FaceDescriptorModel::setShared(model);
    const FaceDescriber describer(*model, FaceAligner::shared());
    const cv::Mat portrait = WorkingImage::toBgr(
        QImage(QStringLiteral(CORVANE_SOURCE_ROOT "/tests/fixtures/faces/astronaut.png")));
    if (portrait.empty()) {
        std::fprintf(stderr, "recognition_bench: the portrait tests/fixtures/faces/astronaut.png is missing\n");
        return 1;
    }
    std::printf("load average at the start: %s\n", qPrintable(loadAverage()));
    std::printf("OpenCV threads for the one-core figures: 1 (of %d)\n", cv::getNumberOfCPUs());

    QTemporaryDir work;
    if (options.peopleOnly) {
        peopleEditing(describer.name(), work.path(), options.libraryPhotos);
        std::printf("load average at the end: %s\n", qPrintable(loadAverage()));
        return 0;
    }
    cv::setNumThreads(1);
    descriptorMsPerFace(*model, portrait, options.chips);

    const std::vector<MadePhoto> made = makePhotos(portrait, options, work.path());
    if (faceCount(made) == 0) {
        std::fprintf(stderr, "recognition_bench: the detector found no face in the photos\n");
        return 1;
    }
    alignedDescriptorMsPerFace(describer, made, options.chips);
    describe15000FacesSeconds(describer, made, options);
    longestMainThreadStall(app, made, options.libraryPhotos, describer.name(), work.path());
    peopleEditing(describer.name(), work.path(), options.libraryPhotos);
    std::printf("load average at the end: %s\n", qPrintable(loadAverage()));
    return 0;
}
