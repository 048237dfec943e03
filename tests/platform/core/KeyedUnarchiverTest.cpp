/*
 * Builds keyed archives, mostly by hand as lists of numbered entries, and checks what
 * KeyedUnarchiver makes of them: right values, clean errors, shared objects, or fields that read
 * as absent. An entry's position in its list is the number that references use, so adding or
 * moving an entry means renumbering each reference behind it. The lists become bytes through the
 * XML or the binary form of PropertyList, and the same reader calls take both. Tests about depth
 * run their work on a thread with a chosen stack size, and the rewriting test compares archives
 * with their references expanded.
 */
#include "ArchivePlaceholder.h"
#include "ArchiveTestSupport.h"
#include "PropertyList.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QThread>

#include <functional>

using platform::KeyedArchiver;
using platform::KeyedUnarchiver;
using platform::PropertyList;

namespace {

// Replaces every UID in a parsed archive by the entry it names, so that two archives can be compared
// whatever their entry order. A reference back to an entry being expanded stands as "<cycle>".
QVariant resolved(const QVariantList &objects, const QVariant &value, QSet<quint64> &open)
{
    if (value.metaType() == QMetaType::fromType<platform::Uid>()) {
        const quint64 index = value.value<platform::Uid>().value;
        if (open.contains(index))
            return QStringLiteral("<cycle>");
        // The set holds just the entries on the path now being expanded. The index goes in before
        // the recursion and comes out after it, so an entry named twice side by side is expanded
        // both times, and only one that leads back to itself turns into the cycle mark. Without
        // the removal, the second of two harmless references would read as a cycle.
        open.insert(index);
        // QList::value gives an invalid QVariant for an index outside the list, so a reference to
        // a missing entry resolves to nothing instead of failing.
        const QVariant entry = resolved(objects, objects.value(qsizetype(index)), open);
        open.remove(index);
        return entry;
    }
    if (value.typeId() == QMetaType::QVariantList) {
        QVariantList list;
        for (const QVariant &v : value.toList())
            list.append(resolved(objects, v, open));
        return list;
    }
    if (value.typeId() == QMetaType::QVariantMap) {
        QVariantMap map = value.toMap();
        // Only the values are replaced and the keys stay as they are in the file. "$class" is
        // expanded like any other field, so a comparison covers the class entries too.
        for (auto it = map.begin(); it != map.end(); ++it)
            it.value() = resolved(objects, it.value(), open);
        return map;
    }
    return value;
}

// Expansion begins at the "root" reference under "$top", so entries that nothing reachable from
// the root names play no part in a comparison.
QVariant resolvedRoot(const QByteArray &archive)
{
    const QVariantMap tree = PropertyList::fromData(archive).toMap();
    QSet<quint64> open;
    return resolved(tree["$objects"].toList(), tree["$top"].toMap()["root"], open);
}

QByteArray xml(const QVariantMap &tree)
{
    return PropertyList::toXml(tree);
}

} // namespace

// A small archive in the platform's binary layout, written entry by entry as the platform archiver lays
// it out: a dictionary at the root whose values are an array, a dictionary, a date, data, a counted set
// (members listed once per time they were added), a mutable string object and a number.
TEST(KeyedUnarchiver, DecodesAHandMadeBinaryArchive)
{
    // Keys and values pair by position: "array" (2) goes with entry 9, "dict" (3) with 12, "date"
    // (4) with 15, and so on to "number" (8) with 23. Entry 10, the text "a", serves both the
    // array and the counted set. The numbers at the line ends give the entry's index, or both
    // indexes where two entries share a mark.
    const QVariantList objects {
        QStringLiteral("$null"),
        QVariantMap {{"NS.keys", QVariantList {uid(2), uid(3), uid(4), uid(5), uid(6), uid(7), uid(8)}},
                     {"NS.objects", QVariantList {uid(9), uid(12), uid(15), uid(17), uid(18), uid(20), uid(23)}},
                     {"$class", uid(24)}},
        QStringLiteral("array"),
        QStringLiteral("dict"),
        QStringLiteral("date"),
        QStringLiteral("data"),
        QStringLiteral("counted"),
        QStringLiteral("string"),
        QStringLiteral("number"),
        QVariantMap {{"NS.objects", QVariantList {uid(10), uid(11), uid(10)}}, {"$class", uid(25)}}, // 9
        QStringLiteral("a"),
        42, // 10, 11
        QVariantMap {{"NS.keys", QVariantList {uid(13)}}, {"NS.objects", QVariantList {uid(14)}}, {"$class", uid(24)}},
        QStringLiteral("k"),
        2.5, // 13, 14
        QVariantMap {{"NS.time", 123.5}, {"$class", uid(16)}}, // 15
        classEntry("NSDate", {"NSDate", "NSObject"}), // 16
        QByteArray("\x01\x02\x03", 3), // 17
        QVariantMap {{"NS.objects", QVariantList {uid(10), uid(19), uid(10)}}, {"$class", uid(26)}}, // 18
        QStringLiteral("b"), // 19
        QVariantMap {{"NS.string", uid(21)}, {"$class", uid(22)}}, // 20
        QStringLiteral("mutable text"), // 21
        classEntry("NSMutableString", {"NSMutableString", "NSString", "NSObject"}), // 22
        -7, // 23
        classEntry("NSDictionary", {"NSDictionary", "NSObject"}), // 24
        classEntry("NSArray", {"NSArray", "NSObject"}), // 25
        classEntry("NSCountedSet", {"NSCountedSet", "NSMutableSet", "NSSet", "NSObject"}), // 26
    };
    QString error;
    const QByteArray binary = PropertyList::toBinary(keyedArchive(objects), &error);
    // "bplist00" is the signature that opens a binary property list. Checking it here proves that
    // the decoding below runs on the binary form.
    ASSERT_TRUE(binary.startsWith("bplist00")) << error.toStdString();

    const QVariantMap root = KeyedUnarchiver::unarchiveObjectWithData(binary, &error).toMap();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(root["array"].toList(), (QVariantList {"a", qint64(42), "a"}));
    EXPECT_EQ(root["dict"].toMap(), (QVariantMap {{"k", 2.5}}));
    // NS.time counts seconds from the start of 2001 in UTC, so 123.5 is 2 minutes, 3 seconds and
    // 500 milliseconds after midnight.
    EXPECT_EQ(root["date"].toDateTime(), QDateTime(QDate(2001, 1, 1), QTime(0, 2, 3, 500), Qt::UTC));
    EXPECT_EQ(root["data"].toByteArray(), QByteArray("\x01\x02\x03", 3));
    const auto counted = root["counted"].value<platform::ArchivedCountedSet>();
    // The entry lists a, b, a. Each distinct member comes back once, in the order first met, with
    // its count at the same position in the other list: a with 2, b with 1.
    EXPECT_EQ(counted.objects, (QVariantList {"a", "b"}));
    EXPECT_EQ(counted.counts, (QList<int> {2, 1}));
    EXPECT_EQ(root["string"].toString(), QStringLiteral("mutable text"));
    EXPECT_EQ(root["number"], qint64(-7));
}

TEST(KeyedUnarchiver, MalformedArchivesGiveAnErrorAndNoCrash)
{
    TestNode::registerClass();
    auto node = std::make_shared<TestNode>();
    node->name = QStringLiteral("n");
    // An object may refer to itself, and the check on the binary form below expects that to read
    // well. The table further down expects the opposite of arrays and plain lists: one that holds
    // itself is an error.
    node->partner = node;
    const QByteArray good = KeyedArchiver::archivedDataWithRootObject(node);
    const QByteArray goodBinary = PropertyList::toBinary(PropertyList::fromData(good));
    // The untouched archive must read first. Otherwise the truncated cases could fail for a reason
    // that has nothing to do with the cut.
    ASSERT_TRUE(KeyedUnarchiver::unarchiveObjectOfClass<TestNode>(goodBinary));

    const QVariantMap nodeClass = classEntry("TestNode", {"TestNode", "NSObject"});
    const QVariantMap arrayClass = classEntry("NSArray", {"NSArray", "NSObject"});
    // Entry i names entry i + 1 as its partner, and entry 30000 names entry 0, "$null", to end the
    // chain. With "$null" at 0 and the objects at 1 to 30000, the class entry appended after the
    // loop lands at 30001, the number that each object gives as its class.
    QVariantList chain {QStringLiteral("$null")};
    for (int i = 1; i <= 30000; ++i)
        chain.append(QVariantMap {{"$class", uid(30001)}, {"partner", uid(i < 30000 ? i + 1 : 0)}});
    chain.append(nodeClass);
    // Here the depth is in the property list itself, as arrays written directly inside one
    // another, where the two chains nest through references between flat entries.
    QByteArray deepPlist = "<plist><dict><key>$archiver</key><string>NSKeyedArchiver</string><key>$top</key><dict/>"
                           "<key>$objects</key>";
    deepPlist += QByteArray("<array>").repeated(400);

    // Plain lists as entries, each holding the next: far deeper than any library nests.
    QVariantList plainChain {QStringLiteral("$null")};
    // The inner list is wrapped in a QVariant because append also takes a whole QVariantList and
    // would then add its elements one by one, leaving no nesting at all. Entries 1 to 99999 each
    // name the next, and entry 100000 is the empty list added after the loop.
    for (int i = 1; i < 100000; ++i)
        plainChain.append(QVariant(QVariantList {uid(i + 1)}));
    plainChain.append(QVariant(QVariantList {}));

    // These three start from a complete archive tree and change one key each, so the case tests
    // that key and not some other gap in the layout.
    QVariantMap noTop = keyedArchive({QStringLiteral("$null")});
    noTop.remove("$top");
    QVariantMap objectsNotList = keyedArchive({});
    objectsNotList["$objects"] = QStringLiteral("x");
    QVariantMap otherArchiver = keyedArchive({QStringLiteral("$null"), QStringLiteral("x")});
    otherArchiver["$archiver"] = QStringLiteral("SomethingElse");

    // Each case pairs a label, printed when a check fails, with the bytes to read. References are
    // out of range against the length of their own list: root 5 in a list of one entry, field 99
    // in a list of three. The binary cut of 9 bytes falls in the 32-byte trailer that closes a
    // binary property list, which a reader needs to find the objects.
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"truncated xml", good.left(good.size() * 2 / 3)},
        {"truncated binary", goodBinary.left(goodBinary.size() - 9)},
        {"not a property list", "hello"},
        {"top level not an archive", xml({{"a", 1}})},
        {"no $top", xml(noTop)},
        {"$objects not a list", xml(objectsNotList)},
        {"another archiver", xml(otherArchiver)},
        {"root reference out of range", xml(keyedArchive({QStringLiteral("$null")}, 5))},
        {"field reference out of range",
         xml(keyedArchive({QStringLiteral("$null"), QVariantMap {{"$class", uid(2)}, {"name", uid(99)}}, nodeClass}))},
        {"class reference out of range",
         xml(keyedArchive({QStringLiteral("$null"), QVariantMap {{"$class", uid(7)}}}))},
        {"class that is a string",
         xml(keyedArchive({QStringLiteral("$null"), QVariantMap {{"$class", uid(2)}}, QStringLiteral("x")}))},
        {"object without class", xml(keyedArchive({QStringLiteral("$null"), QVariantMap {{"name", uid(0)}}}))},
        {"dictionary keys and values differ",
         xml(keyedArchive(
             {QStringLiteral("$null"),
              QVariantMap {{"NS.keys", QVariantList {uid(2)}}, {"NS.objects", QVariantList {}}, {"$class", uid(3)}},
              QStringLiteral("k"), classEntry("NSDictionary", {"NSDictionary"})}))},
        {"array that contains itself",
         xml(keyedArchive({QStringLiteral("$null"),
                           QVariantMap {{"NS.objects", QVariantList {uid(1)}}, {"$class", uid(2)}}, arrayClass}))},
        {"members that are not a list",
         xml(keyedArchive({QStringLiteral("$null"), QVariantMap {{"NS.objects", 3}, {"$class", uid(2)}}, arrayClass}))},
        {"plain list that holds itself", xml(keyedArchive({QStringLiteral("$null"), QVariantList {uid(1)}}))},
        {"objects nested too deep", xml(keyedArchive(chain))},
        {"plain lists nested too deep", xml(keyedArchive(plainChain))},
        {"property list nested too deep", deepPlist},
    };
    for (const auto &c : cases) {
        // A fresh string for each case keeps the message of an earlier one from satisfying the
        // check. Both signs of failure are required, an invalid value and a message.
        QString error;
        EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData(c.bytes, &error).isValid()) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
}

namespace {

// An archive of `levels` objects, each the partner of the one before.
QByteArray partnerChainArchive(int levels)
{
    // For 3 levels the entries are "$null", objects 1, 2 and 3, and the class at 4. Object 1 names
    // 2, 2 names 3, and 3 names "$null", which reads as no partner.
    QVariantList objects {QStringLiteral("$null")};
    for (int i = 1; i <= levels; ++i)
        objects.append(QVariantMap {{"$class", uid(levels + 1)}, {"partner", uid(i < levels ? i + 1 : 0)}});
    objects.append(classEntry("TestNode", {"TestNode", "NSObject"}));
    return xml(keyedArchive(objects));
}

// Builds the same shape in memory, for the writer. The head is made before the loop, so the result
// has at least one node even for a length of 0.
std::shared_ptr<TestNode> partnerChain(int length)
{
    auto head = std::make_shared<TestNode>();
    auto tail = head;
    for (int i = 1; i < length; ++i) {
        tail->partner = std::make_shared<TestNode>();
        tail = tail->partner;
    }
    return head;
}

// Walks with a loop, so measuring a long chain takes no stack of its own. A null start gives 0,
// which is how a failed read shows in the length checks. The chain must end, since a cycle would
// keep the loop running.
int chainLength(std::shared_ptr<TestNode> node)
{
    int length = 0;
    for (; node; node = node->partner)
        ++length;
    return length;
}

// Returns only when the work is done, so the work may capture the caller's locals by reference.
// The function returns void because ASSERT_TRUE needs that, and a failed assertion leaves this
// function only, not the test that called it.
void runOnThreadWithStack(size_t bytes, const std::function<void()> &work)
{
    std::unique_ptr<QThread> thread(QThread::create(work));
    // The size takes effect when the thread starts, so it has to be set before that.
    thread->setStackSize(uint(bytes));
    thread->start();
    ASSERT_TRUE(thread->wait());
}

} // namespace

// How deep an archive may nest follows the room on the stack of the thread that reads or writes it, not a
// count that fits one build's frames: on a small stack, hundreds of levels end in the clean error instead of
// overflowing it, and a shallow archive still reads; on a large one, thousands of levels read whole.
TEST(KeyedUnarchiver, NestingIsBoundedByTheRoomOnTheThreadsStack)
{
    TestNode::registerClass();
    constexpr int kLevels = 900; // within the writer's count limit
    // The same depth made of plain lists, which name one another without any class. The last one
    // holds a reference to "$null".
    QVariantList listChain {QStringLiteral("$null")};
    for (int i = 1; i <= kLevels; ++i)
        listChain.append(QVariant(QVariantList {uid(i < kLevels ? i + 1 : 0)}));
    const QByteArray deepObjects = partnerChainArchive(kLevels);
    const QByteArray deepLists = xml(keyedArchive(listChain));
    const auto deepInMemory = partnerChain(kLevels); // made and freed here: freeing it recurses too

    // Filled on the worker and read after it has finished: two messages from the reader and one
    // from the writer.
    QStringList errors;
    int shallowLength = 0;
    runOnThreadWithStack(256 * 1024, [&] {
        for (const QByteArray &bytes : {deepObjects, deepLists}) {
            QString error;
            EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData(bytes, &error).isValid());
            errors.append(error);
        }
        QString error;
        EXPECT_TRUE(KeyedArchiver::archivedDataWithRootObject(deepInMemory, &error).isEmpty());
        errors.append(error);

        // The string still holds the writer's refusal from just above, so the empty check at the
        // end also requires that success clears an old message. The short chain goes through
        // writer and reader on the same small stack, which shows that the limit leaves room for
        // ordinary archives.
        const QByteArray shallow = KeyedArchiver::archivedDataWithRootObject(partnerChain(10), &error);
        shallowLength = chainLength(KeyedUnarchiver::unarchiveObjectOfClass<TestNode>(shallow, &error));
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    });
    // The wording is checked so that the failure is known to come from the depth limit and not
    // from some other fault in the archive.
    for (const QString &error : errors)
        EXPECT_TRUE(error.contains(QLatin1String("nested more than"))) << error.toStdString();
    EXPECT_EQ(shallowLength, 10);

    const QByteArray thousands = partnerChainArchive(3000);
    int deepLength = 0;
    // The stack is 96 MiB. Only the length leaves the worker, so the decoded chain is both built
    // and freed on the large stack.
    runOnThreadWithStack(size_t(96) << 20, [&] {
        QString error;
        deepLength = chainLength(KeyedUnarchiver::unarchiveObjectOfClass<TestNode>(thousands, &error));
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    });
    EXPECT_EQ(deepLength, 3000);
}

// An entry named by many references is made at most twice and then shared, so what an archive costs to
// read follows its size, not the number of paths through it.
TEST(KeyedUnarchiver, EntriesNamedManyTimesAreShared)
{
    const QVariantMap arrayClass = classEntry("NSArray", {"NSArray", "NSObject"});
    // Arrays each holding the next one twice: 60 small entries that would expand to 2^60 values.
    QVariantList doubling {QStringLiteral("$null")};
    // Entry i holds entry i + 1 twice. Entry 60 therefore holds "leaf", at 61, two times, and the
    // array class follows at 62.
    for (int i = 1; i <= 60; ++i)
        doubling.append(QVariantMap {{"NS.objects", QVariantList {uid(i + 1), uid(i + 1)}}, {"$class", uid(62)}});
    doubling.append(QStringLiteral("leaf"));
    doubling.append(arrayClass);
    // One long text named by 20000 references, plainly and as a string object.
    const QString text = QString(5000, QChar(0x263A));
    // Odd positions name the text at 3 and even ones the string object at 4, whose own text is
    // again entry 3. A separate copy for each reference would take 20000 times 5000 characters of
    // 2 bytes, about 200 MB.
    QVariantList many;
    for (int i = 0; i < 20000; ++i)
        many.append(uid(i % 2 ? 3 : 4));
    const QVariantList named {QStringLiteral("$null"),
                              QVariantMap {{"NS.objects", many}, {"$class", uid(2)}},
                              arrayClass,
                              text,
                              QVariantMap {{"NS.string", uid(3)}, {"$class", uid(5)}},
                              classEntry("NSString", {"NSString", "NSObject"})};

    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        const auto encoded = [&](const QVariantList &objects) {
            return binary ? PropertyList::toBinary(keyedArchive(objects)) : xml(keyedArchive(objects));
        };
        QString error;
        QVariant value = KeyedUnarchiver::unarchiveObjectWithData(encoded(doubling), &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        // Follows a single path, because comparing the whole value would visit all the 2^60
        // leaves. The 59 steps lead from entry 1 to entry 60, and taking the second member each
        // time shows that the repeated reference is as complete as the first.
        for (int level = 1; level < 60; ++level)
            value = value.toList().value(1);
        EXPECT_EQ(value.toList(), (QVariantList {"leaf", "leaf"}));

        const QVariantList texts = KeyedUnarchiver::unarchiveObjectWithData(encoded(named), &error).toList();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        ASSERT_EQ(texts.size(), 20000);
        EXPECT_EQ(texts.last().toString(), text);
        // Copies of a QString share one buffer until one is changed, so counting distinct data
        // pointers counts the texts really held in memory. The list keeps them alive meanwhile, so
        // no address can be used again. The bound of 4 is two entries, each made at most twice.
        QSet<const QChar *> copies;
        for (const QVariant &v : texts)
            copies.insert(v.toString().constData());
        EXPECT_LE(copies.size(), 4);
    }
}

// A damaged or foreign archive may hold any kind of value under a key: it reads as absent, not as an error.
TEST(KeyedUnarchiver, ValuesOfTheWrongKindReadAsAbsent)
{
    TestNode::registerClass();
    // Entry 3 is a number and entry 4 a text, and most fields point at whichever does not suit
    // them. "frame", "small" and "$0" hold their wrong values directly, without a reference.
    const QVariantList objects {
        QStringLiteral("$null"),
        QVariantMap {{"$class", uid(2)},
                     {"name", uid(3)},
                     {"partner", uid(4)},
                     {"children", uid(4)},
                     {"words", uid(4)},
                     {"when", uid(4)},
                     {"frame", 12},
                     {"weight", uid(4)},
                     {"small", 1e12},
                     {"big", uid(4)},
                     {"flag", uid(4)},
                     {"$0", QVariantList {1, 2}}},
        classEntry("TestNode", {"TestNode", "NSObject"}),
        17, // a number where a string belongs
        QStringLiteral("text"), // a string where objects, dates and numbers belong
    };
    QString error;
    const auto node = KeyedUnarchiver::unarchiveObjectOfClass<TestNode>(xml(keyedArchive(objects)), &error);
    ASSERT_TRUE(node) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(node->name.isNull());
    EXPECT_FALSE(node->partner);
    EXPECT_TRUE(node->children.isEmpty());
    EXPECT_TRUE(node->words.isEmpty());
    EXPECT_FALSE(node->when.isValid());
    EXPECT_TRUE(node->frame.isNull());
    EXPECT_EQ(node->weight, 0.0);
    // 1e12 is beyond the 32-bit maximum of 2147483647. The field must read as 0, neither clamped
    // to that maximum nor cut down to its low 32 bits, which would give -727379968.
    EXPECT_EQ(node->small, 0);
    EXPECT_EQ(node->big, 0);
    EXPECT_FALSE(node->flag);
}

// Objects of classes we do not know keep every field and write themselves back unchanged.
TEST(KeyedUnarchiver, UnknownClassesComeBackUnchanged)
{
    // The fields cover the ways a value can stand: inline numbers and a boolean, references, a
    // list mixing references with a plain 7, a value stored without a key ("$0"), an escaped key
    // and a reference to "$null". Entry 5 points back to entry 1, which makes a cycle through two
    // unknown classes, and the title at 3 is shared by three places.
    const QVariantList objects {
        QStringLiteral("$null"),
        QVariantMap {{"$class", uid(2)},
                     {"count", 3},
                     {"ratio", 0.25},
                     {"on", true},
                     {"title", uid(3)},
                     {"$$escaped", uid(4)},
                     {"friend", uid(5)},
                     {"items", QVariantList {uid(3), uid(5), 7}},
                     {"$0", uid(7)},
                     {"nothing", uid(0)}},
        classEntry("FutureThing", {"FutureThing", "FutureBase", "NSObject"}),
        QStringLiteral("a title"),
        QStringLiteral("escaped value"),
        QVariantMap {{"$class", uid(6)}, {"back", uid(1)}, {"name", uid(3)}},
        classEntry("FutureFriend", {"FutureFriend", "NSObject"}),
        9.5,
    };
    const QByteArray original = xml(keyedArchive(objects));
    KeyedUnarchiver unarchiver(original);
    const QVariant root = unarchiver.decodeObject("root");
    ASSERT_FALSE(unarchiver.hasError()) << unarchiver.errorString().toStdString();
    EXPECT_EQ(unarchiver.unknownClassNames(), (QStringList {"FutureThing", "FutureFriend"}));
    auto placeholder = platform::objectFromVariant<platform::ArchivePlaceholder>(root);
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->className(), QStringLiteral("FutureThing"));

    QString error;
    const QByteArray rewritten = KeyedArchiver::archivedDataWithRootObject(root, &error);
    ASSERT_FALSE(rewritten.isEmpty()) << error.toStdString();
    EXPECT_EQ(resolvedRoot(rewritten), resolvedRoot(original));
    // The comparison above would also pass if the key were missing on both sides. This confirms
    // that it is there, with its doubled dollar sign as stored in the file.
    EXPECT_TRUE(resolvedRoot(original).toMap().contains("$$escaped"));

    // The same bytes in a new reader, with the setting made before anything is decoded: an unknown
    // class is now an error instead of a placeholder.
    KeyedUnarchiver strict(original);
    strict.setAllowsPlaceholders(false);
    EXPECT_FALSE(strict.decodeObject("root").isValid());
    EXPECT_TRUE(strict.hasError());
}

namespace {

// Reads a field and an object, lets the parsed archive go, and then asks for more.
struct Releasing : platform::Codable
{
    QString before, after;
    std::shared_ptr<Releasing> inner, innerAgain;
    // Starts as true so that a false afterwards can only come from asking the coder once the
    // parsed archive is gone. The inner object returns before that point and keeps true.
    bool afterPresent = true;

    QString className() const override { return QStringLiteral("Releasing"); }
    void encodeWithCoder(KeyedArchiver &c) const override
    {
        c.encodeString(before, "before");
        c.encodeString(after, "after");
        // Written only when set, so the innermost object has no such key and takes the early
        // return when it is read.
        if (inner)
            c.encodeObject(inner, "inner");
    }
    void initWithCoder(KeyedUnarchiver &c) override
    {
        // Decoding the inner object runs this same method for it, with the same coder, before the
        // parent goes on. Both reads must come before the release, as nothing can be fetched after
        // it.
        before = c.decodeString("before");
        inner = c.decodeObjectOfClass<Releasing>("inner");
        if (!inner)
            return; // the inner object keeps the archive for its parent
        c.releaseParsedForm();
        after = c.decodeString("after");
        afterPresent = c.containsValueForKey("after");
        // This key was read successfully a few lines earlier. Asking again shows that an object
        // already made is not handed out once the parsed form is gone.
        innerAgain = c.decodeObjectOfClass<Releasing>("inner");
    }
};

} // namespace

// An object may let the parsed archive go before it is complete: it is still made, with what it read, and
// whatever is asked for afterwards is absent, never an error or a crash.
TEST(KeyedUnarchiver, AnObjectMayLetTheParsedArchiveGoMidway)
{
    auto root = std::make_shared<Releasing>();
    root->before = QStringLiteral("read");
    // The value is really in the archive, so finding it null after reading shows the effect of the
    // release and not of a missing field.
    root->after = QStringLiteral("not read");
    root->inner = std::make_shared<Releasing>();
    root->inner->before = QStringLiteral("inner");
    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(root);

    KeyedUnarchiver unarchiver(data);
    // Gives this one reader the way to make the class, with no registration for other tests to
    // see. It has to be set before the root is decoded.
    unarchiver.setClass(QStringLiteral("Releasing"), [] { return std::make_shared<Releasing>(); });
    const auto read = platform::objectFromVariant<Releasing>(unarchiver.decodeObject(QStringLiteral("root")));
    EXPECT_FALSE(unarchiver.hasError()) << unarchiver.errorString().toStdString();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->before, QStringLiteral("read"));
    ASSERT_TRUE(read->inner);
    EXPECT_EQ(read->inner->before, QStringLiteral("inner"));
    EXPECT_TRUE(read->after.isNull());
    EXPECT_FALSE(read->afterPresent);
    EXPECT_FALSE(read->innerAgain);
    // The release holds for the reader as a whole, not just for the object that asked for it:
    // top-level values and keys are gone as well, still with no error set.
    EXPECT_FALSE(unarchiver.decodeObject(QStringLiteral("root")).isValid());
    EXPECT_TRUE(unarchiver.topLevelKeys().isEmpty());
    EXPECT_FALSE(unarchiver.hasError());
}
