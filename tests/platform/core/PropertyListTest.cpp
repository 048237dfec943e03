/*
 * Drives property lists through writing and reading in XML and binary form, along with the parts
 * they rest on: the node tape, the text of reals, whole-file reading, atomic file writing and date
 * conversion. Many tests write a tree and compare what comes back, with sampleTree() as common
 * input and normalised() turning it into what a reader returns. Others feed the reader XML or
 * bytes put together by hand, to reach input the writer would not produce. The tests depend on no
 * order among themselves; the one that changes the process-wide locale puts it back before it
 * asserts.
 */
#include "PropertyList.h"
#include "Dates.h"
#include "PlistTape.h"
#include "PlistXmlWriter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSize>

#include <charconv>
#include <future>
#include <tuple>

#include <clocale>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::PropertyList;

namespace {

QVariantMap sampleTree()
{
    // The values sit at the edges of their types: 18000000000000000000 is past the signed 64-bit
    // range, 5e-324 is the smallest double above zero, and the data holds a NUL at its start. Its
    // length of 12 is 4 escaped bytes, 7 of text and the literal's own closing NUL, so the length
    // has to be given. The plain 1 in the list is an int, which is why comparisons go through
    // normalised().
    return QVariantMap {
        {"string", QStringLiteral("grüße & <tags> \"quoted\"")},
        {"empty", QString()},
        {"integer", qint64(-1234567890123)},
        {"big", quint64(18000000000000000000ull)},
        {"real", 0.1},
        {"tiny", 5e-324},
        {"true", true},
        {"false", false},
        {"date", QDateTime(QDate(2007, 6, 30), QTime(14, 5, 9), Qt::UTC)},
        {"data", QByteArray("\x00\x01\xfe\xff binary", 12)},
        {"uid", QVariant::fromValue(platform::Uid {42})},
        {"list", QVariantList {1, QStringLiteral("two"), QVariantList {}, QVariantMap {}}},
        {"$dollar key", QVariantMap {{"nested", QVariantList {QVariantMap {{"deep", 3.5}}}}}},
        {"control\x01", QStringLiteral("line\nbreak\ttab\rreturn\x01")},
    };
}

// Integers come back as 64-bit, whatever type they were written from.
QVariant normalised(const QVariant &value)
{
    // Lists and maps are rebuilt recursively so that an int at any depth is widened; values of
    // other types, bool included, pass through unchanged.
    switch (value.typeId()) {
    case QMetaType::Int:
        return qint64(value.toInt());
    case QMetaType::QVariantList: {
        QVariantList list;
        for (const QVariant &v : value.toList())
            list.append(normalised(v));
        return list;
    }
    case QMetaType::QVariantMap: {
        QVariantMap map;
        // The loop needs a named copy: toMap() returns by value, so calling it separately for the
        // start and the end would give iterators into two different temporaries.
        const QVariantMap in = value.toMap();
        for (auto it = in.cbegin(); it != in.cend(); ++it)
            map.insert(it.key(), normalised(it.value()));
        return map;
    }
    default:
        return value;
    }
}

} // namespace

TEST(PropertyList, RoundTripsEveryValueTypeInBothForms)
{
    for (const auto format : {PropertyList::Format::Xml, PropertyList::Format::Binary}) {
        SCOPED_TRACE(format == PropertyList::Format::Xml ? "xml" : "binary");
        QString error;
        const QByteArray bytes = PropertyList::toData(sampleTree(), format, &error);
        ASSERT_FALSE(bytes.isEmpty()) << error.toStdString();
        // The reader is not told the form, so this shows that it recognised it from the bytes.
        PropertyList::Format detected;
        const QVariant back = PropertyList::fromData(bytes, &error, &detected);
        ASSERT_TRUE(back.isValid()) << error.toStdString();
        EXPECT_EQ(detected, format);
        const QVariantMap expected = normalised(sampleTree()).toMap();
        const QVariantMap actual = back.toMap();
        // Comparing key by key names the value that differs. A lost key gives an invalid variant
        // and fails here; an added one is caught by the size check after the loop.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            EXPECT_EQ(actual.value(it.key()), it.value()) << it.key().toStdString();
        EXPECT_EQ(actual.size(), expected.size());
    }
}

TEST(PropertyList, RefusesValuesItCannotHold)
{
    QString error;
    // A QSize is a valid variant with no property list form, so the refusal must show both as
    // empty output and as a message.
    EXPECT_TRUE(PropertyList::toXml(QVariantMap {{"size", QSize(1, 2)}}, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    // The invalid value sits inside a list, so the check has to look into containers and not just
    // at the outer type.
    EXPECT_FALSE(PropertyList::isPropertyListValue(QVariantList {QVariant()}));
}

// Identifiers and date seconds need every digit; a comma-decimal locale must change nothing.
TEST(PropertyList, RealsKeepAllDigitsUnderACommaDecimalLocale)
{
    // Copied into a string because the storage behind setlocale's result may be overwritten by the
    // next call.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
    const QVariantList reals {0.1, 1.0 / 3.0, 123456789.12345679, 1e300, -2.5e-310, 978307200.123456789, 42.0};
    const QByteArray xml = PropertyList::toXml(reals);
    const QVariant back = PropertyList::fromData(xml);
    // Put back before the assertions: ASSERT_EQ leaves the test at once on failure, and later
    // tests would then run under the German locale.
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_FALSE(xml.contains("0,1")) << xml.constData();
    ASSERT_EQ(back.toList().size(), reals.size());
    for (int i = 0; i < reals.size(); ++i)
        EXPECT_EQ(back.toList()[i].toDouble(), reals[i].toDouble()) << i;
}

// Whole numbers take a quicker way to their text: it is the shortest form the standard library gives, to the
// character, on both sides of where the scientific form becomes shorter.
TEST(PropertyList, WholeRealsAreWrittenInTheirShortestForm)
{
    // Negative zero must keep its sign, 1200000061.25 is not whole and so stands for the ordinary
    // way, and 9007199254740993 is 2^53 + 1, which a double rounds to 9007199254740992.
    std::vector<double> values {-0.0, 0.0, 1e15, -1e15, 999999999999999.0, 9007199254740993.0, 1e300, 1200000061.25};
    for (int i = -3000; i <= 3000; ++i)
        values.push_back(i);
    // Powers from 1 to 1e15 times numbers with few and many digits cross the switch at different
    // lengths. For instance 10000 stays as it is, since 1e+04 is no shorter, while 100000 becomes
    // 1e+05; 1200000 stays, but 12000000 becomes 1.2e+07.
    for (double power = 1; power < 1e16; power *= 10)
        for (const double times : {1.0, 2.0, 12.0, 120.0, 123.0, 1001.0, 12345.0, 99999.0, 100001.0, 1234567.0})
            for (const double sign : {1.0, -1.0})
                values.push_back(sign * power * times);
    for (const double value : values) {
        std::string ours;
        platform::PlistXmlWriter::appendReal(ours, value);
        char theirs[64];
        // to_chars writes no closing NUL, so the string is built from the start of the buffer up
        // to the returned end.
        const std::string expected(theirs, std::to_chars(theirs, theirs + sizeof theirs, value).ptr);
        EXPECT_EQ(ours, expected) << value;
    }
}

TEST(PropertyList, ReadsTheXmlSpellingsOfOtherWriters)
{
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//X//DTD PLIST 1.0//EN" "PropertyList-1.0.dtd">
<!-- a comment -->
<plist version="1.0"><dict>
  <key>ref</key><dict><key>CF$UID</key><integer>7</integer></dict>
  <key>notRef</key><dict><key>CF$UID</key><string>7</string></dict>
  <key>cdata</key><string><![CDATA[<raw> & text]]></string>
  <key>entities</key><string>&lt;&#65;&#x42;&amp;&gt;</string>
  <key>data</key><data>
    AAEC
    /w==
  </data>
  <key>hex</key><integer>0x10</integer>
  <key>inf</key><real>-infinity</real>
  <key>emptyString</key><string/>
  <key>trueLong</key><true></true>
</dict></plist>)";
    QString error;
    const QVariantMap map = PropertyList::fromData(xml, &error).toMap();
    // Checked first because toMap() of an invalid result is just an empty map, which would hide
    // the reason behind a row of failed lookups.
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // A dictionary whose sole key is CF$UID is read as a Uid when its value is an integer; with a
    // string, as in the next check, it stays an ordinary dictionary.
    EXPECT_EQ(map["ref"].value<platform::Uid>().value, 7u);
    EXPECT_EQ(map["notRef"].toMap()["CF$UID"], QStringLiteral("7"));
    EXPECT_EQ(map["cdata"], QStringLiteral("<raw> & text"));
    EXPECT_EQ(map["entities"], QStringLiteral("<AB&>"));
    // AAEC stands for the bytes 00 01 02 and /w== for ff; the line breaks and indentation between
    // the two groups must be skipped.
    EXPECT_EQ(map["data"], QByteArray("\x00\x01\x02\xff", 4));
    EXPECT_EQ(map["hex"], qint64(16));
    EXPECT_TRUE(std::isinf(map["inf"].toDouble()) && map["inf"].toDouble() < 0);
    EXPECT_EQ(map["emptyString"], QString());
    EXPECT_EQ(map["trueLong"], true);
}

TEST(PropertyList, MalformedInputGivesAnErrorAndNoCrash)
{
    const QByteArray good = PropertyList::toXml(sampleTree());
    const QByteArray binary = PropertyList::toBinary(sampleTree());
    QByteArray deep;
    for (int i = 0; i < 300; ++i)
        deep += "<array>";
    // A binary list whose only object is an array holding itself.
    QByteArray selfRef("bplist00\xA1\x00", 10);
    selfRef += QByteArray("\x08", 1); // offset table: object 0 at byte 8
    // The closing 32 bytes hold an offset size, a reference size and three eight-byte big-endian
    // numbers: object count, top object and table start. Values below 256 need just the last byte
    // of each, and the top object stays zero, which names object 0. Reading it therefore leads
    // from the array at byte 8 back to itself, and the reader has to notice that to come to an
    // end.
    QByteArray trailer(32, '\0');
    trailer[6] = 1;
    trailer[7] = 1;
    trailer[15] = 1; // one object
    trailer[31] = 10; // offset table at byte 10
    selfRef += trailer;
    QByteArray badOffsets = binary;
    // The last byte of a binary list is the low byte of the table's start, so changing it sends
    // the reader elsewhere for its offsets.
    badOffsets[badOffsets.size() - 1] = char(0xF0);

    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"truncated xml", good.left(good.size() / 2)},
        {"truncated binary", binary.left(binary.size() - 5)},
        {"binary header only", QByteArray("bplist00")},
        {"binary offsets out of range", badOffsets},
        {"self-referencing binary array", selfRef},
        {"over-deep nesting", "<plist>" + deep},
        {"unknown element", "<plist><thing/></plist>"},
        {"key outside dict", "<plist><key>a</key></plist>"},
        {"value without key", "<plist><dict><string>a</string></dict></plist>"},
        {"key without value", "<plist><dict><key>a</key></dict></plist>"},
        {"bad integer", "<plist><integer>12x</integer></plist>"},
        {"bad real", "<plist><real>1,5</real></plist>"},
        {"bad date", "<plist><date>2007-13-01T00:00:00Z</date></plist>"},
        {"bad base64", "<plist><data>@@@@</data></plist>"},
        {"bad entity", "<plist><string>&bogus;</string></plist>"},
        {"entity definitions", "<!DOCTYPE plist [<!ENTITY a 'b'>]><plist><string>&a;</string></plist>"},
        {"two roots", "<plist><true/><false/></plist>"},
        {"mismatched close", "<plist><array></dict></plist>"},
    };
    for (const auto &c : cases) {
        QString error;
        const QVariant value = PropertyList::fromData(c.bytes, &error);
        // An invalid value and a message must come together: a caller may test either one to learn
        // that reading failed.
        EXPECT_FALSE(value.isValid()) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
}

namespace {

// A binary list by hand: object 0 an array of `references` references to object 1, a long text.
QByteArray binaryListSharingOneText(const QString &text, int references, bool utf16)
{
    QByteArray out("bplist00");
    // Writes an object's marker with its length. A low half of 0x0F says that the length follows
    // as an integer object, most significant byte first: 60000 references come out as AF 12 00 00
    // EA 60.
    const auto length = [&](quint8 marker, quint32 n) {
        out += char(marker | 0x0F);
        out += char(0x12); // a 4-byte integer follows
        for (int shift = 24; shift >= 0; shift -= 8)
            out += char((n >> shift) & 0xFF);
    };
    // Each offset is taken just before its object is written. With 60000 references the array
    // starts at byte 8, right after the header, and the text at 8 + 6 + 60000 = 60014.
    QList<quint32> offsets {quint32(out.size())};
    length(0xA0, quint32(references));
    out += QByteArray(references, '\x01');
    offsets << quint32(out.size());
    if (utf16) {
        // The length counts 16-bit units, not bytes: 4000 characters announce 4000 and take 8000
        // bytes, high byte first.
        length(0x60, quint32(text.size()));
        for (QChar c : text)
            out += char(c.unicode() >> 8), out += char(c.unicode() & 0xFF);
    } else {
        length(0x50, quint32(text.size()));
        // One byte a character, so the announced length is also the byte count. This holds for
        // text within Latin-1, which the callers must keep to when utf16 is false.
        out += text.toLatin1();
    }
    const quint32 table = quint32(out.size());
    for (quint32 offset : offsets)
        for (int shift = 24; shift >= 0; shift -= 8)
            out += char((offset >> shift) & 0xFF);
    QByteArray trailer(32, '\0');
    trailer[6] = 4; // offset size
    trailer[7] = 1; // reference size
    trailer[15] = 2; // two objects
    // Fills the low four bytes of the eight-byte table start; the upper four stay zero. Bytes 16
    // to 23 stay zero as well, making the array, object 0, the top of the list.
    for (int i = 0; i < 4; ++i)
        trailer[28 + i] = char((table >> (24 - 8 * i)) & 0xFF);
    return out + trailer;
}

} // namespace

// One object of a binary list named by many references is read once and shared, whatever its encoding.
TEST(PropertyList, ATextNamedByManyReferencesIsReadOnce)
{
    const struct
    {
        const char *name;
        QString text;
        bool utf16;
    } cases[] = {
        {"ascii", QString(4000, QLatin1Char('a')), false},
        {"latin-1", QString(4000, QChar(0xE9)), false},
        {"utf-16", QString(4000, QChar(0x263A)), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const QVariantList list
            = PropertyList::fromData(binaryListSharingOneText(c.text, 60000, c.utf16), &error).toList();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        ASSERT_EQ(list.size(), 60000);
        EXPECT_EQ(list.last().toString(), c.text);
        // Equal text would not prove sharing, so the buffers' addresses are compared: copies of a
        // QString share one buffer until one is changed. Decoded anew for each reference, the text
        // would take 60000 times 4000 characters of two bytes, some 480 MB.
        EXPECT_EQ(list.first().toString().constData(), list.last().toString().constData());
    }
}

// A large list is parsed while a second thread readies the memory of its nodes; a list of nodes smaller
// than the reader expects outgrows that memory half-way, which moves it under the helper's feet.
TEST(PropertyList, ALargeListThatOutgrowsItsFirstReservationIsReadWhole)
{
    constexpr quint32 count = 6000000; // 8 bytes of text a node: three times as many nodes as first reserved
    QByteArray xml("<plist><array>");
    xml.reserve(count * 8 + 64);
    // Both spellings are 8 bytes long, which keeps the bytes per node constant, and the pattern of
    // one false and two true lets a misplaced node show.
    for (quint32 i = 0; i < count; ++i)
        xml.append(i % 3 == 0 ? "<false/>" : "<true />");
    xml.append("</array></plist>");
    platform::PlistTape tape;
    QString error;
    ASSERT_TRUE(tape.parse(xml, &error)) << error.toStdString();
    ASSERT_EQ(tape.size(), count + 1);
    EXPECT_EQ(tape.node(0).type, platform::PlistTape::Array);
    EXPECT_EQ(tape.node(0).count, count);
    // A node's next is the index just past everything inside it. The array is node 0 and its
    // values are nodes 1 to count, so next equals the size of the tape; the plist element gets no
    // node.
    EXPECT_EQ(tape.node(0).next, count + 1);
    // Two values at each end: 0 and count - 3 are multiples of three and so false, the other two
    // are true. For the last value, the next sibling is the end of the tape.
    for (const quint32 i : {0u, 1u, count - 3, count - 1}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tape.node(i + 1).type, platform::PlistTape::Bool);
        EXPECT_EQ(tape.node(i + 1).b, i % 3 != 0);
        EXPECT_EQ(tape.nextSibling(i + 1), i + 2);
    }
}

// Python's own reader checks that what we write is a well-formed property list for other tools.
TEST(PropertyList, PythonReadsTheXmlWeWrite)
{
    const QString path = testsupport::makeTempDir() + QStringLiteral("/sample.plist");
    QVariantMap tree = sampleTree();
    tree.remove(QStringLiteral("control\x01")); // XML 1.0 has no form for such characters that expat accepts
    tree.remove(QStringLiteral("big"));
    ASSERT_TRUE(PropertyList::writeFile(path, tree));
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import plistlib,sys\n"
                                 "d = plistlib.load(open(sys.argv[1], 'rb'))\n"
                                 "print(d['string'], d['integer'], repr(d['real']), d['uid']['CF$UID'],\n"
                                 "      d['date'].isoformat(), len(d['data']), d['list'][1])\n"),
                  path});
    // Also false when python3 cannot be started, so the test needs it installed.
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // The uid is looked up as a dictionary because XML has no element for it and it is written as
    // one with the key CF$UID. The 12 is the data's length, its closing NUL included.
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed().toStdString(),
              std::string("grüße & <tags> \"quoted\" -1234567890123 0.1 42 2007-06-30T14:05:09 12 two"));
}

TEST(PropertyList, WritesFilesAtomically)
{
    const QString dir = testsupport::makeTempDir();
    const QString path = dir + QStringLiteral("/prefs.plist");
    ASSERT_TRUE(PropertyList::writeFile(path, QVariantMap {{"a", 1}}));
    ASSERT_TRUE(PropertyList::writeFile(path, QVariantMap {{"a", 2}}));
    EXPECT_EQ(PropertyList::readFile(path).toMap().value("a"), qint64(2));
    // The second write has replaced the first under the same name, with no further file listed
    // beside it.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList {"prefs.plist"});
    // A failed write leaves the old file alone.
    EXPECT_FALSE(PropertyList::writeFile(path, QVariantMap {{"bad", QSize()}}));
    EXPECT_EQ(PropertyList::readFile(path).toMap().value("a"), qint64(2));
    QString error;
    // The folder does not exist and is not created on the way; the write fails with a message.
    EXPECT_FALSE(platform::writeFileAtomically(dir + QStringLiteral("/missing/x.plist"), "x", &error));
    EXPECT_FALSE(error.isEmpty());
}

// Every control character the writer writes as a reference, NUL included, reads back, in a text and in a key;
// and so does a reference another writer spelt in decimal.
TEST(PropertyList, EveryControlCharacterWrittenReadsBack)
{
    std::vector<char16_t> codes {0x7f};
    for (char16_t c = 0; c < 0x20; ++c)
        codes.push_back(c);
    for (const char16_t c : codes) {
        SCOPED_TRACE(int(c));
        // Letters on both sides keep a tab or line break away from the ends, where trimming could
        // hide a loss, and show that a NUL does not cut the text short.
        const QString text = QStringLiteral("a") + QChar(c) + QStringLiteral("b");
        const QVariantMap tree {{text, QVariantList {text, QVariantMap {{QStringLiteral("k"), text}}}}};
        QString error;
        const QByteArray xml = PropertyList::toXml(tree, &error);
        ASSERT_FALSE(xml.isEmpty()) << error.toStdString();
        EXPECT_EQ(PropertyList::fromData(xml, &error), tree) << error.toStdString();
    }
    const QByteArray other = "<plist><array><string>a&#0;b&#9;c</string></array></plist>";
    // The length of 5 is given because the text contains a NUL, at which fromUtf16 would otherwise
    // stop.
    EXPECT_EQ(PropertyList::fromData(other), QVariantList {QString::fromUtf16(u"a\0b\tc", 5)});
}

// What stands in a file's place at start-up is refused with its reason at once when it is no regular file: a
// FIFO with no writer would otherwise hold the reader (and the program's start) for ever.
TEST(ReadWholeFile, WhatIsNoRegularFileIsRefusedWithoutWaiting)
{
    const QString dir = testsupport::makeTempDir();
    const QString fifo = dir + QStringLiteral("/fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(fifo, dir + QStringLiteral("/link-to-fifo")));
    ASSERT_TRUE(QDir().mkdir(dir + QStringLiteral("/folder")));
    {
        // The inner block closes the file, so its bytes are on disk before the reader opens it.
        QFile plain(dir + QStringLiteral("/plain.plist"));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
        plain.write(PropertyList::toXml(QVariantMap {{"a", 1}}));
    }
    const struct
    {
        QString path;
        bool read;
    } cases[] = {
        {dir + QStringLiteral("/plain.plist"), true},   {fifo, false},
        {dir + QStringLiteral("/link-to-fifo"), false}, {dir + QStringLiteral("/folder"), false},
        {QStringLiteral("/dev/zero"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Reads on a thread of its own so that a read that blocks can be timed out. Capturing c by
        // reference holds because the future is waited for before the loop moves on.
        auto reading = std::async(std::launch::async, [&c] {
            QByteArray bytes;
            QString error;
            const bool read = platform::readWholeFile(c.path, bytes, &error);
            QString plistError;
            const bool parsed = PropertyList::readFile(c.path, &plistError).isValid();
            return std::tuple {read, parsed, error, plistError};
        });
        if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the read waited";
            // Lets the blocked reader go, so the test ends.
            ::close(::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK));
            // Leaving this round destroys the future, and the destructor of one made by std::async
            // waits for its thread; with the reader still blocked, the test would hang here.
            continue;
        }
        const auto [read, parsed, error, plistError] = reading.get();
        EXPECT_EQ(read, c.read) << error.toStdString();
        EXPECT_EQ(parsed, c.read) << plistError.toStdString();
        if (!c.read) {
            EXPECT_TRUE(error.contains(QStringLiteral("not a regular file"))) << error.toStdString();
            // The property list reader must pass on the file reader's reason unchanged.
            EXPECT_EQ(plistError, error);
        }
    }
}

// A file may hold more than its size said when it was opened (it grew meanwhile; files of /proc say 0): it is
// read to its end, and still refused past the limit.
TEST(ReadWholeFile, MoreThanTheAnnouncedSizeIsReadToTheLimit)
{
    QFile status(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    const qsizetype length = status.readAll().size();
    ASSERT_GT(length, 4096) << "a file longer than one small read";
    QByteArray bytes;
    QString error;
    ASSERT_TRUE(platform::readWholeFile(QStringLiteral("/proc/self/maps"), bytes, &error)) << error.toStdString();
    // Not compared with the earlier length, because the process's memory map may change between
    // two reads.
    EXPECT_GT(bytes.size(), 4096);
    EXPECT_TRUE(bytes.endsWith('\n'));
    // The announced size of 0 is below the limit of 100, so the refusal has to come from counting
    // what is actually read.
    EXPECT_FALSE(platform::readWholeFile(QStringLiteral("/proc/self/maps"), bytes, &error, 100));
    EXPECT_TRUE(error.contains(QStringLiteral("too large"))) << error.toStdString();
}

TEST(Dates, ConvertsBetweenTheEpochsAndKeepsTheDistantPast)
{
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    EXPECT_EQ(platform::dateFromSecondsSinceReferenceDate(0), reference);
    // The 31 years from 1970 to 2001 hold 8 leap days: 31 * 365 + 8 = 11323 days of 86400 seconds.
    EXPECT_EQ(platform::secondsSince1970(reference), 978307200.0);
    EXPECT_EQ(platform::secondsSinceReferenceDate(platform::dateFromSecondsSince1970(1.5)), 1.5 - 978307200.0);
    const QDateTime past = platform::distantPast();
    ASSERT_TRUE(past.isValid());
    // These are 730487 days. Five Gregorian cycles of 400 years take 730485, back to 1 January of
    // year 1, so the date lies two days earlier still.
    EXPECT_EQ(platform::secondsSinceReferenceDate(past), -63114076800.0);
    EXPECT_TRUE(platform::isDistantPast(past));
    EXPECT_FALSE(platform::isDistantPast(reference));
    // A number that is not a date must give an invalid one, not some arbitrary day.
    EXPECT_FALSE(platform::dateFromSecondsSince1970(std::nan("")).isValid());
}
