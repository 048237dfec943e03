/*
 * Checks the descriptor network from two sides: the numbers it computes, and its loader's refusal
 * of an incomplete or altered model folder. The first test loads the shipped folder, feeds it
 * chips built in memory from a fixture picture and compares each result with stored values, so the
 * chip formulas and the JSON file have to change together. The second copies the graph and its
 * digest to a temporary folder, damages one or both copies and expects loading to fail with a
 * matching reason.
 */
#include "FaceDescriptorModel.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <Bundle.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <functional>

namespace {

// The three chips of tests/fixtures/recognition/descriptor-reference.json, in blue-green-red order.
std::vector<cv::Mat> referenceChips()
{
    const QImage astronaut = QImage(testsupport::fixturePath(QStringLiteral("faces/astronaut.png")))
                                 .convertToFormat(QImage::Format_RGB888);
    std::vector<cv::Mat> chips(3, cv::Mat(150, 150, CV_8UC3));
    // Filling a vector with one cv::Mat copies only its header, so all three elements start on the
    // same pixels. Without a buffer of its own for each, every chip would end up holding the
    // pattern written last.
    for (cv::Mat &chip : chips)
        chip = cv::Mat(150, 150, CV_8UC3);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 150; ++x) {
            const uchar *face = astronaut.constScanLine(40 + y) + 3 * (150 + x);
            // Mirrors the crop of columns 150 to 299: x = 0 reads column 299 and x = 149 reads
            // column 150.
            const uchar *mirrored = astronaut.constScanLine(40 + y) + 3 * (150 + 149 - x);
            // The added 512, a multiple of 256, keeps the third value from going negative without
            // changing its remainder: x = 0, y = 149 gives 469 % 256 = 213, where -43 % 256 would
            // stay -43 in C++.
            const int pattern[3] = {(3 * x + y) % 256, (x * y) % 256, (255 - 2 * y + x + 512) % 256};
            for (int k = 0; k < 3; ++k) {
                // k runs red, green, blue as QImage stores them, so 2 - k puts red last.
                chips[0].at<cv::Vec3b>(y, x)[2 - k] = face[k];
                chips[1].at<cv::Vec3b>(y, x)[2 - k] = mirrored[k];
                chips[2].at<cv::Vec3b>(y, x)[2 - k] = uchar(pattern[k]);
            }
        }
    return chips;
}

} // namespace

// The shipped graph against what the npm package's own code computes for the same chips under node: a layer in
// the wrong order, a scale left out or a weight read with the wrong layout moves the numbers far beyond this.
TEST(FaceDescriptorModel, ShippedGraphGivesThePackagesOwnDescriptors)
{
    QString error;
    const auto model = FaceDescriptorModel::load(FaceDescriptorModel::shippedFolder(), &error);
    ASSERT_TRUE(model) << qPrintable(error);
    QFile file(testsupport::fixturePath(QStringLiteral("recognition/descriptor-reference.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray expected = QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("descriptors")).toArray();
    const std::vector<cv::Mat> chips = referenceChips();
    ASSERT_EQ(expected.size(), qsizetype(chips.size()));
    for (size_t c = 0; c < chips.size(); ++c) {
        const auto descriptor = model->describe(chips[c]);
        ASSERT_TRUE(descriptor);
        const QJsonArray values = expected[qsizetype(c)].toArray();
        ASSERT_EQ(values.size(), FaceDescriptorModel::DescriptorSize);
        // Keeps the largest difference of the chip, so a mismatch is reported once and not for
        // each value.
        double worst = 0;
        for (int i = 0; i < FaceDescriptorModel::DescriptorSize; ++i)
            worst = std::max(worst, std::abs(double((*descriptor)[size_t(i)]) - values[i].toDouble()));
        EXPECT_LT(worst, 1e-4) << "chip " << c;
    }
    EXPECT_FALSE(model->describe(cv::Mat(100, 150, CV_8UC3))) << "a chip of another size";
}

// A graph that cannot be trusted is refused with its reason, never loaded and never a crash.
TEST(FaceDescriptorModel, RefusesMissingOrDamagedGraphs)
{
    const QString shipped = FaceDescriptorModel::shippedFolder();
    const QString graphName = QLatin1String(FaceDescriptorModel::GraphName);
    const QString digestName = QLatin1String(FaceDescriptorModel::DigestName);
    struct Case
    {
        const char *name;
        std::function<void(const QString &dir)> damage;
        const char *reason;
    };
    // QFile must be closed before it can be opened again for writing. A failed ASSERT leaves only
    // this lambda, and the case then carries on.
    const auto edit = [](const QString &path, const std::function<void(QByteArray &)> &change) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        change(bytes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    const Case cases[] = {
        {"graph missing", [&](const QString &dir) { QFile::remove(dir + "/" + graphName); }, "cannot be read"},
        {"digest missing", [&](const QString &dir) { QFile::remove(dir + "/" + digestName); }, "cannot be read"},
        {"digest garbled", [&](const QString &dir) { edit(dir + "/" + digestName, [](QByteArray &b) { b = "x"; }); },
         "does not hold"},
        {"graph truncated", [&](const QString &dir) { edit(dir + "/" + graphName, [](QByteArray &b) { b.chop(1000); }); },
         "bytes instead of"},
        {"one weight changed",
         [&](const QString &dir) { edit(dir + "/" + graphName, [](QByteArray &b) { b[b.size() / 2] = char(b[b.size() / 2] ^ 0x40); }); },
         "damaged"},
        {"not a graph, its digest made to match",
         [&](const QString &dir) {
             const QByteArray junk(5000, 'j');
             edit(dir + "/" + graphName, [&](QByteArray &b) { b = junk; });
             edit(dir + "/" + digestName, [&](QByteArray &b) {
                 // The digest holds the SHA-256 in hex, a space and the byte count. With both
                 // matching the junk, only reading it as a network can fail.
                 b = QCryptographicHash::hash(junk, QCryptographicHash::Sha256).toHex() + " 5000\n";
             });
         },
         "cannot be read as a network"},
    };
    for (const Case &c : cases) {
        // A new folder for each case keeps one damage from carrying into the next.
        const QString dir = testsupport::makeTempDir();
        for (const QString &name : {graphName, digestName})
            ASSERT_TRUE(QFile::copy(shipped + "/" + name, dir + "/" + name));
        c.damage(dir);
        QString error;
        EXPECT_FALSE(FaceDescriptorModel::load(dir, &error)) << c.name;
        // The reason shows which check refused the files, as a refusal alone could come from
        // another one.
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << c.name << ": " << qPrintable(error);
    }
}
