#include "FaceDetector.h"
#include "SyntheticCascades.h"
#include "WorkingImage.h"

#include "DngFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QThread>
#include <QTransform>

#include <opencv2/imgproc.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <latch>
#include <mutex>
#include <thread>

namespace face_detector_test {

class RecordingHost : public FaceDetectionHost
{
public:
    struct HandOff
    {
        double photoId;
        QVariantList boxes;
        QThread *thread;
    };

    double nextObjectId() override
    {
        std::unique_lock lock(mutex);
        ++idsTaken;
        const double id = nextId++;
        if (meeting > 0) {
            // Each scan waits here until `meeting` scans have come, for a minute at most.
            met.notify_all();
            if (!met.wait_for(lock, std::chrono::minutes(1), [this] { return idsTaken >= meeting; }))
                meetingMissed = true;
        }
        return id;
    }
    void detectionCompleteForPhoto(double photoId, const QVariantList &boxes) override
    {
        handOffs.push_back({photoId, boxes, QThread::currentThread()});
    }

    std::mutex mutex;
    std::condition_variable met;
    std::atomic<int> idsTaken {0};
    int meeting = 0;
    bool meetingMissed = false;
    double nextId = 7.0;
    std::vector<HandOff> handOffs;
};

class FaceDetectorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_stock = FaceDetector::cascades();
        FaceDetector::setObjectManager(&host);
    }
    void TearDown() override
    {
        FaceDetector::setObjectManager(nullptr);
        FaceDetector::setCascades(*m_stock);
    }

    // Runs one detection on a worker thread, as the program does, and then lets the main thread's event
    // loop deliver the hand-off.
    void detectOnWorker(const FaceDetectionPhoto &photo)
    {
        std::thread worker([photo] { FaceDetector::detectFacesInPhoto(photo); });
        worker.join();
        EXPECT_TRUE(host.handOffs.empty()) << "the hand-off runs on the main thread's event loop";
        QCoreApplication::processEvents();
    }

    RecordingHost host;
    std::shared_ptr<const FaceDetector::Cascades> m_stock;
};

QString fixture(const char *name)
{
    return testsupport::fixturePath(QStringLiteral("faces/") + QString::fromLatin1(name));
}

QRectF boxRect(const QVariant &box)
{
    const QVariantMap m = box.toMap();
    return QRectF(m.value(FaceDetector::XScaleKey).toFloat(), m.value(FaceDetector::YScaleKey).toFloat(),
                  m.value(FaceDetector::WScaleKey).toFloat(), m.value(FaceDetector::HScaleKey).toFloat());
}

quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : data) {
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void appendBigEndian(QByteArray &bytes, quint32 v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char((v >> shift) & 0xFF));
}

QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    QByteArray chunk;
    appendBigEndian(chunk, quint32(data.size()));
    chunk.append(type + data);
    appendBigEndian(chunk, crc32(type + data));
    return chunk;
}

// A well-formed PNG file whose header claims 60000 x 60000 pixels, with a few bytes of picture data.
QByteArray hugePng()
{
    QByteArray header;
    appendBigEndian(header, 60000);
    appendBigEndian(header, 60000);
    header.append("\x08\x02\x00\x00\x00", 5); // 8-bit RGB, no interlace
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header)
        + pngChunk("IDAT", qCompress(QByteArray(64, '\0')).mid(4)) + pngChunk("IEND", {});
}

bool samePixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                return false;
        }
    }
    return true;
}

TEST_F(FaceDetectorTest, everyOutcomeEndsInExactlyOneHandOff)
{
    const QString dir = testsupport::makeTempDir();
    auto writeFile = [&dir](const char *name, const QByteArray &bytes) {
        QFile file(dir + QLatin1Char('/') + QLatin1String(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QString unreadable = writeFile("broken.png", "not a picture at all");
    const QString huge = writeFile("huge.png", hugePng());
    const QString tiny = dir + QStringLiteral("/tiny.png");
    ASSERT_TRUE(QImage(fixture("astronaut.png")).scaled(25, 25).save(tiny));

    FaceDetector::Cascades noDetection = *m_stock;
    noDetection.detection.clear();
    FaceDetector::Cascades failing = *m_stock;
    failing.detection = {nullptr}; // the scan reports an invalid cascade
    struct Case
    {
        const char *what;
        FaceDetector::Cascades cascades;
        QString path;
        int faces;
    };
    const Case cases[] = {
        {"no detection cascade", noDetection, fixture("astronaut.png"), 0},
        {"picture file missing", *m_stock, dir + QStringLiteral("/gone.png"), 0},
        {"picture unreadable", *m_stock, unreadable, 0},
        {"picture claiming to be huge", *m_stock, huge, 0},
        {"picture smaller than the window", *m_stock, tiny, 0},
        {"scan failure", failing, fixture("astronaut.png"), 0},
        {"no face", *m_stock, fixture("coffee.png"), 0},
        {"a face", *m_stock, fixture("astronaut.png"), 1},
    };
    double photoId = 100.0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FaceDetector::setCascades(c.cascades);
        host.handOffs.clear();
        host.idsTaken = 0;
        detectOnWorker({photoId, c.path, 0});
        ASSERT_EQ(host.handOffs.size(), 1u);
        EXPECT_EQ(host.handOffs[0].photoId, photoId);
        EXPECT_EQ(host.handOffs[0].thread, QCoreApplication::instance()->thread());
        EXPECT_EQ(host.handOffs[0].boxes.size(), c.faces);
        EXPECT_EQ(host.idsTaken, c.faces);
        photoId += 1.0;
    }
}

TEST_F(FaceDetectorTest, faceDictionariesInResultOrderForSurvivorsOnly)
{
    // Three patterns in a 120 x 100 picture; two verification cascades that accept everywhere give 18
    // votes to the first two, but only 8 to the one at the right border (too close for half the grid), which
    // the confidence screen then removes before it takes an identifier.
    cv::Mat grey(100, 120, CV_8UC1, cv::Scalar(128));
    synthetic::drawPattern(grey, 0, 0);
    synthetic::drawPattern(grey, 40, 20);
    synthetic::drawPattern(grey, 98, 78);
    cv::Mat image;
    cv::cvtColor(grey, image, cv::COLOR_GRAY2BGR);
    const auto accept = synthetic::prepared(synthetic::constantCascade({true}));
    const FaceDetector::Cascades cascades {{synthetic::prepared(synthetic::patternCascade(1.2f))}, {accept, accept}};

    const QVariantList boxes = FaceDetector::facesInWorkingImage(image, cascades, host);
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(host.idsTaken, 2);
    const float invW = 1.0f / 120.0f, invH = 1.0f / 100.0f;
    const QVariantMap first = boxes[0].toMap(), second = boxes[1].toMap();
    EXPECT_EQ(first.keys(), (QStringList {"hScale", "objectId", "wScale", "xScale", "yScale"}));
    EXPECT_EQ(first.value(FaceDetector::XScaleKey).typeId(), QMetaType::Float);
    EXPECT_EQ(first.value(FaceDetector::ObjectIdKey).typeId(), QMetaType::Double);
    EXPECT_EQ(first.value(FaceDetector::XScaleKey).toFloat(), 0.0f);
    EXPECT_EQ(first.value(FaceDetector::YScaleKey).toFloat(), 0.0f);
    EXPECT_EQ(first.value(FaceDetector::WScaleKey).toFloat(), 20.0f * invW);
    EXPECT_EQ(first.value(FaceDetector::HScaleKey).toFloat(), 20.0f * invH);
    EXPECT_EQ(first.value(FaceDetector::ObjectIdKey).toDouble(), 7.0);
    EXPECT_EQ(second.value(FaceDetector::XScaleKey).toFloat(), 40.0f * invW);
    EXPECT_EQ(second.value(FaceDetector::YScaleKey).toFloat(), 20.0f * invH);
    EXPECT_EQ(second.value(FaceDetector::ObjectIdKey).toDouble(), 8.0);
}

TEST_F(FaceDetectorTest, stockCascadesOnTheFacePictures)
{
    struct Case
    {
        const char *name;
        int faces;
    };
    for (const Case &c : {Case {"astronaut.png", 1}, Case {"coffee.png", 0}, Case {"chelsea.png", 0}}) {
        SCOPED_TRACE(c.name);
        host.handOffs.clear();
        detectOnWorker({1.0, fixture(c.name), 0});
        ASSERT_EQ(host.handOffs.size(), 1u);
        ASSERT_EQ(host.handOffs[0].boxes.size(), c.faces);
    }
    // The astronaut's face lies in the upper half, a little left of the middle.
    host.handOffs.clear();
    detectOnWorker({1.0, fixture("astronaut.png"), 0});
    const QRectF face = boxRect(host.handOffs.at(0).boxes.at(0));
    EXPECT_TRUE(QRectF(0.34, 0.12, 0.2, 0.2).contains(face.center())) << face.center().x() << " " << face.center().y();
    EXPECT_NEAR(face.width(), 0.19, 0.04);
}

TEST_F(FaceDetectorTest, detectionsMayRunAtTheSameTime)
{
    // The cascades are shared and read-only; each scan binds them on its own. The scans start together, and each
    // one, having found its face, waits for the others in its id request: scans kept one at a time would never
    // meet there, and the test fails after a minute instead of passing.
    constexpr int Scans = 3;
    host.meeting = Scans;
    std::latch start(Scans);
    std::vector<std::thread> workers;
    for (int i = 0; i < Scans; ++i)
        workers.emplace_back([i, &start] {
            start.arrive_and_wait();
            FaceDetector::detectFacesInPhoto({double(i), fixture("astronaut.png"), 0});
        });
    for (std::thread &w : workers)
        w.join();
    QCoreApplication::processEvents();
    EXPECT_FALSE(host.meetingMissed) << "the scans did not overlap";
    ASSERT_EQ(host.handOffs.size(), size_t(Scans));
    for (const RecordingHost::HandOff &h : host.handOffs) {
        ASSERT_EQ(h.boxes.size(), 1);
        EXPECT_EQ(boxRect(h.boxes[0]), boxRect(host.handOffs[0].boxes[0]));
    }
}

TEST_F(FaceDetectorTest, facesAreFoundInThePictureAsShown)
{
    // Copies stored turned back by each rotation code are shown upright, so they give the upright result;
    // a larger copy gives a 640-pixel working image and about the same fractions.
    const QImage upright(fixture("astronaut.png"));
    const QString dir = testsupport::makeTempDir();
    host.handOffs.clear();
    detectOnWorker({0.0, fixture("astronaut.png"), 0});
    ASSERT_EQ(host.handOffs.at(0).boxes.size(), 1);
    const QVariantMap expected = host.handOffs[0].boxes[0].toMap();
    for (int code = 1; code <= 3; ++code) {
        SCOPED_TRACE(code);
        const QString path = QDir(dir).filePath(QStringLiteral("turned%1.png").arg(code));
        ASSERT_TRUE(upright.transformed(QTransform().rotate(-90.0 * code)).save(path));
        EXPECT_TRUE(samePixels(WorkingImage::uprightImage(path, code), upright));
        host.handOffs.clear();
        detectOnWorker({double(code), path, code});
        ASSERT_EQ(host.handOffs.at(0).boxes.size(), 1);
        QVariantMap found = host.handOffs[0].boxes[0].toMap();
        found.remove(FaceDetector::ObjectIdKey);
        QVariantMap want = expected;
        want.remove(FaceDetector::ObjectIdKey);
        EXPECT_EQ(found, want);
    }

    const QString large = QDir(dir).filePath(QStringLiteral("large.png"));
    ASSERT_TRUE(upright.scaled(1024, 1024, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(large));
    EXPECT_EQ(WorkingImage::uprightImage(large, 0).size(), QSize(640, 640));
    host.handOffs.clear();
    detectOnWorker({9.0, large, 0});
    ASSERT_EQ(host.handOffs.at(0).boxes.size(), 1);
    const QRectF a = boxRect(expected), b = boxRect(host.handOffs[0].boxes[0]);
    EXPECT_NEAR(a.center().x(), b.center().x(), 0.02);
    EXPECT_NEAR(a.center().y(), b.center().y(), 0.02);
    EXPECT_NEAR(a.width(), b.width(), 0.03);
}

// The part of a picture around its faces, read alone from an upright JPEG or cut from the whole picture otherwise,
// holds the whole picture's pixels there at the scale asked for or up to twice it, whatever the photo's turn.
TEST_F(FaceDetectorTest, thePartAroundFacesHoldsTheWholePicturesPixels)
{
    // Not square, so that a turn mistaken shows.
    const QImage upright
        = QImage(fixture("astronaut.png")).scaled(900, 600, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QString dir = testsupport::makeTempDir();
    const std::vector<QRectF> faces {QRectF(0.30, 0.10, 0.12, 0.18), QRectF(0.55, 0.50, 0.08, 0.12)};
    const struct
    {
        int code;
        const char *format;
        int side; // at or below half the picture's: a JPEG is read at a half or a quarter of its size
    } rows[] = {{0, "JPEG", 900}, {1, "JPEG", 900}, {2, "JPEG", 600}, {3, "JPEG", 750},
                {1, "PNG", 900},  {0, "JPEG", 300}, {3, "JPEG", 300}};
    for (const auto &row : rows) {
        SCOPED_TRACE(
            QStringLiteral("%1 %2 %3").arg(row.code).arg(QLatin1String(row.format)).arg(row.side).toStdString());
        const QString path = QDir(dir).filePath(
            QStringLiteral("turned%1-%2.%3").arg(row.code).arg(row.side).arg(QLatin1String(row.format)));
        ASSERT_TRUE(upright.transformed(QTransform().rotate(-90.0 * row.code)).save(path, row.format, 95));
        const WorkingImage::Part part = WorkingImage::uprightPart(path, row.code, faces, 1.0, row.side);
        ASSERT_FALSE(part.image.isNull());
        const QImage whole = WorkingImage::uprightImage(path, row.code, 100000).convertToFormat(QImage::Format_RGB888);
        for (const QRectF &face : faces)
            EXPECT_TRUE(part.rect.contains(face.adjusted(-0.05, -0.05, 0.05, 0.05) & QRectF(0, 0, 1, 1)));
        EXPECT_LT(part.rect.width() * part.rect.height(), 0.8) << "the part, not the whole picture";
        // Never read smaller than asked for, and never more than twice that.
        const double scale = double(part.image.width()) / (part.rect.width() * whole.width());
        EXPECT_GE(scale * std::max(whole.width(), whole.height()), row.side * 0.98);
        EXPECT_LE(scale * std::max(whole.width(), whole.height()), std::max(row.side * 2.02, 900.0 * 1.02));
        const QRect inWhole(qRound(part.rect.x() * whole.width()), qRound(part.rect.y() * whole.height()),
                            qRound(part.rect.width() * whole.width()), qRound(part.rect.height() * whole.height()));
        const QImage expected
            = whole.copy(inWhole).scaled(part.image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QImage got = part.image.convertToFormat(QImage::Format_RGB888);
        double difference = 0;
        for (int y = 0; y < got.height(); ++y)
            for (int x = 0; x < got.width() * 3; ++x)
                difference += std::abs(int(got.constScanLine(y)[x]) - int(expected.constScanLine(y)[x]));
        EXPECT_LT(difference / (got.width() * got.height() * 3), 3.0);
    }
}

// A camera's RAW photo is read as thumbnails and shows read it, its orientation applied: its face is found
// where the same scene's PNG has it.
TEST_F(FaceDetectorTest, facesAreFoundInCameraRawPhotos)
{
    const QImage upright(fixture("astronaut.png"));
    detectOnWorker({0.0, fixture("astronaut.png"), 0});
    ASSERT_EQ(host.handOffs.at(0).boxes.size(), 1);
    const QRectF expected = boxRect(host.handOffs[0].boxes[0]);

    dngfixture::Dng dng;
    dng.picture = upright.transformed(QTransform().rotate(-90.0)); // stored turned, shown upright (orientation 6)
    dng.orientation = 6;
    const QString path = QDir(testsupport::makeTempDir()).filePath(QStringLiteral("ASTRONAUT.DNG"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(dngfixture::write(dng));
    file.close();
    EXPECT_EQ(WorkingImage::uprightImage(path, 0).size(), upright.size());

    host.handOffs.clear();
    detectOnWorker({1.0, path, 0});
    ASSERT_EQ(host.handOffs.at(0).boxes.size(), 1);
    const QRectF found = boxRect(host.handOffs[0].boxes[0]);
    EXPECT_NEAR(found.center().x(), expected.center().x(), 0.02);
    EXPECT_NEAR(found.center().y(), expected.center().y(), 0.02);
    EXPECT_NEAR(found.width(), expected.width(), 0.03);
}

} // namespace face_detector_test
