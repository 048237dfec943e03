// facedetect_bench [RUNS]
//
// 1. Scan: our scan of the detection cascade against OpenCV's cv::CascadeClassifier::detectMultiScale with
//    the same cascade file, scale step (1.1) and minimum size (2 % of each side), on the same working images
//    (the face fixtures), both on one thread. Ours is timed without and with Canny pruning (the program
//    scans with it; OpenCV's detector ignores that flag for these files) and with the whole verified scan.
// 2. End to end: one photo as the detector handles it, from a 12-megapixel JPEG: decode at reduced size,
//    upright working image of at most 640 pixels, verified scan and screens.
// Each figure is the median of RUNS runs (default 15).
#include "FaceDetector.h"
#include "HaarObjectDetection.h"
#include "WorkingImage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double medianMs(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

cv::Size minSizeFor(const cv::Mat &image)
{
    return cv::Size(int(float(image.cols * FaceDetector::MinSizeFraction)),
                    int(float(image.rows * FaceDetector::MinSizeFraction)));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    cv::setNumThreads(1);

    const auto cascades = FaceDetector::cascades();
    if (cascades->detection.empty()) {
        std::fprintf(stderr, "no detection cascade among the resources\n");
        return 1;
    }
    const HaarCascade *detection = cascades->detection.front().get();
    std::vector<const HaarCascade *> verification;
    for (const auto &c : cascades->verification)
        verification.push_back(c.get());
    const QString cascadePath = QStringLiteral(CORVANE_HAARCASCADE_DIR "/haarcascade_frontalface_alt.xml");
    cv::CascadeClassifier peer;
    if (!peer.load(cascadePath.toStdString())) {
        std::fprintf(stderr, "OpenCV cannot load %s\n", qPrintable(cascadePath));
        return 1;
    }

    std::printf("scan, median of %d runs, one thread (ms)\n", runs);
    std::printf("%-14s %9s %9s %9s %9s %9s %9s\n", "picture", "opencv", "ours", "ratio", "ours+canny", "ratio",
                "verified");
    double sumPeer = 0, sumOurs = 0, sumCanny = 0;
    for (const char *name : {"astronaut.png", "coffee.png", "chelsea.png"}) {
        const QString path = QStringLiteral(CORVANE_SOURCE_ROOT "/tests/fixtures/faces/") + QString::fromLatin1(name);
        const cv::Mat image = WorkingImage::toBgr(WorkingImage::uprightImage(path, 0));
        if (image.empty()) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            return 1;
        }
        cv::Mat grey;
        cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
        const cv::Size minSize = minSizeFor(image);
        std::vector<cv::Rect> found;
        const double peerMs = medianMs(runs, [&] {
            cv::Mat g;
            cv::cvtColor(image, g, cv::COLOR_BGR2GRAY);
            peer.detectMultiScale(g, found, FaceDetector::ScaleFactor, 1, 0, minSize);
        });
        auto ours = [&](int flags, bool verify) {
            return medianMs(runs, [&] {
                const HaarCascade *table[] = {detection};
                kxHaarDetectObjectsVerified(image, table, verify ? verification : std::vector<const HaarCascade *> {},
                                            FaceDetector::ScaleFactor, flags, minSize, FaceDetector::MinStdDev);
            });
        };
        const double plainMs = ours(0, false);
        const double cannyMs = ours(KX_HAAR_DO_CANNY_PRUNING, false);
        const double verifiedMs = ours(KX_HAAR_DO_CANNY_PRUNING, true);
        sumPeer += peerMs;
        sumOurs += plainMs;
        sumCanny += cannyMs;
        std::printf("%-14s %9.2f %9.2f %9.2f %9.2f %9.2f %9.2f\n", name, peerMs, plainMs, plainMs / peerMs, cannyMs,
                    cannyMs / peerMs, verifiedMs);
    }
    std::printf("%-14s %9.2f %9.2f %9.2f %9.2f %9.2f\n", "all", sumPeer, sumOurs, sumOurs / sumPeer, sumCanny,
                sumCanny / sumPeer);

    // A 12-megapixel JPEG made from the astronaut.
    QTemporaryDir dir;
    const QString jpeg = QDir(dir.path()).filePath(QStringLiteral("photo-12mp.jpg"));
    const QImage source(QStringLiteral(CORVANE_SOURCE_ROOT "/tests/fixtures/faces/astronaut.png"));
    if (source.isNull()
        || !source.scaled(4000, 3000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(jpeg, "JPEG", 90)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(jpeg));
        return 1;
    }
    const QImage full(jpeg);
    std::printf("\nend to end, 4000 x 3000 JPEG, median of %d runs (ms)\n", runs);
    const double fullDecodeMs = medianMs(runs, [&] { QImage(jpeg).isNull(); });
    const double workingMs = medianMs(runs, [&] { WorkingImage::toBgr(WorkingImage::uprightImage(jpeg, 0)); });
    std::size_t faces = 0;
    const double totalMs = medianMs(runs, [&] {
        const cv::Mat image = WorkingImage::toBgr(WorkingImage::uprightImage(jpeg, 0));
        faces = FaceDetector::detectedRects(image, *cascades).size();
    });
    std::printf("full decode (for comparison)      %9.2f\n", fullDecodeMs);
    std::printf("working image (scaled decode)     %9.2f\n", workingMs);
    std::printf("working image + verified scan     %9.2f  (%zu face%s)\n", totalMs, faces, faces == 1 ? "" : "s");
    return 0;
}
