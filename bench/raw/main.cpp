// Thumbnails of at most 256 pixels from twenty camera RAW files (DNGs with embedded JPEG previews, made
// here): ours against LibRaw's simple_dcraw -e extracting each preview and vipsthumbnail -s 256 on each
// extracted preview, in the same run, on the same files.
//   bench_raw [--rounds N] [--files N] [--keep DIR]   (default: 5 rounds over 20 files)
#include "DngFixtures.h"

#include <ImageSource.h>
#include <Utilities.h>

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

int fileCount = 20; // --files N
constexpr int MaxSize = 256;
// A 6-megapixel sensor's linear data (36 MB a file, about what a 24-megapixel camera's compressed raw
// weighs) with a full-size preview, as cameras embed.
constexpr int Width = 3000;
constexpr int Height = 2000;

// People at a table: discs on a graded background, with sensor noise so the preview compresses as a photo.
QImage sceneWithPeople(int index)
{
    QImage image(Width, Height, QImage::Format_RGB888);
    image.fill(QColor::fromHsv((index * 41) % 360, 90, 200));
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        for (int k = 0; k < 6; ++k) {
            p.setBrush(QColor::fromHsv((index * 41 + 60 * k) % 360, 160, 170));
            p.drawEllipse(QPointF(300 + 450 * k, 700 + 80 * (k % 2)), 170, 220);
        }
    }
    quint64 state = 0x9E3779B97F4A7C15ull * quint64(index + 1);
    for (int y = 0; y < image.height(); ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < 3 * image.width(); ++x) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            line[x] = uchar(std::clamp(int(line[x]) + int((state >> 59) & 15) - 8, 0, 255));
        }
    }
    return image;
}

QStringList makeInputs(const QString &folder)
{
    QStringList paths;
    for (int i = 0; i < fileCount; ++i) {
        const QString path = QStringLiteral("%1/IMG_%2.dng").arg(folder).arg(i + 1, 4, 10, QLatin1Char('0'));
        if (!QFile::exists(path)) {
            dngfixture::Dng dng;
            dng.picture = sceneWithPeople(i);
            QBuffer buffer(&dng.previewJpeg);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "jpeg");
            writer.setQuality(90);
            writer.write(dng.picture);
            dng.previewSize = dng.picture.size();
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(dngfixture::write(dng)) < 0) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                return {};
            }
        }
        paths << path;
    }
    return paths;
}

// Both timings are negative when a thumbnail could not be made.
double timeOurs(const QStringList &paths, const QString &outFolder)
{
    QElapsedTimer timer;
    timer.start();
    for (const QString &path : paths) {
        const KXImage thumb = Utilities::thumbnailFromPath(path, MaxSize);
        const QByteArray jpeg
            = thumb.isValid() ? platform::ImageDestination::jpegData(thumb.toQImage(), 0.75) : QByteArray();
        QFile out(outFolder + QLatin1Char('/') + QFileInfo(path).completeBaseName() + QStringLiteral("_ours.jpg"));
        if (jpeg.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(jpeg) != jpeg.size()) {
            std::fprintf(stderr, "ours failed on %s\n", qPrintable(path));
            return -1;
        }
    }
    return timer.nsecsElapsed() / 1e9;
}

bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), process.readAllStandardError().constData());
        return false;
    }
    return true;
}

// simple_dcraw -e writes FILE.thumb.jpg beside each file; vipsthumbnail makes the thumbnail of each.
double timePeer(const QString &dcraw, const QString &vips, const QStringList &paths, const QString &outFolder)
{
    QElapsedTimer timer;
    timer.start();
    for (const QString &path : paths) {
        if (!run(dcraw, {QStringLiteral("-e"), path})
            || !run(vips,
                    {QStringLiteral("-s"), QString::number(MaxSize), QStringLiteral("-o"),
                     outFolder + QStringLiteral("/%s_peer.jpg[Q=75]"), path + QStringLiteral(".thumb.jpg")}))
            return -1;
    }
    return timer.nsecsElapsed() / 1e9;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(u' ', 0, 2) : QString();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    platform::initializeImageIO();
    int rounds = 5;
    QString keep;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--rounds"))
            rounds = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--files"))
            fileCount = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--keep"))
            keep = args[i + 1];
    }
    const QString dcraw = QStandardPaths::findExecutable(QStringLiteral("simple_dcraw"));
    const QString vips = QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail"));
    if (dcraw.isEmpty() || vips.isEmpty()) {
        std::fprintf(stderr,
                     "simple_dcraw or vipsthumbnail not found (Debian packages libraw-bin and libvips-tools; "
                     "scripts/setup installs them)\n");
        return 1;
    }
    QTemporaryDir temp;
    const QString inputs = keep.isEmpty() ? temp.path() + QStringLiteral("/in") : keep;
    const QString outputs = temp.path() + QStringLiteral("/out");
    QDir().mkpath(inputs);
    QDir().mkpath(outputs);
    std::printf("making %d DNGs of %d x %d with full-size JPEG previews in %s\n", fileCount, Width, Height,
                qPrintable(inputs));
    const QStringList paths = makeInputs(inputs);
    if (paths.isEmpty())
        return 1;

    // One warm-up of each, so both read the files from the page cache.
    if (timeOurs(paths, outputs) < 0 || timePeer(dcraw, vips, paths, outputs) < 0)
        return 1;
    std::vector<double> oursTimes, peerTimes;
    for (int r = 0; r < rounds; ++r) {
        oursTimes.push_back(timeOurs(paths, outputs));
        peerTimes.push_back(timePeer(dcraw, vips, paths, outputs));
        if (oursTimes.back() < 0 || peerTimes.back() < 0)
            return 1;
    }
    const double o = median(oursTimes), p = median(peerTimes);
    std::printf("thumbnails of at most %d pixels from %d DNGs, median of %d rounds (load average %s)\n", MaxSize,
                fileCount, rounds, qPrintable(loadAverage()));
    std::printf("ours (1 thread):                      %.3f s\n", o);
    std::printf("simple_dcraw -e + vipsthumbnail -s:   %.3f s\n", p);
    std::printf("ratio ours / peer: %.2f (goal: at most 1.0)\n", o / p);
    return 0;
}
