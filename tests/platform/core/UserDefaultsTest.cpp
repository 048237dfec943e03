/*
 * Runs a defaults store against a property list in a temporary folder and reads the file back to
 * see what was stored. Lookups prefer the user's values and fall back to the registered ones;
 * changed user values reach the disk on synchronize, on a turn of the event loop or when the store
 * is destroyed. A file that can't be loaded is moved aside under a free name, or left untouched
 * when there is none, and the store then works from its defaults.
 */
#include "UserDefaults.h"
#include "Bundle.h"
#include "NotificationCenter.h"
#include "PropertyList.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <gtest/gtest.h>

#include <sys/stat.h>

using platform::PropertyList;
using platform::UserDefaults;

namespace user_defaults_test {

// GoogleTest builds a new fixture for each test, so each asks for a folder of its own. The path is
// initialised from dir and must stay declared after it.
struct UserDefaultsTest : ::testing::Test
{
    QString dir = testsupport::makeTempDir(QStringLiteral("defaults"));
    QString path = dir + QStringLiteral("/Corvane/Corvane.plist");

    // Puts raw bytes where a store will look, so it has to run before that store is constructed.
    // The folder is created first because QFile doesn't make missing folders. A failed ASSERT
    // leaves only this helper, not the calling test.
    void writeFile(const QByteArray &bytes)
    {
        QDir().mkpath(dir + QStringLiteral("/Corvane"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Reads the file afresh on each call, so it shows what was written and not what a store holds
    // in memory.
    QVariantMap onDisk() const { return PropertyList::readFile(path).toMap(); }
};

TEST_F(UserDefaultsTest, PersistentValuesWinOverRegisteredOnesAndAreWrittenAsXml)
{
    {
        // This store lives in a scope of its own so that its destructor has written the removal of
        // Width before the second store loads the same path.
        UserDefaults d(path);
        d.registerDefaults({{QStringLiteral("KXManaged"), true}, {QStringLiteral("Width"), 200}});
        d.setInteger(320, QStringLiteral("Width"));
        d.setObject(QVariantList {QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("Names"));
        EXPECT_EQ(d.integerForKey(QStringLiteral("Width")), 320);
        EXPECT_TRUE(d.boolForKey(QStringLiteral("KXManaged")));
        ASSERT_TRUE(d.synchronize());
        // Only the user's values are stored, never the registered ones.
        EXPECT_EQ(onDisk().keys(), QStringList({QStringLiteral("Names"), QStringLiteral("Width")}));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().startsWith("<?xml"));
        d.removeObjectForKey(QStringLiteral("Width"));
        EXPECT_EQ(d.integerForKey(QStringLiteral("Width")), 200); // the registered value is back
    } // leaving writes what is pending
    UserDefaults again(path);
    EXPECT_TRUE(again.loadError().isEmpty());
    // No defaults are registered on this store. A fallback of 200 would otherwise hide whether the
    // removal had reached the disk.
    EXPECT_FALSE(again.objectForKey(QStringLiteral("Width")).isValid());
    EXPECT_EQ(again.stringArrayForKey(QStringLiteral("Names")),
              QStringList({QStringLiteral("a"), QStringLiteral("b")}));
}

TEST_F(UserDefaultsTest, TypedGettersConvertAsThePlatformDoes)
{
    UserDefaults d(path);
    d.registerDefaults({{QStringLiteral("yesText"), QStringLiteral("YES")},
                        {QStringLiteral("zeroText"), QStringLiteral("0")},
                        {QStringLiteral("real"), 2.75},
                        {QStringLiteral("numberText"), QStringLiteral("12.5")},
                        {QStringLiteral("map"), QVariantMap {{QStringLiteral("k"), 1}}},
                        {QStringLiteral("bytes"), QByteArray("\x01\x02")},
                        {QStringLiteral("mixed"), QVariantList {QStringLiteral("a"), 1}}});
    EXPECT_TRUE(d.boolForKey(QStringLiteral("yesText")));
    EXPECT_FALSE(d.boolForKey(QStringLiteral("zeroText")));
    // A number counts as true when it isn't zero, so 2.75 is true here, is cut to 2 as an integer
    // and keeps its fraction as a string.
    EXPECT_TRUE(d.boolForKey(QStringLiteral("real")));
    EXPECT_FALSE(d.boolForKey(QStringLiteral("missing")));
    EXPECT_EQ(d.integerForKey(QStringLiteral("real")), 2);
    EXPECT_EQ(d.integerForKey(QStringLiteral("map")), 0);
    EXPECT_DOUBLE_EQ(d.doubleForKey(QStringLiteral("numberText")), 12.5);
    EXPECT_EQ(d.stringForKey(QStringLiteral("real")), QStringLiteral("2.75"));
    // A value of the wrong kind gives the getter's empty result instead of a conversion: a
    // dictionary reads as 0, as a null string and as an empty array.
    EXPECT_TRUE(d.stringForKey(QStringLiteral("map")).isNull());
    EXPECT_EQ(d.dictionaryForKey(QStringLiteral("map")).value(QStringLiteral("k")).toInt(), 1);
    EXPECT_TRUE(d.arrayForKey(QStringLiteral("map")).isEmpty());
    EXPECT_EQ(d.dataForKey(QStringLiteral("bytes")), QByteArray("\x01\x02"));
    // One element that isn't a string makes the whole array unusable; the "a" beside it isn't
    // returned alone.
    EXPECT_TRUE(d.stringArrayForKey(QStringLiteral("mixed")).isEmpty());
    EXPECT_FALSE(d.setObject(QVariant::fromValue(QPoint(1, 2)), QStringLiteral("point"))); // not a property list
    EXPECT_FALSE(d.objectForKey(QStringLiteral("point")).isValid());
}

TEST_F(UserDefaultsTest, ObserversSeeEveryChangeOfTheirKey)
{
    UserDefaults d(path);
    QStringList seen;
    platform::ObserverToken token = d.observe(QStringLiteral("Width"), [&](const platform::KeyValueChange &c) {
        // An invalid QVariant becomes an empty string, so a key that had no value shows nothing
        // before the arrow.
        seen << c.oldValue.toString() + QStringLiteral("->") + c.newValue.toString();
    });
    int posted = 0;
    platform::ObserverToken notice = platform::NotificationCenter::defaultCenter().addObserver(
        UserDefaults::DidChangeNotification, &d, [&](const platform::Notification &) { ++posted; });
    // Observers are told the value a lookup would give, not just the stored one. Registering gives
    // 100, setting gives 150, and removing falls back to 100, so the last change reads 150 to 100
    // and not 150 to nothing. The write to Other doesn't reach this observer.
    d.registerDefaults({{QStringLiteral("Width"), 100}});
    d.setInteger(150, QStringLiteral("Width"));
    d.setInteger(1, QStringLiteral("Other"));
    d.removeObjectForKey(QStringLiteral("Width"));
    EXPECT_EQ(seen, QStringList({QStringLiteral("->100"), QStringLiteral("100->150"), QStringLiteral("150->100")}));
    // The notice is for the store and not for one key, so registering the defaults and writing
    // Other count as well.
    EXPECT_EQ(posted, 4);
}

TEST_F(UserDefaultsTest, ChangesAreWrittenOnTheNextTurnThroughATemporaryFile)
{
    UserDefaults d(path);
    d.setBool(true, QStringLiteral("A"));
    d.setBool(false, QStringLiteral("B"));
    EXPECT_FALSE(QFile::exists(path)); // coalesced: nothing written yet
    // Nothing calls synchronize here: this one turn of the loop does the write, with both keys in
    // it.
    QCoreApplication::processEvents();
    EXPECT_EQ(onDisk().size(), 2);
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir + QStringLiteral("/Corvane")).entryList(QDir::Files),
              QStringList {QStringLiteral("Corvane.plist")});
}

// Each malformed file is kept under a number of its own: a later one never replaces an earlier one. A FIFO in
// the file's place is refused at once (no writer is waited for) and set aside the same way.
TEST_F(UserDefaultsTest, AMalformedFileIsReportedKeptAsideAndDefaultsApply)
{
    // The first is cut off in the middle, the second is well-formed but has an array at its root
    // where a dictionary is needed, and the third isn't XML. The third needs its length of 9
    // spelled out, since a plain C string would end at its leading zero byte.
    const QByteArray bads[] = {QByteArray("<?xml version=\"1.0\"?><plist><dict><key>A</key>"),
                               QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>"),
                               QByteArray("\x00\x01garbage", 9)};
    int number = 0;
    for (const QByteArray &bad : bads) {
        writeFile(bad);
        UserDefaults d(path);
        EXPECT_FALSE(d.loadError().isEmpty());
        d.registerDefaults({{QStringLiteral("A"), 5}});
        EXPECT_EQ(d.integerForKey(QStringLiteral("A")), 5);
        ++number;
        for (int earlier = 1; earlier <= number; ++earlier) {
            // The first copy has no number, so the three rounds leave .malformed, .malformed.2 and
            // .malformed.3.
            QFile aside(path + QStringLiteral(".malformed")
                        + (earlier == 1 ? QString() : QStringLiteral(".%1").arg(earlier)));
            ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
            EXPECT_EQ(aside.readAll(), bads[earlier - 1]);
        }
        // Once the bad file is out of the way the path is free again, and the store saves to it
        // normally.
        d.setInteger(6, QStringLiteral("A"));
        ASSERT_TRUE(d.synchronize());
        EXPECT_EQ(onDisk().value(QStringLiteral("A")).toInt(), 6);
        // mkfifo fails when the path exists, so the good file written by the last round has to be
        // gone before it is called.
        QFile::remove(path);
    }
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    UserDefaults d(path);
    EXPECT_TRUE(d.loadError().contains(QStringLiteral("not a regular file"))) << d.loadError().toStdString();
    EXPECT_FALSE(QFileInfo::exists(path));
    // The loop used the first three names, so the FIFO gets the fourth.
    EXPECT_TRUE(QFileInfo(path + QStringLiteral(".malformed.4")).exists());

    // With every name a copy could take already taken, the file is left as it is, byte for byte, whatever is set.
    for (int number = 5; number <= 1000; ++number)
        ASSERT_TRUE(QFile(path + QStringLiteral(".malformed.%1").arg(number)).open(QIODevice::WriteOnly));
    writeFile(bads[0]);
    {
        UserDefaults left(path);
        EXPECT_TRUE(left.loadError().contains(QStringLiteral("left as it is"))) << qPrintable(left.loadError());
        // The store keeps working in memory and returns 7, but neither the loop turn nor
        // synchronize may write it out; synchronize passes on the reason.
        left.setInteger(7, QStringLiteral("A"));
        EXPECT_EQ(left.integerForKey(QStringLiteral("A")), 7);
        QCoreApplication::processEvents();
        QString error;
        EXPECT_FALSE(left.synchronize(&error));
        EXPECT_TRUE(error.contains(QStringLiteral("left as it is"))) << qPrintable(error);
    }
    // Compared only after the store is destroyed, so a write from its destructor would show up
    // too.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bads[0]);
}

TEST_F(UserDefaultsTest, RegistersTheBundledDefaults)
{
    // mainBundle hands out a shared object, so the folder set here must not stay in force after
    // the test.
    platform::Bundle::mainBundle().setResourcePathForTesting(dir);
    UserDefaults d(path);
    QString error;
    // The resource doesn't exist yet. The call must fail and name the file with the extension it
    // added; the same call succeeds once the file is written.
    EXPECT_FALSE(d.registerDefaultsFromResource(QStringLiteral("UserDefaults"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("UserDefaults.plist")));
    ASSERT_TRUE(PropertyList::writeFile(dir + QStringLiteral("/UserDefaults.plist"),
                                        QVariantMap {{QStringLiteral("KXManaged"), true}}));
    EXPECT_TRUE(d.registerDefaultsFromResource(QStringLiteral("UserDefaults"), &error));
    EXPECT_TRUE(d.boolForKey(QStringLiteral("KXManaged")));
    platform::Bundle::mainBundle().setResourcePathForTesting(QString());
}

// The expected path is built from XDG_CONFIG_HOME, so that variable must be set when the test
// runs; unset, it would give a path directly under the root folder.
TEST(StandardUserDefaultsTest, LivesUnderTheConfigFolderWithTheShippedDefaults)
{
    UserDefaults &d = UserDefaults::standardUserDefaults();
    EXPECT_EQ(d.persistentPath(), qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Corvane/Corvane.plist"));
    EXPECT_TRUE(d.loadError().isEmpty());
}

} // namespace user_defaults_test
