#pragma once

#include "Codable.h"
#include "KXDataDictionaryEntry.h"
#include "KXDataDictionaryNewEntry.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>

#include <atomic>
#include <limits>
#include <list>
#include <memory>
#include <mutex>

class KXDataDictionary;

// Makes value objects from stored bytes. Without a delegate (or with this default) the object is the bytes.
class KXDataDictionaryDelegate
{
public:
    virtual ~KXDataDictionaryDelegate() = default;
    virtual QVariant objectWithData(const QByteArray &data, KXDataDictionary &store)
    {
        (void)store;
        return data;
    }
};

// A persistent map from keys (record identifiers) to byte blocks. The bytes live back to back in one data
// file without header; the index (which key owns which range of the file) is archived by the store's owner
// inside its own archive. Values are turned into objects only when asked for; the objects stay in memory
// under a cap, and a background thread drops the least recently requested ones when it is exceeded.
//
// One recursive lock guards every operation, so the main thread and a rebuild thread may use one store.
// Failures are KXAssertionFailure exceptions; the lock is released when one leaves an operation.
//
// The data file is outside input: the store only ever opens the path its owner sets (never a path read from
// an archive), does not follow a symbolic link there, checks every range against the file and computes
// ranges in 64 bits. Stored entries that do not fit the file when it is first opened are dropped.
//
// The data file may grow past 4 GiB; a single value is at most kMaxValueLength bytes. A commit that would take
// the file past kMaxFileSize is refused before anything is written, and its values stay pending.
class KXDataDictionary : public platform::Codable, public std::enable_shared_from_this<KXDataDictionary>
{
public:
    static constexpr quint32 kDefaultMemoryCap = 16777216;
    static constexpr quint32 kPageSize = 4096;
    static constexpr int kPreloadChunk = 20480;
    static constexpr float kTrimFactor = 0.67f;
    static constexpr int kTrimBatch = 64;
    static constexpr quint64 kMaxValueLength = 0xffffffffULL;
    static constexpr quint64 kMaxFileSize = quint64(std::numeric_limits<qint64>::max());

    explicit KXDataDictionary(const QString &persistentStoreFilePath = {});
    // Registers the store and its entry class with the unarchiver (once; any thread).
    static void registerCodingClasses();
    ~KXDataDictionary() override;
    KXDataDictionary(const KXDataDictionary &) = delete;
    KXDataDictionary &operator=(const KXDataDictionary &) = delete;

    // Coding: the stored entries, the data file path and the memory cap, without keys. Before writing, the
    // store commits (when allowed) and compacts (when needed); pending values are never archived.
    QString className() const override { return QStringLiteral("KXDataDictionary"); }
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    void initWithCoder(platform::KeyedUnarchiver &coder) override;

    // Values.
    QVariant objectForKey(double key);
    bool containsDataForKey(double key);
    void setData(const QByteArray &data, double key);
    void removeDataForKey(double key);
    void removeAllData();

    // The data file.
    void persistentStoreCommit();
    void persistentStoreCommitIfAllowed();
    bool persistentStoreCommitAllowed();
    void setPersistentStoreCommitAllowed(bool allowed);
    void persistentStoreCompact();
    void persistentStoreCompactIfNeeded();
    bool persistentStoreCompactNeeded();
    QString persistentStoreFilePath();
    // The path read from an archive, kept for information only: it is never opened.
    QString archivedFilePath();
    void setPersistentStoreFilePath(const QString &path);
    // Puts what was written to the data file on the disk and closes it; a later read opens it again.
    void persistentStoreSyncAndClose();
    bool persistentStoreFileExists();
    quint64 persistentStoreFileSize();
    QByteArray persistentStoreReadDataWithRange(KXRange range);
    // Reads the whole data file once so that the system keeps it in its file cache. In the background the
    // call returns at once, without waiting for the store's lock, and a read already under way is not
    // started again.
    void persistentStorePreloadDataInBackground(bool background);
    static void persistentStorePreloadDataWithPersistentStoreFilePath(const QString &path);
    static KXRange alignRange(KXRange range, quint32 boundary);

    // Memory.
    quint32 memoryCap();
    void setMemoryCap(quint32 cap);
    quint64 usedMemory();
    bool threadFreeMemoryRunning() const { return m_threadFreeMemoryRunning.load(); }
    // The target the trimming thread works down to.
    static quint64 trimTarget(quint32 cap);

    KXDataDictionaryDelegate *delegate();
    void setDelegate(KXDataDictionaryDelegate *delegate);

    // Introspection for the owner and tests.
    qsizetype storedEntryCount();
    qsizetype pendingEntryCount();
    QList<double> storedKeys();
    // How often a preload was asked for, and whether one is reading the file now.
    int persistentStorePreloadRequests() const { return m_preloadRequests.load(); }
    bool persistentStorePreloadRunning() const;

    // Called by the entries, under the lock.
    QVariant objectWithData(const QByteArray &data);
    void objectWasRequestedForEntry(KXDataDictionaryEntry *entry);
    void objectWasCreatedForEntry(KXDataDictionaryEntry *entry);
    void objectWasDestroyedForEntry(KXDataDictionaryEntry *entry);
    void destroyAllEntryObjects();

private:
    using Guard = std::lock_guard<std::recursive_mutex>;
    using EntryPtr = std::shared_ptr<KXDataDictionaryEntry>;

    [[noreturn]] static void fail(const char *message, int line);
    void detachThreadFreeMemory();
    void threadFreeMemory();
    bool trimOnePass();
    void persistentStoreAppendNewEntries();
    int openDescriptor(const char *failure, int line);
    quint64 fileSize64(const char *failure, int line);
    void dropEntriesThatDoNotFitTheFile(quint64 fileSize);
    void ensureEntriesChecked();
    void removeStoredEntry(double key);
    void commitAndCompactForArchiving();
    // The data file's path while the file exists, else empty.
    QString existingFilePath();

    mutable std::recursive_mutex m_lock;
    QHash<double, EntryPtr> m_persistentStoreEntries;
    QHash<double, std::shared_ptr<KXDataDictionaryNewEntry>> m_newEntries;
    std::list<KXDataDictionaryEntry *> m_requestedEntries;
    QString m_persistentStoreFilePath;
    QString m_archivedFilePath;
    int m_fd = -1;
    bool m_entriesChecked = false;
    bool m_persistentStoreCompactNeeded = false;
    bool m_persistentStoreCommitAllowed = true;
    quint32 m_memoryCap = kDefaultMemoryCap;
    quint64 m_usedMemory = 0;
    std::atomic<bool> m_threadFreeMemoryRunning {false};
    std::atomic<int> m_preloadRequests {0};
    // Shared with the preloading thread, which may end after the store.
    std::shared_ptr<std::atomic<bool>> m_preloadRunning = std::make_shared<std::atomic<bool>>(false);
    KXDataDictionaryDelegate *m_delegate = nullptr;
};
