// Importing 200 photos of 4000 x 3000 pixels (JPEGs with EXIF dates, two named XMP face regions and a rating
// each) into a fresh library through the program's own import driver: the time until the last thumbnail is in
// the grid, the time until face detection has ended, and the peak memory. In the same run, on the same files, the two
// peers decode their own input: vipsthumbnail --size 256, one process per core over its share of the files, and
// OpenCV's CascadeClassifier::detectMultiScale (the cascade and settings of bench/facedetect) on 640-pixel working
// images, one process per core. Each part runs in a process of its own, so that its peak memory is its own.
//   import_bench [--files N] [--keep DIR]
//   import_bench --missing [--photos N] [--tree T]
// The second form imports one picture into a library of N photos (500) beside a folder tree of T files (20,000),
// once with the photos' pictures there and once with them gone (a disk unplugged): the times of the two imports,
// their ratio, and how many searches for a moved picture the second one ran.
// The import's process writes its figures to a file of their own: the program prints what it likes on its
// standard output. From that output only the start of the program's "import:" line is read, to see that every
// file came in. A figure that cannot be read, a photo not imported or a peer that failed ends the run with a
// message and exit status 1.
#include <AliasFile.h>
#include <AppController.h>
#include <FaceDetector.h>
#include <ImportOnLaunch.h>
#include <LibraryArchive.h>
#include <LibraryFolders.h>
#include <MainWindow.h>
#include <ObjectManager.h>
#include <Photo.h>
#include <ProgramServices.h>
#include <UserDefaults.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

namespace {

constexpr int Width = 4000;
constexpr int Height = 3000;

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2)
                                          : QStringLiteral("unknown");
}

double peakMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// A picture that compresses like a photograph: soft colour blocks with grain, and a few light ovals.
QImage picture(int index)
{
    QImage image(Width, Height, QImage::Format_RGB32);
    quint32 seed = 0x9e3779b9u * quint32(index + 1);
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    QPainter p(&image);
    for (int y = 0; y < Height; y += 250)
        for (int x = 0; x < Width; x += 250)
            p.fillRect(x, y, 250, 250, QColor::fromHsv(int(next() % 360), 90, 120 + int(next() % 120)));
    p.setBrush(QColor(230, 190, 160));
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(int(next() % 3400), int(next() % 2400), 300, 400);
    p.end();
    for (int y = 0; y < Height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < Width; ++x) {
            const int n = int(next() & 15) - 8;
            const QRgb c = row[x];
            row[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255),
                          std::clamp(qBlue(c) + n, 0, 255));
        }
    }
    return image;
}

void writePicture(const QString &path, int index)
{
    picture(index).save(path, "jpeg", 90);
    auto image = Exiv2::ImageFactory::open(path.toStdString());
    image->readMetadata();
    Exiv2::ExifData exif = image->exifData();
    // Four outings a week apart, a photo a minute.
    exif["Exif.Photo.DateTimeOriginal"] = QStringLiteral("2012:05:%1 10:%2:00")
                                              .arg(1 + 7 * (index / 50), 2, 10, QLatin1Char('0'))
                                              .arg(index % 50, 2, 10, QLatin1Char('0'))
                                              .toStdString();
    image->setExifData(exif);
    // Every photo carries the names and rating another organiser wrote: two named face regions and a rating.
    try {
        Exiv2::XmpProperties::registerNs("http://ns.adobe.com/xmp/sType/Area#", "stArea");
    } catch (const Exiv2::AnyError &) { }
    Exiv2::XmpData xmp = image->xmpData();
    Exiv2::XmpTextValue container("");
    container.setXmpStruct();
    xmp.add(Exiv2::XmpKey("Xmp.mwg-rs.Regions"), &container);
    Exiv2::XmpTextValue list("");
    list.setXmpArrayType(Exiv2::XmpValue::xaBag);
    xmp.add(Exiv2::XmpKey("Xmp.mwg-rs.Regions/mwg-rs:RegionList"), &list);
    for (int face = 1; face <= 2; ++face) {
        const std::string item = "Xmp.mwg-rs.Regions/mwg-rs:RegionList[" + std::to_string(face) + "]";
        Exiv2::XmpTextValue area("");
        area.setXmpStruct();
        xmp.add(Exiv2::XmpKey(item + "/mwg-rs:Area"), &area);
        xmp[item + "/mwg-rs:Area/stArea:x"] = face == 1 ? "0.3" : "0.7";
        xmp[item + "/mwg-rs:Area/stArea:y"] = "0.4";
        xmp[item + "/mwg-rs:Area/stArea:w"] = "0.1";
        xmp[item + "/mwg-rs:Area/stArea:h"] = "0.15";
        xmp[item + "/mwg-rs:Area/stArea:unit"] = "normalized";
        xmp[item + "/mwg-rs:Name"] = "Person " + std::to_string((index + face) % 12);
        xmp[item + "/mwg-rs:Type"] = "Face";
    }
    xmp["Xmp.xmp.Rating"] = std::to_string(1 + index % 5);
    image->setXmpData(xmp);
    image->writeMetadata();
}

int generate(const QString &folder, int files)
{
    QDir().mkpath(folder);
    std::atomic<int> next {0};
    std::vector<std::thread> threads;
    for (int t = 0; t < std::max(1, QThread::idealThreadCount()); ++t)
        threads.emplace_back([&] {
            for (int i = next++; i < files; i = next++) {
                const QString path = QStringLiteral("%1/photo%2.jpg").arg(folder).arg(i, 3, 10, QLatin1Char('0'));
                if (!QFile::exists(path))
                    writePicture(path, i);
            }
        });
    for (auto &thread : threads)
        thread.join();
    return 0;
}

// The OpenCV peer over its share of the files.
int openCvPeer(const QStringList &files)
{
    cv::setNumThreads(1);
    cv::CascadeClassifier peer;
    if (!peer.load(CORVANE_HAARCASCADE_DIR "/haarcascade_frontalface_alt.xml"))
        return 1;
    int faces = 0;
    for (const QString &file : files) {
        const cv::Mat reduced = cv::imread(file.toStdString(), cv::IMREAD_REDUCED_COLOR_4);
        if (reduced.empty())
            return 1;
        const double scale = 640.0 / std::max(reduced.cols, reduced.rows);
        cv::Mat working, grey;
        cv::resize(reduced, working, cv::Size(), scale, scale, cv::INTER_AREA);
        cv::cvtColor(working, grey, cv::COLOR_BGR2GRAY);
        std::vector<cv::Rect> found;
        const cv::Size minSize(int(float(grey.cols * FaceDetector::MinSizeFraction)),
                               int(float(grey.rows * FaceDetector::MinSizeFraction)));
        peer.detectMultiScale(grey, found, FaceDetector::ScaleFactor, 1, 0, minSize);
        faces += int(found.size());
    }
    std::printf("%d\n", faces);
    return 0;
}

// Ours: the program's controller and main window (offscreen) on a fresh home, importing the folder as
// "--import" does. The figures go to FIGURES, one line: photos, seconds to the last thumbnail, seconds to the end
// of detection, peak MB, photos detected by the last thumbnail, faces.
int ours(int argc, char **argv, const QString &folder, const QString &figuresPath)
{
    QApplication app(argc, argv);
    installProgramServices();
    AppController controller;
    MainWindow window(QRectF(0, 0, 1180, 740));
    controller.awakeFromNib(&window);
    window.makeKeyAndOrderFront();
    QElapsedTimer clock;
    clock.start();
    ImportOnLaunch::start(&controller, folder);
    double thumbnails = -1.0;
    qsizetype detectedAtThumbnails = 0;
    bool started = false;
    // The program waits for its workers in its event loop; so does this, looking at the import's state a few
    // times a frame (the overload of processEvents with a time limit never sleeps, and its polling would take a
    // core from the import's threads).
    QEventLoop untilDone;
    QTimer look;
    look.setInterval(2);
    QObject::connect(&look, &QTimer::timeout, &untilDone, [&] {
        if (controller.startOutcome() == AppController::StartOutcome::QuitWithoutSaving) {
            std::fprintf(stderr, "import_bench: the program quit before importing\n");
            std::fflush(stderr);
            std::_Exit(1);
        }
        started = started || controller.importRunning();
        if (started && thumbnails < 0 && !controller.importRunning()) {
            thumbnails = double(clock.nsecsElapsed()) / 1e9;
            for (const PhotoPtr &photo : ObjectManager::sharedManager().photos())
                detectedAtThumbnails += photo->faceDetected() ? 1 : 0;
        }
        if (started && ImportOnLaunch::finished(&controller))
            untilDone.quit();
    });
    look.start();
    untilDone.exec();
    const double detection = double(clock.nsecsElapsed()) / 1e9;
    const QByteArray figures = QStringLiteral("%1 %2 %3 %4 %5 %6 %7\n")
                                   .arg(ObjectManager::sharedManager().photos().count())
                                   .arg(thumbnails, 0, 'f', 3)
                                   .arg(detection, 0, 'f', 3)
                                   .arg(peakMegabytes(), 0, 'f', 1)
                                   .arg(qlonglong(detectedAtThumbnails))
                                   .arg(ObjectManager::sharedManager().boxes().count())
                                   .arg(AliasFile::searchesRun())
                                   .toLatin1();
    QFile out(figuresPath);
    const bool written = out.open(QIODevice::WriteOnly) && out.write(figures) == figures.size() && out.flush();
    std::fflush(stdout);
    if (!written)
        std::fprintf(stderr, "import_bench: cannot write %s\n", qPrintable(figuresPath));
    std::_Exit(written ? 0 : 1); // the figures are out; the shutdown's saving is not part of the import
}

struct Figures
{
    int photos = 0;
    double thumbnails = 0;
    double detection = 0;
    double peakMegabytes = 0;
    qlonglong detectedAtThumbnails = 0;
    int faces = 0;
    int searches = 0;
};

// The figures file of ours(); nothing if it is not exactly six numbers.
std::optional<Figures> readFigures(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QStringList fields = QString::fromLatin1(file.readAll()).trimmed().split(QLatin1Char(' '));
    if (fields.size() != 7)
        return std::nullopt;
    Figures f;
    bool ok[7] = {};
    f.photos = fields[0].toInt(&ok[0]);
    f.thumbnails = fields[1].toDouble(&ok[1]);
    f.detection = fields[2].toDouble(&ok[2]);
    f.peakMegabytes = fields[3].toDouble(&ok[3]);
    f.detectedAtThumbnails = fields[4].toLongLong(&ok[4]);
    f.faces = fields[5].toInt(&ok[5]);
    f.searches = fields[6].toInt(&ok[6]);
    if (std::find(std::begin(ok), std::end(ok), false) != std::end(ok) || f.thumbnails < 0)
        return std::nullopt;
    return f;
}

// The counts at the start of the program's "import: N photos imported; M files not imported..." line, which
// may go on with names and notes (a quoted name may hold a newline): the first line that starts so.
std::optional<std::pair<int, int>> importLineCounts(const QString &output)
{
    static const QRegularExpression start(
        QStringLiteral("^import: (\\d+) photos? imported; (\\d+) files? not imported"),
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = start.match(output);
    if (!match.hasMatch())
        return std::nullopt;
    return std::pair {match.captured(1).toInt(), match.captured(2).toInt()};
}

struct Run
{
    double seconds = 0.0;
    double cpuSeconds = 0.0; // of every process, user and system: the steadier figure on a loaded machine
    QStringList outputs;
    bool ok = true;
};

double childrenCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the processes at once and waits for all of them.
Run runAll(const QList<std::pair<QString, QStringList>> &commands, const QProcessEnvironment &env = {})
{
    const double cpuBefore = childrenCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const auto &[program, arguments] : commands) {
        auto process = std::make_unique<QProcess>();
        if (!env.isEmpty())
            process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(program, arguments);
        processes.push_back(std::move(process));
    }
    Run run;
    for (auto &process : processes) {
        process->waitForFinished(-1);
        if (process->error() == QProcess::FailedToStart || process->exitStatus() != QProcess::NormalExit
            || process->exitCode() != 0) {
            const QString how
                = process->error() != QProcess::FailedToStart && process->exitStatus() == QProcess::NormalExit
                ? QStringLiteral("exit status %1").arg(process->exitCode())
                : process->errorString();
            std::fprintf(stderr, "import_bench: %s %s failed (%s)\n", qPrintable(process->program()),
                         qPrintable(process->arguments().value(0)), qPrintable(how));
            run.ok = false;
        }
        run.outputs << QString::fromLocal8Bit(process->readAllStandardOutput()).trimmed();
    }
    run.seconds = double(clock.nsecsElapsed()) / 1e9;
    run.cpuSeconds = childrenCpuSeconds() - cpuBefore;
    return run;
}

QList<QStringList> shares(const QStringList &files, int parts)
{
    QList<QStringList> result(parts);
    for (int i = 0; i < files.size(); ++i)
        result[i % parts] << files[i];
    return result;
}

// A home folder of its own for the program, as the import's environment.
QProcessEnvironment homeEnvironment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *sub : {"", "/config", "/data", "/state", "/cache", "/Pictures"})
        QDir().mkpath(home + QLatin1String(sub));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/state"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    return env;
}

// The managed library of the pictures, their faces looked for already, as a program run left it.
int makeLibrary(int argc, char **argv, const QString &home, const QStringList &pictures)
{
    QApplication app(argc, argv);
    installProgramServices();
    const QString package = home + QStringLiteral("/Pictures/Corvane Library.vrklib");
    LibraryFolders::setLibraryDir(package);
    QDir().mkpath(LibraryFolders::originalDir());
    QDir().mkpath(LibraryFolders::thumbDir());
    ObjectManager &library = ObjectManager::sharedManager();
    for (const QString &path : pictures) {
        const PhotoPtr photo = Photo::createWithPath(path);
        photo->setFaceDetected(true);
        library.addPhotoToLibrary(photo);
    }
    library.faceDetectQueue().clear();
    platform::UserDefaults settings(home + QStringLiteral("/config/Corvane/Corvane.plist"));
    settings.setBool(true, QStringLiteral("KXManaged"));
    settings.setBool(false, QStringLiteral("EnableHandHolding"));
    QString error;
    if (!LibraryArchive::save(package, &error) || !settings.synchronize()) {
        std::fprintf(stderr, "import_bench: cannot write the library: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}

// One picture imported beside a library whose pictures are there, then gone.
int missingPictures(const QString &self, int photos, int tree)
{
    QTemporaryDir scratch;
    const QString home = scratch.path() + QStringLiteral("/home");
    const QString disk = home + QStringLiteral("/Disk");
    std::printf("load average at the start %s\n", qPrintable(loadAverage()));
    std::printf("a library of %d photos beside a tree of %d files in %s ...\n", photos, tree, qPrintable(disk));
    std::fflush(stdout);
    for (int i = 0; i < tree; ++i) {
        const QString folder = disk + QStringLiteral("/other/f%1").arg(i / 100);
        if (i % 100 == 0)
            QDir().mkpath(folder);
        QFile(folder + QStringLiteral("/%1.txt").arg(i % 100)).open(QIODevice::WriteOnly);
    }
    const QString trip = disk + QStringLiteral("/2007/trip");
    QDir().mkpath(trip);
    QImage small(64, 48, QImage::Format_RGB32);
    QStringList pictures;
    for (int i = 0; i < photos; ++i) {
        small.fill(QColor::fromHsv(i % 360, 120, 160));
        pictures << trip + QStringLiteral("/IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        if (!small.save(pictures.last(), "jpeg")) {
            std::fprintf(stderr, "import_bench: cannot write %s\n", qPrintable(pictures.last()));
            return 1;
        }
    }
    const QProcessEnvironment env = homeEnvironment(home);
    if (!runAll({{self, QStringList {QStringLiteral("--make-library"), home} + pictures}}, env).ok)
        return 1;

    const auto importOne = [&](const QString &name) -> std::optional<std::pair<double, int>> {
        const QString folder = home + QStringLiteral("/New/") + name;
        QDir().mkpath(folder);
        small.fill(Qt::darkCyan);
        small.save(folder + QStringLiteral("/new.jpg"), "jpeg");
        const QString figuresPath = scratch.path() + QStringLiteral("/figures-") + name;
        const Run run = runAll({{self, {QStringLiteral("--ours"), folder, figuresPath}}}, env);
        const std::optional<Figures> figures = readFigures(figuresPath);
        const auto counts = importLineCounts(run.outputs.value(0));
        if (!run.ok || !figures || !counts || counts->first != 1) {
            std::fprintf(stderr, "import_bench: the import of one picture did not report it imported:\n%s\n",
                         qPrintable(run.outputs.value(0)));
            return std::nullopt;
        }
        return std::pair {figures->detection, figures->searches};
    };
    const auto present = importOne(QStringLiteral("present"));
    for (const QString &picture : std::as_const(pictures))
        QFile::remove(picture);
    const auto missing = importOne(QStringLiteral("missing"));
    if (!present || !missing)
        return 1;
    std::printf("load average at the end %s\n", qPrintable(loadAverage()));
    std::printf("import of one picture, %d photos' pictures present: %.3f s (%d searches for moved pictures)\n", photos,
                present->first, present->second);
    std::printf("import of one picture, %d photos' pictures missing: %.3f s (%d searches for moved pictures)\n", photos,
                missing->first, missing->second);
    std::printf("missing / present: %.2f (goal at most 2.0)\n", missing->first / std::max(present->first, 1e-3));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const QStringList args = [&] {
        QStringList list;
        for (int i = 1; i < argc; ++i)
            list << QString::fromLocal8Bit(argv[i]);
        return list;
    }();
    if (args.value(0) == QLatin1String("--generate"))
        return generate(args.value(1), args.value(2).toInt());
    if (args.value(0) == QLatin1String("--opencv-peer"))
        return openCvPeer(args.mid(1));
    if (args.value(0) == QLatin1String("--ours")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return ours(argc, argv, args.value(1), args.value(2));
    }
    if (args.value(0) == QLatin1String("--make-library")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return makeLibrary(argc, argv, args.value(1), args.mid(2));
    }
    if (args.value(0) == QLatin1String("--missing")) {
        int photos = 500, tree = 20000;
        for (int i = 1; i < args.size(); ++i) {
            if (args[i] == QLatin1String("--photos"))
                photos = std::max(1, args.value(++i).toInt());
            else if (args[i] == QLatin1String("--tree"))
                tree = std::max(0, args.value(++i).toInt());
        }
        return missingPictures(QString::fromLocal8Bit(argv[0]), photos, tree);
    }

    int files = 200;
    QString keep;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--files"))
            files = std::max(1, args.value(++i).toInt());
        else if (args[i] == QLatin1String("--keep"))
            keep = args.value(++i);
    }
    QTemporaryDir scratch;
    const QString inputs = keep.isEmpty() ? scratch.path() + QStringLiteral("/inputs") : keep;
    const QString self = QString::fromLocal8Bit(argv[0]);
    std::printf("load average at the start %s\n", qPrintable(loadAverage()));
    std::printf("making %d JPEGs of %d x %d in %s ...\n", files, Width, Height, qPrintable(inputs));
    std::fflush(stdout);
    if (!runAll({{self, {QStringLiteral("--generate"), inputs, QString::number(files)}}}).ok)
        return 1;
    QStringList paths;
    for (const QString &name : QDir(inputs).entryList({QStringLiteral("photo*.jpg")}, QDir::Files, QDir::Name))
        paths << QDir(inputs).absoluteFilePath(name);
    paths = paths.mid(0, files);
    if (paths.size() != files) {
        std::fprintf(stderr, "import_bench: %lld photos in %s, %d wanted\n", qlonglong(paths.size()),
                     qPrintable(inputs), files);
        return 1;
    }
    const int cores = std::max(1, QThread::idealThreadCount());
    const int processes = std::min(cores, files); // a peer given no file would fail

    // Warm the file cache for everyone alike.
    for (const QString &path : paths) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            file.readAll();
    }

    QList<std::pair<QString, QStringList>> vips;
    const QString thumbs = scratch.path() + QStringLiteral("/vips");
    QDir().mkpath(thumbs);
    for (const QStringList &share : shares(paths, processes))
        vips.append({QStringLiteral("vipsthumbnail"),
                     QStringList {QStringLiteral("--size"), QStringLiteral("256"), QStringLiteral("-o"),
                                  thumbs + QStringLiteral("/%s.jpg")}
                         + share});
    const Run vipsRun = runAll(vips);
    if (!vipsRun.ok)
        return 1;

    QList<std::pair<QString, QStringList>> openCv;
    for (const QStringList &share : shares(paths, processes))
        openCv.append({self, QStringList {QStringLiteral("--opencv-peer")} + share});
    const Run openCvRun = runAll(openCv);
    if (!openCvRun.ok)
        return 1;

    const QProcessEnvironment env = homeEnvironment(scratch.path() + QStringLiteral("/home"));
    const QString figuresPath = scratch.path() + QStringLiteral("/figures");
    const Run oursRun = runAll({{self, {QStringLiteral("--ours"), inputs, figuresPath}}}, env);
    const std::optional<Figures> figures = readFigures(figuresPath);
    if (!oursRun.ok || !figures) {
        std::fprintf(stderr, "import_bench: the import did not report its figures\n");
        return 1;
    }
    const auto counts = importLineCounts(oursRun.outputs.value(0));
    if (!counts) {
        std::fprintf(stderr,
                     "import_bench: the program printed no \"import: N photos imported; M files not imported\" "
                     "line; it printed:\n%s\n",
                     qPrintable(oursRun.outputs.value(0)));
        return 1;
    }
    if (counts->first != files || counts->second != 0 || figures->photos != files) {
        std::fprintf(stderr,
                     "import_bench: %d photos given, the program imported %d and left %d out (%d in the library): "
                     "the figures would not be those of the whole import\n",
                     files, counts->first, counts->second, figures->photos);
        return 1;
    }

    const double peers = vipsRun.seconds + openCvRun.seconds;
    const double peersCpu = vipsRun.cpuSeconds + openCvRun.cpuSeconds;
    std::printf("%d cores, %lld photos, load average at the end %s\n", cores, qlonglong(paths.size()),
                qPrintable(loadAverage()));
    std::printf("%-44s %8s %8s\n", "", "wall s", "cpu s");
    std::printf("vipsthumbnail --size 256, %d processes     %8.2f %8.2f\n", processes, vipsRun.seconds,
                vipsRun.cpuSeconds);
    std::printf("OpenCV detectMultiScale 640 px, %d procs   %8.2f %8.2f\n", processes, openCvRun.seconds,
                openCvRun.cpuSeconds);
    std::printf("peers together                              %8.2f %8.2f\n", peers, peersCpu);
    std::printf("ours, the whole import                      %8.2f %8.2f\n", oursRun.seconds, oursRun.cpuSeconds);
    std::printf(
        "ours: %d photos; last thumbnail %.3f s (detected by then: %lld); detection ended %.3f s; peak %.1f MB; "
        "%d faces\n",
        figures->photos, figures->thumbnails, figures->detectedAtThumbnails, figures->detection, figures->peakMegabytes,
        figures->faces);
    std::printf("ours / peers: %.2f (goal at most 1.0); by processor time %.2f\n", figures->detection / peers,
                oursRun.cpuSeconds / peersCpu);
    return 0;
}
