/*
 * Provides what archive tests share: a node class that passes through the archiver's different
 * field calls, and small builders that put together a keyed archive as plain maps and lists. The
 * builders let a test decode content the archiver did not write itself. Before a TestNode is
 * decoded by its class name, registerClass has to be called.
 */
#pragma once

#include "Codable.h"
#include "CountedSet.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "Uid.h"

#include <QDateTime>
#include <QRectF>
#include <QVariant>

// A small classed object that uses every kind of field the archiver has.
struct TestNode : platform::Codable
{
    QString name;
    // Ownership is shared, so two nodes that are each other's partner keep each other alive.
    std::shared_ptr<TestNode> partner;
    QList<std::shared_ptr<TestNode>> children;
    platform::CountedSet<QString> words;
    QVariant value;
    QDateTime when;
    QRectF frame;
    double weight = 0;
    float ratio = 0;
    qint64 big = 0;
    qint32 small = 0;
    bool flag = false;
    QVariant keyless;

    QString className() const override { return QStringLiteral("TestNode"); }
    void encodeWithCoder(platform::KeyedArchiver &c) const override
    {
        c.encodeString(name, "name");
        c.encodeObject(partner, "partner");
        c.encodeArray(children, "children");
        c.encodeCountedSet(words, "words");
        // The leading $ is also the prefix of the format's own keys, such as $objects, so this key
        // has to be kept apart from them.
        c.encodeObject(value, "$value");
        c.encodeDate(when, "when");
        c.encodeRect(frame, "frame");
        c.encodeDouble(weight, "weight");
        c.encodeFloat(ratio, "ratio");
        c.encodeInt64(big, "big");
        c.encodeInt32(small, "small");
        c.encodeBool(flag, "flag");
        // Values without a key are told apart by their order alone, so initWithCoder gets this one
        // with its first keyless read. The string after it is not read back.
        c.encodeObject(keyless);
        c.encodeObject(QStringLiteral("second keyless"));
    }
    void initWithCoder(platform::KeyedUnarchiver &c) override
    {
        name = c.decodeString("name");
        partner = c.decodeObjectOfClass<TestNode>("partner");
        children = c.decodeArrayOfObjects<TestNode>("children");
        words = platform::KeyedUnarchiver::toCountedSet<QString>(c.decodeCountedSet("words"));
        value = c.decodeObject("$value");
        when = c.decodeDate("when");
        frame = c.decodeRect("frame");
        weight = c.decodeDouble("weight");
        ratio = c.decodeFloat("ratio");
        big = c.decodeInt64("big");
        small = c.decodeInt32("small");
        flag = c.decodeBool("flag");
        keyless = c.decodeObject();
    }
    static void registerClass() { platform::registerCodableClass<TestNode>(QStringLiteral("TestNode")); }
};

// A keyed archive built by hand as a property-list tree: "$objects" entries and a root reference.
inline QVariant uid(quint64 value)
{
    return QVariant::fromValue(platform::Uid {value});
}

// A uid is an index into $objects. The root defaults to 1 because entry 0 is by convention the
// $null placeholder.
inline QVariantMap keyedArchive(const QVariantList &objects, quint64 root = 1)
{
    return QVariantMap {{"$archiver", QStringLiteral("NSKeyedArchiver")},
                        {"$version", 100000},
                        {"$top", QVariantMap {{"root", uid(root)}}},
                        {"$objects", objects}};
}

// The chain lists the class itself first and then its base classes.
inline QVariantMap classEntry(const QString &name, const QStringList &chain)
{
    return QVariantMap {{"$classname", name}, {"$classes", chain}};
}
