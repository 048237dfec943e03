/*
 * Checks resource lookup by creating empty files in a temporary folder and comparing the paths the
 * main bundle answers. The fixture points the bundle at that folder before a test body runs and
 * sets an empty path afterwards, because the setting is reached through mainBundle() and would
 * otherwise outlast the fixture.
 */
#include "Bundle.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using platform::Bundle;

namespace bundle_test {

void touch(const QString &path)
{
    // Opening a file for writing does not create its folders, so the path without its last section
    // is made first: "/t/Classifiers/a.xml" gives "/t/Classifiers".
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile f(path);
    // A failed ASSERT here leaves only this helper; the calling test goes on and fails at its
    // lookup.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

struct BundleTest : ::testing::Test
{
    QString dir = testsupport::makeTempDir(QStringLiteral("bundle"));
    void SetUp() override { Bundle::mainBundle().setResourcePathForTesting(dir); }
    void TearDown() override { Bundle::mainBundle().setResourcePathForTesting(QString()); }
};

TEST_F(BundleTest, FindsResourcesByNameTypeAndSubfolder)
{
    touch(dir + QStringLiteral("/UserDefaults.plist"));
    // b.xml is made before a.xml, so the a-then-b list expected below is not simply creation
    // order.
    touch(dir + QStringLiteral("/Classifiers/b.xml"));
    touch(dir + QStringLiteral("/Classifiers/a.xml"));
    const Bundle &b = Bundle::mainBundle();
    EXPECT_EQ(b.pathForResource(QStringLiteral("UserDefaults"), QStringLiteral("plist")),
              dir + QStringLiteral("/UserDefaults.plist"));
    EXPECT_EQ(b.pathForResource(QStringLiteral("a"), QStringLiteral("xml"), QStringLiteral("Classifiers")),
              dir + QStringLiteral("/Classifiers/a.xml"));
    EXPECT_TRUE(b.pathForResource(QStringLiteral("missing"), QStringLiteral("plist")).isEmpty());
    EXPECT_EQ(b.pathsForResourcesOfType(QStringLiteral("xml"), QStringLiteral("Classifiers")),
              (QStringList {dir + QStringLiteral("/Classifiers/a.xml"), dir + QStringLiteral("/Classifiers/b.xml")}));
}

TEST_F(BundleTest, ImageLookupIgnoresTheExtension)
{
    touch(dir + QStringLiteral("/queued.png"));
    const Bundle &b = Bundle::mainBundle();
    EXPECT_EQ(b.pathForImageResource(QStringLiteral("queued")), dir + QStringLiteral("/queued.png"));
    EXPECT_EQ(b.pathForImageResource(QStringLiteral("queued.tiff")), dir + QStringLiteral("/queued.png"));
    EXPECT_TRUE(b.pathForImageResource(QStringLiteral("nothing")).isEmpty());
}

TEST_F(BundleTest, RefusesNamesThatLeaveTheResourceFolder)
{
    // The file really exists beside the resource folder, so the empty answer for "../outside"
    // means a refusal, not a missing file.
    touch(dir + QStringLiteral("/../outside.plist"));
    const Bundle &b = Bundle::mainBundle();
    EXPECT_TRUE(b.pathForResource(QStringLiteral("../outside"), QStringLiteral("plist")).isEmpty());
    EXPECT_TRUE(b.pathForResource(QStringLiteral("/etc/passwd")).isEmpty());
    EXPECT_TRUE(b.pathForResource(QStringLiteral("x"), QStringLiteral("plist"), QStringLiteral("..")).isEmpty());
}

} // namespace bundle_test
