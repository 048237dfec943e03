#include "MovieJobs.h"
#include "MovieProbe.h"
#include "OnScreenPlatform.h"

#include <ManualClock.h>
#include <PreviewWindow.h>
#include <ReelsmithController.h>
#include <TemporaryFiles.h>
#include <TestSupport.h>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace MovieJobProtocol;
using platform::DistributedNotification;
using platform::DistributedNotificationCenter;

namespace renderer_protocol_test {

// Test processes share the session bus: each talks on a channel of its own.
QString busScope()
{
    return QStringLiteral("test%1").arg(QCoreApplication::applicationPid());
}

// The program's side of the exchange: posts as "Corvane" on a connection of its own and records what the
// renderer says.
class ProgramPeer
{
public:
    explicit ProgramPeer(const QString &connectionName)
        : m_center(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName), busScope())
    {
        m_center.addObserver(RendererSender,
                             [this](const DistributedNotification &notice) { heard.push_back(notice); });
    }

    void post(const QString &name, const QVariantMap &info = {})
    {
        m_center.postNotification(name, ProgramSender, info);
    }
    int count(const QString &name) const
    {
        return int(std::count_if(heard.begin(), heard.end(), [&](const auto &n) { return n.name == name; }));
    }
    const DistributedNotification *last(const QString &name) const
    {
        for (auto it = heard.rbegin(); it != heard.rend(); ++it)
            if (it->name == name)
                return &*it;
        return nullptr;
    }

    std::vector<DistributedNotification> heard;

private:
    DistributedNotificationCenter m_center;
};

// Turns the event loop (and the test clock, by `step` seconds a turn) until the condition holds or a real
// time limit passes.
bool waitFor(const std::function<bool()> &condition, platform::ManualClock *clock = nullptr, double step = 0,
             int limitMs = 60000)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition()) {
        if (elapsed.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (clock && step > 0)
            clock->advance(step);
    }
    return true;
}

// A picture whose top half is red and bottom half blue, so a frame shows which way up it came out.
QString writePicture(const QString &folder, const QString &name)
{
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(QColor(20, 20, 230));
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 640; ++x)
            picture.setPixelColor(x, y, QColor(230, 20, 20));
    const QString path = folder + QLatin1Char('/') + name;
    picture.save(path, "JPEG", 95);
    return path;
}

class RendererProtocol : public ::testing::Test
{
protected:
    platform::ManualClock clock;
    platform::ManualClock::Installer installer {clock};
    ProgramPeer program {QStringLiteral("program-peer")};
    DistributedNotificationCenter rendererCenter {
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("renderer")), busScope()};
};

TEST_F(RendererProtocol, AnswersSetsItsStatusIntervalAndStopsOnCancel)
{
    ASSERT_TRUE(rendererCenter.isConnected());
    ReelsmithController renderer(rendererCenter);
    renderer.start();

    program.post(AreYouAlive);
    ASSERT_TRUE(waitFor([&] { return program.count(Available) == 1; }));

    // Requested interval → the interval in force and whether a status comes every interval.
    const std::pair<double, double> intervals[] = {{0.3, 0}, {2.0, 2.0}, {0.49, 0}, {0.5, 0.5}};
    for (const auto &[requested, inForce] : intervals) {
        const int answers = program.count(NotificationSet);
        program.post(NotificationInterval, {{IntervalKey, requested}});
        ASSERT_TRUE(waitFor([&] { return program.count(NotificationSet) == answers + 1; })) << requested;
        EXPECT_EQ(program.last(NotificationSet)->userInfo.value(NewIntervalKey).toDouble(), inForce);
        const int statuses = program.count(StatusReport);
        clock.advance(2.0);
        if (inForce > 0) {
            const int expected = statuses + int(2.0 / inForce);
            ASSERT_TRUE(waitFor([&] { return program.count(StatusReport) == expected; })) << requested;
            // Before any job the renderer reports itself done with nothing.
            const auto status = statusFromUserInfo(program.last(StatusReport)->userInfo);
            ASSERT_TRUE(status);
            EXPECT_EQ(status->encodeStatus, quint32(Done));
        } else {
            waitFor([] { return false; }, nullptr, 0, 200);
            EXPECT_EQ(program.count(StatusReport), statuses) << requested;
        }
    }
    // An interval that is not a number is refused without an answer.
    const int answers = program.count(NotificationSet);
    program.post(NotificationInterval, {{IntervalKey, QStringLiteral("0.5")}});
    program.post(AreYouAlive);
    ASSERT_TRUE(waitFor([&] { return program.count(Available) == 2; }));
    EXPECT_EQ(program.count(NotificationSet), answers);

    program.post(Cancel);
    ASSERT_TRUE(waitFor([&] { return program.count(ProcessingDone) == 1; }));
    EXPECT_FALSE(renderer.threadRunning());
}

// Notices from another user, of another shape or with a user info that is not a property list are dropped
// before anyone sees them.
TEST_F(RendererProtocol, DropsForeignAndMalformedSignals)
{
    ReelsmithController renderer(rendererCenter);
    QDBusConnection raw = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("raw-peer"));
    auto sendRaw = [&](const QVariantList &arguments) {
        QDBusMessage signal = QDBusMessage::createSignal(
            DistributedNotificationCenter::ObjectPath + QLatin1Char('/') + busScope(),
            DistributedNotificationCenter::Interface, DistributedNotificationCenter::SignalName);
        signal.setArguments(arguments);
        raw.send(signal);
    };
    sendRaw({AreYouAlive, ProgramSender});
    sendRaw({
        AreYouAlive,
        ProgramSender,
        QStringLiteral("<plist><array>"),
    });
    sendRaw({AreYouAlive, ProgramSender, 5});
    rendererCenter.setExpectedUserForTesting(::getuid() + 1);
    program.post(AreYouAlive);
    waitFor([] { return false; }, nullptr, 0, 300);
    EXPECT_EQ(program.count(Available), 0);

    rendererCenter.setExpectedUserForTesting(::getuid());
    sendRaw({AreYouAlive, ProgramSender, QString()});
    ASSERT_TRUE(waitFor([&] { return program.count(Available) == 1; }));
}

// Each bad job is answered with SHJobFailed and never queued; nothing appears at its movie path.
TEST_F(RendererProtocol, RefusesBadJobs)
{
    ReelsmithController renderer(rendererCenter);
    const QString folder = testsupport::makeTempDir();
    const QString picture = writePicture(folder, QStringLiteral("a.jpg"));
    const QString movie = folder + QStringLiteral("/movie.mov");

    QVariantMap wrongDevice = movieJob(movie, {picture}, 2);
    wrongDevice.insert(DeviceKey, QStringLiteral("two"));
    QVariantMap wrongType = movieJob(movie, {picture}, 2);
    wrongType.insert(SlideshowKey, QVariantMap {{QStringLiteral("DisplayType"), 7}});
    const std::pair<const char *, QVariantMap> jobs[] = {
        {"no pictures", movieJob(movie, {}, 2)},
        {"relative picture", movieJob(movie, {QStringLiteral("a.jpg")}, 2)},
        {"outside the user's folders", movieJob(QStringLiteral("/proc/movie.mov"), {picture}, 2)},
        {"relative movie path", movieJob(QStringLiteral("movie.mov"), {picture}, 2)},
        {"movie path is a folder", movieJob(folder, {picture}, 2)},
        {"no folder", movieJob(folder + QStringLiteral("/none/movie.mov"), {picture}, 2)},
        {"device of the wrong type", wrongDevice},
        {"unknown display type", wrongType},
    };
    int failures = 0;
    for (const auto &[what, job] : jobs) {
        program.post(ProcessImages, job);
        ASSERT_TRUE(waitFor([&] { return program.count(JobFailed) == failures + 1; })) << what;
        ++failures;
        EXPECT_FALSE(program.last(JobFailed)->userInfo.value(ErrorKey).toString().isEmpty()) << what;
        EXPECT_EQ(renderer.queuedJobs(), 0) << what;
    }
    EXPECT_FALSE(QFile::exists(movie));
    // Idle with nothing queued: the shutdown check ends the worker.
    clock.advance(5.0);
    ASSERT_TRUE(waitFor([&] { return program.count(ProcessingDone) == 1; }));
}

// Two jobs sent back to back (the first one twice) are rendered once each, in arrival order, with the
// status steps of their devices; the renderer says it is done only after both and the shutdown check.
TEST_F(RendererProtocol, RendersQueuedJobsInOrderIntoCompleteMovies)
{
    ReelsmithController renderer(rendererCenter);
    renderer.start();
    const QString folder = testsupport::makeTempDir();
    const QStringList pictures
        = {writePicture(folder, QStringLiteral("a.jpg")), writePicture(folder, QStringLiteral("b.jpg"))};
    const QString exported = folder + QStringLiteral("/first.m4v");
    const QString movie = folder + QStringLiteral("/second.mov");

    program.post(NotificationInterval, {{IntervalKey, 0.5}});
    // A renderer without a display makes no window, even for a job that asks to be watched.
    QVariantMap watched = movieJob(exported, pictures, 0);
    watched.insert(ShowPreviewWindowKey, true);
    program.post(ProcessImages, watched);
    program.post(ProcessImages, movieJob(exported, pictures, 0));
    program.post(ProcessImages, movieJob(movie, pictures, 2));
    ASSERT_TRUE(waitFor([&] { return program.count(ProcessingDone) == 1 || program.count(JobFailed) > 0; }, &clock,
                        0.25, 120000));
    ASSERT_EQ(program.count(JobFailed), 0) << qPrintable(program.last(JobFailed)->userInfo.value(ErrorKey).toString());
    EXPECT_EQ(renderer.previewWindow(), nullptr);

    // The sequence of (file, status) changes and the movie-done notices.
    QStringList steps;
    for (const auto &notice : program.heard) {
        if (notice.name == QuickTimeDone || notice.name == ProcessingDone) {
            steps << notice.name;
            continue;
        }
        if (notice.name != StatusReport)
            continue;
        const auto status = statusFromUserInfo(notice.userInfo);
        ASSERT_TRUE(status);
        const QString step
            = QStringLiteral("%1:%2").arg(QFileInfo(status->filename).fileName()).arg(status->encodeStatus);
        if (steps.isEmpty() || steps.last() != step)
            steps << step;
    }
    const QStringList expected = {QStringLiteral("first.m4v:0"),  QStringLiteral("first.m4v:1"),
                                  QStringLiteral("first.m4v:2"),  QuickTimeDone,
                                  QStringLiteral("first.m4v:3"),  QStringLiteral("second.mov:0"),
                                  QStringLiteral("second.mov:1"), QuickTimeDone,
                                  QStringLiteral("second.mov:3"), ProcessingDone};
    // Statuses before the first job report no file.
    while (!steps.isEmpty() && steps.first().startsWith(QLatin1Char(':')))
        steps.removeFirst();
    EXPECT_EQ(steps, expected);

    const QJsonObject m4v = movieprobe::probe(exported);
    EXPECT_EQ(movieprobe::majorBrand(m4v), QStringLiteral("M4V "));
    const QJsonObject mov = movieprobe::probe(movie);
    const QJsonArray packets = mov.value(QStringLiteral("packets")).toArray();
    EXPECT_GE(packets.size(), 60);
    EXPECT_EQ(
        mov.value(QStringLiteral("streams")).toArray().first().toObject().value(QStringLiteral("time_base")).toString(),
        QStringLiteral("1/600"));
    EXPECT_EQ(movieprobe::majorBrand(mov), QStringLiteral("qt  "));
    // Nothing temporary is left beside the movies or in the private folder.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList {QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("first.m4v"),
                            QStringLiteral("second.mov")}));
    EXPECT_TRUE(
        QDir(platform::privateTemporaryDirectory()).entryList({QStringLiteral("Reelsmith-*")}, QDir::Files).isEmpty());

    // The picture comes out upright: red above blue in the middle of the first slide.
    const QImage frame = movieprobe::frame(movie, 25);
    ASSERT_FALSE(frame.isNull());
    const QColor top = frame.pixelColor(320, 160);
    const QColor bottom = frame.pixelColor(320, 320);
    EXPECT_GT(top.red(), top.blue() + 60);
    EXPECT_GT(bottom.blue(), bottom.red() + 60);
}

// A renderer whose worker stopped, idle at its shutdown check or cancelled in the middle of a job, renders
// the next job it is sent instead of queueing it for ever.
TEST_F(RendererProtocol, StartsItsWorkerAgainForAJobAfterItStopped)
{
    ReelsmithController renderer(rendererCenter);
    renderer.start();
    const QString folder = testsupport::makeTempDir();
    QStringList pictures;
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"})
        pictures << writePicture(folder, QString::fromLatin1(name));
    const auto finished = [&](const QString &name) {
        return std::any_of(program.heard.begin(), program.heard.end(), [&](const DistributedNotification &notice) {
            const auto status = notice.name == StatusReport ? statusFromUserInfo(notice.userInfo) : std::nullopt;
            return status && QFileInfo(status->filename).fileName() == name && status->encodeStatus == quint32(Done);
        });
    };
    const auto render = [&](const QString &name) {
        program.post(ProcessImages, movieJob(folder + QLatin1Char('/') + name, pictures.mid(0, 1), 2));
        return waitFor([&] { return finished(name) || program.count(JobFailed) > 0; }, &clock, 0.05, 120000)
            && program.count(JobFailed) == 0 && QFileInfo(folder + QLatin1Char('/') + name).size() > 0;
    };

    ASSERT_TRUE(render(QStringLiteral("first.mov")));
    ASSERT_TRUE(waitFor([&] { return program.count(ProcessingDone) == 1; }, &clock, 0.25));
    EXPECT_FALSE(renderer.threadRunning());
    EXPECT_TRUE(render(QStringLiteral("after-idle.mov")));

    // Cancelled while rendering, and sent the next job at once: the worker may still be ending the first.
    program.post(ProcessImages, movieJob(folder + QStringLiteral("/cancelled.mov"), pictures, 2));
    ASSERT_TRUE(waitFor([&] { return !renderer.processingComplete(); }));
    program.post(Cancel);
    EXPECT_TRUE(render(QStringLiteral("after-cancel.mov")));
    EXPECT_FALSE(finished(QStringLiteral("cancelled.mov")));
    EXPECT_TRUE(renderer.threadRunning());
}

// With a display, a job that asks to be watched shows the render window with its frames, upright, while it
// is made; the window goes when the movie is done, and a job that does not ask never shows it.
TEST_F(RendererProtocol, ShowsTheRenderWindowOnlyWhileAJobThatAsksIsMade)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display";
    ReelsmithController renderer(rendererCenter);
    renderer.setPreviewWindowEnabled(true);
    renderer.start();
    const QString folder = testsupport::makeTempDir();
    const QStringList pictures
        = {writePicture(folder, QStringLiteral("a.jpg")), writePicture(folder, QStringLiteral("b.jpg"))};
    QVariantMap watched = movieJob(folder + QStringLiteral("/watched.mov"), pictures, 2);
    watched.insert(ShowPreviewWindowKey, true);
    program.post(ProcessImages, watched);
    program.post(ProcessImages, movieJob(folder + QStringLiteral("/unwatched.mov"), pictures, 2));

    bool shownWhileWatched = false;
    bool shownAfterwards = false;
    QImage frame;
    ASSERT_TRUE(waitFor(
        [&] {
            const PreviewWindow *window = renderer.previewWindow();
            const bool visible = window && window->isVisible();
            if (program.count(QuickTimeDone) == 0) {
                shownWhileWatched = shownWhileWatched || visible;
                if (visible && !window->frame().isNull())
                    frame = window->frame();
            } else {
                shownAfterwards = shownAfterwards || visible;
            }
            return program.count(QuickTimeDone) == 2 || program.count(JobFailed) > 0;
        },
        &clock, 0.25, 120000));
    ASSERT_EQ(program.count(JobFailed), 0);
    EXPECT_TRUE(shownWhileWatched);
    EXPECT_FALSE(shownAfterwards);
    ASSERT_FALSE(frame.isNull());
    EXPECT_EQ(frame.size(), QSize(640, 480));
    const QColor top = frame.pixelColor(320, 120);
    const QColor bottom = frame.pixelColor(320, 360);
    EXPECT_GT(top.red(), top.blue() + 60);
    EXPECT_GT(bottom.blue(), bottom.red() + 60);
}

} // namespace renderer_protocol_test
