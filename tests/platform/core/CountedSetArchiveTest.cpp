/*
 * Checks how counted sets travel through keyed archives: hand-built property list trees are read
 * in several layouts, sets are written and read back, and archives are exchanged with GNUstep
 * helper programs run as separate processes. Many results are compared as text from describe(),
 * which gives our values the same form as the GNUstep reader's output and sorts set members so
 * that their order does not matter. The remaining tests use members chosen to collide in the set's
 * hash, first for correct counts and then for reading time.
 */
#include "ArchiveTestSupport.h"
#include "Dates.h"
#include "PropertyList.h"

#include <TestSupport.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>

using platform::ArchivedCountedSet;
using platform::KeyedArchiver;
using platform::KeyedUnarchiver;
using platform::PropertyList;

namespace counted_set_archive_test {

// The plain form the GNUstep reader helper prints (see gnustep/archive_reader.m), for our own values.
QString describe(const QVariant &value)
{
    // The list is taken by value, so sorting leaves the caller's list alone. Sets are joined
    // through this because their member order carries no meaning; lists below keep theirs.
    const auto sortedJoin = [](QStringList parts) {
        std::sort(parts.begin(), parts.end());
        return parts.join(", ");
    };
    if (!value.isValid())
        return "nil";
    // The archive's own set types have no constant in QMetaType's built-in enum, so they are
    // compared by meta type before the switch.
    if (value.metaType() == QMetaType::fromType<ArchivedCountedSet>()) {
        const auto set = value.value<ArchivedCountedSet>();
        QStringList parts;
        // value(i) answers 0 past the end, so a set with fewer counts than members shows "*0" in
        // the text instead of stopping the test on a bad index.
        for (qsizetype i = 0; i < set.objects.size(); ++i)
            parts << describe(set.objects[i]) + "*" + QString::number(set.counts.value(i));
        return "c{" + sortedJoin(parts) + "}";
    }
    if (value.metaType() == QMetaType::fromType<platform::ArchivedSet>()) {
        QStringList parts;
        for (const QVariant &v : value.value<platform::ArchivedSet>().objects)
            parts << describe(v);
        return "{" + sortedJoin(parts) + "}";
    }
    switch (value.typeId()) {
    case QMetaType::QString:
        return "s\"" + value.toString() + "\"";
    // Whole and real numbers print alike: 42 and 42.0 both give "n42". The default format keeps
    // six significant digits, so 1234567 gives "n1.23457e+06" and larger values may look equal
    // when they are not. A plain int is not listed and falls through to "?int".
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return "n" + QString::number(value.toDouble());
    case QMetaType::QDateTime:
        // Three fixed decimals make a lost fraction visible: 123456789.5 gives "d123456789.500",
        // the whole second "d123456789.000".
        return "d" + QString::number(platform::secondsSinceReferenceDate(value.toDateTime()), 'f', 3);
    case QMetaType::QByteArray:
        return "x" + QString::fromLatin1(value.toByteArray().toHex());
    case QMetaType::QVariantList: {
        QStringList parts;
        for (const QVariant &v : value.toList())
            parts << describe(v);
        return "[" + parts.join(", ") + "]";
    }
    case QMetaType::QVariantMap: {
        QStringList parts;
        // A QVariantMap iterates in key order, so its entries need no sorting.
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            parts << it.key() + ": " + describe(it.value());
        return "{" + parts.join(", ") + "}";
    }
    default:
        // An unexpected type becomes visible text such as "?bool", which then fails the comparison
        // and names the type.
        return QStringLiteral("?") + value.typeName();
    }
}

// One line per entry of the root dictionary, in key order.
QString describeRoot(const QVariant &root)
{
    QString text;
    // A root that is not a dictionary, such as the invalid value of a failed read, converts to an
    // empty map and gives empty text.
    const QVariantMap map = root.toMap();
    for (auto it = map.begin(); it != map.end(); ++it)
        text += it.key() + ": " + describe(it.value()) + "\n";
    return text;
}

// An archive whose root is one counted set entry with the given fields; "a" is UID 2, "b" UID 3.
QVariantMap countedSetArchive(QVariantMap fields)
{
    // UIDs are positions in the list below: "$null" is 0, this entry 1, the two members 2 and 3,
    // the class 4. Inserting or moving an entry shifts them and breaks the uid() values in the
    // cases.
    fields["$class"] = uid(4);
    return keyedArchive({QStringLiteral("$null"), fields, QStringLiteral("a"), QStringLiteral("b"),
                         classEntry("NSCountedSet", {"NSCountedSet", "NSMutableSet", "NSSet", "NSObject"})});
}

// Every layout that archivers write for a counted set, as XML and as binary property lists: the members
// with their counts, or a clear error; never a set that is silently empty or short.
TEST(CountedSetArchive, ReadsEachLayoutAndRefusesBadCounts)
{
    // 2^40 does not fit a 32-bit count, and as a number of members it would mean about 1.1
    // trillion lookups if it were believed.
    const qint64 huge = qint64(1) << 40;
    // In the generated-key layout "$0" holds the number of distinct members, then members and
    // counts alternate: member i is at "$(2i+1)" and its count at "$(2i+2)", so "$3" and "$4" are
    // the second pair. Two malformed cases carry an extra field ("NS.other", "$5") so that they
    // have as many fields as a full entry of two members; only looking up the absent member shows
    // the gap.
    const struct
    {
        const char *name;
        QVariantMap fields;
        const char *expected; // nullptr: a malformed archive
    } cases[] = {
        {"NS.count layout",
         {{"NS.count", 2}, {"NS.object0", uid(2)}, {"NS.count0", 3}, {"NS.object1", uid(3)}, {"NS.count1", 1}},
         "c{s\"a\"*3, s\"b\"*1}"},
        {"NS.count layout, one member once",
         {{"NS.count", 1}, {"NS.object0", uid(3)}, {"NS.count0", 1}},
         "c{s\"b\"*1}"},
        {"NS.count layout, empty", {{"NS.count", 0}}, "c{}"},
        {"generated keys", {{"$0", 2}, {"$1", uid(3)}, {"$2", 1}, {"$3", uid(2)}, {"$4", 3}}, "c{s\"a\"*3, s\"b\"*1}"},
        {"generated keys, empty", {{"$0", 0}}, "c{}"},
        {"members listed per time added",
         {{"NS.objects", QVariantList {uid(2), uid(3), uid(2), uid(2)}}},
         "c{s\"a\"*3, s\"b\"*1}"},
        {"members listed with counts",
         {{"NS.objects", QVariantList {uid(2), uid(3)}}, {"NS.counts", QVariantList {3, 1}}},
         "c{s\"a\"*3, s\"b\"*1}"},
        {"members listed, empty", {{"NS.objects", QVariantList {}}}, "c{}"},
        {"a count of 0", {{"NS.count", 1}, {"NS.object0", uid(2)}, {"NS.count0", 0}}, nullptr},
        {"a negative count", {{"NS.count", 1}, {"NS.object0", uid(2)}, {"NS.count0", -2}}, nullptr},
        {"a negative generated count", {{"$0", 1}, {"$1", uid(2)}, {"$2", -1}}, nullptr},
        {"a count that is not a number", {{"NS.count", 1}, {"NS.object0", uid(2)}, {"NS.count0", "3"}}, nullptr},
        {"a missing count", {{"NS.count", 1}, {"NS.object0", uid(2)}}, nullptr},
        {"a huge count", {{"NS.count", 1}, {"NS.object0", uid(2)}, {"NS.count0", huge}}, nullptr},
        {"a huge number of members", {{"NS.count", huge}, {"NS.object0", uid(2)}, {"NS.count0", 1}}, nullptr},
        {"a huge number of generated members", {{"$0", huge}, {"$1", uid(2)}, {"$2", 1}}, nullptr},
        {"more members declared than present",
         {{"NS.count", 2}, {"NS.object0", uid(2)}, {"NS.count0", 1}, {"NS.count1", 1}, {"NS.other", 1}},
         nullptr},
        {"a member that is nil", {{"NS.count", 1}, {"NS.object0", uid(0)}, {"NS.count0", 1}}, nullptr},
        {"a missing generated member", {{"$0", 2}, {"$1", uid(2)}, {"$2", 1}, {"$4", 1}, {"$5", 1}}, nullptr},
        {"a listed member that is nil", {{"NS.objects", QVariantList {uid(2), uid(0)}}}, nullptr},
        {"listed members and counts differ",
         {{"NS.objects", QVariantList {uid(2), uid(3)}}, {"NS.counts", QVariantList {3}}},
         nullptr},
        {"no layout at all", {{"NS.something", 1}}, nullptr},
    };
    for (const auto &c : cases) {
        const QVariantMap tree = countedSetArchive(c.fields);
        for (const QByteArray &bytes : {PropertyList::toXml(tree), PropertyList::toBinary(tree)}) {
            // Binary property lists begin with "bplist"; the form is worked out only to tell the
            // two runs of a case apart in failure messages.
            const char *form = bytes.startsWith("bplist") ? "binary" : "XML";
            QString error;
            const QVariant root = KeyedUnarchiver::unarchiveObjectWithData(bytes, &error);
            if (c.expected) {
                EXPECT_TRUE(error.isEmpty()) << c.name << " (" << form << "): " << qPrintable(error);
                EXPECT_EQ(describe(root), c.expected) << c.name << " (" << form << ")";
            } else {
                // A malformed archive has to give both an invalid root and an error text, so a
                // caller that checks either one notices the failure.
                EXPECT_FALSE(root.isValid()) << c.name << " (" << form << ")";
                EXPECT_FALSE(error.isEmpty()) << c.name << " (" << form << ")";
            }
        }
    }
}

TEST(CountedSetArchive, WritesTheCountLayoutAndReadsItBack)
{
    // Three distinct members of mixed types, added six times in all, so the number of members and
    // the total of the counts cannot be confused.
    const ArchivedCountedSet set {{QStringLiteral("a"), QStringLiteral("b"), 7}, {3, 1, 2}};
    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(QVariant::fromValue(set));
    const QVariantMap tree = PropertyList::fromData(data).toMap();
    const QVariantList objects = tree["$objects"].toList();
    // "$top" holds a UID for the root, and that UID is an index into "$objects"; members are
    // followed the same way below.
    const QVariantMap entry = objects[tree["$top"].toMap()["root"].value<platform::Uid>().value].toMap();
    // This is the number of distinct members, 3, not the total of 6.
    EXPECT_EQ(entry["NS.count"], 3);
    EXPECT_EQ(objects[entry["NS.object0"].value<platform::Uid>().value], "a");
    EXPECT_EQ(entry["NS.count0"], 3);
    EXPECT_EQ(objects[entry["NS.object2"].value<platform::Uid>().value], 7);
    EXPECT_EQ(entry["NS.count2"], 2);
    EXPECT_FALSE(entry.contains("NS.objects"));

    const auto back = KeyedUnarchiver::unarchiveObjectWithData(data).value<ArchivedCountedSet>();
    // 7 goes in as an int and may come back as a wider type; QVariant compares numbers by value,
    // so the lists still match. The comparison also requires the members to keep their order.
    EXPECT_EQ(back.objects, set.objects);
    EXPECT_EQ(back.counts, set.counts);
}

// Members that agree in everything the set's hash looks at (the first values of a list, the ends of a long text)
// are still told apart and counted right, and equal ones built apart are one member.
TEST(CountedSetArchive, MembersThatHashAlikeAreCountedApart)
{
    constexpr int kMembers = 400;
    QVariantList common;
    for (int i = 0; i < 300; ++i)
        common << i;
    const QString ends(2000, u'e');
    ArchivedCountedSet set;
    for (int i = 0; i < kMembers; ++i) {
        // Each round adds a list and then a text, so lists stand at even indexes with count 1 and
        // texts at odd indexes with count 2.
        QVariantList list = common;
        list << i; // differs only past the first 300 values
        set.objects << QVariant(list) << QVariant(ends + QString::number(i) + ends); // differs only in the middle
        set.counts << 1 << 2;
    }
    // A member again, made apart from the first: it adds to that member's count.
    QVariantList again = common;
    again << 7;
    // This equals the list of round 7, at index 14. Reading must merge the two into one member
    // with count 1 + 5 = 6.
    set.objects << QVariant(again);
    set.counts << 5;
    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(QVariant::fromValue(set));
    const auto back = KeyedUnarchiver::unarchiveObjectWithData(data).value<ArchivedCountedSet>();
    // 801 members were written, and the repeated one must not appear as a separate member: 800
    // remain. The check is an ASSERT because the loop indexes up to the last of them.
    ASSERT_EQ(back.objects.size(), 2 * kMembers);
    for (int i = 0; i < kMembers; ++i) {
        ASSERT_EQ(back.objects[2 * i].toList().last(), i);
        EXPECT_EQ(back.counts[2 * i], i == 7 ? 6 : 1);
        // mid() drops the 2000 letters in front and chopped() the 2000 behind, leaving the number
        // in the middle.
        EXPECT_EQ(back.objects[2 * i + 1].toString().mid(ends.size()).chopped(ends.size()), QString::number(i));
        EXPECT_EQ(back.counts[2 * i + 1], 2);
    }
}

// The root dictionary the GNUstep writer helper makes, as GNUstep and we both print it. GNUstep's XML writer
// keeps whole seconds of a date, its binary writer the fraction.
QString gnustepRoot(const char *date, const char *counted)
{
    // The lines follow key order, as describeRoot() prints them. "%1" is the counted set and "%2"
    // the date, the reverse of the parameter order, so the arguments are swapped in the arg()
    // call.
    return QStringLiteral("array: [[s\"inner\"], s\"x\", [s\"inner\"]]\n"
                          "counted: %1\n"
                          "data: x000102ff\n"
                          "date: %2\n"
                          "emptyCounted: c{}\n"
                          "integer: n42\n"
                          "negative: n-7\n"
                          "real: n2.5\n"
                          "set: {s\"p\", s\"q\"}\n"
                          "string: s\"Grüße, café\"\n")
        .arg(QString::fromLatin1(counted), QString::fromLatin1(date));
}

// Fixture for exchanging archives with the two GNUstep helper programs, with a temporary folder
// that serves both for the archives and as the helpers' home.
class GnustepPeer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both helpers are optional at build time. Skipping in SetUp() keeps the test body from
        // running, so m_folder is never used unset.
        if (!QFileInfo(helper("archive_writer")).isExecutable() || !QFileInfo(helper("archive_reader")).isExecutable())
            GTEST_SKIP() << "GNUstep archive helpers are not built: " << GNUSTEP_HELPERS_STATUS;
        m_folder = testsupport::makeTempDir();
    }
    static QString helper(const char *name) { return QStringLiteral(GNUSTEP_HELPERS_DIR "/") + name; }
    // Runs a helper with a private home folder; its standard output, or a failure.
    QString run(const char *name, const QStringList &arguments)
    {
        QProcess process;
        // A process environment that is set replaces the inherited one whole, so it starts as a
        // copy of the system's and changes only HOME.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", m_folder);
        process.setProcessEnvironment(environment);
        process.start(helper(name), arguments);
        // False after 30 seconds without an end, and also when the program could not be started.
        const bool finished = process.waitForFinished(30000);
        // An EXPECT, since an ASSERT cannot be used in a function that returns a value. The exit
        // status is tested before the exit code, which means nothing after a crash. Output is
        // returned even after a failure.
        EXPECT_TRUE(finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
            << name << ": " << process.readAllStandardError().toStdString();
        return QString::fromUtf8(process.readAllStandardOutput());
    }
    QString m_folder;
};

TEST_F(GnustepPeer, WeReadGnustepArchives)
{
    for (const char *format : {"xml", "binary"}) {
        const QString path = m_folder + "/gnustep." + format;
        run("archive_writer", {format, path});
        QString error;
        const QVariant root = KeyedUnarchiver::unarchiveObjectWithFile(path, &error);
        ASSERT_TRUE(error.isEmpty()) << format << ": " << qPrintable(error);
        // The format is wrapped in a QByteArray so that == compares the text; two plain character
        // pointers would be compared by address.
        EXPECT_EQ(
            describeRoot(root),
            gnustepRoot(QByteArray(format) == "xml" ? "d123456789.000" : "d123456789.500", "c{s\"a\"*3, s\"b\"*1}"))
            << format;
    }
}

// GNUstep reads every value we write, but it reads only its own generated-key layout of a counted set: ours
// (the original platform's layout) comes back empty there.
TEST_F(GnustepPeer, GnustepReadsOurArchivesButForTheCountedSet)
{
    // The same list is used twice under "array", so the archive has a repeated value that must
    // come back in both places.
    const QVariantList shared {QStringLiteral("inner")};
    // The data is given with its length of 4, because its first byte is zero and a length found by
    // searching for the terminator would be 0. The set lists "q" before "p", while the expected
    // text has them sorted.
    const QVariantMap root {
        {"string", QStringLiteral("Grüße, café")},
        {"integer", 42},
        {"negative", -7},
        {"real", 2.5},
        {"date", platform::dateFromSecondsSinceReferenceDate(123456789.5)},
        {"data", QByteArray("\x00\x01\x02\xff", 4)},
        {"array", QVariantList {shared, QStringLiteral("x"), shared}},
        {"set", QVariant::fromValue(platform::ArchivedSet {{QStringLiteral("q"), QStringLiteral("p")}})},
        {"counted", QVariant::fromValue(ArchivedCountedSet {{QStringLiteral("a"), QStringLiteral("b")}, {3, 1}})},
        {"emptyCounted", QVariant::fromValue(ArchivedCountedSet {})},
    };
    QString error;
    const QByteArray xml = KeyedArchiver::archivedDataWithRootObject(root, &error);
    ASSERT_TRUE(error.isEmpty()) << qPrintable(error);
    // Our own reader must return the counted set in full first; this shows that the "c{}" expected
    // from GNUstep below is not a loss in writing.
    EXPECT_EQ(describeRoot(KeyedUnarchiver::unarchiveObjectWithData(xml)),
              gnustepRoot("d123456789.500", "c{s\"a\"*3, s\"b\"*1}"));
    // The binary form is made from the tree of the XML archive, so both files hold the same
    // entries.
    for (const QByteArray &bytes : {xml, PropertyList::toBinary(PropertyList::fromData(xml))}) {
        const QString path = m_folder + (bytes.startsWith("bplist") ? "/ours.binary" : "/ours.xml");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        // Closing flushes the buffered bytes, which the helper, a separate process, could
        // otherwise find missing.
        file.close();
        EXPECT_EQ(run("archive_reader", {path}), gnustepRoot("d123456789.500", "c{}")) << qPrintable(path);
    }
}

// Members that agree in all the set's hash reads must cost no more to read than members that hash apart:
// before they were told apart by a digest, 4,000 lists agreeing in their first 300 values took twenty times
// as long as the same lists differing in their first value.
TEST(CountedSetArchive, MembersThatHashAlikeCostNoMoreToReadThanOthers)
{
    const int kMembers = 4000;
    // Both variants hold 301 values per list and differ only in where the distinguishing number
    // stands, last or first, so the amount to read is about the same and a difference in time
    // comes from telling members apart.
    const auto archiveOfLists = [&](bool alike) {
        QVariantList common;
        for (int i = 0; i < 300; ++i)
            common << i;
        ArchivedCountedSet set;
        for (int i = 0; i < kMembers; ++i) {
            QVariantList list = common;
            if (alike)
                list << i;
            else
                list.prepend(i);
            set.objects << QVariant(list);
            set.counts << 1;
        }
        return KeyedArchiver::archivedDataWithRootObject(QVariant::fromValue(set));
    };
    // The archive is built before this is called, so the time covers reading and conversion but
    // not writing.
    const auto secondsToRead = [&](const QByteArray &data) {
        QElapsedTimer timer;
        timer.start();
        const auto back = KeyedUnarchiver::unarchiveObjectWithData(data).value<ArchivedCountedSet>();
        EXPECT_EQ(back.objects.size(), kMembers);
        return timer.nsecsElapsed() / 1e9;
    };
    const double apart = secondsToRead(archiveOfLists(false));
    const double alike = secondsToRead(archiveOfLists(true));
    // The limit is relative to the other run on the same machine, and the half second absorbs
    // noise when both are short. If the lists that hash apart take 0.2 s, the others may take 1.3
    // s; twenty times as long would be 4 s.
    EXPECT_LT(alike, 4 * apart + 0.5) << "alike " << alike << " s, apart " << apart << " s";
}

} // namespace counted_set_archive_test
