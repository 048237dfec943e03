#include "CoderCollections.h"
#include "Dates.h"

#include <gtest/gtest.h>

#include <functional>

using platform::KeyedArchiver;
using platform::KeyedUnarchiver;

namespace {

struct Case
{
    const char *name;
    std::function<void(KeyedArchiver &)> encode; // writes under "k"
    bool present;
    std::function<QVariant(KeyedUnarchiver &)> decode; // reads "k"
    QVariant expected;
};

QVariant variant(const platform::ArchivedSet &set)
{
    return set.objects;
}

} // namespace

// Each encode rule against its reader: whether the key is written at all, and what reads back.
TEST(CoderCollections, EncodeAndDecodePairs)
{
    const QString k = QStringLiteral("k");
    const QDateTime withMillis = QDateTime::fromMSecsSinceEpoch(1183212309123, Qt::UTC);
    const auto array = [&](KeyedUnarchiver &c) { return QVariant(decodeArrayForKey(c, k)); };
    const auto mutableArray = [&](KeyedUnarchiver &c) { return QVariant(decodeMutableArrayForKey(c, k)); };
    const auto dictionary = [&](KeyedUnarchiver &c) { return QVariant(decodeMutableDictionaryForKey(c, k)); };
    const auto string = [&](KeyedUnarchiver &c) { return QVariant(c.decodeString(k)); };
    const auto number = [&](KeyedUnarchiver &c) { return QVariant(decodeNumberAsDoubleForKey(c, k)); };
    const auto date = [&](KeyedUnarchiver &c) { return QVariant(decodeDateAsTimeIntervalForKey(c, k)); };
    const auto plist = [&](KeyedUnarchiver &c) { return decodeObjectPlistForKey(c, k); };

    const Case cases[] = {
        {"nil collection", [&](KeyedArchiver &c) { encodeCollection(c, QVariant(), k); }, false, array, QVariantList()},
        {"empty array", [&](KeyedArchiver &c) { encodeCollection(c, QVariantList(), k); }, false, mutableArray,
         QVariantList()},
        {"array", [&](KeyedArchiver &c) { encodeCollection(c, QVariantList {1.5}, k); }, true, array,
         QVariantList {1.5}},
        {"empty dictionary", [&](KeyedArchiver &c) { encodeCollection(c, QVariantMap(), k); }, false, dictionary,
         QVariantMap()},
        {"dictionary",
         [&](KeyedArchiver &c) {
             encodeCollection(c, QVariantMap {{"a", "b"}}, k);
         },
         true, [&](KeyedUnarchiver &c) { return QVariant(decodeDictionaryForKey(c, k)); }, QVariantMap {{"a", "b"}}},
        {"empty set", [&](KeyedArchiver &c) { encodeCollection(c, QVariant::fromValue(platform::ArchivedSet {}), k); },
         false, [&](KeyedUnarchiver &c) { return variant(decodeSetForKey(c, k)); }, QVariantList()},
        {"counted set read as a set",
         [&](KeyedArchiver &c) {
             encodeCollection(c, QVariant::fromValue(platform::ArchivedCountedSet {{"x", "y"}, {2, 1}}), k);
         },
         true, [&](KeyedUnarchiver &c) { return variant(decodeMutableSetForKey(c, k)); }, QVariantList {"x", "y"}},
        {"absent counted set", [](KeyedArchiver &) {}, false,
         [&](KeyedUnarchiver &c) { return QVariant(decodeCountedSetForKey(c, k).objects); }, QVariantList()},
        {"string where an array belongs", [&](KeyedArchiver &c) { c.encodeObject(QStringLiteral("s"), k); }, true,
         array, QVariantList()},
        {"empty string", [&](KeyedArchiver &c) { encodeStringCustom(c, QStringLiteral(""), k); }, false, string,
         QString()},
        {"string", [&](KeyedArchiver &c) { encodeStringCustom(c, QStringLiteral("s"), k); }, true, string,
         QStringLiteral("s")},
        {"NO", [&](KeyedArchiver &c) { encodeBoolCustom(c, false, k); }, false,
         [&](KeyedUnarchiver &c) { return QVariant(c.decodeBool(k)); }, false},
        {"YES", [&](KeyedArchiver &c) { encodeBoolCustom(c, true, k); }, true,
         [&](KeyedUnarchiver &c) { return QVariant(c.decodeBool(k)); }, true},
        {"int 0", [&](KeyedArchiver &c) { encodeIntCustom(c, 0, k); }, false,
         [&](KeyedUnarchiver &c) { return QVariant(c.decodeInt32(k)); }, 0},
        {"int", [&](KeyedArchiver &c) { encodeIntCustom(c, -5, k); }, true,
         [&](KeyedUnarchiver &c) { return QVariant(c.decodeInt32(k)); }, -5},
        {"float -0.0", [&](KeyedArchiver &c) { encodeFloatCustom(c, -0.0f, k); }, false,
         [&](KeyedUnarchiver &c) { return QVariant(c.decodeFloat(k)); }, 0.0f},
        {"float", [&](KeyedArchiver &c) { encodeFloatCustom(c, 0.1f, k); }, true,
         [&](KeyedUnarchiver &c) { return QVariant(c.decodeFloat(k)); }, 0.1f},
        {"double 0.0", [&](KeyedArchiver &c) { encodeDoubleCustom(c, 0.0, k); }, false,
         [&](KeyedUnarchiver &c) { return QVariant(c.decodeDouble(k)); }, 0.0},
        {"double", [&](KeyedArchiver &c) { encodeDoubleCustom(c, 1e-300, k); }, true,
         [&](KeyedUnarchiver &c) { return QVariant(c.decodeDouble(k)); }, 1e-300},
        {"nil number", [&](KeyedArchiver &c) { encodeNumberAsDouble(c, QVariant(), k); }, false, number, -1.0},
        {"zero number", [&](KeyedArchiver &c) { encodeNumberAsDouble(c, qint64(0), k); }, true, number, 0.0},
        {"integer number", [&](KeyedArchiver &c) { encodeNumberAsDouble(c, 42, k); }, true, number, 42.0},
        {"string as number", [&](KeyedArchiver &c) { c.encodeObject(QStringLiteral("42"), k); }, true, number, -1.0},
        {"1970 date", [&](KeyedArchiver &c) { encodeDateAsTimeInterval(c, platform::dateFromSecondsSince1970(0), k); },
         false, date, platform::distantPast()},
        {"nil date", [&](KeyedArchiver &c) { encodeDateAsTimeInterval(c, QDateTime(), k); }, false, date,
         platform::distantPast()},
        {"date", [&](KeyedArchiver &c) { encodeDateAsTimeInterval(c, withMillis, k); }, true, date, withMillis},
        {"date object where seconds belong", [&](KeyedArchiver &c) { c.encodeDate(withMillis, k); }, true, date,
         platform::distantPast()},
        {"property list",
         [&](KeyedArchiver &c) {
             encodeObjectPlist(c, QVariantMap {{"a", QVariantList {1}}}, k);
         },
         true, plist, QVariantMap {{"a", QVariantList {qint64(1)}}}},
        {"empty property list", [&](KeyedArchiver &c) { encodeObjectPlist(c, QVariantList(), k); }, false, plist,
         QVariant()},
        {"not a property list", [&](KeyedArchiver &c) { encodeObjectPlist(c, QVariantList {QSize()}, k); }, false,
         plist, QVariant()},
        {"damaged property-list data", [&](KeyedArchiver &c) { c.encodeData("<plist><dict>", k); }, true, plist,
         QVariant()},
    };
    for (const Case &c : cases) {
        KeyedArchiver archiver;
        c.encode(archiver);
        const QByteArray data = archiver.finishEncoding();
        ASSERT_FALSE(data.isEmpty()) << c.name;
        KeyedUnarchiver unarchiver(data);
        EXPECT_EQ(unarchiver.containsValueForKey(k), c.present) << c.name;
        EXPECT_EQ(c.decode(unarchiver), c.expected) << c.name;
        EXPECT_FALSE(unarchiver.hasError()) << c.name;
    }
}
