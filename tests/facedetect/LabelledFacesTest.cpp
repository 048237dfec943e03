#include "FaceChipCache.h"
#include "FaceDescriber.h"
#include "FaceDetector.h"
#include "FaceMatcher.h"
#include "HaarObjectDetection.h"
#include "WorkingImage.h"

#include "TestSupport.h"

#include <Bundle.h>

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <QDir>
#include <QImage>

#include <cmath>

namespace {

// The face chips Debian's libdlib19.1 ships in its documentation: five people, eleven chips each, 150 x 150, in
// the layout the descriptor network was trained on. Read where the package puts them; never copied here.
const QString LabelledFaces = QStringLiteral("/usr/share/doc/libdlib19.1/examples/johns");

struct Chip
{
    QString person;
    QString path;
};

std::vector<Chip> labelledChips()
{
    std::vector<Chip> chips;
    const QDir root(LabelledFaces);
    for (const QString &person : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        for (const QString &file : QDir(root.filePath(person)).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
            chips.push_back({person, root.filePath(person + QLatin1Char('/') + file)});
    return chips;
}

class CountingHost : public FaceDetectionHost
{
public:
    double nextObjectId() override { return ++m_next; }
    void detectionCompleteForPhoto(double, const QVariantList &) override { }

private:
    double m_next = 0;
};

// A photo of 800 x 600 with the chip in it, enlarged and turned a little, at a place of its own, over a background
// that is not flat; written as a JPEG as a camera would. Answers where the chip's centre went (unit coordinates).
QPointF pastedPhoto(const QString &chipPath, int index, const QString &photoPath)
{
    const cv::Mat chip = WorkingImage::toBgr(QImage(chipPath));
    cv::Mat photo(600, 800, CV_8UC3);
    for (int y = 0; y < photo.rows; ++y)
        for (int x = 0; x < photo.cols; ++x)
            photo.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(90 + x / 10), uchar(120 + y / 8), uchar(100 + (x + y) / 20));
    const double scale = 1.4 + 0.15 * (index % 4);
    const double turn = (index % 5 - 2) * 4.0; // -8 to 8 degrees
    const cv::Point2d centre(220 + 37 * (index % 10), 200 + 23 * (index % 7));
    cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(75, 75), turn, scale);
    m.at<double>(0, 2) += centre.x - 75;
    m.at<double>(1, 2) += centre.y - 75;
    cv::Mat mask(chip.rows, chip.cols, CV_8UC1, cv::Scalar(255)), placedMask;
    cv::Mat placed;
    cv::warpAffine(chip, placed, m, photo.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    cv::warpAffine(mask, placedMask, m, photo.size(), cv::INTER_NEAREST, cv::BORDER_CONSTANT);
    placed.copyTo(photo, placedMask);
    QImage image(photo.data, photo.cols, photo.rows, int(photo.step), QImage::Format_BGR888);
    EXPECT_TRUE(image.save(photoPath, "JPEG", 92));
    return {centre.x / photo.cols, centre.y / photo.rows};
}

} // namespace

// The program's own path over labelled faces: each chip in a photo of its own, the photo's faces found by the
// detector, aligned and described as the program does, then every pair of faces told apart at the threshold and
// the faces grouped into exactly their people.
TEST(LabelledFaces, EveryPairIsToldRightAndTheGroupsAreThePeople)
{
    const std::vector<Chip> chips = labelledChips();
    ASSERT_EQ(chips.size(), 55u) << "the 55 labelled face chips of Debian's libdlib19.1 are missing from "
                                 << qPrintable(LabelledFaces) << ": scripts/setup test installs them";
    QString error;
    const auto model = FaceDescriptorModel::load(FaceDescriptorModel::shippedFolder(), &error);
    ASSERT_TRUE(model) << qPrintable(error);
    const FaceDescriber describer(*model, FaceAligner::shared());
    CountingHost host;
    const QString folder = testsupport::makeTempDir(QStringLiteral("labelled"));

    std::vector<FaceMatcher::Face> faces;
    std::vector<QString> personOf;
    QStringList missed;
    int eyesFound = 0;
    for (size_t i = 0; i < chips.size(); ++i) {
        const QString photoPath = QDir(folder).filePath(QStringLiteral("%1.jpg").arg(i));
        const QPointF centre = pastedPhoto(chips[i].path, int(i), photoPath);
        const QVariantList found = FaceDetector::facesInPhoto({double(i), photoPath, 0}, host);
        // The face found over the chip (a detection elsewhere in the photo would be a false one: none is taken).
        std::optional<QRectF> face;
        for (const QVariant &entry : found) {
            const QVariantMap box = entry.toMap();
            const QRectF rect(box[FaceDetector::XScaleKey].toDouble(), box[FaceDetector::YScaleKey].toDouble(),
                              box[FaceDetector::WScaleKey].toDouble(), box[FaceDetector::HScaleKey].toDouble());
            if (rect.contains(centre))
                face = rect;
        }
        if (!face) {
            missed << chips[i].path;
            continue;
        }
        const auto descriptors = describer.describe(photoPath, 0, {*face}, &eyesFound);
        ASSERT_TRUE(descriptors[0]) << qPrintable(chips[i].path);
        faces.push_back({double(i), 0, *descriptors[0]});
        personOf.push_back(chips[i].person);
    }
    std::printf("labelled faces: %zu chips, %lld missed by the detector, %d with their eyes found\n", chips.size(),
                qlonglong(missed.size()), eyesFound);
    for (const QString &path : missed)
        std::printf("  missed: %s\n", qPrintable(path));
    // The chips are cut close around the face, which leaves the detector's cascades little of the head: it misses
    // 7 of them today. Many more would be the detector's fault, and would leave too few faces to tell.
    EXPECT_LE(missed.size(), 10) << "the detector misses many more of the chips than it did";

    double farthestSame = 0, nearestOther = INFINITY;
    int wrong = 0;
    for (size_t a = 0; a < faces.size(); ++a)
        for (size_t b = a + 1; b < faces.size(); ++b) {
            const double d = faceDistance(faces[a].descriptor, faces[b].descriptor);
            const bool same = personOf[a] == personOf[b];
            (same ? farthestSame : nearestOther) = same ? std::max(farthestSame, d) : std::min(nearestOther, d);
            if (same != (d < FaceDescriptorThreshold))
                ++wrong;
        }
    std::printf("  same person at most %.3f apart, different people at least %.3f\n", farthestSame, nearestOther);
    EXPECT_EQ(wrong, 0) << "pairs told wrong at the threshold";

    std::map<QString, std::vector<double>> people;
    for (size_t i = 0; i < faces.size(); ++i)
        people[personOf[i]].push_back(faces[i].faceId);
    std::vector<std::vector<double>> expected;
    for (auto &[person, ids] : people)
        expected.push_back(ids);
    std::sort(expected.begin(), expected.end(), [](const auto &a, const auto &b) {
        return a.size() != b.size() ? a.size() > b.size() : a.front() < b.front();
    });
    EXPECT_EQ(FaceMatcher::groups(faces), expected);
}

// One face read at any scale, or only the part of the picture around it, is described alike: the chip is cut from
// the face's rectangle at one size whatever the decode, and the eyes only turn a face tilted beyond what the
// network reads through (the second row is turned by 14 degrees).
TEST(LabelledFaces, AFaceReadAtAnotherScaleOrInPartIsDescribedAlike)
{
    const std::vector<Chip> chips = labelledChips();
    ASSERT_EQ(chips.size(), 55u) << "the labelled face chips are missing: scripts/setup test installs them";
    QString error;
    const auto model = FaceDescriptorModel::load(FaceDescriptorModel::shippedFolder(), &error);
    ASSERT_TRUE(model) << qPrintable(error);
    const FaceDescriber describer(*model, FaceAligner::shared());
    CountingHost host;
    const QString folder = testsupport::makeTempDir(QStringLiteral("scales"));

    struct Case
    {
        int chip;
        double turn;
    };
    for (const Case &c : {Case {36, 0.0}, Case {13, 14.0}}) {
        SCOPED_TRACE(QStringLiteral("chip %1 turned %2").arg(c.chip).arg(c.turn).toStdString());
        const cv::Mat chip = WorkingImage::toBgr(QImage(chips[size_t(c.chip)].path));
        cv::Mat photo(1200, 1600, CV_8UC3, cv::Scalar(110, 140, 120));
        const cv::Point2d centre(700, 520);
        cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(75, 75), c.turn, 2.4);
        m.at<double>(0, 2) += centre.x - 75;
        m.at<double>(1, 2) += centre.y - 75;
        cv::Mat mask(chip.rows, chip.cols, CV_8UC1, cv::Scalar(255)), placedMask, placed;
        cv::warpAffine(chip, placed, m, photo.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
        cv::warpAffine(mask, placedMask, m, photo.size(), cv::INTER_NEAREST, cv::BORDER_CONSTANT);
        placed.copyTo(photo, placedMask);
        const QString photoPath = QDir(folder).filePath(QStringLiteral("%1.jpg").arg(c.chip));
        ASSERT_TRUE(QImage(photo.data, photo.cols, photo.rows, int(photo.step), QImage::Format_BGR888)
                        .save(photoPath, "JPEG", 92));
        // The face's rectangle as the detector gives it on the whole picture.
        std::optional<QRectF> face;
        for (const QVariant &entry : FaceDetector::facesInPhoto({1, photoPath, 0}, host)) {
            const QVariantMap box = entry.toMap();
            const QRectF rect(box[FaceDetector::XScaleKey].toDouble(), box[FaceDetector::YScaleKey].toDouble(),
                              box[FaceDetector::WScaleKey].toDouble(), box[FaceDetector::HScaleKey].toDouble());
            if (rect.contains(centre.x / photo.cols, centre.y / photo.rows))
                face = rect;
        }
        ASSERT_TRUE(face) << "the detector did not find the pasted face";

        std::vector<std::pair<QString, FaceDescriptor>> read;
        for (int side : {1600, 1100, 700}) {
            const auto d = describer.describeIn(WorkingImage::toBgr(WorkingImage::uprightImage(photoPath, 0, side)),
                                                {*face});
            ASSERT_TRUE(d[0]);
            read.emplace_back(QStringLiteral("read at %1 px").arg(side), *d[0]);
        }
        // Only the part around the face, from the whole picture, the face placed in it.
        const cv::Mat whole = WorkingImage::toBgr(QImage(photoPath));
        const cv::Rect part(int(face->x() * whole.cols) - 150, int(face->y() * whole.rows) - 120,
                            int(face->width() * whole.cols) + 330, int(face->height() * whole.rows) + 290);
        const QRectF inPart((face->x() * whole.cols - part.x) / part.width, (face->y() * whole.rows - part.y) / part.height,
                            face->width() * whole.cols / part.width, face->height() * whole.rows / part.height);
        const auto d = describer.describeIn(whole(part).clone(), {inPart});
        ASSERT_TRUE(d[0]);
        read.emplace_back(QStringLiteral("part"), *d[0]);
        const auto program = describer.describe(photoPath, 0, {*face});
        ASSERT_TRUE(program[0]);
        read.emplace_back(QStringLiteral("the program's part decode"), *program[0]);
        // The chip the import cuts from its own decode (here a smaller one), taken by the describing in place of
        // reading the picture.
        FaceDescriber::keepChips(WorkingImage::uprightImage(photoPath, 0, 1100), photoPath, 0, {*face},
                                 FaceAligner::shared());
        const auto kept = describer.describe(photoPath, 0, {*face});
        ASSERT_TRUE(kept[0]);
        EXPECT_EQ(FaceChipCache::shared().bytes(), 0) << "the chip was not taken";
        read.emplace_back(QStringLiteral("a chip kept from another decode"), *kept[0]);

        for (size_t i = 1; i < read.size(); ++i)
            EXPECT_LT(faceDistance(read[0].second, read[i].second), 0.1) << qPrintable(read[i].first);
    }
}
