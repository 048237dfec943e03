// The library tool edits a library without a window, through the model, the journal and the save the program
// uses (the contacts, the smart slideshows and sharing with their own archives among it), and is killed with
// SIGKILL at random moments, again and again: inside saves, right after edits, a moment or seconds after its start;
// in the power-cut test the package is then built again from what was synced alone (see PowerCutLayer.c). Every
// next start must find every edit made at least two seconds before the kill, nothing twice, and read without
// repairs. CORVANE_CRASH_SEED repeats a run; CORVANE_CRASH_KILLS and CORVANE_POWER_CUTS set how many kills and
// cuts (a release is checked with thousands); CORVANE_CRASH_KEEP keeps what the last cut left.
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <cstdio>
#include <random>
#include <sys/stat.h>

namespace {

struct Edit
{
    qint64 number;
    QString slot;
    QString value;
    qint64 readAt; // on the test's clock: the edit was made before
};

// One run of the tool, from its start to its kill.
struct ToolRun
{
    QHash<QString, QString> state;
    QHash<QString, int> imports;
    QStringList problems;
    QList<Edit> edits;
    qint64 killedAt = 0;
    bool ready = false;
};

class Tool
{
public:
    // With a shadow folder, the tool runs over the power-cut layer, which keeps there what was synced.
    Tool(const QStringList &arguments, const QString &shadow)
    {
        if (!shadow.isEmpty()) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(POWERCUT_LAYER));
            environment.insert(QStringLiteral("CORVANE_POWERCUT_SHADOW"), shadow);
            m_process.setProcessEnvironment(environment);
        }
        m_process.start(QStringLiteral(KXLIBRARY_PROGRAM), arguments);
    }
    ~Tool()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    // The next line, waiting up to `ms`; empty when none came.
    QString line(int ms)
    {
        if (!m_process.canReadLine())
            m_process.waitForReadyRead(ms);
        return m_process.canReadLine() ? QString::fromUtf8(m_process.readLine()).trimmed() : QString();
    }
    void kill()
    {
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished(30000);
    }
    QStringList rest()
    {
        QStringList lines;
        for (const QByteArray &line : m_process.readAllStandardOutput().split('\n'))
            if (!line.trimmed().isEmpty())
                lines << QString::fromUtf8(line).trimmed();
        return lines;
    }
    QString errors() { return QString::fromUtf8(m_process.readAllStandardError()); }
    bool running() const { return m_process.state() == QProcess::Running; }

private:
    QProcess m_process;
};

quint64 inodeOf(const QString &path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? quint64(status.st_ino) : 0;
}

// Before a run over the power-cut layer: everything in the package counts as synced.
bool everythingSynced(const QString &dir, const QString &shadow)
{
    QDir(shadow).removeRecursively();
    QDir().mkpath(shadow);
    const std::function<bool(const QString &)> keep = [&](const QString &folder) {
        QFile listing(QStringLiteral("%1/d-%2").arg(shadow).arg(inodeOf(folder)));
        if (!listing.open(QIODevice::WriteOnly))
            return false;
        for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot
                                                                 | QDir::Hidden | QDir::System)) {
            if (entry.isSymLink())
                continue;
            listing.write(QStringLiteral("%1\t%2\t%3\n")
                              .arg(entry.fileName())
                              .arg(inodeOf(entry.absoluteFilePath()))
                              .arg(entry.isDir() ? 'D' : 'F')
                              .toUtf8());
            if (entry.isDir() ? !keep(entry.absoluteFilePath())
                              : !QFile::copy(entry.absoluteFilePath(),
                                             QStringLiteral("%1/f-%2").arg(shadow).arg(inodeOf(entry.absoluteFilePath()))))
                return false;
        }
        return true;
    };
    return keep(dir);
}

// After a cut: the package as the disk would have it, built from what was synced alone.
bool onlyWhatWasSynced(const QString &dir, const QString &shadow)
{
    const QString rebuilt = dir + QStringLiteral(".rebuilt");
    QDir(rebuilt).removeRecursively();
    const std::function<bool(const QString &, const QString &)> build = [&](const QString &listingName,
                                                                          const QString &into) {
        if (!QDir().mkpath(into))
            return false;
        QFile listing(shadow + u'/' + listingName);
        if (!listing.open(QIODevice::ReadOnly))
            return true; // a folder made and never synced: it holds nothing that survives
        for (const QByteArray &line : listing.readAll().split('\n')) {
            const QList<QByteArray> parts = line.split('\t');
            if (parts.size() != 3)
                continue;
            const QString name = QString::fromUtf8(parts[0]), target = into + u'/' + name;
            if (parts[2] == "D") {
                if (!build("d-" + QString::fromUtf8(parts[1]), target))
                    return false;
                continue;
            }
            const QString contents = shadow + QStringLiteral("/f-") + QString::fromUtf8(parts[1]);
            QFile file(target);
            if (QFileInfo::exists(contents) ? !QFile::copy(contents, target) : !file.open(QIODevice::WriteOnly))
                return false;
        }
        return true;
    };
    const QString root = QStringLiteral("d-%1").arg(inodeOf(dir));
    if (!build(root, rebuilt))
        return false;
    return QDir(dir).removeRecursively() && QDir().rename(rebuilt, dir);
}

// CORVANE_CRASH_KEEP=FOLDER keeps there what the last cut left (the layer's record and the package built from
// it), for a look after a failure.
void keepForALook(const QString &keep, const QString &from, const QString &name)
{
    if (keep.isEmpty())
        return;
    QDir(keep + u'/' + name).removeRecursively();
    QDir().mkpath(keep);
    QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), from, keep + u'/' + name});
}

int fromEnvironment(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariable(name).toInt(&ok);
    return ok ? value : fallback;
}

// What a start found, checked against the run before it: each slot holds the value of the last edit made two
// seconds or more before the kill, or of an edit after it; a slot no such edit touched, what the run before
// found or one of its edits.
void check(const ToolRun &before, const ToolRun &now, int kill)
{
    SCOPED_TRACE(QStringLiteral("the start after kill %1").arg(kill).toStdString());
    EXPECT_TRUE(now.problems.isEmpty()) << now.problems.join('\n').toStdString();
    const qint64 old = before.killedAt - 2000;
    QHash<QString, QSet<QString>> allowed;
    QSet<QString> oldImports, imports;
    for (const Edit &edit : before.edits) {
        if (edit.slot == QLatin1String("import")) {
            (edit.readAt <= old ? oldImports : imports).insert(edit.value);
            continue;
        }
        if (edit.readAt <= old)
            allowed[edit.slot] = {edit.value};
        else
            allowed[edit.slot].insert(edit.value);
    }
    for (auto it = now.state.cbegin(); it != now.state.cend(); ++it) {
        QSet<QString> values = allowed.value(it.key());
        bool oldEdit = false;
        for (const Edit &edit : before.edits)
            oldEdit = oldEdit || (edit.slot == it.key() && edit.readAt <= old);
        if (!oldEdit)
            values.insert(before.state.value(it.key()));
        EXPECT_TRUE(values.contains(it.value()))
            << it.key().toStdString() << " is " << it.value().toStdString() << ", expected one of "
            << QStringList(values.cbegin(), values.cend()).join(' ').toStdString();
    }
    // Every slot an edit touched is said at the next start: one left out would pass unchecked.
    for (auto it = allowed.cbegin(); it != allowed.cend(); ++it)
        EXPECT_TRUE(now.state.contains(it.key())) << it.key().toStdString() << " is not there after the kill";
    for (const QString &import : oldImports)
        EXPECT_EQ(now.imports.value(import), 1) << import.toStdString() << " made before the kill is not there once";
    for (auto it = now.imports.cbegin(); it != now.imports.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().toStdString() << " is there " << it.value() << " times";
}

// The tool killed again and again; with power cuts, the package is then built again from what was synced alone.
void killAgainAndAgain(int kills, bool powerCuts)
{
    const char *what = powerCuts ? "power cut test" : "library kill test";
    const int seed = fromEnvironment("CORVANE_CRASH_SEED", int(QDateTime::currentMSecsSinceEpoch() % 1000000));
    std::printf("%s: seed %d, %d kills (CORVANE_CRASH_SEED=%d repeats it)\n", what, seed, kills, seed);
    std::fflush(stdout);
    std::mt19937 rng {quint32(seed)};
    const QString root = testsupport::makeTempDir(QStringLiteral("kills"));
    const QString dir = root + QStringLiteral("/Corvane Library.vrklib");
    const QString picture = root + QStringLiteral("/picture.jpg");
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(picture, "JPG"));
    const QString shadow = root + QStringLiteral("/synced");
    const QString keep = qEnvironmentVariable("CORVANE_CRASH_KEEP");
    QDir().mkpath(dir);

    QElapsedTimer clock;
    clock.start();
    ToolRun before;
    qint64 next = 0;
    int insideSaves = 0, late = 0;
    for (int kill = 0; kill <= kills; ++kill) {
        if (powerCuts) {
            ASSERT_TRUE(everythingSynced(dir, shadow));
        }
        Tool tool({QStringLiteral("churn"), dir, picture, QString::number(next), QString::number(rng())},
                  powerCuts ? shadow : QString());
        ToolRun run;
        for (QString line; !run.ready && (!(line = tool.line(60000)).isEmpty() || tool.running());) {
            if (line == QLatin1String("ready"))
                run.ready = true;
            else if (line.startsWith(QLatin1String("state ")))
                run.state.insert(line.section(' ', 1, 1), line.section(' ', 2));
            else if (line.startsWith(QLatin1String("import ")))
                run.imports.insert(line.section(' ', 1, 1), line.section(' ', 2).toInt());
            else if (line.startsWith(QLatin1String("problem ")))
                run.problems << line;
        }
        ASSERT_TRUE(run.ready) << "the tool did not start after kill " << kill << ": "
                               << tool.errors().toStdString();
        if (kill > 0)
            check(before, run, kill);
        if (kill == kills)
            break;

        // Where this kill falls: inside a save, a moment after the start, or seconds into the edits.
        const int how = int(rng() % 10);
        const bool inSave = how < 2;
        const qint64 wait = how < 7 ? qint64(30 + rng() % 900) : qint64(2100 + rng() % 1400);
        const qint64 start = clock.elapsed();
        qint64 saveSeen = -1;
        const auto take = [&](const QString &line) {
            if (line.startsWith(QLatin1String("edit ")))
                run.edits.append({line.section(' ', 1, 1).toLongLong(), line.section(' ', 2, 2), line.section(' ', 3),
                                  clock.elapsed()});
            else if (line == QLatin1String("save begin") && saveSeen < 0 && run.edits.size() > 3)
                saveSeen = clock.elapsed();
        };
        for (;;) {
            const qint64 now = clock.elapsed();
            if (inSave ? (saveSeen >= 0 && now >= saveSeen + qint64(rng() % 20)) || now - start > 6000
                       : now - start >= wait)
                break;
            const QString line = tool.line(5);
            if (!line.isEmpty())
                take(line);
            ASSERT_TRUE(tool.running()) << "the tool ended by itself: " << tool.errors().toStdString();
        }
        run.killedAt = clock.elapsed();
        tool.kill();
        if (powerCuts) {
            keepForALook(keep, shadow, QStringLiteral("synced"));
            ASSERT_TRUE(onlyWhatWasSynced(dir, shadow));
            keepForALook(keep, dir, QStringLiteral("rebuilt"));
        }
        // Lines it wrote before the kill but that were not read yet were made at the kill at the latest.
        for (const QString &line : tool.rest())
            take(line);
        insideSaves += inSave && saveSeen >= 0 ? 1 : 0;
        late += wait >= 2100 && !inSave ? 1 : 0;
        if (!run.edits.isEmpty())
            next = run.edits.last().number + 1;
        before = run;
        if (::testing::Test::HasFailure())
            break;
    }
    std::printf("%s: %d kills, %d inside a save, %d seconds into the edits, %lld edits\n", what, kills,
                insideSaves, late, qlonglong(next));
}

TEST(LibraryKillTest, EveryEditTwoSecondsBeforeAKillIsThereAtTheNextStartOnce)
{
    killAgainAndAgain(fromEnvironment("CORVANE_CRASH_KILLS", 200), false);
}

// What was not synced is dropped at each cut: file contents since their last fsync, names since their folder's.
TEST(LibraryKillTest, EveryEditTwoSecondsBeforeAPowerCutIsThereAtTheNextStartOnce)
{
    killAgainAndAgain(fromEnvironment("CORVANE_POWER_CUTS", 50), true);
}

} // namespace
