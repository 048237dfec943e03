// The archive tool as a user runs it: a small archive whose entries share one another many times over ends
// with one line saying so, quickly and without filling the memory, while an ordinary archive dumps whole.
#include "ArchiveTestSupport.h"
#include "PropertyList.h"

#include <TestSupport.h>

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace {

struct ToolRun
{
    int status = -1;
    QByteArray out;
    QString err;
};

ToolRun kxarchive(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral(KXARCHIVE_PROGRAM), arguments);
    ToolRun run;
    if (!tool.waitForFinished(60000)) {
        tool.kill();
        tool.waitForFinished();
        return run;
    }
    run.status = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -2;
    run.out = tool.readAllStandardOutput();
    run.err = QString::fromLocal8Bit(tool.readAllStandardError());
    return run;
}

// "$objects" in which each array holds the next one twice: a few hundred bytes that unfold to 2^depth.
QVariantList doublingArrays(int depth)
{
    const quint64 arrayClass = quint64(depth) + 2;
    QVariantList objects {QStringLiteral("$null")};
    for (int level = 0; level < depth; ++level) {
        const quint64 next = quint64(level) + 2;
        objects.append(QVariantMap {{"NS.objects", QVariantList {uid(next), uid(next)}}, {"$class", uid(arrayClass)}});
    }
    objects.append(QStringLiteral("a text that every leaf shares"));
    objects.append(classEntry(QStringLiteral("NSArray"), {QStringLiteral("NSArray"), QStringLiteral("NSObject")}));
    return objects;
}

} // namespace

TEST(KXArchiveTool, DumpOfEntriesSharedManyTimesOverEndsWithAnError)
{
    const QString folder = testsupport::makeTempDir();
    const QString shared = folder + QStringLiteral("/shared.plist");
    ASSERT_TRUE(platform::PropertyList::writeFile(shared, keyedArchive(doublingArrays(40)),
                                                  platform::PropertyList::Format::Binary));
    const ToolRun dumped = kxarchive({QStringLiteral("dump"), shared});
    EXPECT_EQ(dumped.status, 1) << qPrintable(dumped.err);
    EXPECT_TRUE(dumped.out.isEmpty());
    EXPECT_TRUE(dumped.err.contains(QStringLiteral("refer to one another"))) << qPrintable(dumped.err);

    // The same sharing a few levels deep is an ordinary archive, dumped whole.
    const QString small = folder + QStringLiteral("/small.plist");
    ASSERT_TRUE(platform::PropertyList::writeFile(small, keyedArchive(doublingArrays(4))));
    const ToolRun ordinary = kxarchive({QStringLiteral("dump"), small});
    ASSERT_EQ(ordinary.status, 0) << qPrintable(ordinary.err);
    const QJsonObject root = QJsonDocument::fromJson(ordinary.out).object();
    EXPECT_EQ(ordinary.out.count("a text that every leaf shares"), 16);
    EXPECT_TRUE(root.contains(QStringLiteral("root")));
}

namespace {

// Runs the tool and answers its exit status and its own peak memory. The child is spawned here rather than
// through QProcess, and waited for alone, so that the peak is the tool's: a child starts with the high-water
// mark of the process it was forked from.
struct MeasuredRun
{
    int status = -1;
    qint64 peakBytes = 0;
    QString err;
};

MeasuredRun kxarchiveMeasured(const QStringList &arguments, const QString &errPath)
{
    std::vector<QByteArray> owned {QByteArray(KXARCHIVE_PROGRAM)};
    for (const QString &argument : arguments)
        owned.push_back(QFile::encodeName(argument));
    std::vector<char *> argv;
    for (QByteArray &argument : owned)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, QFile::encodeName(errPath).constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    MeasuredRun run;
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    run.peakBytes = qint64(usage.ru_maxrss) * 1024;
    QFile err(errPath);
    if (err.open(QIODevice::ReadOnly))
        run.err = QString::fromLocal8Bit(err.readAll());
    return run;
}

} // namespace

// One text of a thousand letters named by a million references: the dump would unfold to a gigabyte. It is
// refused without making any of it, so the tool's peak stays near what reading the file itself costs (a
// list entry and a tape node per reference).
TEST(KXArchiveTool, RefusedDumpNeverHoldsWhatItWouldHaveWritten)
{
#ifdef __SANITIZE_ADDRESS__
    // The sanitizer's own memory makes the peak meaningless there, and building the file takes minutes.
    constexpr int kReferences = 100000;
    constexpr bool kPeakMeans = false;
#else
    constexpr int kReferences = 1000000;
    constexpr bool kPeakMeans = true;
#endif
    const QString folder = testsupport::makeTempDir();
    const QString path = folder + QStringLiteral("/one-text.plist");
    const auto makeFile = [&] {
        QVariantList objects {QStringLiteral("$null")};
        objects.append(QVariantMap {{"NS.objects", QVariantList(kReferences, uid(2))}, {"$class", uid(3)}});
        objects.append(QString(1000, QLatin1Char('x')));
        objects.append(classEntry(QStringLiteral("NSArray"), {QStringLiteral("NSArray"), QStringLiteral("NSObject")}));
        // Entries nothing refers to, enough to make every reference three bytes wide: the file grows, and
        // with it what an unbounded dump may take, while reading it costs the same.
        for (int i = 0; i < 70000; ++i)
            objects.append(QString::number(i));
        return platform::PropertyList::writeFile(path, keyedArchive(objects), platform::PropertyList::Format::Binary);
    };
    if (kPeakMeans) {
        // Made in a child of its own, so that this process stays small for the tool it starts.
        const pid_t maker = fork();
        ASSERT_GE(maker, 0);
        if (maker == 0)
            _exit(makeFile() ? 0 : 1);
        int made = -1;
        ASSERT_EQ(waitpid(maker, &made, 0), maker);
        ASSERT_TRUE(WIFEXITED(made) && WEXITSTATUS(made) == 0);
    } else {
        ASSERT_TRUE(makeFile());
    }
    const qint64 fileBytes = QFileInfo(path).size();

    const MeasuredRun dumped = kxarchiveMeasured({QStringLiteral("dump"), path}, folder + QStringLiteral("/err"));
    EXPECT_EQ(dumped.status, 1) << qPrintable(dumped.err);
    EXPECT_TRUE(dumped.err.contains(QStringLiteral("refer to one another"))) << qPrintable(dumped.err);
    if (kPeakMeans) {
        EXPECT_LT(dumped.peakBytes, 48 * kReferences + 2 * fileBytes + (64 << 20)) << "file " << fileBytes << " bytes";
    }
}
