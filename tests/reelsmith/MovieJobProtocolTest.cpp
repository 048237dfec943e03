#include <MovieJobProtocol.h>
#include <ReelsmithController.h>

#include <gtest/gtest.h>

using namespace MovieJobProtocol;

TEST(MovieJobProtocol, DurationTexts)
{
    const std::pair<quint32, const char *> cases[] = {
        {0, "00:00:00:00"},    {59, "00:00:00:59"},    {90, "00:00:01:30"},
        {3661, "00:01:01:01"}, {90061, "01:01:01:01"}, {100 * 86400, "100:00:00:00"},
    };
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(timeStringWithSeconds(seconds), QString::fromLatin1(text)) << seconds;
    EXPECT_EQ(playTime(3600), QStringLiteral("00:00:02:00"));
}

TEST(MovieJobProtocol, EncodeTimeEstimate)
{
    EXPECT_EQ(estimatedEncodeTime(std::vector<float>(10, 50.0f), 600, 0), QStringLiteral("00:00:00:00"));
    // Only the last eleven frames count: 50 ms each, 300 frames left, the mean over 100 → 150 s.
    std::vector<float> times(5, 900.0f);
    times.insert(times.end(), 11, 50.0f);
    EXPECT_EQ(estimatedEncodeTime(times, 316, 16), QStringLiteral("00:00:02:30"));
    // More frames encoded than estimated: nothing is left, not a wrapped-around count.
    EXPECT_EQ(estimatedEncodeTime(times, 100, 120), QStringLiteral("00:00:00:00"));
}

TEST(MovieJobProtocol, FrameEstimates)
{
    Slideshow single;
    single.setDisplayLength(5.0f);
    single.setTransitionLength(2.0f);
    EXPECT_EQ(estimatedTotalFrames(single, 10), 2100u);
    EXPECT_EQ(estimatedTotalFrames(single, 0), 0u);
    for (int type : {1, 2}) {
        Slideshow moving;
        moving.setSlideshowDisplayType(type);
        EXPECT_EQ(estimatedTotalFrames(moving, 3), 3600u);
    }
}

// A job travels as typed values; a present key of the wrong type, or a device or display type that
// nothing knows, refuses the job; absent keys take the defaults.
TEST(MovieJobProtocol, JobFieldsAreTypeChecked)
{
    MovieJob job;
    job.filename = QStringLiteral("/home/u/movie.m4v");
    job.slideshow = std::make_shared<Slideshow>();
    job.slideshow->setSlideshowDisplayType(3);
    job.photoFilenames = {QStringLiteral("/home/u/a.jpg"), QStringLiteral("/home/u/b.jpg")};
    job.photoTurns = {0, 90};
    job.device = 1;
    job.showPreviewWindow = true;
    QString error;
    const auto back = jobFromUserInfo(jobUserInfo(job), &error);
    ASSERT_TRUE(back) << qPrintable(error);
    EXPECT_EQ(back->filename, job.filename);
    EXPECT_EQ(back->photoFilenames, job.photoFilenames);
    EXPECT_EQ(back->photoTurns, job.photoTurns);
    EXPECT_EQ(back->device, 1);
    EXPECT_TRUE(back->showPreviewWindow);
    EXPECT_EQ(back->slideshow->slideshowDisplayType(), 3);

    const auto minimal = jobFromUserInfo({{FilenameKey, job.filename}}, &error);
    ASSERT_TRUE(minimal);
    EXPECT_EQ(minimal->device, 0);
    EXPECT_FALSE(minimal->showPreviewWindow);
    EXPECT_TRUE(minimal->photoFilenames.isEmpty());

    const std::pair<QString, QVariant> wrong[] = {
        {FilenameKey, 42},
        {FilenameKey, QString()},
        {SlideshowKey, QStringLiteral("Default")},
        {PhotoFilenamesKey, QStringLiteral("/home/u/a.jpg")},
        {PhotoFilenamesKey, QVariantList {QStringLiteral("/a.jpg"), 7}},
        {PhotoTurnsKey, QVariantList {90}}, // not one for each picture
        {PhotoTurnsKey, QVariantList {0, 45}},
        {PhotoTurnsKey, QStringLiteral("90")},
        {DeviceKey, QStringLiteral("1")},
        {DeviceKey, 1.5},
        {DeviceKey, 3},
        {ShowPreviewWindowKey, 1},
    };
    for (const auto &[key, value] : wrong) {
        QVariantMap info = jobUserInfo(job);
        info.insert(key, value);
        error.clear();
        EXPECT_FALSE(jobFromUserInfo(info, &error)) << qPrintable(key);
        EXPECT_FALSE(error.isEmpty()) << qPrintable(key);
    }
    // A display type that is none is refused under the number that was sent, not one it wrapped round to.
    for (const auto &[type, shown] : {std::pair {QVariant(9), "9"}, std::pair {QVariant(1e10), "10000000000"},
                                      std::pair {QVariant(-1e10), "-10000000000"}, std::pair {QVariant(-1), "-1"}}) {
        QVariantMap info = jobUserInfo(job);
        info.insert(SlideshowKey, QVariantMap {{QStringLiteral("DisplayType"), type}});
        error.clear();
        EXPECT_FALSE(jobFromUserInfo(info, &error)) << shown;
        EXPECT_EQ(error, QStringLiteral("the display type %1 is not known").arg(QLatin1String(shown)));
    }
    EXPECT_FALSE(jobFromUserInfo({}, &error));
}

// A job's lengths are held within their bounds, and a job whose movie would play longer than a movie may
// is refused with a message that says so.
TEST(MovieJobProtocol, JobsOfEndlessMoviesAreRefused)
{
    const auto jobOf = [](int pictures, double displayLength, int type = 0) {
        QStringList paths;
        for (int i = 0; i < pictures; ++i)
            paths.append(QStringLiteral("/home/u/%1.jpg").arg(i));
        return QVariantMap {{FilenameKey, QStringLiteral("/home/u/movie.mov")},
                            {PhotoFilenamesKey, paths},
                            {SlideshowKey,
                             QVariantMap {{QStringLiteral("DisplayType"), type},
                                          {QStringLiteral("DisplayLength"), displayLength},
                                          {QStringLiteral("TransitionLength"), 1.0}}}};
    };
    QString error;
    const auto one = jobFromUserInfo(jobOf(1, 1e300), &error);
    ASSERT_TRUE(one) << qPrintable(error);
    EXPECT_FLOAT_EQ(one->slideshow->displayLength(), Slideshow::kMaximumDisplayLength);
    EXPECT_EQ(estimatedTotalFrames(*one->slideshow, 1), quint32((3600 + 1) * 30));
    // 24 hours exactly is made; a frame more is not, nor many pictures at the longest length.
    EXPECT_TRUE(jobFromUserInfo(jobOf(8640, 9.0), &error)) << qPrintable(error);
    EXPECT_TRUE(jobFromUserInfo(jobOf(20000, 1e300, 2), &error)) << "a moving display plays for two minutes";
    for (const auto &[pictures, length] : {std::pair {8641, 9.0}, std::pair {100, 1e300}, std::pair {100000, 7.0}}) {
        error.clear();
        EXPECT_FALSE(jobFromUserInfo(jobOf(pictures, length), &error)) << pictures;
        EXPECT_TRUE(error.contains(QStringLiteral("longer than the 24 hours a movie may last"))) << qPrintable(error);
    }
}

TEST(MovieJobProtocol, StatusFieldsAreTypeChecked)
{
    MovieStatus status;
    status.filename = QStringLiteral("/home/u/movie.mov");
    status.numberOfPhotos = 4;
    status.framesEncoded = 150;
    status.estimatedTotalFrames = 600;
    status.playTime = playTime(600);
    status.estimatedEncodeTime = timeStringWithSeconds(3);
    status.encodeStatus = 0;
    const auto back = statusFromUserInfo(statusUserInfo(status));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->framesEncoded, 150u);
    EXPECT_EQ(back->playTime, QStringLiteral("00:00:00:20"));
    for (const auto &[key, value] :
         std::initializer_list<std::pair<QString, QVariant>> {{FramesEncodedKey, -1},
                                                              {EncodeStatusKey, QStringLiteral("0")},
                                                              {PlayTimeKey, 20},
                                                              {FilenameKey, QVariant()}}) {
        QVariantMap info = statusUserInfo(status);
        if (value.isValid())
            info.insert(key, value);
        else
            info.remove(key);
        EXPECT_FALSE(statusFromUserInfo(info)) << qPrintable(key);
    }
}

// The end test of one frame step: moving types end on movie time (3601 frames of 1/30 s reach 120 s),
// the others when every picture was shown, and never later than a bound.
TEST(MovieJobProtocol, RendererEndTests)
{
    float cumulative = 0;
    quint32 frames = 0;
    while (!ReelsmithController::slideshowEnded(1, 0, 3, cumulative, frames, 3600)) {
        cumulative += ReelsmithController::kUpdateFreq;
        ++frames;
    }
    EXPECT_EQ(frames, 3601u);
    EXPECT_FALSE(ReelsmithController::slideshowEnded(0, 2, 3, 0, 10, 180));
    EXPECT_TRUE(ReelsmithController::slideshowEnded(0, 3, 3, 0, 10, 180));
    EXPECT_TRUE(ReelsmithController::slideshowEnded(3, 0, 3, 0, 660, 180));
    EXPECT_FALSE(ReelsmithController::slideshowEnded(3, 0, 3, 0, 659, 180));
}
