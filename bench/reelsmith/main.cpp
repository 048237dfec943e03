// Renders and encodes a two-minute multiple-image movie (3,601 frames at 640 x 480) from twenty
// 12-megapixel photos for device 1, with the real renderer controller on a private session bus, and runs
// the peer: the ffmpeg program encoding as many already-rendered frames from a pipe with the same
// settings and preset. Run it under dbus-run-session:
//   dbus-run-session -- build/bin/reelsmith_bench [--photos N] [--single-image] [WORKFOLDER]
// --single-image renders a single-image show instead, which ends after its last photo (a short movie for few
// photos; the multiple-image show always lasts two minutes).
// The peer's frames are 150 frames of our own movie, decoded once and sent round in turn. It prints both runs'
// wall and processor time, where our time went (each stage's wall time and its thread's processor time, the
// waits between the render thread, the main thread and the encoder thread), their ratios and the load average.
#include <Compressor.h>
#include <ImageSource.h>
#include <MovieJobProtocol.h>
#include <ReelsmithController.h>
#include <StageClock.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>

#include <cstdio>
#include <fstream>

#include <sys/resource.h>
#include <unistd.h>

using namespace MovieJobProtocol;

namespace {

int kPhotos = 20; // --photos N
int kDisplayType = 1; // --single-image: 0
int kFrames = 3601; // the two-minute movie; a single-image show's frames are counted in the movie

QStringList makePhotos(const QString &folder)
{
    QStringList paths;
    QRandomGenerator random(7);
    for (int i = 0; i < kPhotos; ++i) {
        const QString path = QStringLiteral("%1/photo-%2.jpg").arg(folder).arg(i, 2, 10, QLatin1Char('0'));
        paths << path;
        if (QFileInfo::exists(path))
            continue;
        QImage photo(4000, 3000, QImage::Format_RGB32);
        QPainter painter(&photo);
        QLinearGradient gradient(0, 0, 4000, 3000);
        gradient.setColorAt(0, QColor::fromHsv(int(random.bounded(360)), 200, 230));
        gradient.setColorAt(1, QColor::fromHsv(int(random.bounded(360)), 180, 90));
        painter.fillRect(photo.rect(), gradient);
        for (int shape = 0; shape < 60; ++shape) {
            painter.setBrush(QColor::fromHsv(int(random.bounded(360)), 160, 200));
            painter.drawEllipse(QPointF(random.bounded(4000), random.bounded(3000)), 100 + random.bounded(400),
                                100 + random.bounded(400));
        }
        painter.end();
        photo.save(path, "JPEG", 90);
    }
    return paths;
}

double loadAverage()
{
    std::ifstream file("/proc/loadavg");
    double load = 0;
    file >> load;
    return load;
}

double seconds(const timeval &time)
{
    return double(time.tv_sec) + double(time.tv_usec) / 1e6;
}

// Processor time (user and system) of this process, or of its children that have been waited for.
double processorSeconds(int who)
{
    rusage usage {};
    getrusage(who, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Processor time of this process's threads whose name starts with `prefix` (the GL rasteriser's are "llvmpipe-N").
double threadsProcessorSeconds(const QString &prefix)
{
    double total = 0;
    const long ticks = sysconf(_SC_CLK_TCK);
    for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(task));
        if (!comm.open(QIODevice::ReadOnly) || !QString::fromUtf8(comm.readAll()).startsWith(prefix)
            || !stat.open(QIODevice::ReadOnly))
            continue;
        // After the name in parentheses: fields 3 on; user and system time are fields 14 and 15.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            total += double(fields[11].toLongLong() + fields[12].toLongLong()) / double(ticks);
    }
    return total;
}

struct OurRun
{
    double wallSeconds = -1;
    double processorSeconds = 0;
    double mainThreadProcessorSeconds = 0;
    double rasteriserProcessorSeconds = 0;
    ReelsmithController::StageTimes stages;
};

void printStage(const char *name, const StageTime &stage)
{
    std::printf("  %-44s %7.2f s wall %7.2f s processor (%.2f ms a pass, %lld passes)\n", name, stage.wallSeconds,
                stage.processorSeconds, stage.passes ? 1000 * stage.wallSeconds / double(stage.passes) : 0.0,
                stage.passes);
}

void printStages(const OurRun &run)
{
    const ReelsmithController::StageTimes &stages = run.stages;
    std::printf("where our time went (wall time of the stage, processor time of the thread that ran it):\n");
    printStage("render thread: slideshow step and drawing", stages.render);
    printStage("render thread: read-back", stages.readBack);
    printStage("render thread: waiting for a free frame buffer", stages.bufferWait);
    printStage("main thread: colour conversion", stages.conversion);
    printStage("main thread: waiting for room in the encoder's queue", stages.encoderQueueWait);
    printStage("encoder thread: encoder and movie writer calls", stages.encoding);
    printStage("main thread: finishing and exporting the movie", stages.finishing);
    std::printf("  render thread, whole job: %.2f s processor\n", stages.renderThreadProcessorSeconds);
    std::printf("  GL rasteriser threads: %.2f s processor\n", run.rasteriserProcessorSeconds);
    std::printf("  main thread, whole job: %.2f s processor (idle, waiting for frames: %.2f s wall)\n",
                run.mainThreadProcessorSeconds,
                run.wallSeconds - stages.conversion.wallSeconds - stages.encoderQueueWait.wallSeconds
                    - stages.finishing.wallSeconds);
    std::printf("  encoder threads and the rest: %.2f s processor\n",
                run.processorSeconds - run.mainThreadProcessorSeconds - stages.renderThreadProcessorSeconds
                    - run.rasteriserProcessorSeconds);
}

// Our renderer, driven over the bus as the program drives it: the time from the job to the finished movie.
OurRun renderOurs(const QStringList &photos, const QString &movie)
{
    platform::DistributedNotificationCenter rendererCenter(
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("bench-renderer")),
        QStringLiteral("bench"));
    platform::DistributedNotificationCenter program(
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("bench-program")),
        QStringLiteral("bench"));
    ReelsmithController renderer(rendererCenter);
    renderer.setAllowedOutputFolder(QFileInfo(movie).absolutePath());
    renderer.start();
    // The program waits for the renderer's notices in its event loop; so does this (the overload of
    // processEvents with a time limit never sleeps, and its polling would take a core from the renderer).
    QEventLoop untilDone;
    QString failure;
    program.addObserver(RendererSender, [&](const platform::DistributedNotification &notice) {
        if (notice.name == JobFailed)
            failure = notice.userInfo.value(ErrorKey).toString();
        if (notice.name == QuickTimeDone || notice.name == JobFailed)
            untilDone.quit();
    });
    MovieJob job;
    job.filename = movie;
    job.slideshow = std::make_shared<Slideshow>();
    job.slideshow->setSlideshowDisplayType(kDisplayType);
    job.photoFilenames = photos;
    job.device = 1;
    OurRun run;
    const double processorBefore = processorSeconds(RUSAGE_SELF);
    const double mainBefore = StageClock::threadProcessorSeconds();
    const double rasteriserBefore = threadsProcessorSeconds(QStringLiteral("llvmpipe"));
    QElapsedTimer elapsed;
    elapsed.start();
    program.postNotification(ProcessImages, ProgramSender, jobUserInfo(job));
    untilDone.exec();
    run.wallSeconds = elapsed.nsecsElapsed() / 1e9;
    run.processorSeconds = processorSeconds(RUSAGE_SELF) - processorBefore;
    run.mainThreadProcessorSeconds = StageClock::threadProcessorSeconds() - mainBefore;
    run.rasteriserProcessorSeconds = threadsProcessorSeconds(QStringLiteral("llvmpipe")) - rasteriserBefore;
    run.stages = renderer.stageTimes();
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "the renderer failed: %s\n", qPrintable(failure));
        run.wallSeconds = -1;
    }
    return run;
}

struct PeerRun
{
    double wallSeconds = -1;
    double processorSeconds = 0;
};

PeerRun encodePeer(const QString &ours, const QString &peerMovie)
{
    // 150 rendered frames, decoded once before the clock starts.
    QProcess decode;
    decode.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), ours, QStringLiteral("-vf"),
                  QStringLiteral("select=not(mod(n\\,24))"), QStringLiteral("-vsync"), QStringLiteral("0"),
                  QStringLiteral("-frames:v"), QStringLiteral("150"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
                  QStringLiteral("-pix_fmt"), QStringLiteral("rgba"), QStringLiteral("-")});
    decode.waitForFinished(-1);
    const QByteArray frames = decode.readAllStandardOutput();
    const int count = int(frames.size() / Compressor::kFrameBytes);
    if (count == 0)
        return {};

    QProcess peer;
    peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    PeerRun run;
    const double childrenBefore = processorSeconds(RUSAGE_CHILDREN);
    const double selfBefore = processorSeconds(RUSAGE_SELF);
    QElapsedTimer elapsed;
    elapsed.start();
    peer.start(QStringLiteral("ffmpeg"),
               {QStringLiteral("-v"),
                QStringLiteral("error"),
                QStringLiteral("-y"),
                QStringLiteral("-f"),
                QStringLiteral("rawvideo"),
                QStringLiteral("-pix_fmt"),
                QStringLiteral("rgba"),
                QStringLiteral("-s"),
                QStringLiteral("640x480"),
                QStringLiteral("-r"),
                QStringLiteral("30"),
                QStringLiteral("-i"),
                QStringLiteral("-"),
                QStringLiteral("-c:v"),
                QStringLiteral("libx264"),
                QStringLiteral("-preset"),
                QString::fromLatin1(Compressor::kPreset),
                QStringLiteral("-pix_fmt"),
                QStringLiteral("yuv420p"),
                QStringLiteral("-profile:v"),
                QStringLiteral("baseline"),
                QStringLiteral("-bf"),
                QStringLiteral("0"),
                QStringLiteral("-g"),
                QStringLiteral("150"),
                QStringLiteral("-b:v"),
                QStringLiteral("5000k"),
                peerMovie});
    if (!peer.waitForStarted())
        return {};
    for (int i = 0; i < kFrames; ++i) {
        peer.write(frames.constData() + qsizetype(i % count) * Compressor::kFrameBytes, Compressor::kFrameBytes);
        while (peer.bytesToWrite() > 8 * Compressor::kFrameBytes)
            peer.waitForBytesWritten(-1);
    }
    while (peer.bytesToWrite() > 0)
        peer.waitForBytesWritten(-1);
    peer.closeWriteChannel();
    peer.waitForFinished(-1);
    run.wallSeconds = elapsed.nsecsElapsed() / 1e9;
    // The encoder's own time and the time this process spent feeding it the frames.
    run.processorSeconds
        = processorSeconds(RUSAGE_CHILDREN) - childrenBefore + processorSeconds(RUSAGE_SELF) - selfBefore;
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ReelsmithController::limitSoftwareRasteriserThreads();
    QGuiApplication app(argc, argv);
    platform::initializeImageIO();
    QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--photos")); at > 0 && at + 1 < args.size()) {
        kPhotos = std::max(1, args[at + 1].toInt());
        args.remove(at, 2);
    }
    if (args.removeAll(QStringLiteral("--single-image")) > 0)
        kDisplayType = 0;
    const QString folder = args.value(1, QDir::homePath() + QStringLiteral("/reelsmith-bench"));
    QDir().mkpath(folder);
    std::printf("making %d photos of 12 megapixels in %s\n", kPhotos, qPrintable(folder));
    const QStringList photos = makePhotos(folder);

    const QString ours = folder + QStringLiteral("/ours.m4v");
    const QString peer = folder + QStringLiteral("/peer.mp4");
    QFile::remove(ours);
    std::printf("load average before: %.2f\n", loadAverage());
    const OurRun run = renderOurs(photos, ours);
    if (run.wallSeconds < 0)
        return 1;
    const double renderSeconds = run.wallSeconds;
    const double loadBetween = loadAverage();
    if (kDisplayType == 0) {
        QProcess probe;
        probe.start(QStringLiteral("ffprobe"),
                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_packets"),
                     QStringLiteral("-show_entries"), QStringLiteral("stream=nb_read_packets"), QStringLiteral("-of"),
                     QStringLiteral("csv=p=0"), ours});
        probe.waitForFinished(-1);
        kFrames = probe.readAllStandardOutput().trimmed().toInt();
        if (kFrames <= 0) {
            std::fprintf(stderr, "ffprobe found no frames in %s\n", qPrintable(ours));
            return 1;
        }
    }
    std::printf("Reelsmith render + encode + export: %.2f s for %d frames (%.1f frames/s, %.2fx real time), "
                "%.2f s processor\n",
                renderSeconds, kFrames, kFrames / renderSeconds, (kFrames - 1) / 30.0 / renderSeconds,
                run.processorSeconds);
    printStages(run);
    std::fflush(stdout);
    const PeerRun peerRun = encodePeer(ours, peer);
    if (peerRun.wallSeconds < 0) {
        std::fprintf(stderr, "the ffmpeg peer did not run\n");
        return 1;
    }
    const double peerSeconds = peerRun.wallSeconds;
    std::printf("ffmpeg peer encode from a pipe:      %.2f s (%.1f frames/s), %.2f s processor\n", peerSeconds,
                kFrames / peerSeconds, peerRun.processorSeconds);
    std::printf("ratio ours / peer: %.2f wall, %.2f processor (goal at most 1.0)\n", renderSeconds / peerSeconds,
                run.processorSeconds / peerRun.processorSeconds);
    std::printf("load average after ours: %.2f, after the peer: %.2f\n", loadBetween, loadAverage());
    return 0;
}
