// facedetect_probe IMAGE... [--rotation N] [--draw OUTDIR]
// facedetect_probe IMAGE... --write-turned-copies OUTDIR
//
// Runs the face detector on each picture as the program does (working image of at most 640 pixels, the
// installed cascades, the hand-off on the main thread) and prints one JSON object per picture: the face
// dictionaries ("xScale", "yScale", "wScale", "hScale" as fractions of the picture as shown, from its
// top-left corner, and "objectId") and, for a person tuning the detector, the rectangles in pixels of the
// working image with their weights: "detections" (those kept) and "candidates" (the verified scan's
// result before the containment and confidence screens). With --draw it writes each working image with its boxes drawn.
// --write-turned-copies stores each picture turned back by rotation codes 1 to 3 (NAME-rotN.png), so that
// running the probe on such a copy with --rotation N shows it upright again.
#include "FaceDetector.h"
#include "HaarObjectDetection.h"
#include "WorkingImage.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTransform>

#include <cstdio>

namespace {

class RecordingHost : public FaceDetectionHost
{
public:
    double nextObjectId() override { return m_next++; }
    void detectionCompleteForPhoto(double photoId, const QVariantList &boxes) override
    {
        m_photoId = photoId;
        m_boxes = boxes;
        ++m_handOffs;
    }

    double m_next = 0.0;
    double m_photoId = -1.0;
    QVariantList m_boxes;
    int m_handOffs = 0;
};

QJsonArray rectsJson(const std::vector<WeightedRect> &rects)
{
    QJsonArray list;
    for (const WeightedRect &r : rects)
        list.append(
            QJsonObject {{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}, {"weight", r.weight}});
    return list;
}

void drawBoxes(const QImage &working, const QVariantList &boxes, const QString &outPath)
{
    QImage canvas = working.convertToFormat(QImage::Format_RGB32);
    QPainter p(&canvas);
    p.setPen(QPen(Qt::green, 3));
    for (const QVariant &v : boxes) {
        const QVariantMap box = v.toMap();
        const QRectF r(box.value(FaceDetector::XScaleKey).toDouble() * canvas.width(),
                       box.value(FaceDetector::YScaleKey).toDouble() * canvas.height(),
                       box.value(FaceDetector::WScaleKey).toDouble() * canvas.width(),
                       box.value(FaceDetector::HScaleKey).toDouble() * canvas.height());
        p.drawRect(r);
    }
    p.end();
    canvas.save(outPath);
}

std::vector<WeightedRect> candidates(const cv::Mat &image)
{
    if (image.empty())
        return {};
    const auto cascades = FaceDetector::cascades();
    std::vector<const HaarCascade *> detection, verification;
    for (const auto &c : cascades->detection)
        detection.push_back(c.get());
    for (const auto &c : cascades->verification)
        verification.push_back(c.get());
    const cv::Size minSize(int(float(image.cols * FaceDetector::MinSizeFraction)),
                           int(float(image.rows * FaceDetector::MinSizeFraction)));
    return kxHaarDetectObjectsVerified(image, detection, verification, FaceDetector::ScaleFactor,
                                       KX_HAAR_DO_CANNY_PRUNING, minSize, FaceDetector::MinStdDev)
        .value_or(std::vector<WeightedRect> {});
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Prints the faces the detector finds in each picture."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("IMAGE"), QStringLiteral("Pictures to look at."),
                                 QStringLiteral("IMAGE..."));
    const QCommandLineOption drawOption(QStringLiteral("draw"), QStringLiteral("Write pictures with boxes into DIR."),
                                        QStringLiteral("DIR"));
    const QCommandLineOption rotationOption(QStringLiteral("rotation"),
                                            QStringLiteral("Rotation code of the photos (0 to 3)."),
                                            QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption copiesOption(
        QStringLiteral("write-turned-copies"),
        QStringLiteral("Write copies stored turned for rotation codes 1 to 3 into DIR."), QStringLiteral("DIR"));
    parser.addOptions({drawOption, rotationOption, copiesOption});
    parser.process(app);
    if (parser.positionalArguments().isEmpty())
        parser.showHelp(1);

    if (parser.isSet(copiesOption)) {
        const QDir dir(parser.value(copiesOption));
        QDir().mkpath(dir.path());
        for (const QString &path : parser.positionalArguments()) {
            const QImage image(path);
            for (int code = 1; code <= 3; ++code) {
                // Code n shows the stored picture turned n quarter turns clockwise: store it turned back.
                const QString name = QStringLiteral("%1-rot%2.png").arg(QFileInfo(path).completeBaseName()).arg(code);
                image.transformed(QTransform().rotate(-90.0 * code)).save(dir.filePath(name));
            }
        }
        return 0;
    }

    RecordingHost host;
    FaceDetector::setObjectManager(&host);
    const int rotation = parser.value(rotationOption).toInt();
    const QString drawDir = parser.value(drawOption);
    if (!drawDir.isEmpty())
        QDir().mkpath(drawDir);

    int photoId = 0;
    for (const QString &path : parser.positionalArguments()) {
        const int handOffsBefore = host.m_handOffs;
        FaceDetector::detectFacesInPhoto({double(photoId++), path, rotation});
        QCoreApplication::processEvents();
        const QImage working = WorkingImage::uprightImage(path, rotation);
        const cv::Mat image = WorkingImage::toBgr(working);
        const std::vector<WeightedRect> rects = FaceDetector::detectedRects(image, *FaceDetector::cascades());
        QJsonObject out {{"image", path},
                         {"width", working.width()},
                         {"height", working.height()},
                         {"handOffs", host.m_handOffs - handOffsBefore},
                         {"faces", QJsonArray::fromVariantList(host.m_boxes)},
                         {"detections", rectsJson(rects)},
                         {"candidates", rectsJson(candidates(image))}};
        std::printf("%s\n", QJsonDocument(out).toJson(QJsonDocument::Compact).constData());
        if (!drawDir.isEmpty() && !working.isNull())
            drawBoxes(working, host.m_boxes,
                      QDir(drawDir).filePath(QFileInfo(path).completeBaseName() + QStringLiteral("-faces.png")));
    }
    return 0;
}
