#include "MovieProbe.h"

#include <Compressor.h>
#include <DeviceExporter.h>
#include <TestSupport.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>

namespace {

// A frame as GL reads it back: the first rows are the bottom of the picture.
QByteArray bottomRedTopBlue()
{
    QByteArray frame(Compressor::kFrameBytes, '\0');
    for (int row = 0; row < Compressor::kHeight; ++row) {
        const bool bottomHalf = row < Compressor::kHeight / 2;
        for (int x = 0; x < Compressor::kWidth; ++x) {
            char *pixel = frame.data() + (row * Compressor::kWidth + x) * 4;
            pixel[0] = bottomHalf ? char(230) : char(20);
            pixel[1] = char(20);
            pixel[2] = bottomHalf ? char(20) : char(230);
            pixel[3] = char(255);
        }
    }
    return frame;
}

// Checks what every movie of the renderer must be and answers the stream's description.
void expectRendererMovie(const QJsonObject &probe, int frames)
{
    const QJsonObject stream = probe.value(QStringLiteral("streams")).toArray().first().toObject();
    EXPECT_EQ(stream.value(QStringLiteral("codec_name")).toString(), QStringLiteral("h264"));
    EXPECT_TRUE(stream.value(QStringLiteral("profile")).toString().contains(QStringLiteral("Baseline")));
    EXPECT_EQ(stream.value(QStringLiteral("width")).toInt(), 640);
    EXPECT_EQ(stream.value(QStringLiteral("height")).toInt(), 480);
    EXPECT_EQ(stream.value(QStringLiteral("time_base")).toString(), QStringLiteral("1/600"));
    EXPECT_EQ(stream.value(QStringLiteral("avg_frame_rate")).toString(), QStringLiteral("30/1"));
    EXPECT_EQ(stream.value(QStringLiteral("has_b_frames")).toInt(), 0);
    const QJsonArray packets = probe.value(QStringLiteral("packets")).toArray();
    ASSERT_EQ(packets.size(), frames);
    int lastKey = -1000;
    for (int i = 0; i < packets.size(); ++i) {
        const QJsonObject packet = packets[i].toObject();
        EXPECT_EQ(packet.value(QStringLiteral("duration")).toInt(), 20) << i;
        EXPECT_EQ(packet.value(QStringLiteral("pts")).toInt(), packet.value(QStringLiteral("dts")).toInt()) << i;
        if (packet.value(QStringLiteral("flags")).toString().startsWith(QLatin1Char('K'))) {
            EXPECT_TRUE(i == 0 || i - lastKey <= 150) << i;
            lastKey = i;
        }
        EXPECT_LE(i - lastKey, 150) << i;
    }
}

} // namespace

TEST(Compressor, DataRatesAndDecodeDurations)
{
    EXPECT_EQ(Compressor::averageDataRateForDevice(0), 187500);
    EXPECT_EQ(Compressor::averageDataRateForDevice(1), 625000);
    EXPECT_EQ(Compressor::averageDataRateForDevice(2), 0);
    EXPECT_EQ(Compressor::decodeDuration(0, 600), 20);
    EXPECT_EQ(Compressor::decodeDuration(0, 90000), 3000);
    EXPECT_EQ(Compressor::decodeDuration(33, 600), 33);
}

// Frames go in as the read-back gives them; the movie holds them upright, with the QuickTime timing, and
// the device export copies the stream into an M4V file and removes the rendered movie only then.
TEST(Compressor, WritesUprightFramesWithTheMovieTimingAndExportsForADevice)
{
    const QString folder = testsupport::makeTempDir();
    const QString movie = folder + QStringLiteral("/pass1.mov");
    const QByteArray frame = bottomRedTopBlue();
    Compressor compressor;
    QString error;
    ASSERT_TRUE(compressor.setUpOutputMovie(movie, Compressor::averageDataRateForDevice(1), &error))
        << qPrintable(error);
    for (int i = 0; i < 301; ++i)
        ASSERT_TRUE(compressor.compressFrame(reinterpret_cast<const unsigned char *>(frame.constData())));
    ASSERT_TRUE(compressor.finishOutputMovie(&error)) << qPrintable(error);

    const QJsonObject probe = movieprobe::probe(movie);
    expectRendererMovie(probe, 301);
    EXPECT_EQ(movieprobe::majorBrand(probe), QStringLiteral("qt  "));
    const QImage upright = movieprobe::frame(movie, 0);
    ASSERT_FALSE(upright.isNull());
    for (int y : {5, 200, 470}) {
        const QColor pixel = upright.pixelColor(320, y);
        if (y < 240)
            EXPECT_GT(pixel.blue(), pixel.red() + 100) << y;
        else
            EXPECT_GT(pixel.red(), pixel.blue() + 100) << y;
    }

    const QString exported = folder + QStringLiteral("/movie.m4v");
    ASSERT_TRUE(DeviceExporter::exportMovie(movie, exported, &error)) << qPrintable(error);
    EXPECT_FALSE(QFile::exists(movie));
    const QJsonObject m4v = movieprobe::probe(exported);
    expectRendererMovie(m4v, 301);
    EXPECT_EQ(movieprobe::majorBrand(m4v), QStringLiteral("M4V "));
}

// An export that cannot be made leaves the rendered movie where it was and nothing at the destination.
TEST(Compressor, AFailedExportKeepsTheRenderedMovie)
{
    const QString folder = testsupport::makeTempDir();
    const QString source = folder + QStringLiteral("/not-a-movie.mov");
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is not a movie");
    file.close();
    QString error;
    EXPECT_FALSE(DeviceExporter::exportMovie(source, folder + QStringLiteral("/out.m4v"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFile::exists(source));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/out.m4v")));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// The encoder writes on a thread of its own: a movie that can no longer be written fails the frames that follow
// and the finish, with the reason, and no partial movie stays behind.
TEST(Compressor, AMovieThatCannotBeWrittenFailsTheFollowingFrames)
{
    const QString folder = testsupport::makeTempDir();
    const QString movie = folder + QStringLiteral("/pass1.mov");
    // Noise, which the encoder cannot make small.
    QByteArray frame(Compressor::kFrameBytes, '\0');
    quint32 seed = 1;
    for (char &byte : frame)
        byte = char((seed = seed * 1664525 + 1013904223) >> 24);
    // Files of this process may grow to 64 KB only; a longer write fails instead of raising a signal.
    rlimit previous {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    Compressor compressor;
    QString error;
    bool refused = false;
    if (compressor.setUpOutputMovie(movie, Compressor::averageDataRateForDevice(1), &error)) {
        for (int i = 0; i < 600 && !refused; ++i)
            refused = !compressor.compressFrame(reinterpret_cast<const unsigned char *>(frame.constData()));
        EXPECT_FALSE(compressor.finishOutputMovie(&error));
    }
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_TRUE(refused) << "the encoder's failure reaches the frames that follow it";
    EXPECT_TRUE(error.contains(QLatin1String("cannot write the movie"))) << qPrintable(error);
    EXPECT_FALSE(QFile::exists(movie));
}
