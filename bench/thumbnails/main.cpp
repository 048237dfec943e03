// Thumbnails of at most 256 pixels from twenty 4000 x 3000 JPEGs: ours against one vipsthumbnail
// process given all twenty files, in the same run, on the same files.
//   bench_thumbnails [--rounds N] [--threads N] [--files N] [--keep DIR]   (default: 5 rounds, 1 thread, 20 files)
#include <ImageSource.h>
#include <Utilities.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

int fileCount = 20; // --files N
constexpr int MaxSize = 256;

// Photographs compress less than flat colours: a noisy gradient scene gives JPEGs of a realistic size.
QImage scene(int index)
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 4000, 3000);
    sky.setColorAt(0, QColor::fromHsv((index * 37) % 360, 120, 230));
    sky.setColorAt(1, QColor::fromHsv((index * 37 + 120) % 360, 200, 90));
    p.fillRect(image.rect(), sky);
    p.end();
    quint32 seed = 2463534242u + quint32(index);
    for (int y = 0; y < image.height(); ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
            const int n = int(seed & 31) - 16;
            const QRgb c = row[x];
            row[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255),
                          std::clamp(qBlue(c) + n, 0, 255));
        }
    }
    return image;
}

QStringList makeInputs(const QString &folder)
{
    QStringList paths;
    for (int i = 0; i < fileCount; ++i) {
        const QString path = QStringLiteral("%1/photo%2.jpg").arg(folder).arg(i, 2, 10, QLatin1Char('0'));
        if (!QFile::exists(path) && !scene(i).save(path, "jpeg", 90)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return {};
        }
        paths << path;
    }
    return paths;
}

bool ours(const QString &path, const QString &outFolder)
{
    const KXImage thumb = Utilities::thumbnailFromPath(path, MaxSize);
    if (!thumb.isValid())
        return false;
    const QByteArray jpeg = platform::ImageDestination::jpegData(thumb.toQImage(), 0.75);
    QFile out(outFolder + QLatin1Char('/') + QFileInfo(path).completeBaseName() + QStringLiteral("_ours.jpg"));
    return out.open(QIODevice::WriteOnly) && out.write(jpeg) == jpeg.size();
}

// Negative when a thumbnail could not be made.
double timeOurs(const QStringList &paths, const QString &outFolder, int threads)
{
    QElapsedTimer timer;
    timer.start();
    std::atomic<bool> failed {false};
    if (threads <= 1) {
        for (const QString &path : paths)
            if (!ours(path, outFolder)) {
                std::fprintf(stderr, "ours failed on %s\n", qPrintable(path));
                failed = true;
            }
    } else {
        std::atomic<int> next {0};
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&] {
                for (int i = next++; i < paths.size(); i = next++)
                    if (!ours(paths[i], outFolder))
                        failed = true;
            });
        for (std::thread &worker : workers)
            worker.join();
        if (failed)
            std::fprintf(stderr, "ours failed\n");
    }
    return failed ? -1 : timer.nsecsElapsed() / 1e9;
}

double timeVips(const QString &vips, const QStringList &paths, const QString &outFolder)
{
    QStringList args {QStringLiteral("--size"), QString::number(MaxSize), QStringLiteral("-o"),
                      outFolder + QStringLiteral("/%s_vips.jpg[Q=75]")};
    args << paths;
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.start(vips, args);
    if (!process.waitForFinished(600000) || process.exitCode() != 0) {
        std::fprintf(stderr, "vipsthumbnail failed: %s\n", process.readAllStandardError().constData());
        return -1;
    }
    return timer.nsecsElapsed() / 1e9;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    platform::initializeImageIO();
    int rounds = 5, threads = 1;
    QString keep;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--rounds"))
            rounds = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--threads"))
            threads = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--files"))
            fileCount = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--keep"))
            keep = args[i + 1];
    }
    const QString vips = QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail"));
    if (vips.isEmpty()) {
        std::fprintf(stderr, "vipsthumbnail not found (Debian package libvips-tools; scripts/setup installs it)\n");
        return 1;
    }
    QTemporaryDir temp;
    const QString inputs = keep.isEmpty() ? temp.path() + QStringLiteral("/in") : keep;
    const QString outputs = temp.path() + QStringLiteral("/out");
    QDir().mkpath(inputs);
    QDir().mkpath(outputs);
    std::printf("making %d pictures of 4000 x 3000 in %s\n", fileCount, qPrintable(inputs));
    const QStringList paths = makeInputs(inputs);
    if (paths.isEmpty())
        return 1;

    // One warm-up of each, so both read the files from the page cache.
    if (timeOurs(paths, outputs, threads) < 0 || timeVips(vips, paths, outputs) < 0)
        return 1;
    std::vector<double> oursTimes, vipsTimes;
    for (int r = 0; r < rounds; ++r) {
        oursTimes.push_back(timeOurs(paths, outputs, threads));
        vipsTimes.push_back(timeVips(vips, paths, outputs));
        if (oursTimes.back() < 0 || vipsTimes.back() < 0)
            return 1;
    }
    const double o = median(oursTimes), v = median(vipsTimes);
    std::printf("thumbnails of at most %d pixels from %d JPEGs of 4000 x 3000, median of %d rounds\n", MaxSize,
                fileCount, rounds);
    std::printf("ours (%d thread%s):        %.3f s\n", threads, threads == 1 ? "" : "s", o);
    std::printf("vipsthumbnail (1 process): %.3f s\n", v);
    std::printf("ratio ours / vipsthumbnail: %.2f (goal: at most 0.80)\n", o / v);
    return 0;
}
