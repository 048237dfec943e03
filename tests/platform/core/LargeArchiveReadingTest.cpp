// Large keyed archives are parsed in pieces and their long lists of records made on several threads. These
// tests hold both to what a plain, one-thread read gives, on ordinary archives and on ones built to make the
// shortcuts go wrong.
#include "ArchiveTestSupport.h"
#include "MappedFile.h"
#include "PlistTape.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

using platform::KeyedArchiver;
using platform::KeyedUnarchiver;
using platform::PlistTape;

namespace {

const QByteArray kHead
    = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
      "\t<key>$archiver</key>\n\t<string>NSKeyedArchiver</string>\n\t<key>$objects</key>\n\t<array>\n";
const QByteArray kTail
    = "\t</array>\n\t<key>$top</key>\n\t<dict>\n\t\t<key>root</key>\n\t\t<dict>\n"
      "\t\t\t<key>CF$UID</key>\n\t\t\t<integer>1</integer>\n\t\t</dict>\n\t</dict>\n</dict>\n</plist>\n";

// One "$objects" entry of each kind a keyed archive holds, the i-th of the list.
QByteArray entry(int i)
{
    switch (i % 6) {
    case 0:
        return "\t\t<dict>\n\t\t\t<key>$class</key>\n\t\t\t<dict>\n\t\t\t\t<key>CF$UID</key>\n\t\t\t\t<integer>"
            + QByteArray::number(i % 97) + "</integer>\n\t\t\t</dict>\n\t\t\t<key>Rating</key>\n\t\t\t<integer>"
            + QByteArray::number(i) + "</integer>\n\t\t\t<key>Ratio</key>\n\t\t\t<real>1.5</real>\n\t\t</dict>\n";
    case 1:
        return "\t\t<string>Caption &amp; &lt;" + QByteArray::number(i) + "&gt;</string>\n";
    case 2:
        return "\t\t<data>\n\t\tAAECAwQFBgc=\n\t\t</data>\n";
    case 3:
        return "\t\t<array>\n\t\t\t<integer>" + QByteArray::number(i)
            + "</integer>\n\t\t\t<true/>\n\t\t\t<date>"
              "2007-05-24T10:00:00Z</date>\n\t\t\t<array/>\n\t\t</array>\n";
    case 4:
        return "\t\t<string>plain text " + QByteArray::number(i) + "</string>\n";
    default:
        return "\t\t<dict/>\n";
    }
}

// About 11 MB of entries, large enough to be parsed in pieces, with `insert` placed after the middle entry.
QByteArray archiveText(const QByteArray &insert = {})
{
    constexpr int kEntries = 160000;
    QByteArray text = kHead;
    text.reserve(12 << 20);
    for (int i = 0; i < kEntries; ++i) {
        text += entry(i);
        if (i == kEntries / 2)
            text += insert;
    }
    return text + kTail;
}

// The same text with the list under another key of the same length: read in one go, as any other array.
QByteArray plainlyParsed(QByteArray text)
{
    const qsizetype at = text.indexOf("<key>$objects</key>");
    text.replace(at, 19, "<key>$objectz</key>");
    return text;
}

void expectSameTapes(const PlistTape &a, const PlistTape &b)
{
    ASSERT_EQ(a.size(), b.size());
    for (quint32 i = 0; i < a.size(); ++i) {
        const PlistTape::Node &x = a.node(i), &y = b.node(i);
        ASSERT_EQ(x.type, y.type) << "node " << i;
        ASSERT_EQ(a.nextSibling(i), b.nextSibling(i)) << "node " << i;
        if (x.type == PlistTape::String || x.type == PlistTape::Data) {
            if (a.string(x) != QLatin1String("$objects")) {
                ASSERT_EQ(a.data(x), b.data(y)) << "node " << i;
            }
        } else {
            // Copied out first: the nodes are packed, and a reference to their 64-bit field would be misaligned.
            const quint64 xu = x.u, yu = y.u;
            const quint32 xCount = x.count, yCount = y.count;
            ASSERT_EQ(xu, yu) << "node " << i;
            ASSERT_EQ(xCount, yCount) << "node " << i;
        }
    }
}

} // namespace

// What may stand in a large list: the pieces fit together, or they are dropped and the list read in one go.
// Either way the tape, or the error with its line, is what a plain parse gives.
TEST(LargeArchiveReading, ParsingInPiecesGivesWhatAPlainParseGives)
{
    QByteArray fakeLines;
    for (int i = 0; i < 40000; ++i)
        fakeLines += "\n\t\t<string>not an entry</string>";
    const struct
    {
        const char *what;
        QByteArray insert;
        bool parses;
    } cases[] = {
        {"ordinary entries", {}, true},
        {"a long comment whose lines look like entries", "\t\t<!--" + fakeLines + "\n\t\t-->\n", true},
        {"a long CDATA section whose lines look like entries",
         "\t\t<string><![CDATA[" + fakeLines + "\n\t\t]]></string>\n", true},
        {"a broken number in the middle", "\t\t<integer>12x</integer>\n", false},
        {"an end tag too many", "\t\t</array>\n", false},
        {"an entry left open", "\t\t<dict>\n", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray text = archiveText(c.insert);
        PlistTape pieces, plain;
        QString piecesError, plainError;
        EXPECT_EQ(pieces.parse(text, &piecesError), c.parses) << piecesError.toStdString();
        EXPECT_EQ(plain.parse(plainlyParsed(text), &plainError), c.parses);
        EXPECT_EQ(piecesError, plainError);
        if (c.parses) {
            expectSameTapes(pieces, plain);
            // The entries the pieces found are the list's elements, as a walk over the tape finds them.
            const qint64 objects = pieces.findKeyLatin1(0, "$objects");
            ASSERT_GE(objects, 0);
            std::vector<quint32> walked;
            for (quint32 i = quint32(objects) + 1; i < pieces.nextSibling(quint32(objects)); i = pieces.nextSibling(i))
                walked.push_back(i);
            const std::vector<quint32> found = pieces.takeElementsOf(quint32(objects));
            if (!found.empty() || c.insert.isEmpty()) {
                EXPECT_EQ(found, walked);
            }
            EXPECT_TRUE(plain.takeElementsOf(quint32(plain.findKeyLatin1(0, "$objectz"))).empty());
        }
    }
}

namespace {

// The file pages this process has mapped in, in kB.
qint64 mappedFileKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("RssFile:"))
            return line.mid(8).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

} // namespace

// A mapped archive is parsed in pieces that copy their text out of the file and their strings out of the text:
// the tape, or the error, is the plain parse's, and the file's pages are not held once it is parsed.
TEST(LargeArchiveReading, AMappedArchiveIsGivenUpAsItIsParsed)
{
    QByteArray longList = "\t\t<array>\n";
    for (int i = 0; i < 400000; ++i)
        longList += "\t\t\t<string>value " + QByteArray::number(i % 1000) + "</string>\n";
    longList += "\t\t</array>\n";
    const struct
    {
        const char *what;
        QByteArray insert;
        bool parses;
    } cases[] = {
        {"ordinary entries", {}, true},
        {"a long CDATA section, read in one go", "\t\t<string><![CDATA[x\n\t\t<string/>\n]]></string>\n", true},
        {"a broken number in the middle", "\t\t<integer>12x</integer>\n", false},
        // The pieces read the file a few megabytes at a time: an entry longer than that is read again whole.
        {"an entry longer than the reading window",
         "\t\t<string>" + QByteArray(12 << 20, 'x') + "&amp;</string>\n\t\t<data>AAEC</data>\n", true},
        {"an entry of many values, longer than the reading window", longList, true},
        {"an entry longer than the reading window, left open", "\t\t<string>" + QByteArray(12 << 20, 'x') + "\n",
         false},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Repeated texts (the keys, "Caption") and texts met once must both come out right.
        const QByteArray text = archiveText(c.insert);
        const QString path = folder.filePath(QStringLiteral("archive.plist"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(text), text.size());
        file.close();

        platform::MappedFile mapped;
        ASSERT_TRUE(mapped.open(path));
        PlistTape fromFile, plain;
        QString fileError, plainError;
        EXPECT_EQ(fromFile.parse(mapped, &fileError), c.parses) << fileError.toStdString();
        const qint64 heldAfterParse = mappedFileKilobytes();
        EXPECT_EQ(plain.parse(plainlyParsed(text), &plainError), c.parses);
        EXPECT_EQ(fileError, plainError);
        if (c.parses)
            expectSameTapes(fromFile, plain);
        if (c.insert.isEmpty()) {
            // What stays mapped in is the program's own code and a few pages of the archive, not its 11 MB.
            mapped.close();
            EXPECT_LT(heldAfterParse - mappedFileKilobytes(), text.size() / 1024 / 4);
        }
    }
}

namespace {

// A record that reads only its own fields, as photos and boxes do, except where the test makes it refer to
// another object or fail.
struct Leaf : platform::Codable
{
    QString name;
    qint64 number = 0;
    QList<QVariant> ids;
    std::shared_ptr<Leaf> other;

    QString className() const override { return QStringLiteral("Leaf"); }
    void encodeWithCoder(KeyedArchiver &c) const override
    {
        c.encodeString(name, "name");
        c.encodeInt64(number, "number");
        c.encodeObject(QVariant(ids), "ids");
        if (other)
            c.encodeObject(other, "other");
    }
    void initWithCoder(KeyedUnarchiver &c) override
    {
        name = c.decodeString("name");
        number = c.decodeInt64("number");
        ids = c.decodeArray("ids");
        other = c.decodeObjectOfClass<Leaf>("other");
        if (number == -1)
            c.failWithError(QStringLiteral("leaf -1 is damaged"));
    }
};

struct Holder : platform::Codable
{
    QList<std::shared_ptr<Leaf>> leaves;
    std::shared_ptr<Leaf> first;
    QString className() const override { return QStringLiteral("Holder"); }
    void encodeWithCoder(KeyedArchiver &c) const override
    {
        c.encodeObject(first, "first");
        c.encodeArray(leaves, "leaves");
    }
    void initWithCoder(KeyedUnarchiver &c) override
    {
        first = c.decodeObjectOfClass<Leaf>("first");
        leaves = c.decodeArrayOfObjects<Leaf>("leaves");
    }
};

struct Read
{
    std::shared_ptr<Holder> holder;
    QString error;
};

Read readHolder(const QByteArray &data, bool parallel)
{
    KeyedUnarchiver unarchiver(data);
    if (parallel)
        unarchiver.setClassesDecodedInParallel({QStringLiteral("Leaf")});
    Read read;
    read.holder = platform::objectFromVariant<Holder>(unarchiver.decodeObject(QStringLiteral("root")));
    read.error = unarchiver.errorString();
    return read;
}

} // namespace

// Long lists of records made on several threads: the same records, the same identities (an object listed
// twice, one read before the list, records that refer to each other) and the same errors as one thread.
TEST(LargeArchiveReading, RecordsMadeOnSeveralThreadsAreThoseOfAPlainRead)
{
    platform::registerCodableClass<Leaf>(QStringLiteral("Leaf"));
    platform::registerCodableClass<Holder>(QStringLiteral("Holder"));
    const auto build = [](bool damaged) {
        auto holder = std::make_shared<Holder>();
        for (int i = 0; i < 12000; ++i) {
            auto leaf = std::make_shared<Leaf>();
            leaf->name = QStringLiteral("leaf %1").arg(i % 50); // strings shared by many leaves
            leaf->number = damaged && i == 9000 ? -1 : i;
            leaf->ids = {i, i + 1};
            if (i % 1000 == 7)
                leaf->other = holder->leaves.value(i - 3); // refers to an earlier leaf
            holder->leaves.append(leaf);
        }
        holder->leaves.append(holder->leaves[10]); // listed twice
        holder->first = holder->leaves[5000]; // made before the list is read
        return KeyedArchiver::archivedDataWithRootObject(holder);
    };
    for (bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "a damaged record" : "sound records");
        const QByteArray data = build(damaged);
        const Read plain = readHolder(data, false);
        const Read parallel = readHolder(data, true);
        EXPECT_EQ(parallel.error, plain.error);
        if (damaged) {
            EXPECT_EQ(parallel.error, QStringLiteral("leaf -1 is damaged"));
            continue;
        }
        ASSERT_TRUE(parallel.holder);
        const auto &leaves = parallel.holder->leaves;
        ASSERT_EQ(leaves.size(), plain.holder->leaves.size());
        for (qsizetype i = 0; i < leaves.size(); ++i) {
            ASSERT_EQ(leaves[i]->name, plain.holder->leaves[i]->name);
            ASSERT_EQ(leaves[i]->number, plain.holder->leaves[i]->number);
            ASSERT_EQ(leaves[i]->ids, plain.holder->leaves[i]->ids);
            ASSERT_EQ(bool(leaves[i]->other), bool(plain.holder->leaves[i]->other)) << i;
        }
        EXPECT_EQ(leaves.last(), leaves[10]);
        EXPECT_EQ(parallel.holder->first, leaves[5000]);
        EXPECT_EQ(leaves[1007]->other, leaves[1004]);
    }
}

// A file that another program cuts short or writes over while it is read is refused with a reason; it never ends
// the process with a bus error at the first page past its new end. Small files are read from their pages, large
// ones copied in pieces.
TEST(LargeArchiveReading, AFileThatChangesWhileItIsReadIsRefused)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QByteArray small = kHead;
    for (int i = 0; i < 400; ++i)
        small += entry(i);
    small += kTail;
    const struct
    {
        const char *name;
        QByteArray text;
        qint64 cutTo; // -1: written over in place, same size
    } cases[] = {
        {"small, cut short", small, small.size() / 3},
        {"small, cut to nothing", small, 0},
        {"large, cut short", archiveText(), 5 << 20},
        {"small, written over", small, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(QStringLiteral("archive.plist"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(c.text), c.text.size());
        file.close();
        platform::MappedFile mapped;
        ASSERT_TRUE(mapped.open(path));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        if (c.cutTo >= 0) {
            ASSERT_TRUE(file.resize(c.cutTo));
        } else {
            file.seek(c.text.size() / 2);
            file.write("x");
        }
        file.close();
        PlistTape tape;
        QString error;
        EXPECT_FALSE(tape.parse(mapped, &error));
        EXPECT_EQ(error, QStringLiteral("the file changed while it was read"));
        EXPECT_TRUE(mapped.changedWhileRead());
    }
}
