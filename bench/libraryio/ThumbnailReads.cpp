#include "BenchCommon.h"

#include "KXDataDictionary.h"

#include <QFile>

#include <cstdio>
#include <fcntl.h>
#include <random>
#include <unistd.h>

// Random reads of small thumbnails from a store, against reading the same byte ranges with plain positioned
// reads of the data file.
void benchThumbnailReads(const QString &dir, int storeSize, int reads)
{
    const QString path = dir + QStringLiteral("/FastPhotoGridThumbnails.data");
    QFile::remove(path);
    auto store = std::make_shared<KXDataDictionary>(path);
    store->setPersistentStoreCommitAllowed(false);
    QByteArray thumbnail(7000, 'x'); // a 48 x 36 RGBA bitmap in its stored form
    for (int key = 1; key <= storeSize; ++key) {
        thumbnail[0] = char(key);
        store->setData(thumbnail, key);
        if (key % 1000 == 0) {
            store->setPersistentStoreCommitAllowed(true);
            store->setPersistentStoreCommitAllowed(false);
        }
    }
    store->setPersistentStoreCommitAllowed(true);

    std::mt19937 random(42);
    std::uniform_int_distribution<int> pick(1, storeSize);
    std::vector<int> keys(static_cast<size_t>(reads));
    for (int &key : keys)
        key = pick(random);
    KXDataDictionary::persistentStorePreloadDataWithPersistentStoreFilePath(path);

    quint64 checksum = 0;
    const double storeSeconds = timeSeconds([&] {
        for (int key : keys)
            checksum += quint8(store->objectForKey(key).toByteArray().at(0));
    });

    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    std::vector<char> buffer(7000);
    const double plainSeconds = timeSeconds([&] {
        for (int key : keys) {
            // the store appends in ascending key order: value k sits at (k - 1) * 7000
            if (::pread(fd, buffer.data(), buffer.size(), off_t(key - 1) * 7000) == 7000)
                checksum += quint8(buffer[0]);
        }
    });
    // The same reads into a fresh page-aligned block each time, as the store reads them: what allocation and
    // whole pages cost on this machine.
    const double blockSeconds = timeSeconds([&] {
        for (int key : keys) {
            const off_t location = off_t(key - 1) * 7000;
            const off_t aligned = location / 4096 * 4096;
            const size_t length = size_t((location + 7000 - aligned + 4095) / 4096 * 4096);
            QByteArray block(qsizetype(length), Qt::Uninitialized);
            if (::pread(fd, block.data(), length, aligned) > 0)
                checksum += quint8(block.at(int(location - aligned)));
        }
    });
    ::close(fd);
    std::printf("thumbnail reads: %d random reads from a store of %d (%.0f MB)\n", reads, storeSize,
                storeSize * 7000.0 / 1e6);
    std::printf("  store  %8.2f ms  (%.2f us per read, objects kept under the 16 MiB cap)\n", storeSeconds * 1e3,
                storeSeconds * 1e6 / reads);
    std::printf("  pread  %8.2f ms  (%.2f us per read)\n", plainSeconds * 1e3, plainSeconds * 1e6 / reads);
    std::printf("  pages  %8.2f ms  (%.2f us per read: whole pages into a new block each time)\n", blockSeconds * 1e3,
                blockSeconds * 1e6 / reads);
    std::printf("  ratio  %8.2f x plain reads, %.2f x page reads  [checksum %llu]\n", storeSeconds / plainSeconds,
                storeSeconds / blockSeconds, (unsigned long long)checksum);
    store.reset();
    QFile::remove(path);
}
