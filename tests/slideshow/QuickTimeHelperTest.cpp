#include "TestSupport.h"

#include <LibraryFolders.h>
#include <ManualClock.h>
#include <MovieJobProtocol.h>
#include <ObjectManager.h>
#include <Photo.h>
#include <QuickTimeHelper.h>
#include <Slideshow.h>
#include <UserDefaults.h>
#include <Workspace.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

using namespace MovieJobProtocol;
using platform::DistributedNotification;
using platform::DistributedNotificationCenter;

namespace quicktime_helper_test {

// Test processes share the session bus: each talks on a channel of its own.
QString busScope()
{
    return QStringLiteral("test%1").arg(QCoreApplication::applicationPid());
}

// A renderer that only speaks the protocol: it records what the program posts and answers when told to.
class FakeRenderer
{
public:
    FakeRenderer()
        : m_center(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-renderer")),
                   busScope())
    {
        m_center.addObserver(ProgramSender, [this](const DistributedNotification &notice) { heard.push_back(notice); });
    }
    void post(const QString &name, const QVariantMap &info = {})
    {
        m_center.postNotification(name, RendererSender, info);
    }
    int count(const QString &name) const
    {
        return int(std::count_if(heard.begin(), heard.end(), [&](const auto &n) { return n.name == name; }));
    }
    QStringList names() const
    {
        QStringList list;
        for (const auto &notice : heard)
            list << notice.name;
        return list;
    }

    std::vector<DistributedNotification> heard;

private:
    DistributedNotificationCenter m_center;
};

// Lets the bus deliver: turns the event loop until the condition holds (or, without one, for a moment).
bool settle(const std::function<bool()> &condition = {}, int limitMs = 10000)
{
    QElapsedTimer elapsed;
    elapsed.start();
    const int limit = condition ? limitMs : 150;
    while (elapsed.elapsed() < limit) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (condition && condition())
            return true;
    }
    return !condition || condition();
}

// A folder the movies can be written to, made once.
const QString &moviesFolder()
{
    static const QString folder = testsupport::makeTempDir(QStringLiteral("movies"));
    return folder;
}

QString moviePath(const char *name)
{
    return moviesFolder() + u'/' + QLatin1String(name);
}

QVariantMap status(quint32 encoded, quint32 total, quint32 state, const QString &filename = moviePath("holiday.m4v"))
{
    MovieStatus s;
    s.filename = filename;
    s.numberOfPhotos = 12;
    s.framesEncoded = encoded;
    s.estimatedTotalFrames = total;
    s.playTime = playTime(total);
    s.estimatedEncodeTime = timeStringWithSeconds(42);
    s.encodeStatus = state;
    return statusUserInfo(s);
}

class MovieExport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::UserDefaults::standardUserDefaults().setInteger(1, QStringLiteral("KXSavedSlideshowDevice"));
        record.setSlideshowDisplayType(2);
    }

    platform::ManualClock clock;
    platform::ManualClock::Installer installer {clock};
    DistributedNotificationCenter programCenter {
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("program")), busScope()};
    FakeRenderer renderer;
    Slideshow record;
    const QStringList photos = {QStringLiteral("/home/u/a.jpg"), QStringLiteral("/home/u/b.jpg")};
};

// With the renderer running: one question, the job right after the answer, and never a second job
// however many answers come; done and processing-done close the window.
TEST_F(MovieExport, SendsTheJobOnceToARunningRenderer)
{
    QuickTimeHelper helper(programCenter, QStringLiteral("/nonexistent/Reelsmith"));
    helper.encodeSlideshowToFile(moviePath("holiday.m4v"), record, photos);
    ASSERT_TRUE(settle([&] { return renderer.count(AreYouAlive) == 1; }));
    renderer.post(Available);
    ASSERT_TRUE(settle([&] { return renderer.count(ProcessImages) == 1; }));
    // A late answer to the same question sends nothing more.
    renderer.post(Available);
    clock.advance(10.0);
    settle();
    EXPECT_EQ(renderer.names(), (QStringList {AreYouAlive, NotificationInterval, ProcessImages}));
    EXPECT_EQ(helper.launchCount(), 0);
    EXPECT_EQ(renderer.heard[1].userInfo.value(IntervalKey), QVariant(0.5));
    QString error;
    const auto job = jobFromUserInfo(renderer.heard[2].userInfo, &error);
    ASSERT_TRUE(job) << qPrintable(error);
    EXPECT_EQ(job->filename, moviePath("holiday.m4v"));
    EXPECT_EQ(job->photoFilenames, photos);
    EXPECT_EQ(job->device, 1);
    EXPECT_FALSE(job->showPreviewWindow);
    EXPECT_EQ(job->slideshow->slideshowDisplayType(), 2);

    // Without a notification service the notice goes nowhere, quietly.
    renderer.post(QuickTimeDone);
    settle();
    EXPECT_TRUE(helper.qtProgWindow()->isVisible());
    renderer.post(ProcessingDone);
    // The window stays, saying where the movie is, until the user closes it.
    ASSERT_TRUE(settle([&] { return !helper.locationField()->text().isEmpty(); }));
    EXPECT_TRUE(helper.qtProgWindow()->isVisible());
    helper.cancelButton()->click();
    EXPECT_FALSE(helper.qtProgWindow()->isVisible());
}

// Without an answer the renderer is started 3 s after the question and asked again 1 s later, a bounded
// number of times; then the window says so. A missing renderer program is said at the first time-out.
TEST_F(MovieExport, StartsASilentRendererABoundedNumberOfTimes)
{
    QuickTimeHelper helper(programCenter, QStringLiteral("/bin/true"));
    helper.encodeSlideshowToFile(moviePath("holiday.mov"), record, photos);
    ASSERT_TRUE(settle([&] { return renderer.count(AreYouAlive) == 1; }));
    clock.advance(2.5);
    EXPECT_EQ(helper.launchCount(), 0);
    clock.advance(0.5);
    EXPECT_EQ(helper.launchCount(), 1);
    clock.advance(0.5);
    settle();
    EXPECT_EQ(renderer.count(AreYouAlive), 1);
    clock.advance(0.5);
    ASSERT_TRUE(settle([&] { return renderer.count(AreYouAlive) == 2; }));
    for (int i = 0; i < 20; ++i) {
        clock.advance(1.0);
        settle([] { return false; }, 20);
    }
    EXPECT_EQ(helper.launchCount(), QuickTimeHelper::kMaximumLaunches);
    EXPECT_EQ(renderer.count(AreYouAlive), QuickTimeHelper::kMaximumLaunches + 1);
    EXPECT_FALSE(helper.messageField()->text().isEmpty());
    EXPECT_EQ(renderer.count(ProcessImages), 0);

    QuickTimeHelper missing(programCenter, QStringLiteral("/nonexistent/Reelsmith"));
    missing.encodeSlideshowToFile(moviePath("holiday.mov"), record, photos);
    clock.advance(3.0);
    EXPECT_EQ(missing.launchCount(), 0);
    EXPECT_TRUE(missing.messageField()->text().contains(QStringLiteral("missing")));
    // The message stays until the user closes the window.
    EXPECT_TRUE(missing.qtProgWindow()->isVisible());
    missing.cancelButton()->click();
    EXPECT_FALSE(missing.qtProgWindow()->isVisible());
}

// A job of thousands of photos at long paths reaches the renderer whole; one larger than the bus carries ends the
// export at once, saying why, rather than leave the window waiting for a renderer that was never given the job.
TEST_F(MovieExport, AJobOfAnySizeIsHandedOverOrTheExportEndsWithTheReason)
{
    QStringList many;
    const QString folder = QStringLiteral("/home/u/") + QString(240, u'p');
    for (int i = 0; i < 8000; ++i)
        many << folder + QStringLiteral("/photo-%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
    QuickTimeHelper helper(programCenter, QStringLiteral("/nonexistent/Reelsmith"));
    QStringList outcomes;
    QObject::connect(&helper, &QuickTimeHelper::movieFinished,
                     [&](bool written, const QString &, const QString &message) {
                         outcomes << (written ? QStringLiteral("written") : message);
                     });
    helper.encodeSlideshowToFile(moviePath("large.m4v"), record, many);
    ASSERT_TRUE(settle([&] { return renderer.count(AreYouAlive) == 1; }));
    renderer.post(Available);
    ASSERT_TRUE(settle([&] { return renderer.count(ProcessImages) == 1; }));
    QString error;
    const auto job = jobFromUserInfo(renderer.heard.back().userInfo, &error);
    ASSERT_TRUE(job) << qPrintable(error);
    EXPECT_EQ(job->photoFilenames, many);

    programCenter.setMaximumTransferBytesForTesting(1 << 20);
    helper.encodeSlideshowToFile(moviePath("larger.m4v"), record, many);
    ASSERT_TRUE(settle([&] { return renderer.count(AreYouAlive) == 2; }));
    renderer.post(Available);
    ASSERT_TRUE(settle([&] { return !outcomes.isEmpty(); }));
    const QString said = helper.messageField()->text();
    EXPECT_TRUE(said.startsWith(QStringLiteral("The movie was not made: it could not be handed to the movie renderer "
                                               "(it is 2.")))
        << qPrintable(said);
    EXPECT_TRUE(said.endsWith(QStringLiteral(", more than the 1.0 MB a notice carries)."))) << qPrintable(said);
    EXPECT_EQ(outcomes, QStringList {said});
    EXPECT_FALSE(helper.waitingForRenderer());
    EXPECT_EQ(helper.cancelButton()->text(), QStringLiteral("Close"));
    clock.advance(30.0);
    settle();
    EXPECT_EQ(renderer.count(ProcessImages), 1);
    EXPECT_EQ(helper.launchCount(), 0);
    helper.cancelButton()->click();
    EXPECT_FALSE(helper.qtProgWindow()->isVisible());
}

// A job that the renderer refuses is reported in the window, which stays open after the renderer ends.
TEST_F(MovieExport, ReportsARefusedJob)
{
    QuickTimeHelper helper(programCenter, QStringLiteral("/nonexistent/Reelsmith"));
    helper.encodeSlideshowToFile(moviePath("refused.mov"), record, photos);
    ASSERT_TRUE(settle([&] { return renderer.count(AreYouAlive) == 1; }));
    renderer.post(Available);
    ASSERT_TRUE(settle([&] { return renderer.count(ProcessImages) == 1; }));
    renderer.post(JobFailed,
                  {{FilenameKey, moviePath("refused.mov")},
                   {ErrorKey, QStringLiteral("the movie path is outside the user's folders")}});
    renderer.post(JobFailed, {{ErrorKey, 5}});
    renderer.post(ProcessingDone);
    settle();
    EXPECT_TRUE(helper.messageField()->text().contains(QStringLiteral("outside the user's folders")));
    EXPECT_TRUE(helper.qtProgWindow()->isVisible());
    helper.cancelButton()->click();
    EXPECT_FALSE(helper.qtProgWindow()->isVisible());
}

// Cancel while waiting for the renderer closes at once and stops asking; once the job is out it asks the
// renderer to stop and the window stays until the renderer says it is done.
TEST_F(MovieExport, CancelsWhileWaitingAndAfterTheJobWasSent)
{
    QuickTimeHelper helper(programCenter, QStringLiteral("/nonexistent/Reelsmith"));
    helper.encodeSlideshowToFile(moviePath("a.mov"), record, photos);
    helper.cancelButton()->click();
    EXPECT_FALSE(helper.qtProgWindow()->isVisible());
    clock.advance(10.0);
    settle();
    EXPECT_EQ(renderer.names(), QStringList {AreYouAlive});

    helper.showAndReset();
    helper.encodeSlideshowToFile(moviePath("b.mov"), record, photos);
    ASSERT_TRUE(settle([&] { return renderer.count(AreYouAlive) == 2; }));
    renderer.post(Available);
    ASSERT_TRUE(settle([&] { return renderer.count(ProcessImages) == 1; }));
    helper.cancelButton()->click();
    ASSERT_TRUE(settle([&] { return renderer.count(Cancel) == 1; }));
    EXPECT_TRUE(helper.qtProgWindow()->isVisible());
    renderer.post(ProcessingDone);
    ASSERT_TRUE(settle([&] { return !helper.qtProgWindow()->isVisible(); }));
}

// The window gives lengths as a person reads them, from the seconds it counts and from the renderer's duration texts.
TEST(MovieExportLength, IsWrittenAsMinutesAndSecondsWithHoursFromAnHourOn)
{
    const std::pair<quint64, const char *> seconds[] = {
        {0, "0:00"}, {5, "0:05"}, {59, "0:59"}, {90, "1:30"}, {3599, "59:59"}, {3661, "1:01:01"}, {90061, "25:01:01"},
    };
    for (const auto &[value, text] : seconds)
        EXPECT_EQ(QuickTimeHelper::lengthText(value), QLatin1String(text)) << value;
    const std::pair<const char *, const char *> texts[] = {
        {"00:00:01:30", "1:30"},
        {"01:01:01:01", "25:01:01"},
        {"soon", "soon"},
        {"00:00:x:01", "00:00:x:01"},
    };
    for (const auto &[duration, text] : texts)
        EXPECT_EQ(QuickTimeHelper::lengthText(QLatin1String(duration)), QLatin1String(text)) << duration;
}

// The status drives the fields and the bar; a status with wrong types is refused; a new export resets.
TEST_F(MovieExport, ShowsTheRenderersStatus)
{
    QuickTimeHelper helper(programCenter, QStringLiteral("/nonexistent/Reelsmith"));
    helper.encodeSlideshowToFile(moviePath("holiday.m4v"), record, photos);
    ASSERT_TRUE(settle([&] { return renderer.count(AreYouAlive) == 1; }));
    QProgressBar *bar = helper.qtProgress();

    struct Step
    {
        QVariantMap status;
        bool indeterminate;
        int value; // of 1000, when determinate
        const char *timeLeft;
    };
    const Step steps[] = {
        {status(150, 600, Rendering), false, 250, "0:42"}, {status(0, 0, Rendering), false, 0, "0:42"},
        {status(600, 600, Finishing), true, 0, "0:00"},    {status(600, 600, Exporting), true, 0, "0:42"},
        {status(600, 600, Done), false, 1000, "0:00"},     {status(600, 600, Done), false, 1000, "0:00"},
        {status(600, 600, 7), false, 1000, "0:42"},
    };
    int index = 0;
    for (const Step &step : steps) {
        renderer.post(StatusReport, step.status);
        ASSERT_TRUE(settle([&] {
            // The bar too: a step may leave the texts as the step before left them.
            return helper.encodeTimeRemaining()->text() == QLatin1String(step.timeLeft)
                && helper.progressIsIndeterminate() == step.indeterminate
                && (step.indeterminate || bar->value() == step.value);
        })) << index;
        if (!step.indeterminate) {
            EXPECT_EQ(bar->value(), step.value) << index;
        }
        ++index;
    }
    EXPECT_EQ(helper.saveFilename()->text(), QStringLiteral("holiday.m4v"));
    EXPECT_EQ(helper.savePath()->text(), moviesFolder());
    EXPECT_EQ(helper.numPhotos()->text(), QStringLiteral("12"));
    EXPECT_EQ(helper.playLength()->text(), QStringLiteral("0:20"));

    QVariantMap wrong = status(300, 600, Rendering);
    wrong.insert(FramesEncodedKey, QStringLiteral("300"));
    renderer.post(StatusReport, wrong);
    settle();
    EXPECT_EQ(bar->value(), 1000);

    helper.showAndReset();
    EXPECT_EQ(helper.saveFilename()->text(), QString());
    EXPECT_EQ(helper.numPhotos()->text(), QStringLiteral("0"));
    EXPECT_EQ(helper.playLength()->text(), QStringLiteral("0:00"));
    EXPECT_EQ(helper.encodeTimeRemaining()->text(), QStringLiteral("0:00"));
    EXPECT_EQ(bar->value(), 0);
    EXPECT_FALSE(helper.progressIsIndeterminate());
}

// Every export ends once with its outcome: refused at once without photos, written (naming the photos that
// could not be read, once), or refused by the renderer.
TEST_F(MovieExport, EndsEachExportWithItsOutcome)
{
    QuickTimeHelper helper(programCenter, QStringLiteral("/nonexistent/Reelsmith"));
    QStringList ends;
    QObject::connect(&helper, &QuickTimeHelper::movieFinished, [&](bool written, const QString &path, const QString &) {
        ends << QStringLiteral("%1 %2").arg(written ? "written" : "not written", path);
    });

    helper.encodeSlideshowToFile(moviePath("none.mov"), record, {});
    EXPECT_EQ(ends, QStringList {QStringLiteral("not written ") + moviePath("none.mov")});
    EXPECT_FALSE(helper.messageField()->text().isEmpty());
    settle();
    EXPECT_EQ(renderer.count(AreYouAlive), 0);

    const QString movie = moviePath("holiday.m4v");
    helper.encodeSlideshowToFile(movie, record, photos);
    ASSERT_TRUE(settle([&] { return renderer.count(AreYouAlive) == 1; }));
    renderer.post(Available);
    ASSERT_TRUE(settle([&] { return renderer.count(ProcessImages) == 1; }));
    renderer.post(StatusReport, status(600, 600, Finishing));
    renderer.post(QuickTimeDone, {{UnreadablePhotoFilenamesKey, QStringList {photos[1]}}});
    renderer.post(StatusReport, status(600, 600, Done));
    ASSERT_TRUE(settle([&] { return ends.size() == 2; }));
    EXPECT_EQ(ends.last(), QStringLiteral("written ") + movie);
    EXPECT_TRUE(helper.messageField()->text().contains(QStringLiteral("b.jpg")));
    EXPECT_FALSE(helper.messageField()->text().contains(QStringLiteral("a.jpg")));
    renderer.post(ProcessingDone);
    settle();
    EXPECT_EQ(ends.size(), 2);

    helper.encodeSlideshowToFile(movie, record, photos);
    ASSERT_TRUE(settle([&] { return renderer.count(AreYouAlive) == 2; }));
    renderer.post(Available);
    ASSERT_TRUE(settle([&] { return renderer.count(ProcessImages) == 2; }));
    renderer.post(JobFailed, {{FilenameKey, movie}, {ErrorKey, QStringLiteral("the folder cannot be written to")}});
    ASSERT_TRUE(settle([&] { return ends.size() == 3; }));
    EXPECT_EQ(ends.last(), QStringLiteral("not written ") + movie);
}

// The job tells the renderer how the user turned each picture of the library, so the movie shows it as the
// grids do.
TEST_F(MovieExport, TheJobCarriesTheLibrarysTurnOfEachPicture)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("movie-turns"));
    LibraryFolders::setLibraryDir(dir);
    QDir().mkpath(LibraryFolders::originalDir());
    QDir().mkpath(LibraryFolders::thumbDir());
    const QString turned = dir + QStringLiteral("/turned.jpg");
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(turned, "JPEG"));
    const PhotoPtr photo = Photo::createWithPath(turned);
    ObjectManager::sharedManager().addPhotoToLibrary(photo);
    photo->setRotation(1);

    QuickTimeHelper helper(programCenter, QStringLiteral("/nonexistent/Reelsmith"));
    helper.encodeSlideshowToFile(moviePath("holiday.m4v"), record, {turned, photos[1]});
    ASSERT_TRUE(settle([&] { return renderer.count(AreYouAlive) == 1; }));
    renderer.post(Available);
    ASSERT_TRUE(settle([&] { return renderer.count(ProcessImages) == 1; }));
    const auto sent = std::find_if(renderer.heard.begin(), renderer.heard.end(),
                                   [](const auto &notice) { return notice.name == ProcessImages; });
    QString error;
    const auto job = jobFromUserInfo(sent->userInfo, &error);
    ASSERT_TRUE(job) << qPrintable(error);
    EXPECT_EQ(job->photoTurns, QList<int>({90, 0}));

    ObjectManager::resetSharedManager();
    LibraryFolders::setLibraryDir(QString());
}

// The window says at once what it knows (the file, its folder, the number of photos), keeps it through reports
// about no job yet, shows the length of the movie made rather than the renderer's estimate, and ends saying
// where the movie is, with a button that shows it in the file manager or, when none answers, names the folder.
TEST_F(MovieExport, TheWindowShowsTheMovieAtOnceAndWhereItWentAtTheEnd)
{
    QuickTimeHelper helper(programCenter, QStringLiteral("/nonexistent/Reelsmith"));
    const QString movie = moviePath("Holiday.m4v");
    helper.encodeSlideshowToFile(movie, record, photos);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE((helper.qtProgWindow()->frameGeometry().center() - screen.center()).manhattanLength(), 2)
        << "not in the middle of the screen";
    const auto shown = [&] {
        return QStringList {helper.saveFilename()->text(), helper.savePath()->text(), helper.numPhotos()->text(),
                            helper.playLength()->text()};
    };
    EXPECT_EQ(
        shown(),
        (QStringList {QStringLiteral("Holiday.m4v"), moviesFolder(), QStringLiteral("2"), QStringLiteral("0:00")}));
    ASSERT_TRUE(settle([&] { return renderer.count(AreYouAlive) == 1; }));
    renderer.post(Available);
    ASSERT_TRUE(settle([&] { return renderer.count(ProcessImages) == 1; }));

    // The renderer's report before it took the job, then one of 5 s made of an estimated 20 s.
    renderer.post(StatusReport, status(0, 0, Done, QString()));
    renderer.post(StatusReport, status(150, 600, Rendering, movie));
    ASSERT_TRUE(settle([&] { return helper.qtProgress()->value() == 250; }));
    EXPECT_EQ(
        shown(),
        (QStringList {QStringLiteral("Holiday.m4v"), moviesFolder(), QStringLiteral("12"), QStringLiteral("0:05")}));
    renderer.post(QuickTimeDone);
    renderer.post(StatusReport, status(150, 600, Done, movie));
    ASSERT_TRUE(settle([&] { return !helper.locationField()->text().isEmpty(); }));
    EXPECT_EQ(helper.playLength()->text(), QStringLiteral("0:05"));
    EXPECT_TRUE(helper.locationField()->text().contains(QStringLiteral("Holiday.m4v")));
    EXPECT_TRUE(helper.locationField()->text().contains(moviesFolder()));
    EXPECT_TRUE(helper.showButton()->isVisible());
    EXPECT_EQ(helper.cancelButton()->text(), QStringLiteral("Close"));

    QFile written(movie);
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    written.close();
    QList<QUrl> opened;
    bool answers = true;
    platform::Workspace::shared().setURLHandlerForTesting([&](const QUrl &url) {
        opened << url;
        return answers;
    });
    helper.showButton()->click();
    EXPECT_EQ(opened, QList<QUrl> {QUrl::fromLocalFile(moviesFolder())});
    answers = false;
    helper.showButton()->click();
    platform::Workspace::shared().setURLHandlerForTesting({});
    EXPECT_TRUE(helper.locationField()->text().startsWith(QStringLiteral("No file manager answered")));
    EXPECT_TRUE(helper.locationField()->text().contains(moviesFolder()));
    QFile::remove(movie);

    renderer.post(ProcessingDone);
    settle();
    EXPECT_TRUE(helper.qtProgWindow()->isVisible());
    helper.cancelButton()->click();
    EXPECT_FALSE(helper.qtProgWindow()->isVisible());
}

// A path that cannot take a movie is refused at once with the reason, before the renderer is asked.
TEST_F(MovieExport, RefusesAPathThatCannotTakeAMovie)
{
    const QString longest = moviesFolder() + u'/' + QString(251, u'n') + QStringLiteral(".m4v");
    const QString tooLong = moviesFolder() + u'/' + QString(252, u'n') + QStringLiteral(".m4v");
    const std::pair<QString, const char *> cases[] = {
        {longest, ""},
        {moviesFolder() + QStringLiteral("/\u00e9t\u00e9 \"2024\".m4v"), ""},
        {tooLong, "256 bytes long"},
        {moviesFolder() + QStringLiteral("/none/x.m4v"), "does not exist"},
        {QStringLiteral("/proc/self/x.m4v"), "cannot be written to"},
        {moviesFolder(), "is a folder"},
    };
    for (const auto &[path, reason] : cases) {
        const QString problem = QuickTimeHelper::movieFileProblem(path);
        if (*reason)
            EXPECT_TRUE(problem.contains(QLatin1String(reason))) << qPrintable(problem);
        else
            EXPECT_EQ(problem, QString()) << qPrintable(path);
    }
    EXPECT_EQ(QDir(moviesFolder()).entryList(QDir::Files | QDir::Hidden), QStringList()) << "the checks left files";

    QuickTimeHelper helper(programCenter, QStringLiteral("/nonexistent/Reelsmith"));
    QStringList ends;
    QObject::connect(&helper, &QuickTimeHelper::movieFinished,
                     [&](bool written, const QString &, const QString &message) { ends << (written ? "?" : message); });
    helper.encodeSlideshowToFile(tooLong, record, photos);
    ASSERT_EQ(ends.size(), 1);
    EXPECT_TRUE(ends[0].contains(QStringLiteral("shorter name")));
    EXPECT_EQ(helper.messageField()->text(), ends[0]);
    settle();
    EXPECT_EQ(renderer.count(AreYouAlive), 0);
}

// Photos that could not be read are named as the user knows them: the caption, else the original file's name,
// also when the original has gone and the renderer was given the library's own link to it; photos of one name
// are counted rather than repeated.
TEST_F(MovieExport, NamesUnreadablePhotosAsTheUserKnowsThem)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("movie-names"));
    LibraryFolders::setLibraryDir(dir + QStringLiteral("/Library.vrklib"));
    QDir().mkpath(LibraryFolders::originalDir());
    QDir().mkpath(LibraryFolders::thumbDir());
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const auto add = [&](const QString &path, const QString &caption = {}) {
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(picture.save(path, "JPEG"));
        const PhotoPtr photo = Photo::createWithPath(path);
        ObjectManager::sharedManager().addPhotoToLibrary(photo);
        if (!caption.isEmpty())
            photo->setCaption(caption);
        return photo;
    };
    const QString pier = add(dir + QStringLiteral("/DSC_0042.jpg"), QStringLiteral("Sunset at the pier"))->imagePath();
    const PhotoPtr garden = add(dir + QStringLiteral("/Garden.jpg"));
    const QString lake = add(dir + QStringLiteral("/Lake.jpg"))->imagePath();
    const QString first = add(dir + QStringLiteral("/a/IMG.jpg"))->imagePath();
    const QString second = add(dir + QStringLiteral("/b/IMG.jpg"))->imagePath();
    // The garden's original is gone: the library's own link to it is what the movie was given.
    const QString gardenLink = garden->aliasImagePath();

    QuickTimeHelper helper(programCenter, QStringLiteral("/nonexistent/Reelsmith"));
    helper.encodeSlideshowToFile(moviePath("holiday.m4v"), record, {pier, gardenLink, lake, first, second});
    ASSERT_TRUE(settle([&] { return renderer.count(AreYouAlive) == 1; }));
    renderer.post(Available);
    ASSERT_TRUE(settle([&] { return renderer.count(ProcessImages) == 1; }));
    renderer.post(QuickTimeDone, {{UnreadablePhotoFilenamesKey, QStringList {pier, gardenLink, lake, first, second}}});
    ASSERT_TRUE(settle([&] { return !helper.messageField()->text().isEmpty(); }));
    EXPECT_TRUE(helper.messageField()->text().endsWith(
        QStringLiteral(": Sunset at the pier, Garden.jpg, Lake.jpg, IMG.jpg (2 photos)")))
        << qPrintable(helper.messageField()->text());

    // Of many, the first twenty are named and every other one is counted.
    QStringList many;
    for (int i = 0; i < 230; ++i)
        many << QStringLiteral("/gone/p%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
    renderer.post(QuickTimeDone, {{UnreadablePhotoFilenamesKey, many}});
    ASSERT_TRUE(settle([&] { return helper.messageField()->text().contains(QLatin1String("p000.jpg")); }));
    EXPECT_TRUE(helper.messageField()->text().endsWith(QStringLiteral(", p018.jpg, p019.jpg and 210 more")))
        << qPrintable(helper.messageField()->text());

    ObjectManager::resetSharedManager();
    LibraryFolders::setLibraryDir(QString());
}

} // namespace quicktime_helper_test
