/*
 * Exercises a store that keeps values by number in one data file and its index in the owner's
 * archive. Values are appended, so replaced or removed ones stay as dead bytes until compaction,
 * and the tests follow this through exact file sizes. Reads go through a memory cache, with a
 * delegate that may turn bytes into objects. Coding classes must be registered before an index is
 * archived or read, and a decoded store needs its file path set before its values can be read.
 * Trimming and preloading run in the background, so tests poll their running flags.
 */
#include "KXDataDictionary.h"

#include "KXException.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <unistd.h>

namespace {

QByteArray value(char fill, int size)
{
    return QByteArray(size, fill);
}

// Returns the reason of the assertion the operation raised, or a null string when it went through.
// Other exceptions pass on to the test.
template<class F> QString failureOf(F &&operation)
{
    try {
        operation();
    } catch (const KXAssertionFailure &failure) {
        EXPECT_EQ(failure.file(), QStringLiteral("KXDataDictionary"));
        return failure.reason();
    }
    return {};
}

// -1 tells a missing file from an empty one, which gives 0.
qint64 fileSize(const QString &path)
{
    return QFileInfo(path).exists() ? QFileInfo(path).size() : -1;
}

// Archives the store and decodes a second one from the bytes. ASSERT macros need a function
// returning void, so failures are recorded by EXPECT and the result can be null.
std::shared_ptr<KXDataDictionary> roundTrip(const std::shared_ptr<KXDataDictionary> &store)
{
    KXDataDictionary::registerCodingClasses();
    QString error;
    const QByteArray archive = platform::KeyedArchiver::archivedDataWithRootObject(store, &error);
    EXPECT_FALSE(archive.isEmpty()) << error.toStdString();
    auto decoded = platform::KeyedUnarchiver::unarchiveObjectOfClass<KXDataDictionary>(archive, &error);
    EXPECT_TRUE(decoded) << error.toStdString();
    return decoded;
}

// Waits for work on other threads, which needs no event loop here. Sleeps of at least 1 ms, 5000
// at most, make the limit about five seconds or somewhat more.
bool waitUntil(const std::function<bool()> &condition)
{
    for (int i = 0; i < 5000 && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return condition();
}

// Counts how often bytes are turned into an object, so a value answered from memory leaves made
// unchanged.
class CountingDelegate : public KXDataDictionaryDelegate
{
public:
    QVariant objectWithData(const QByteArray &data, KXDataDictionary &) override
    {
        ++made;
        return data.isEmpty() || data.at(0) == 'X' ? QVariant() : QVariant(QString::fromLatin1(data));
    }
    int made = 0;
};

} // namespace

TEST(KXDataDictionaryTest, AlignsRangesToPages)
{
    // The start is rounded down and the end up. 4095 + 2 ends at 4097, one byte into the second
    // page, so two pages result. The last range ends at 0xffffffff, and its end rounds up to 2^32,
    // which no longer fits 32 bits.
    const struct
    {
        KXRange range, aligned;
    } cases[] = {
        {{5000, 100}, {4096, 4096}},
        {{4095, 2}, {0, 8192}},
        {{8192, 4096}, {8192, 4096}},
        {{0, 0}, {0, 0}},
        {{0xfffff000u, 0xfffu}, {0xfffff000u, 4096}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KXDataDictionary::alignRange(c.range, 4096), c.aligned) << c.range.location << "+" << c.range.length;
}

TEST(KXDataDictionaryTest, ReplacedAndRemovedValuesLeaveDeadRangesUntilCompaction)
{
    const QString path = testsupport::makeTempDir() + QStringLiteral("/store.data");
    KXDataDictionary store(path);
    store.setData(value('a', 100), 1);
    store.setData(value('b', 5000), 2);
    store.setData(value('c', 300), 3);
    EXPECT_EQ(fileSize(path), 5400);
    EXPECT_FALSE(store.persistentStoreCompactNeeded());

    store.setData(value('B', 70), 2); // the old bytes stay behind as a dead range
    EXPECT_TRUE(store.persistentStoreCompactNeeded());
    // 5400 + 70: the new value goes to the end even though it would fit where the old one was.
    EXPECT_EQ(fileSize(path), 5470);
    store.removeDataForKey(3);
    EXPECT_FALSE(store.containsDataForKey(3));

    store.persistentStoreCompactIfNeeded();
    EXPECT_FALSE(store.persistentStoreCompactNeeded());
    // The 5000 bytes of the old b and the 300 of c are gone: 100 + 70 = 170.
    EXPECT_EQ(fileSize(path), 170);
    EXPECT_EQ(store.objectForKey(1).toByteArray(), value('a', 100));
    EXPECT_EQ(store.objectForKey(2).toByteArray(), value('B', 70));
    EXPECT_FALSE(store.objectForKey(3).isValid());

    // A pending value removed again touches neither the file nor the compaction flag.
    store.setPersistentStoreCommitAllowed(false);
    store.setData(value('d', 10), 4);
    EXPECT_TRUE(store.containsDataForKey(4));
    EXPECT_EQ(store.objectForKey(4).toByteArray(), value('d', 10));
    store.removeDataForKey(4);
    EXPECT_FALSE(store.persistentStoreCompactNeeded());
    store.setPersistentStoreCommitAllowed(true);
    EXPECT_EQ(fileSize(path), 170);

    store.removeAllData();
    store.persistentStoreCompactIfNeeded();
    // 0 and not -1: the emptied file stays in place.
    EXPECT_EQ(fileSize(path), 0);
}

TEST(KXDataDictionaryTest, BarredCommitsQueueAndAllowingWritesEverything)
{
    const QString path = testsupport::makeTempDir() + QStringLiteral("/store.data");
    KXDataDictionary store(path);
    store.persistentStoreCommit(); // nothing pending: no file
    EXPECT_EQ(fileSize(path), -1);
    store.setPersistentStoreCommitAllowed(false);
    for (int key = 1; key <= 3; ++key)
        store.setData(value(char('0' + key), 10), key);
    EXPECT_EQ(fileSize(path), -1);
    EXPECT_EQ(store.pendingEntryCount(), 3);
    store.setPersistentStoreCommitAllowed(true);
    EXPECT_EQ(fileSize(path), 30);
    EXPECT_EQ(store.pendingEntryCount(), 0);
    EXPECT_EQ(store.objectForKey(2).toByteArray(), value('2', 10));
}

TEST(KXDataDictionaryTest, TheIndexTravelsInTheOwnersArchive)
{
    const QString dir = testsupport::makeTempDir();
    const QString path = dir + QStringLiteral("/store.data");
    auto store = std::make_shared<KXDataDictionary>(path);
    store->setData(value('a', 10), 1);
    store->setData(value('b', 20), 2);
    store->setData(value('a', 5), 1); // compacted before the index is written
    store->setPersistentStoreCommitAllowed(false);
    store->setData(value('p', 7), 3); // pending and barred: neither written nor archived
    store->setMemoryCap(123456);

    auto decoded = roundTrip(store);
    ASSERT_TRUE(decoded);
    // 20 + 5 bytes: the first value of key 1 was compacted away and the 7 pending bytes are
    // absent.
    EXPECT_EQ(fileSize(path), 25);
    EXPECT_EQ(decoded->storedKeys(), (QList<double> {1, 2}));
    EXPECT_EQ(decoded->memoryCap(), 123456u);
    EXPECT_EQ(decoded->archivedFilePath(), path);
    EXPECT_TRUE(decoded->persistentStoreFilePath().isEmpty()); // never the path from the archive

    decoded->setPersistentStoreFilePath(path);
    EXPECT_EQ(decoded->objectForKey(1).toByteArray(), value('a', 5));
    EXPECT_EQ(decoded->objectForKey(2).toByteArray(), value('b', 20));
    EXPECT_FALSE(decoded->containsDataForKey(3));

    // Allowed commits write pending values before the index is archived.
    store->setPersistentStoreCommitAllowed(true);
    auto again = roundTrip(store);
    again->setPersistentStoreFilePath(path);
    EXPECT_EQ(again->objectForKey(3).toByteArray(), value('p', 7));
}

TEST(KXDataDictionaryTest, AnIndexThatDoesNotFitItsFileIsTrimmedAndNeverTouchesOtherFiles)
{
    const QString dir = testsupport::makeTempDir();
    const QString victim = dir + QStringLiteral("/victim.txt");
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(value('v', 9000));
    file.close();

    // A hand-made index: entry 1 fits, 2 overlaps it, 3 reaches past the end, 4 has a negative location.
    const QString path = dir + QStringLiteral("/store.data");
    QFile data(path);
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    data.write(value('s', 200));
    data.close();
    KXDataDictionary::registerCodingClasses();
    // Archives itself under the store's class name, so decoding builds a real KXDataDictionary
    // from values chosen here. The values are encoded without keys, which leaves their order as
    // the way to tell them apart: entries, then path, then a number.
    struct Hostile : platform::Codable
    {
        QString className() const override { return QStringLiteral("KXDataDictionary"); }
        void encodeWithCoder(platform::KeyedArchiver &coder) const override
        {
            struct Entry : platform::Codable
            {
                Entry(qint64 l, qint64 n)
                    : location(l)
                    , length(n)
                { }
                QString className() const override { return QStringLiteral("KXDataDictionaryEntry"); }
                void encodeWithCoder(platform::KeyedArchiver &c) const override
                {
                    c.encodeInt64(location);
                    c.encodeInt64(length);
                }
                void initWithCoder(platform::KeyedUnarchiver &) override { }
                qint64 location, length;
            };
            platform::ArchivedDictionary entries;
            const qint64 ranges[][2] = {{0, 100}, {50, 100}, {150, 4000}, {-256, 0x200}};
            for (int i = 0; i < 4; ++i) {
                entries.keys.append(double(i + 1));
                entries.values.append(platform::objectVariant(std::make_shared<Entry>(ranges[i][0], ranges[i][1])));
            }
            coder.encodeObject(QVariant::fromValue(entries));
            coder.encodeObject(victimPath);
            coder.encodeInt64(1000);
        }
        void initWithCoder(platform::KeyedUnarchiver &) override { }
        QString victimPath;
    };
    auto hostile = std::make_shared<Hostile>();
    hostile->victimPath = victim;
    auto loaded = platform::KeyedUnarchiver::unarchiveObjectOfClass<KXDataDictionary>(
        platform::KeyedArchiver::archivedDataWithRootObject(hostile));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->storedEntryCount(), 3); // the negative location is refused when decoded
    loaded->setPersistentStoreFilePath(path);
    // Setting the path brings the file's 200 bytes into play: range 50 to 150 overlaps 0 to 100,
    // and 150 + 4000 = 4150 lies past the end, so key 1 alone remains.
    EXPECT_EQ(loaded->storedKeys(), (QList<double> {1}));
    EXPECT_EQ(loaded->objectForKey(1).toByteArray(), value('s', 100));
    loaded->setData(value('n', 10), 5);
    loaded->persistentStoreCompactIfNeeded();
    // 100 bytes of key 1 and 10 of key 5; the filler no entry covers is compacted away.
    EXPECT_EQ(fileSize(path), 110);
    EXPECT_EQ(fileSize(victim), 9000);
}

// A million photos' grid pictures take more than 4 GiB. A sparse file of that size stands in for them: values
// go past 4 GiB, read back, travel in the index and move down when the file is compacted.
TEST(KXDataDictionaryTest, TheDataFileGrowsPastFourGigabytes)
{
    const QString path = testsupport::makeTempDir() + QStringLiteral("/store.data");
    // 2^32 + 100 = 4294967396. Cut to 32 bits, the first offset would read as 100, so a narrowed
    // offset on the way would return zeros from the sparse part instead of the value.
    constexpr qint64 Filled = (qint64(1) << 32) + 100;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(Filled));
    }
    auto store = std::make_shared<KXDataDictionary>(path);
    store->setData(value('a', 1000), 1);
    store->setData(value('b', 5000), 2);
    EXPECT_EQ(fileSize(path), Filled + 6000);
    EXPECT_EQ(store->persistentStoreFileSize(), quint64(Filled) + 6000);
    EXPECT_EQ(store->objectForKey(1).toByteArray(), value('a', 1000));
    EXPECT_EQ(store->objectForKey(2).toByteArray(), value('b', 5000));

    KXDataDictionary::registerCodingClasses();
    // 5 GiB; with the upper bits lost it would come back as 1 GiB.
    const KXRange far {quint64(5) << 30, 4096};
    auto entry = std::make_shared<KXDataDictionaryEntry>(nullptr, far);
    auto decodedEntry = platform::KeyedUnarchiver::unarchiveObjectOfClass<KXDataDictionaryEntry>(
        platform::KeyedArchiver::archivedDataWithRootObject(entry));
    ASSERT_TRUE(decodedEntry);
    EXPECT_TRUE(decodedEntry->isValid());
    EXPECT_EQ(decodedEntry->dataRange(), far);

    auto decoded = roundTrip(store); // compacts first: the dead gigabytes go
    ASSERT_TRUE(decoded);
    EXPECT_EQ(fileSize(path), 6000);
    decoded->setPersistentStoreFilePath(path);
    EXPECT_EQ(decoded->objectForKey(1).toByteArray(), value('a', 1000));
    EXPECT_EQ(decoded->objectForKey(2).toByteArray(), value('b', 5000));
}

TEST(KXDataDictionaryTest, FailuresAreAssertionsThatLeaveTheStoreUsable)
{
    const QString dir = testsupport::makeTempDir();
    const QString path = dir + QStringLiteral("/store.data");
    KXDataDictionary store(path);
    store.setData(value('a', 100), 1);
    store.setData(value('b', 100), 2);
    EXPECT_EQ(store.objectForKey(1).toByteArray(), value('a', 100));
    // Key 1 lies at 0 to 100 and stays whole; key 2 lies at 100 to 200 and loses its second half.
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), 150), 0); // shorter than the index says
    EXPECT_EQ(failureOf([&] { store.objectForKey(2); }), QStringLiteral("persistentStoreReadDataWithRange failed (1)"));
    EXPECT_EQ(failureOf([&] { store.setData(QByteArray(), 3); }), QStringLiteral("setData failed (1)"));
    // NaN is not equal even to itself, so it could never be found again as a key.
    EXPECT_EQ(failureOf([&] { store.containsDataForKey(qQNaN()); }), QStringLiteral("containsDataForKey failed (1)"));

    // A symbolic link where the data file should be is not followed.
    const QString elsewhere = dir + QStringLiteral("/elsewhere");
    QFile(elsewhere).open(QIODevice::WriteOnly);
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(dir + "/link.data").constData()),
              0);
    KXDataDictionary linked(dir + QStringLiteral("/link.data"));
    EXPECT_EQ(failureOf([&] { linked.setData(value('z', 10), 1); }),
              QStringLiteral("persistentStoreAppendNewEntries failed (2)"));
    EXPECT_EQ(fileSize(elsewhere), 0);

    // The lock is free again after a failure: another thread can use the store.
    std::thread([&] { EXPECT_TRUE(store.containsDataForKey(1)); }).join();
}

TEST(KXDataDictionaryTest, DecodesOnDemandOnceAndTrimsInTheBackground)
{
    const QString path = testsupport::makeTempDir() + QStringLiteral("/store.data");
    auto store = std::make_shared<KXDataDictionary>(path);
    CountingDelegate delegate;
    store->setDelegate(&delegate);
    const int count = 330; // 330 x 64 KiB: more than 20 MiB
    for (int key = 0; key < count; ++key)
        store->setData(value(char('A' + key % 20), 65536), key);
    // Key 7 gives A + 7 = H. The second read is answered from memory, hence one decode for two
    // reads.
    EXPECT_EQ(store->objectForKey(7).toString(), QString(65536, QLatin1Char('H')));
    EXPECT_EQ(store->objectForKey(7).toString().size(), 65536);
    EXPECT_EQ(delegate.made, 1);
    EXPECT_FALSE(store->objectForKey(9999).isValid());
    EXPECT_FALSE(store->threadFreeMemoryRunning());

    // Raised so that loading all values starts no trimming and the whole 330 x 65536 = 21626880
    // bytes can be seen in use.
    store->setMemoryCap(0xffffffffu);
    for (int key = 0; key < count; ++key)
        store->objectForKey(key);
    EXPECT_EQ(store->usedMemory(), quint64(count) * 65536);
    store->setMemoryCap(KXDataDictionary::kDefaultMemoryCap); // does not trim by itself
    EXPECT_EQ(store->usedMemory(), quint64(count) * 65536);
    // This read notices the lowered cap and starts the trimming; it also makes key 0 the most
    // recently requested value.
    store->objectForKey(0);
    EXPECT_TRUE(waitUntil([&] { return !store->threadFreeMemoryRunning(); }));
    EXPECT_LE(store->usedMemory(), 11240734u);
    // 0.67f is exactly 11240735 / 2^24; what is counted is whole pages, so at most 11239424 bytes stay.
    EXPECT_EQ(KXDataDictionary::trimTarget(KXDataDictionary::kDefaultMemoryCap), 11240735u);
    // The most recently requested values stayed; the oldest went.
    const int before = delegate.made;
    store->objectForKey(0);
    store->objectForKey(count - 1);
    EXPECT_EQ(delegate.made, before);
    // With key 0 requested anew, key 1 is the oldest, so it was dropped and has to be decoded
    // again.
    store->objectForKey(1);
    EXPECT_EQ(delegate.made, before + 1);
}

TEST(KXDataDictionaryTest, AWriterAReaderAndTheTrimmerShareOneStore)
{
    const QString path = testsupport::makeTempDir() + QStringLiteral("/store.data");
    auto store = std::make_shared<KXDataDictionary>(path);
    // Far below the 304950 bytes the 100 values take together, so reads keep giving the trimmer
    // work.
    store->setMemoryCap(64 * 1024);
    std::atomic<bool> done {false};
    std::thread writer([&] {
        // Each round writes the same bytes per key, so whichever copy the reader meets, pending,
        // old or new, must match.
        for (int round = 0; round < 4; ++round) {
            store->setPersistentStoreCommitAllowed(false);
            for (int key = 0; key < 100; ++key)
                store->setData(value(char('a' + key % 26), 3000 + key), key);
            store->setPersistentStoreCommitAllowed(true);
        }
        done = true;
    });
    int seen = 0;
    while (!done) {
        for (int key = 0; key < 100; ++key) {
            const QByteArray bytes = store->objectForKey(key).toByteArray();
            // Empty until the writer has first set the key; after that the value must be whole.
            if (!bytes.isEmpty()) {
                ++seen;
                ASSERT_EQ(bytes, value(char('a' + key % 26), 3000 + key));
            }
        }
    }
    writer.join();
    // Four rounds leave three dead copies of each value. Moving the live ones down must keep each
    // key's own length, 3000 + key.
    store->persistentStoreCompactIfNeeded();
    for (int key = 0; key < 100; ++key)
        EXPECT_EQ(store->objectForKey(key).toByteArray().size(), 3000 + key);
    EXPECT_TRUE(waitUntil([&] { return !store->threadFreeMemoryRunning(); }));
    (void)seen;
}

namespace {

// Holds the store's lock from inside a decode until it is let go.
class BlockingDelegate : public KXDataDictionaryDelegate
{
public:
    QVariant objectWithData(const QByteArray &data, KXDataDictionary &) override
    {
        entered = true;
        while (!released)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return data;
    }
    // Set by the reading thread inside the decode, which tells the test that the lock is held.
    std::atomic<bool> entered {false};
    std::atomic<bool> released {false};
};

// The bytes this process has read through system calls so far.
qint64 bytesReadByThisProcess()
{
    // Linux counts in rchar the bytes handed out by read calls, including those served from the
    // page cache, so a file already cached is still counted. Where this file cannot be opened, -1
    // is returned.
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

} // namespace

// A grid switch asks for the preload on the main thread: it must not wait while a reader or a compaction holds
// the store, and asking again while the file is being read starts no second read.
TEST(KXDataDictionaryTest, ABackgroundPreloadNeverWaitsForTheStoreAndReadsTheFileOnce)
{
    const QString path = testsupport::makeTempDir() + QStringLiteral("/store.data");
    auto store = std::make_shared<KXDataDictionary>(path);
    constexpr int Size = 8 * 1024 * 1024;
    store->setData(value('p', Size), 1);
    // Shared with the detached thread below, which may still be asleep when the test ends and
    // writes to released afterwards.
    auto blocking = std::make_shared<BlockingDelegate>();
    BlockingDelegate &delegate = *blocking;
    store->setDelegate(blocking.get());
    std::thread reader([&] { store->objectForKey(1); });
    ASSERT_TRUE(waitUntil([&] { return delegate.entered.load(); }));
    // Should the call wait for the lock after all, the reader lets go after two seconds rather than never.
    std::thread([blocking] {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        blocking->released = true;
    }).detach();

    // Taken while the reader is already decoding, so its own read of the 8 MiB is not counted.
    const qint64 readBefore = bytesReadByThisProcess();
    const auto start = std::chrono::steady_clock::now();
    // Two requests while the lock is held: both are counted, but they share one running preload.
    store->persistentStorePreloadDataInBackground(true);
    store->persistentStorePreloadDataInBackground(true);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_FALSE(delegate.released) << "the preload waited for the store's lock";
    EXPECT_EQ(store->persistentStorePreloadRequests(), 2);
    EXPECT_TRUE(store->persistentStorePreloadRunning());

    delegate.released = true;
    reader.join();
    ASSERT_TRUE(waitUntil([&] { return !store->persistentStorePreloadRunning(); }));
    if (readBefore >= 0) {
        const qint64 read = bytesReadByThisProcess() - readBefore;
        // One read gives at least 8388608 bytes; a second one would reach 16777216. The room
        // between allows for small reads made elsewhere in the process.
        EXPECT_GE(read, qint64(Size)) << "the data file was not read";
        EXPECT_LT(read, qint64(2) * Size) << "the data file was read twice";
    }
    // The test's pointer to the delegate is declared after the store and goes first, so the store
    // must forget it before that.
    store->setDelegate(nullptr);
}
