// The real Reelsmith program on a session bus of its own, driven through the notices as the program drives it:
// what it leaves behind when a movie is cancelled, when it is terminated and when the program that asked for
// the movie goes away, and the movies it makes of awkward jobs.
#include "DngFixtures.h"
#include "MovieJobs.h"
#include "MovieProbe.h"

#include <DistributedNotificationCenter.h>
#include <MovieJobProtocol.h>
#include <TestSupport.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>

using namespace MovieJobProtocol;
using platform::DistributedNotification;
using platform::DistributedNotificationCenter;

namespace rendererprogram {

bool turnUntil(const std::function<bool()> &condition, int limitMs = 60000)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition()) {
        if (elapsed.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The program's side on its own connection to the private bus.
class Requester
{
public:
    Requester(const QString &address, const QString &name)
        : m_name(name)
    {
        m_center = std::make_unique<DistributedNotificationCenter>(QDBusConnection::connectToBus(address, name));
        m_center->addObserver(RendererSender, [this](const DistributedNotification &n) { heard.push_back(n); });
    }
    ~Requester() { leave(); }

    // Leaves the bus, as a program that ends does.
    void leave()
    {
        if (!m_center)
            return;
        m_center.reset();
        QDBusConnection::disconnectFromBus(m_name);
    }
    bool connected() const { return m_center && m_center->isConnected(); }
    void post(const QString &name, const QVariantMap &info = {})
    {
        m_center->postNotification(name, ProgramSender, info);
    }
    const DistributedNotification *last(const QString &name) const
    {
        for (auto it = heard.rbegin(); it != heard.rend(); ++it)
            if (it->name == name)
                return &*it;
        return nullptr;
    }
    // Frames the renderer reports as compressed so far.
    quint32 framesEncoded() const
    {
        const DistributedNotification *status = last(StatusReport);
        const auto parsed = status ? statusFromUserInfo(status->userInfo) : std::nullopt;
        return parsed ? parsed->framesEncoded : 0;
    }

    std::vector<DistributedNotification> heard;

private:
    QString m_name;
    std::unique_ptr<DistributedNotificationCenter> m_center;
};

QString writeColourPicture(const QString &path, const QColor &colour)
{
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(colour);
    picture.save(path, "JPEG", 95);
    return path;
}

class RendererProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bus.setProgram(QStringLiteral("dbus-daemon"));
        bus.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                          QStringLiteral("--print-address=1")});
        bus.start();
        if (!bus.waitForStarted() || !bus.waitForReadyRead(10000))
            GTEST_SKIP() << "needs dbus-daemon";
        address = QString::fromUtf8(bus.readLine().trimmed());
        root = testsupport::makeTempDir(QStringLiteral("renderer"));
        movies = root + QStringLiteral("/home/Movies");
        pictures = root + QStringLiteral("/home/Pictures");
        runtime = root + QStringLiteral("/run");
        for (const QString &folder : {movies, pictures, runtime})
            QDir().mkpath(folder);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void TearDown() override
    {
        if (renderer.state() != QProcess::NotRunning) {
            renderer.kill();
            renderer.waitForFinished();
        }
        requester.reset();
        bus.kill();
        bus.waitForFinished();
    }

    // Starts Reelsmith as the program does (no arguments, the user's environment) under the given umask and
    // waits for its answer.
    void startRenderer(mode_t mask = 022)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        renderer.setProcessEnvironment(env);
        renderer.setProcessChannelMode(QProcess::ForwardedChannels);
        const mode_t previous = ::umask(mask);
        renderer.start(QStringLiteral(REELSMITH_PROGRAM), {});
        ::umask(previous);
        ASSERT_TRUE(renderer.waitForStarted());
        requester = std::make_unique<Requester>(address, QStringLiteral("requester%1").arg(++connections));
        ASSERT_TRUE(requester->connected());
        ASSERT_TRUE(turnUntil([&] {
            requester->post(AreYouAlive);
            return turnUntil([&] { return requester->last(Available) != nullptr; }, 300);
        }));
        requester->post(NotificationInterval, {{IntervalKey, 0.5}});
    }

    // Sends the job and waits for its end: SHQuickTimeDone or SHJobFailed.
    const DistributedNotification *make(const QVariantMap &movieJob)
    {
        const size_t before = requester->heard.size();
        requester->post(ProcessImages, movieJob);
        const auto ended = [&]() -> const DistributedNotification * {
            for (size_t i = before; i < requester->heard.size(); ++i)
                if (requester->heard[i].name == QuickTimeDone || requester->heard[i].name == JobFailed)
                    return &requester->heard[i];
            return nullptr;
        };
        turnUntil([&] { return ended() != nullptr; }, 180000);
        return ended();
    }

    QStringList leftovers() const
    {
        QStringList files = QDir(movies).entryList(QDir::Files | QDir::Hidden);
        for (const QString &name : QDir(runtime + QStringLiteral("/corvane")).entryList(QDir::Files | QDir::Hidden))
            files << QStringLiteral("private/") + name;
        return files;
    }

    QStringList colourPictures(int count)
    {
        QStringList paths;
        for (int i = 0; i < count; ++i)
            paths << writeColourPicture(pictures + QStringLiteral("/p%1.jpg").arg(i),
                                        QColor::fromHsv(i * 40 % 360, 200, 220));
        return paths;
    }

    QProcess bus;
    QProcess renderer;
    QString address;
    QString root;
    QString movies;
    QString pictures;
    QString runtime;
    std::unique_ptr<Requester> requester;
    int connections = 0;
};

} // namespace rendererprogram

using rendererprogram::RendererProgram;

// However a movie ends before it is written (cancelled, the renderer terminated, the program that asked for it
// gone), no partial movie is left in the movie's folder or the private temporary folder, and the renderer
// ends cleanly when told to or when nobody is left to ask.
TEST_F(RendererProgram, AnUnfinishedMovieLeavesNothingBehind)
{
    enum End { Cancel, Terminate, RequesterGone };
    const struct
    {
        const char *what;
        End end;
        int device;
    } cases[] = {
        {"cancelled, written beside its place", Cancel, DeviceNone},
        {"cancelled, rendered privately for the small player", Cancel, DeviceSmallPlayer},
        {"renderer terminated", Terminate, DeviceNone},
        {"program gone", RequesterGone, DeviceLargePlayer},
    };
    const QStringList photos = colourPictures(12);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(startRenderer());
        const QString movie = movies + QStringLiteral("/Holiday.") + (c.device == DeviceNone ? "mov" : "m4v");
        requester->post(ProcessImages, movieJob(movie, photos, c.device, 5.0f));
        ASSERT_TRUE(rendererprogram::turnUntil([&] { return requester->framesEncoded() > 10; }));
        ASSERT_FALSE(leftovers().isEmpty()) << "nothing was being written";

        if (c.end == Cancel) {
            requester->post(MovieJobProtocol::Cancel);
            ASSERT_TRUE(rendererprogram::turnUntil([&] { return requester->last(ProcessingDone) != nullptr; }));
            // The answer comes once the partial files are gone: the program ends the renderer on it.
            EXPECT_EQ(leftovers(), QStringList());
            renderer.terminate();
        } else if (c.end == Terminate) {
            renderer.terminate();
        } else {
            requester->leave();
        }
        ASSERT_TRUE(renderer.waitForFinished(5000)) << "the renderer is still running";
        EXPECT_EQ(renderer.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(renderer.exitCode(), 0);
        EXPECT_EQ(leftovers(), QStringList());
        EXPECT_EQ(requester->last(QuickTimeDone), nullptr);
        requester.reset();
    }
}

// Jobs the renderer meets in real use: no pictures at all (refused, no file); a picture that cannot be read
// (a black slide, the movie as long as planned, the picture named); a camera RAW picture (read as any other);
// and the movies get the user's permissions.
TEST_F(RendererProgram, MakesMoviesOfAwkwardJobs)
{
    ASSERT_NO_FATAL_FAILURE(startRenderer(022));

    const DistributedNotification *empty = make(movieJob(movies + QStringLiteral("/Empty.mov"), {}, 2));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->name, JobFailed);
    EXPECT_EQ(empty->userInfo.value(ErrorKey).toString(), QStringLiteral("there are no photos to make a movie of"));
    EXPECT_EQ(leftovers(), QStringList());

    const QString red = rendererprogram::writeColourPicture(pictures + QStringLiteral("/red.jpg"), QColor(220, 30, 30));
    const QString blue
        = rendererprogram::writeColourPicture(pictures + QStringLiteral("/blue.jpg"), QColor(30, 30, 220));
    const QString broken = pictures + QStringLiteral("/broken.jpg");
    QFile text(broken);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    dngfixture::Dng dng;
    dng.picture = QImage(320, 240, QImage::Format_RGB32);
    dng.picture.fill(QColor(30, 200, 30));
    const QString raw = pictures + QStringLiteral("/green.dng");
    QFile rawFile(raw);
    ASSERT_TRUE(rawFile.open(QIODevice::WriteOnly));
    rawFile.write(dngfixture::write(dng));
    rawFile.close();

    const QString whole = movies + QStringLiteral("/Whole.mov");
    const QString gap = movies + QStringLiteral("/Gap.m4v");
    const DistributedNotification *made = make(movieJob(whole, {red, raw, blue}, DeviceNone));
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->name, QuickTimeDone) << qPrintable(made->userInfo.value(ErrorKey).toString());
    EXPECT_FALSE(made->userInfo.contains(UnreadablePhotoFilenamesKey));
    made = make(movieJob(gap, {red, broken, blue}, DeviceSmallPlayer));
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->name, QuickTimeDone) << qPrintable(made->userInfo.value(ErrorKey).toString());
    EXPECT_EQ(made->userInfo.value(UnreadablePhotoFilenamesKey).toStringList(), QStringList {broken});

    for (const QString &movie : {whole, gap}) {
        struct stat info = {};
        ASSERT_EQ(::stat(QFile::encodeName(movie).constData(), &info), 0) << qPrintable(movie);
        EXPECT_EQ(info.st_mode & 07777, 0644u) << qPrintable(movie);
    }
    EXPECT_EQ(leftovers(), (QStringList {QStringLiteral("Gap.m4v"), QStringLiteral("Whole.mov")}));

    // The unreadable picture's slide is there, black, and the movie is as long as one without the gap.
    const auto frames = [](const QString &movie) {
        return movieprobe::probe(movie).value(QStringLiteral("packets")).toArray().size();
    };
    EXPECT_GE(frames(whole), 150);
    EXPECT_EQ(frames(gap), frames(whole));
    // The middle slide: the RAW picture's green, and black where the picture could not be read.
    const QImage green = movieprobe::frame(whole, 75);
    const QImage black = movieprobe::frame(gap, 75);
    ASSERT_FALSE(green.isNull());
    ASSERT_FALSE(black.isNull());
    const QColor g = green.pixelColor(320, 240);
    EXPECT_GT(g.green(), g.red() + 80) << qPrintable(g.name());
    EXPECT_LT(QColor(black.pixel(320, 240)).value(), 40);
}

// The container follows the movie's name: a ".mov" file is a QuickTime movie whatever the device, an ".m4v" file
// an M4V one. Names up to the longest a file can have are written (the temporary files beside them have short
// names of their own), a longer one is refused with the reason, photos that all have one name make a sound
// movie, and nothing but the movies is left behind.
TEST_F(RendererProgram, WritesEachMovieInTheContainerItsNameSays)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
        GTEST_SKIP() << "needs ffprobe (scripts/setup installs it)";
    ASSERT_NO_FATAL_FAILURE(startRenderer());
    QStringList sameName;
    for (int i = 0; i < 3; ++i) {
        const QString folder = pictures + QStringLiteral("/card%1").arg(i);
        QDir().mkpath(folder);
        sameName << rendererprogram::writeColourPicture(folder + QStringLiteral("/IMG_0001.jpg"),
                                                        QColor::fromHsv(i * 100, 200, 220));
    }
    const struct
    {
        QString name;
        int device;
        const char *brand;
    } movieFiles[] = {
        {QStringLiteral("Holiday.mov"), DeviceNone, "qt  "},
        {QStringLiteral("Trip.mov"), DeviceSmallPlayer, "qt  "},
        {QStringLiteral("Trip.m4v"), DeviceLargePlayer, "M4V "},
        {QString(251, u'q') + QStringLiteral(".mov"), DeviceNone, "qt  "},
        {QString(251, u'm') + QStringLiteral(".m4v"), DeviceSmallPlayer, "M4V "},
    };
    QStringList written;
    for (const auto &movie : movieFiles) {
        const DistributedNotification *made = make(movieJob(movies + u'/' + movie.name, sameName, movie.device));
        ASSERT_NE(made, nullptr) << qPrintable(movie.name.left(20));
        ASSERT_EQ(made->name, QuickTimeDone) << qPrintable(made->userInfo.value(ErrorKey).toString());
        const QJsonObject probe = movieprobe::probe(movies + u'/' + movie.name);
        EXPECT_EQ(movieprobe::majorBrand(probe), QLatin1String(movie.brand)) << qPrintable(movie.name.left(20));
        EXPECT_GE(probe.value(QStringLiteral("packets")).toArray().size(), 90) << qPrintable(movie.name.left(20));
        written << movie.name;
    }

    const DistributedNotification *tooLong
        = make(movieJob(movies + u'/' + QString(252, u'q') + QStringLiteral(".mov"), sameName, DeviceNone));
    ASSERT_NE(tooLong, nullptr);
    EXPECT_EQ(tooLong->name, JobFailed);
    EXPECT_TRUE(tooLong->userInfo.value(ErrorKey).toString().contains(QStringLiteral("256 bytes long")))
        << qPrintable(tooLong->userInfo.value(ErrorKey).toString());
    QStringList left = leftovers();
    left.sort();
    written.sort();
    EXPECT_EQ(left, written);
}

// While a movie is drawn and encoded, the drawing gives way to the encoder: the software rasteriser's threads
// (half as many as the cores) run below the usual priority, the program's main thread, which feeds the encoder,
// at it.
TEST_F(RendererProgram, TheDrawingGivesWayToTheEncoder)
{
    ASSERT_NO_FATAL_FAILURE(startRenderer());
    const QString movie = movies + QStringLiteral("/Priorities.mov");
    requester->post(ProcessImages, movieJob(movie, colourPictures(6), DeviceNone, 5.0f));
    ASSERT_TRUE(rendererprogram::turnUntil([&] { return requester->framesEncoded() > 10; }));

    const QString tasks = QStringLiteral("/proc/%1/task").arg(renderer.processId());
    const auto niceOf = [&](const QString &task) {
        QFile stat(tasks + QLatin1Char('/') + task + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            return -100;
        // After the name in parentheses come the fields from the state on; the nice value is the 17th of them.
        const QByteArray line = stat.readAll();
        return line.mid(line.lastIndexOf(')') + 2).split(' ').value(16).toInt();
    };
    int rasterisers = 0;
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks + QLatin1Char('/') + task + QStringLiteral("/comm"));
        if (!comm.open(QIODevice::ReadOnly) || !comm.readAll().startsWith("llvmpipe"))
            continue;
        ++rasterisers;
        EXPECT_EQ(niceOf(task), 8) << "rasteriser thread " << qPrintable(task);
    }
    EXPECT_EQ(niceOf(QString::number(renderer.processId())), 0) << "the main thread";
    if (rasterisers == 0)
        GTEST_SKIP() << "the renderer draws with a graphics card here";
    // A count the user set is kept.
    const int asked = qEnvironmentVariableIntValue("LP_NUM_THREADS");
    EXPECT_EQ(rasterisers, asked > 0 ? asked : std::max(1, QThread::idealThreadCount() / 2));

    requester->post(MovieJobProtocol::Cancel);
    ASSERT_TRUE(rendererprogram::turnUntil([&] { return requester->last(ProcessingDone) != nullptr; }));
}
