#include "ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <functional>
#include <mutex>
#include <set>
#include <thread>

using platform::KeyedArchiver;
using platform::KeyedUnarchiver;

namespace {

// A member that notes the threads it was encoded on, and can refuse to be archived.
struct ListedNode : TestNode
{
    bool refuse = false;
    static inline std::mutex lock;
    static inline std::set<std::thread::id> threads;

    void encodeWithCoder(KeyedArchiver &c) const override
    {
        {
            const std::lock_guard<std::mutex> locked(lock);
            threads.insert(std::this_thread::get_id());
        }
        if (refuse)
            c.failWithError(QStringLiteral("this node refuses"));
        TestNode::encodeWithCoder(c);
    }
};
using Nodes = QList<std::shared_ptr<ListedNode>>;

// Two long lists between values written before and after them, as a library writes its photos and boxes.
struct ListRoot : platform::Codable
{
    bool inPieces = true;
    QVariantList before;
    Nodes photos;
    Nodes boxes;
    QVariantList after;
    QList<std::shared_ptr<TestNode>> readPhotos; // the lists as they are read back
    QList<std::shared_ptr<TestNode>> readBoxes;

    QString className() const override { return QStringLiteral("ListRoot"); }
    void encodeWithCoder(KeyedArchiver &c) const override
    {
        c.encodeObject(before, "Before");
        if (inPieces) {
            c.encodeObjectList(photos, "Photos");
            c.encodeObjectList(boxes, "Boxes");
        } else {
            c.encodeArray(photos, "Photos");
            c.encodeArray(boxes, "Boxes");
        }
        c.encodeObject(after, "After");
    }
    void initWithCoder(KeyedUnarchiver &c) override
    {
        before = c.decodeArray("Before");
        readPhotos = c.decodeArrayOfObjects<TestNode>("Photos");
        readBoxes = c.decodeArrayOfObjects<TestNode>("Boxes");
        after = c.decodeArray("After");
    }
};

// Members that share strings and numbers with each other and with what stands before the list, over more
// members than one piece takes.
Nodes members(int count, const QString &prefix)
{
    Nodes nodes;
    for (int i = 0; i < count; ++i) {
        auto n = std::make_shared<ListedNode>();
        n->name = QStringLiteral("%1 %2").arg(prefix).arg(i % 500);
        n->words.addObject(QStringLiteral("word %1").arg(i % 7));
        if (i % 3 == 0)
            n->words.addObject(QStringLiteral("word %1").arg(i));
        n->value = i % 2 ? QVariant(double(i % 100)) : QVariant(qint64(i % 50));
        if (i % 11 == 0)
            n->value = QVariant(quint64(i)); // unsigned numbers are never shared
        if (i % 13 == 0)
            n->value = QVariant(i % 26 == 0);
        n->when = QDateTime::fromSecsSinceEpoch(1180000000 + i * 60, Qt::UTC);
        n->frame = QRectF(0.1 * (i % 3), 0.2, 0.2, 0.25);
        n->weight = i;
        n->flag = i % 2;
        n->keyless = i % 5 ? QVariant(QByteArray("data ") + QByteArray::number(i)) : QVariant();
        nodes.append(n);
    }
    return nodes;
}

std::shared_ptr<ListRoot> library()
{
    auto root = std::make_shared<ListRoot>();
    root->photos = members(6000, QStringLiteral("photo"));
    root->boxes = members(4500, QStringLiteral("box"));
    root->before = {QStringLiteral("photo 3"), 7.0, qint64(4), QStringLiteral("word 2"), true};
    // Named after the lists: the same objects, not copies.
    root->after = {platform::objectVariant(root->photos[5]), platform::objectVariant(root->boxes[4499]),
                   QStringLiteral("box 4"), 42.0};
    return root;
}

// In pieces through encodeObjectList() or encodeArray(), or on one thread.
QByteArray encoded(const std::shared_ptr<ListRoot> &root, bool inPieces, QString *error, bool asList = true)
{
    root->inPieces = asList;
    KeyedArchiver archiver;
    archiver.setEncodesInPieces(inPieces);
    archiver.encodeObject(platform::objectVariant(root), KeyedArchiver::kRootKey);
    const QByteArray bytes = archiver.finishEncoding();
    *error = archiver.errorString();
    return bytes;
}

} // namespace

// Encoded in pieces or on one thread, a list gives the same archive byte for byte, whatever its members share
// with each other and with the rest of the archive; what pieces cannot write (a member holding an object, an
// object named twice or written before) is left to one thread, and errors are the same.
TEST(ArchivePieces, ListsAreWrittenAsOneThreadWritesThem)
{
    const struct
    {
        const char *name;
        std::function<void(ListRoot &)> change;
        bool expectThreads;
    } cases[] = {
        {"shared values and later references", [](ListRoot &) {}, true},
        {"null members and one named twice in a piece",
         [](ListRoot &r) {
             r.photos[10] = nullptr;
             r.photos[12] = r.photos[11];
         },
         true},
        {"a member holding an object", [](ListRoot &r) { r.photos[5000]->partner = r.photos[1]; }, false},
        {"a member holding a list of objects", [](ListRoot &r) { r.boxes[3]->children = {r.boxes[4]}; }, false},
        {"one member named in two pieces", [](ListRoot &r) { r.photos[5999] = r.photos[0]; }, false},
        {"a member written before the list", [](ListRoot &r) { r.before.append(platform::objectVariant(r.boxes[42])); },
         false},
        {"a photo among the boxes", [](ListRoot &r) { r.boxes[100] = r.photos[100]; }, false},
        {"a member that refuses", [](ListRoot &r) { r.boxes[4000]->refuse = true; }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto root = library();
        c.change(*root);
        QString sequentialError, piecesError;
        const QByteArray sequential = encoded(root, false, &sequentialError);
        ListedNode::threads.clear();
        const QByteArray pieces = encoded(root, true, &piecesError);
        const size_t threads = ListedNode::threads.size();
        EXPECT_EQ(piecesError, sequentialError);
        EXPECT_EQ(pieces.size(), sequential.size());
        EXPECT_TRUE(pieces == sequential);
        if (c.expectThreads && std::thread::hardware_concurrency() > 1) {
            EXPECT_GT(threads, 1u);
        }
        QString arrayError;
        EXPECT_TRUE(encoded(root, true, &arrayError, false) == sequential);
    }
    // And the same bytes as the archiver has always written for this library.
    QString error;
    const QByteArray bytes = encoded(library(), true, &error);
    EXPECT_EQ(bytes.size(), 19686986);
    EXPECT_EQ(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString(),
              "430f28173ef8317bf8ee9dcf87b6c979441ba9b455786f620620ba2800a55797");
}

TEST(ArchivePieces, ListWrittenInPiecesReadsBack)
{
    TestNode::registerClass();
    platform::registerCodableClass<ListRoot>(QStringLiteral("ListRoot"));
    const auto root = library();
    QString error;
    const QByteArray bytes = encoded(root, true, &error);
    ASSERT_FALSE(bytes.isEmpty()) << error.toStdString();
    const auto back = KeyedUnarchiver::unarchiveObjectOfClass<ListRoot>(bytes, &error);
    ASSERT_TRUE(back) << error.toStdString();
    ASSERT_EQ(back->readPhotos.size(), root->photos.size());
    ASSERT_EQ(back->readBoxes.size(), root->boxes.size());
    for (const qsizetype i : {0, 2999, 3000, 5999}) {
        EXPECT_EQ(back->readPhotos[i]->name, root->photos[i]->name);
        EXPECT_EQ(back->readPhotos[i]->value, root->photos[i]->value);
        EXPECT_EQ(back->readPhotos[i]->words.count(), root->photos[i]->words.count());
    }
    EXPECT_EQ(back->before, root->before);
    ASSERT_EQ(back->after.size(), 4);
    // The list's member and the later reference are one object.
    EXPECT_EQ(platform::objectFromVariant<TestNode>(back->after[0]), back->readPhotos[5]);
    EXPECT_EQ(platform::objectFromVariant<TestNode>(back->after[1]), back->readBoxes[4499]);
}
