// What describing faces costs: the descriptor network alone on a chip, a chip aligned and described, a library of
// 15,000 faces described from its pictures (decoding, alignment and the network, one core), and the longest time
// the main thread is held while the program's background describing runs over a large library.
//
//   recognition_bench [--photos N] [--faces-per-photo K] [--chips N] [--side PIXELS] [--library-photos N]
//
// The photos are made from the astronaut's portrait of tests/fixtures/faces, pasted K times (turned a little, at
// several sizes) into JPEG photos of PIXELS on their longer side, as a camera writes them. The 15,000-face figure
// is the time per face of describing the photos on one core, times 15,000. The stall is measured on a library of
// --library-photos photos (100,000 unless told) with one and a half faces each, described already but for the
// faces of the made photos, which the program describes in the background on every core meanwhile.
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
    }
    ModelServices::installProductionServices();
    QString error;
    const auto model = FaceDescriptorModel::load(
        QDir(platform::Bundle::mainBundle().resourcePath()).filePath(QLatin1String(FaceDescriptorModel::Folder)), &error);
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

    cv::setNumThreads(1);
    descriptorMsPerFace(*model, portrait, options.chips);

    QTemporaryDir work;
    const std::vector<MadePhoto> made = makePhotos(portrait, options, work.path());
    if (faceCount(made) == 0) {
        std::fprintf(stderr, "recognition_bench: the detector found no face in the photos\n");
        return 1;
    }
    alignedDescriptorMsPerFace(describer, made, options.chips);
    describe15000FacesSeconds(describer, made, options);
    longestMainThreadStall(app, made, options.libraryPhotos, describer.name(), work.path());
    std::printf("load average at the end: %s\n", qPrintable(loadAverage()));
    return 0;
}
