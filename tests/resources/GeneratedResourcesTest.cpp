// The generated artwork and sounds against the table of names in resources/generator/README.md: every
// name resolves through the bundle to a file of the documented size and form.
#include <Bundle.h>
#include <TestSupport.h>

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// One row of the name table, kept as the text of its first three columns; the checks further down
// take the numbers they need out of that text.
struct Row
{
    QString name;
    QString size; // "W x H" or "sound"
    // Free wording: expectFramesTile and expectHitMask each search it for their own phrase and
    // skip a row that lacks it.
    QString layout;
};

// An unreadable file gives an empty list, which the test's first assertion turns into a failure;
// without that the loop over the rows would pass having looked at nothing.
std::vector<Row> readmeRows()
{
    QFile file(testsupport::sourceRoot() + QStringLiteral("/resources/generator/README.md"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Only a line whose first column is a name in backquotes matches, so headings and rulers
    // without them drop out. Padding inside the second and third columns is captured too, hence
    // the trimming below.
    static const QRegularExpression row(QStringLiteral(R"(^\| `([^`]+)` \| ([^|]+) \| ([^|]+) \|)"));
    std::vector<Row> rows;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const auto m = row.match(line);
        if (m.hasMatch())
            rows.push_back({m.captured(1), m.captured(2).trimmed(), m.captured(3).trimmed()});
    }
    return rows;
}

// The frames a strip's layout names ("4 frames of 30 x 25") must tile the image exactly.
void expectFramesTile(const Row &row, const QImage &image)
{
    static const QRegularExpression frames(QStringLiteral(R"((\d+) frames of (\d+) x (\d+))"));
    const auto m = frames.match(row.layout);
    if (!m.hasMatch())
        return;
    // The frames lie side by side in a single row: 4 frames of 30 x 25 need a width of 120 and a
    // height of 25.
    EXPECT_EQ(image.width(), m.captured(1).toInt() * m.captured(2).toInt()) << row.name.toStdString();
    EXPECT_EQ(image.height(), m.captured(3).toInt()) << row.name.toStdString();
}

// A hit mask is read back pixel by pixel: every pixel is either clear or exactly the opaque blue.
void expectHitMask(const Row &row, const QImage &image)
{
    static const QRegularExpression mask(QStringLiteral(R"(opaque blue (\d+))"));
    const auto m = mask.match(row.layout);
    if (!m.hasMatch())
        return;
    const QRgb blue = qRgba(0, 0, m.captured(1).toInt(), 255);
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    // The centre has to belong to the mask, so one that came out wholly clear fails here, though
    // the loop below would accept it.
    EXPECT_EQ(argb.pixel(argb.width() / 2, argb.height() / 2), blue) << row.name.toStdString();
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            // A failed assertion returns from this helper alone: the first wrong pixel ends the
            // check of this mask, and the test goes on with the next row.
            const QRgb px = argb.pixel(x, y);
            ASSERT_TRUE(qAlpha(px) == 0 || px == blue) << row.name.toStdString() << " at " << x << "," << y;
        }
}

struct Wave
{
    QString error;
    int channels = 0, bits = 0, sampleRate = 0;
    std::vector<qint16> samples;
};

Wave failed(const char *why)
{
    Wave wave;
    wave.error = QString::fromLatin1(why);
    return wave;
}

// A RIFF/WAVE file read chunk by chunk.
Wave readWave(const QString &path)
{
    Wave wave;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failed("cannot open");
    const QByteArray b = file.readAll();
    // The header takes 12 bytes: RIFF, a length that is not looked at, and WAVE.
    if (b.size() < 12 || !b.startsWith("RIFF") || b.mid(8, 4) != "WAVE")
        return failed("not RIFF/WAVE");
    bool pcm = false;
    for (qsizetype at = 12; at + 8 <= b.size();) {
        const QByteArray id = b.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(b.constData() + at + 4);
        // Tested before anything in the chunk is read, since the size comes from the file itself.
        if (at + 8 + qsizetype(size) > b.size())
            return failed("chunk runs past the end");
        const char *data = b.constData() + at + 8;
        // Offsets within the chunk: format tag at 0 (1 is PCM), channels at 2, sample rate at 4,
        // bits per sample at 14.
        if (id == "fmt " && size >= 16) {
            pcm = qFromLittleEndian<quint16>(data) == 1;
            wave.channels = qFromLittleEndian<quint16>(data + 2);
            wave.sampleRate = int(qFromLittleEndian<quint32>(data + 4));
            wave.bits = qFromLittleEndian<quint16>(data + 14);
        } else if (id == "data") {
            // Samples are taken as 16-bit whatever the fmt chunk says, so they hold good only for
            // a bits value of 16, which the test expects. An odd last byte is left out.
            for (quint32 i = 0; i + 1 < size; i += 2)
                wave.samples.push_back(qFromLittleEndian<qint16>(data + i));
        }
        // Chunks are padded to an even length: after one of 5 bytes, the next begins 8 + 5 + 1 =
        // 14 bytes on.
        at += 8 + size + (size & 1);
    }
    // Asked after the loop, so that a file with no fmt chunk at all is refused as well.
    if (!pcm)
        wave.error = QStringLiteral("not PCM");
    return wave;
}

TEST(GeneratedResources, EveryDocumentedNameResolvesToAResourceOfItsSize)
{
    const std::vector<Row> rows = readmeRows();
    ASSERT_FALSE(rows.empty()) << "no table rows found in resources/generator/README.md";
    const platform::Bundle &bundle = platform::Bundle::mainBundle();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        if (row.size == QLatin1String("sound")) {
            const QString path = bundle.pathForSoundResource(row.name);
            ASSERT_TRUE(path.endsWith(QLatin1String(".wav"))) << path.toStdString();
            const Wave wave = readWave(path);
            ASSERT_TRUE(wave.error.isEmpty()) << wave.error.toStdString();
            EXPECT_EQ(wave.bits, 16);
            EXPECT_EQ(wave.channels, 1);
            ASSERT_GT(wave.sampleRate, 0);
            // With one channel each sample is a moment of its own: 4410 samples at 44100 Hz last
            // 0.1 seconds.
            const double seconds = double(wave.samples.size()) / wave.sampleRate;
            EXPECT_GE(seconds, 0.01);
            EXPECT_LT(seconds, 1.0);
            int peak = 0;
            for (qint16 s : wave.samples)
                peak = std::max(peak, std::abs(int(s)));
            EXPECT_GT(peak, 8000) << "too quiet";
            continue;
        }
        const QImage image(bundle.pathForImageResource(row.name));
        ASSERT_FALSE(image.isNull()) << "no image";
        // The two texts are compared as they stand, so the table must write a size with single
        // blanks around the x.
        EXPECT_EQ(QStringLiteral("%1 x %2").arg(image.width()).arg(image.height()).toStdString(),
                  row.size.toStdString());
        expectFramesTile(row, image);
        expectHitMask(row, image);
    }
}

} // namespace
