#include "ArchiveTestSupport.h"
#include "PropertyList.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

using platform::KeyedArchiver;
using platform::KeyedUnarchiver;

namespace {

// A classed object with one field of each kind a reference stands in.
struct SmallNode : platform::Codable
{
    QString name;
    std::shared_ptr<SmallNode> partner;
    QVariantList members;
    QVariantMap options;

    QString className() const override { return QStringLiteral("SmallNode"); }
    void encodeWithCoder(KeyedArchiver &c) const override
    {
        c.encodeString(name, "name");
        c.encodeObject(partner, "partner");
        c.encodeObject(members, "members");
        c.encodeObject(options, "options");
        c.encodeInt32(7, "count");
        c.encodeObject(QVariant());
    }
    void initWithCoder(KeyedUnarchiver &) override { }
};

std::shared_ptr<TestNode> node(const QString &name)
{
    auto n = std::make_shared<TestNode>();
    n->name = name;
    return n;
}

} // namespace

TEST(KeyedArchiver, GraphWithCycleSharedObjectsAndEveryValueKindRoundTrips)
{
    TestNode::registerClass();
    auto a = node("a & <b>");
    auto b = node("b");
    auto shared = node("shared");
    a->partner = b;
    b->partner = a; // a cycle
    a->children = {shared, b, shared};
    b->children = {shared};
    a->words = {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("x")};
    a->value
        = QVariantMap {{"$escaped", 1},
                       {"list", QVariantList {QStringLiteral("s"), 2.5, true, QVariant(), QByteArray("\x00\x01", 2)}},
                       {"set",
                        QVariantMap {{"counted",
                                      QVariant::fromValue(platform::ArchivedCountedSet {
                                          {platform::objectVariant(shared), QStringLiteral("z")}, {2, 1}})}}}};
    a->when = QDateTime::fromMSecsSinceEpoch(1183212309123, Qt::UTC);
    a->frame = QRectF(0.1, 0.2, 1.0 / 3.0, 0.75);
    a->weight = 1234567.000000001;
    a->ratio = 0.3f;
    a->big = std::numeric_limits<qint64>::min();
    a->small = -7;
    a->flag = true;
    a->keyless = QVariant::fromValue(platform::ArchivedSet {{QStringLiteral("one"), qint64(2)}});

    QString error;
    const QByteArray xml = KeyedArchiver::archivedDataWithRootObject(a, &error);
    ASSERT_FALSE(xml.isEmpty()) << error.toStdString();
    const auto back = KeyedUnarchiver::unarchiveObjectOfClass<TestNode>(xml, &error);
    ASSERT_TRUE(back) << error.toStdString();

    EXPECT_EQ(back->name, a->name);
    ASSERT_TRUE(back->partner);
    EXPECT_EQ(back->partner->partner, back); // the cycle closes on the same object
    ASSERT_EQ(back->children.size(), 3);
    EXPECT_EQ(back->children[0], back->children[2]); // shared objects stay shared
    EXPECT_EQ(back->children[1], back->partner);
    EXPECT_EQ(back->partner->children.value(0), back->children[0]);
    EXPECT_EQ(back->words.countForObject("x"), 2);
    EXPECT_EQ(back->words.countForObject("y"), 1);
    EXPECT_EQ(back->words.allObjects(), (QStringList {"x", "y"}));

    const QVariantMap value = back->value.toMap();
    EXPECT_EQ(value["$escaped"], qint64(1));
    EXPECT_EQ(value["list"].toList(),
              (QVariantList {QStringLiteral("s"), 2.5, true, QVariant(), QByteArray("\x00\x01", 2)}));
    const auto counted = value["set"].toMap()["counted"].value<platform::ArchivedCountedSet>();
    ASSERT_EQ(counted.objects.size(), 2);
    EXPECT_EQ(platform::objectFromVariant<TestNode>(counted.objects[0]), back->children[0]);
    EXPECT_EQ(counted.counts, (QList<int> {2, 1}));

    EXPECT_EQ(back->when, a->when);
    EXPECT_EQ(back->frame, a->frame);
    EXPECT_EQ(back->weight, a->weight);
    EXPECT_EQ(back->ratio, a->ratio);
    EXPECT_EQ(back->big, a->big);
    EXPECT_EQ(back->small, a->small);
    EXPECT_TRUE(back->flag);
    EXPECT_EQ(back->keyless.value<platform::ArchivedSet>().objects, (QVariantList {"one", qint64(2)}));
}

TEST(KeyedArchiver, ReportsValuesItCannotArchiveAndOverDeepNesting)
{
    QString error;
    EXPECT_TRUE(KeyedArchiver::archivedDataWithRootObject(QVariantList {QSize(1, 1)}, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());

    TestNode::registerClass();
    auto head = node("0");
    auto tail = head;
    for (int i = 1; i < 50; ++i) {
        tail->partner = node(QString::number(i));
        tail = tail->partner;
    }
    KeyedArchiver archiver;
    archiver.setMaximumDepth(20);
    archiver.encodeObject(head, "root");
    EXPECT_TRUE(archiver.finishEncoding().isEmpty());
    EXPECT_TRUE(archiver.hasError());
}

// The text is the keyed archiver's own to the byte, as other readers expect it: references at every depth they
// stand at (the top, an object's fields, the members of a list and of a dictionary), a reference to "$null", the
// keys' escaping, and the class entries.
TEST(KeyedArchiver, WritesTheKeyedArchiversExactText)
{
    auto a = std::make_shared<SmallNode>();
    auto b = std::make_shared<SmallNode>();
    a->name = QStringLiteral("a & <b>");
    a->partner = b;
    b->partner = a;
    a->members = {platform::objectVariant(b), QVariant(), 12.5, QStringLiteral("a & <b>")};
    a->options = QVariantMap {{QStringLiteral("$size"), qint64(3)}};
    QString error;
    const QByteArray xml = KeyedArchiver::archivedDataWithRootObject(a, &error);
    QFile expected(testsupport::fixturePath(QStringLiteral("archive/SmallGraph.xml")));
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    EXPECT_EQ(xml.toStdString(), expected.readAll().toStdString()) << error.toStdString();
}

// Whatever the writer writes, the readers read back: the writer refuses, before writing anything, an archive
// beyond the size the readers take, and by default both sizes are one, far above a library of a million
// photos (about 4 GB, twice the 2 GiB the readers once stopped at).
TEST(KeyedArchiver, WritesOnlyArchivesTheReadersTakeBack)
{
    EXPECT_EQ(KeyedArchiver().maximumBytes(), KeyedUnarchiver::Limits().maxBytes);
    EXPECT_EQ(platform::PropertyList::Limits().maxBytes, KeyedUnarchiver::Limits().maxBytes);
    EXPECT_GE(KeyedArchiver().maximumBytes(), qint64(16) << 30);

    const QVariant root = QVariantList {QStringLiteral("a photo"), 2.5, QStringLiteral("a face")};
    const qint64 size = KeyedArchiver::archivedDataWithRootObject(root).size();
    ASSERT_GT(size, 0);
    for (const qint64 limit : {size - 1, size}) {
        SCOPED_TRACE(limit);
        KeyedArchiver archiver;
        archiver.setMaximumBytes(limit);
        archiver.encodeObject(root, "root");
        QBuffer device;
        device.open(QIODevice::WriteOnly);
        const bool written = archiver.finishEncoding(device);
        KeyedUnarchiver::Limits limits;
        limits.maxBytes = limit;
        KeyedUnarchiver reader(KeyedArchiver::archivedDataWithRootObject(root), limits);
        const QVariant back = reader.decodeObject("root");
        EXPECT_EQ(written, limit == size);
        EXPECT_EQ(reader.hasError(), limit < size);
        if (written) {
            EXPECT_EQ(device.data().size(), size);
            EXPECT_EQ(back, root);
        } else {
            EXPECT_TRUE(device.data().isEmpty());
            EXPECT_TRUE(archiver.errorString().contains("read back")) << archiver.errorString().toStdString();
        }
    }
}

// A large archive lies in many pieces of memory and leaves them in more than one way: written straight to a
// file, through a device, or copied into one buffer (giving the pieces back as it goes). Every way gives the
// same bytes, and a file that fills up is a failure, not a short archive.
TEST(KeyedArchiver, LargeArchiveIsTheSameWrittenToAFileADeviceOrABuffer)
{
    auto root = node(QStringLiteral("library"));
    for (int i = 0; i < 40000; ++i) { // about 20 MB: several pieces of memory and many writes
        auto child = node(QStringLiteral("photo %1 with a caption long enough to fill the pieces").arg(i));
        child->weight = i * 0.5;
        child->words.addObject(QStringLiteral("shared word"));
        root->children.append(child);
    }
    const auto encode = [&root] {
        KeyedArchiver archiver;
        archiver.encodeObject(root, "root");
        return archiver.finishEncodedArchive();
    };
    const QByteArray bytes = encode().takeByteArray();
    ASSERT_GT(bytes.size(), 16 << 20);

    const platform::EncodedArchive archive = encode();
    EXPECT_EQ(archive.size(), bytes.size());
    EXPECT_EQ(archive.toByteArray(), bytes);
    QBuffer device;
    device.open(QIODevice::WriteOnly);
    ASSERT_TRUE(archive.writeTo(device));
    EXPECT_EQ(device.data(), bytes);

    // From the start of a file the archive goes to the disk directly (past the kernel's cache) where the file
    // system allows it, and through the cache where it does not (memory-backed folders); from any other place in
    // the file through the cache. Each is written from where the file stands, and the file ends with it.
    QTemporaryDir dir;
    QStringList folders = {dir.path()};
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        folders << QStringLiteral("/dev/shm");
    for (const QString &folder : folders) {
        for (const QByteArray &before : {QByteArray(), QByteArray("x"), QByteArray(4096, 'y')}) {
            SCOPED_TRACE(folder.toStdString() + ", after " + std::to_string(before.size()) + " bytes");
            QTemporaryFile file(folder + QStringLiteral("/archive-XXXXXX"));
            ASSERT_TRUE(file.open());
            const int fd = file.handle();
            ASSERT_EQ(::write(fd, before.constData(), size_t(before.size())), before.size());
            EXPECT_TRUE(archive.writeTo(fd));
            EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), before.size() + bytes.size());
            EXPECT_EQ(::fcntl(fd, F_GETFL) & O_DIRECT, 0);
            QFile back(file.fileName());
            ASSERT_TRUE(back.open(QIODevice::ReadOnly));
            EXPECT_TRUE(back.readAll() == before + bytes);
        }
    }

    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (full >= 0) {
        errno = 0;
        EXPECT_FALSE(archive.writeTo(full));
        EXPECT_EQ(errno, ENOSPC);
        ::close(full);
    }
    TestNode::registerClass();
    QString error;
    const auto back = KeyedUnarchiver::unarchiveObjectOfClass<TestNode>(bytes, &error);
    ASSERT_TRUE(back) << error.toStdString();
    ASSERT_EQ(back->children.size(), root->children.size());
    EXPECT_EQ(back->children.last()->name, root->children.last()->name);
}

// Python's reader is independent of ours: it checks that the file is a property list in the keyed
// archiver's layout.
TEST(KeyedArchiver, PythonFindsTheKeyedArchiverStructure)
{
    TestNode::registerClass();
    auto a = node("first");
    a->partner = a;
    a->value = QVariantList {QStringLiteral("x")};
    a->keyless = 5;
    const QString path = testsupport::makeTempDir() + QStringLiteral("/graph.archive");
    ASSERT_TRUE(KeyedArchiver::archiveRootObjectToFile(platform::objectVariant(a), path));
    const char *script = R"(import plistlib, sys
d = plistlib.load(open(sys.argv[1], 'rb'))
objs = d['$objects']
ref = lambda u: objs[u['CF$UID']]
root = ref(d['$top']['root'])
cls = ref(root['$class'])
print(d['$archiver'], d['$version'], objs[0], cls['$classname'], cls['$classes'],
      ref(root['name']), root['partner'] == d['$top']['root'], ref(root['$$value'])['NS.objects'] != None,
      ref(root['$0']), ref(root['$1']))
)";
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    EXPECT_EQ(python.readAllStandardOutput().trimmed().toStdString(),
              "NSKeyedArchiver 100000 $null TestNode ['TestNode', 'NSObject'] first True True 5 second keyless");
}
