// The archive tool as a user runs it: a small archive whose entries share one another many times over ends
// with one line saying so, quickly and without filling the memory, while an ordinary archive dumps whole.
#include "ArchiveTestSupport.h"
#include "PropertyList.h"

#include <TestSupport.h>

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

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
