#include "KXDataDictionary.h"

#include "KXException.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "ReplaceFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

bool preadAll(int fd, char *buffer, quint64 length, quint64 offset, quint64 *done)
{
    *done = 0;
    while (*done < length) {
        const ssize_t n = ::pread(fd, buffer + *done, size_t(length - *done), off_t(offset + *done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break; // the end of the file: a short read of the last page is fine
        *done += quint64(n);
    }
    return true;
}

bool pwriteAll(int fd, const char *bytes, quint64 length, quint64 offset)
{
    quint64 done = 0;
    while (done < length) {
        const ssize_t n = ::pwrite(fd, bytes + done, size_t(length - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += quint64(n);
    }
    return true;
}

bool isValidKey(double key)
{
    return key == key; // a NaN stands for no key
}

} // namespace

#define KX_FAIL(message) fail(message, __LINE__)

KXDataDictionary::KXDataDictionary(const QString &persistentStoreFilePath)
    : m_persistentStoreFilePath(persistentStoreFilePath)
{ }

void KXDataDictionary::registerCodingClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        platform::registerCodableClass<KXDataDictionary>(QStringLiteral("KXDataDictionary"));
        platform::registerCodableClass<KXDataDictionaryEntry>(QStringLiteral("KXDataDictionaryEntry"));
    });
}

KXDataDictionary::~KXDataDictionary()
{
    Guard guard(m_lock);
    destroyAllEntryObjects();
    if (m_fd >= 0)
        ::close(m_fd);
}

void KXDataDictionary::fail(const char *message, int line)
{
    throw KXAssertionFailure(QString::fromLatin1(message), "KXDataDictionary", line);
}

// Coding

void KXDataDictionary::commitAndCompactForArchiving()
{
    Guard guard(m_lock);
    persistentStoreCommitIfAllowed();
    persistentStoreCompactIfNeeded();
}

void KXDataDictionary::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    auto *self = const_cast<KXDataDictionary *>(this);
    Guard guard(m_lock);
    try {
        self->commitAndCompactForArchiving();
    } catch (const KXException &) {
        // What stands in the index still describes the file: every entry's range is updated right after
        // its value moved, and pending values are not archived.
    }
    QList<double> keys = m_persistentStoreEntries.keys();
    std::sort(keys.begin(), keys.end());
    platform::ArchivedDictionary entries;
    entries.keys.reserve(keys.size());
    entries.values.reserve(keys.size());
    for (double key : keys) {
        entries.keys.append(key);
        entries.values.append(platform::objectVariant(m_persistentStoreEntries.value(key)));
    }
    coder.encodeObject(QVariant::fromValue(entries));
    coder.encodeObject(m_persistentStoreFilePath.isNull() ? QVariant() : QVariant(m_persistentStoreFilePath));
    coder.encodeInt64(qint64(m_memoryCap));
}

void KXDataDictionary::initWithCoder(platform::KeyedUnarchiver &coder)
{
    Guard guard(m_lock);
    const QVariant entries = coder.decodeObject();
    if (entries.metaType() == QMetaType::fromType<platform::ArchivedDictionary>()) {
        const auto dictionary = entries.value<platform::ArchivedDictionary>();
        for (qsizetype i = 0; i < dictionary.keys.size() && i < dictionary.values.size(); ++i) {
            bool ok = false;
            const double key = dictionary.keys[i].toDouble(&ok);
            auto entry = platform::objectFromVariant<KXDataDictionaryEntry>(dictionary.values[i]);
            if (!ok || !isValidKey(key) || !entry || !entry->isValid() || entry->m_store)
                continue; // a damaged entry, or one object listed twice
            entry->setDataDictionary(this);
            m_persistentStoreEntries.insert(key, entry);
        }
    }
    const QVariant path = coder.decodeObject();
    m_archivedFilePath = path.typeId() == QMetaType::QString ? path.toString() : QString();
    m_persistentStoreFilePath.clear(); // the owner sets the path; an archived path is never opened
    bool ok = false;
    const qint64 cap = coder.decodeObject().toLongLong(&ok);
    setMemoryCap(ok && cap >= 0 && cap <= qint64(0xffffffffLL) ? quint32(cap) : kDefaultMemoryCap);
    m_fd = -1;
    m_entriesChecked = false;
    m_persistentStoreCommitAllowed = true;
    m_persistentStoreCompactNeeded = false;
    m_usedMemory = 0;
}

// Values

QVariant KXDataDictionary::objectForKey(double key)
{
    Guard guard(m_lock);
    if (auto pending = m_newEntries.value(key))
        return pending->object();
    ensureEntriesChecked();
    EntryPtr entry = m_persistentStoreEntries.value(key);
    if (!entry)
        return {};
    detachThreadFreeMemory();
    return entry->object();
}

bool KXDataDictionary::containsDataForKey(double key)
{
    Guard guard(m_lock);
    if (!isValidKey(key))
        KX_FAIL("containsDataForKey failed (1)");
    return m_newEntries.contains(key) || m_persistentStoreEntries.contains(key);
}

void KXDataDictionary::removeStoredEntry(double key)
{
    EntryPtr entry = m_persistentStoreEntries.take(key);
    if (!entry)
        return;
    entry->destroyObject();
    entry->setDataDictionary(nullptr);
    m_persistentStoreCompactNeeded = true;
}

void KXDataDictionary::setData(const QByteArray &data, double key)
{
    Guard guard(m_lock);
    if (data.isNull() || !isValidKey(key))
        KX_FAIL("setData failed (1)");
    if (quint64(data.size()) > kMaxValueLength)
        KX_FAIL("setData failed (2)");
    removeStoredEntry(key);
    m_newEntries.insert(key, std::make_shared<KXDataDictionaryNewEntry>(this, data));
    persistentStoreCommitIfAllowed();
}

void KXDataDictionary::removeDataForKey(double key)
{
    Guard guard(m_lock);
    if (!isValidKey(key))
        KX_FAIL("removeDataForKey failed (1)");
    if (m_newEntries.remove(key) == 0)
        removeStoredEntry(key);
    persistentStoreCommitIfAllowed();
}

void KXDataDictionary::removeAllData()
{
    Guard guard(m_lock);
    destroyAllEntryObjects();
    for (const EntryPtr &entry : std::as_const(m_persistentStoreEntries))
        entry->setDataDictionary(nullptr);
    m_persistentStoreEntries.clear();
    m_newEntries.clear();
    m_persistentStoreCompactNeeded = true;
    persistentStoreCommitIfAllowed();
}

// The data file

void KXDataDictionary::persistentStoreCommit()
{
    Guard guard(m_lock);
    persistentStoreAppendNewEntries();
}

void KXDataDictionary::persistentStoreCommitIfAllowed()
{
    Guard guard(m_lock);
    if (m_persistentStoreCommitAllowed)
        persistentStoreAppendNewEntries();
}

bool KXDataDictionary::persistentStoreCommitAllowed()
{
    Guard guard(m_lock);
    return m_persistentStoreCommitAllowed;
}

void KXDataDictionary::setPersistentStoreCommitAllowed(bool allowed)
{
    Guard guard(m_lock);
    m_persistentStoreCommitAllowed = allowed;
    persistentStoreCommitIfAllowed();
}

void KXDataDictionary::persistentStoreAppendNewEntries()
{
    if (m_newEntries.isEmpty())
        return;
    if (!persistentStoreFileExists()) {
        if (m_persistentStoreFilePath.isEmpty() || !replaceFileAtomically(m_persistentStoreFilePath, QByteArray("")))
            KX_FAIL("persistentStoreAppendNewEntries failed (1)");
        if (m_fd >= 0) { // the old descriptor names a file that is gone
            ::close(m_fd);
            m_fd = -1;
        }
    }
    const int fd = openDescriptor("persistentStoreAppendNewEntries failed (2)", __LINE__);
    const quint64 start = fileSize64("persistentStoreAppendNewEntries failed (2)", __LINE__);
    QList<double> keys = m_newEntries.keys();
    std::sort(keys.begin(), keys.end());
    quint64 total = 0;
    for (double key : keys)
        total += quint64(m_newEntries.value(key)->data().size());
    if (start > kMaxFileSize || total > kMaxFileSize - start)
        KX_FAIL("persistentStoreAppendNewEntries failed (6)");
    if (::ftruncate(fd, off_t(start + total)) != 0)
        KX_FAIL("persistentStoreAppendNewEntries failed (3)");
    quint64 offset = start;
    for (double key : keys) {
        const QByteArray data = m_newEntries.value(key)->data();
        if (data.isNull())
            KX_FAIL("persistentStoreAppendNewEntries failed (4)");
        if (!pwriteAll(fd, data.constData(), quint64(data.size()), offset)) {
            // What was not written is a dead range now; the keys written so far are stored, not pending.
            m_persistentStoreCompactNeeded = true;
            KX_FAIL("persistentStoreAppendNewEntries failed (5)");
        }
        if (m_persistentStoreEntries.contains(key))
            removeStoredEntry(key);
        m_persistentStoreEntries.insert(
            key, std::make_shared<KXDataDictionaryEntry>(this, KXRange {offset, quint32(data.size())}));
        m_newEntries.remove(key);
        offset += quint64(data.size());
    }
}

int KXDataDictionary::openDescriptor(const char *failure, int line)
{
    if (m_fd >= 0)
        return m_fd;
    if (m_persistentStoreFilePath.isEmpty())
        fail(failure, line);
    const QByteArray name = QFile::encodeName(m_persistentStoreFilePath);
    int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    // A library on a read-only disk (or a file the user may not write) is still read; only a write fails.
    if (fd < 0 && (errno == EROFS || errno == EACCES || errno == EPERM))
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        fail(failure, line);
    }
    m_fd = fd;
    if (!m_entriesChecked) {
        m_entriesChecked = true;
        dropEntriesThatDoNotFitTheFile(quint64(st.st_size));
    }
    return m_fd;
}

// An index from an archive may not match its file (a damaged or hand-made package, a crash between writing
// the file and the archive): entries past the end or overlapping an earlier one cannot be trusted.
void KXDataDictionary::dropEntriesThatDoNotFitTheFile(quint64 fileSize)
{
    std::vector<std::pair<KXRange, double>> ranges;
    ranges.reserve(size_t(m_persistentStoreEntries.size()));
    for (auto it = m_persistentStoreEntries.cbegin(); it != m_persistentStoreEntries.cend(); ++it)
        ranges.emplace_back(it.value()->dataRange(), it.key());
    std::sort(ranges.begin(), ranges.end(), [](const auto &a, const auto &b) {
        return a.first.location != b.first.location ? a.first.location < b.first.location : a.second < b.second;
    });
    quint64 end = 0;
    for (const auto &[range, key] : ranges) {
        if (range.end() > fileSize || quint64(range.location) < end) {
            removeStoredEntry(key);
            continue;
        }
        end = range.end();
    }
    if (end < fileSize)
        m_persistentStoreCompactNeeded = true; // dead bytes at the end
}

void KXDataDictionary::ensureEntriesChecked()
{
    if (m_entriesChecked || m_persistentStoreEntries.isEmpty() || m_persistentStoreFilePath.isEmpty())
        return;
    if (persistentStoreFileExists()) {
        openDescriptor("persistentStoreReadDataWithRange failed (2)", __LINE__);
        return;
    }
    m_entriesChecked = true;
    const QList<double> keys = m_persistentStoreEntries.keys();
    for (double key : keys) // nothing to read them from
        removeStoredEntry(key);
    m_persistentStoreCompactNeeded = false;
}

quint64 KXDataDictionary::fileSize64(const char *failure, int line)
{
    struct stat st;
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        fail(failure, line);
    return quint64(st.st_size);
}

void KXDataDictionary::persistentStoreCompact()
{
    Guard guard(m_lock);
    const int fd = openDescriptor("persistentStoreCompact failed (1)", __LINE__);
    std::vector<std::pair<quint64, double>> order;
    order.reserve(size_t(m_persistentStoreEntries.size()));
    for (auto it = m_persistentStoreEntries.cbegin(); it != m_persistentStoreEntries.cend(); ++it)
        order.emplace_back(it.value()->dataRange().location, it.key());
    std::sort(order.begin(), order.end());
    quint64 write = 0;
    for (const auto &[location, key] : order) {
        KXDataDictionaryEntry *entry = m_persistentStoreEntries.value(key).get();
        const KXRange range = entry->dataRange();
        if (quint64(range.location) < write)
            KX_FAIL("persistentStoreCompact failed (2)");
        if (quint64(range.location) > write) {
            const QByteArray bytes = persistentStoreReadDataWithRange(range);
            if (!pwriteAll(fd, bytes.constData(), quint64(bytes.size()), write))
                KX_FAIL("persistentStoreCompact failed (3)");
            entry->setDataRange({write, range.length});
        }
        write += range.length;
    }
    if (::ftruncate(fd, off_t(write)) != 0)
        KX_FAIL("persistentStoreCompact failed (4)");
    m_persistentStoreCompactNeeded = false;
}

void KXDataDictionary::persistentStoreCompactIfNeeded()
{
    Guard guard(m_lock);
    if (m_persistentStoreCompactNeeded)
        persistentStoreCompact();
}

bool KXDataDictionary::persistentStoreCompactNeeded()
{
    Guard guard(m_lock);
    return m_persistentStoreCompactNeeded;
}

QString KXDataDictionary::persistentStoreFilePath()
{
    Guard guard(m_lock);
    return m_persistentStoreFilePath;
}

QString KXDataDictionary::archivedFilePath()
{
    Guard guard(m_lock);
    return m_archivedFilePath;
}

void KXDataDictionary::setPersistentStoreFilePath(const QString &path)
{
    Guard guard(m_lock);
    if (path == m_persistentStoreFilePath)
        return;
    m_persistentStoreFilePath = path;
    m_entriesChecked = false;
    if (m_fd >= 0) { // a descriptor always belongs to the current path
        ::close(m_fd);
        m_fd = -1;
    }
}

void KXDataDictionary::persistentStoreSyncAndClose()
{
    Guard guard(m_lock);
    if (m_fd < 0)
        return;
    ::fsync(m_fd);
    ::close(m_fd);
    m_fd = -1;
}

bool KXDataDictionary::persistentStoreFileExists()
{
    Guard guard(m_lock);
    struct stat st;
    return !m_persistentStoreFilePath.isEmpty()
        && ::stat(QFile::encodeName(m_persistentStoreFilePath).constData(), &st) == 0 && !S_ISDIR(st.st_mode);
}

quint64 KXDataDictionary::persistentStoreFileSize()
{
    Guard guard(m_lock);
    openDescriptor("persistentStoreFileSize failed (1)", __LINE__);
    return fileSize64("persistentStoreFileSize failed (1)", __LINE__);
}

QByteArray KXDataDictionary::persistentStoreReadDataWithRange(KXRange range)
{
    Guard guard(m_lock);
    const int fd = openDescriptor("persistentStoreReadDataWithRange failed (2)", __LINE__);
    if (range.end() > fileSize64("persistentStoreReadDataWithRange failed (2)", __LINE__))
        KX_FAIL("persistentStoreReadDataWithRange failed (1)");
    // Only the value's own bytes are read, into a buffer of their size: a page-aligned block around them
    // would cost a larger allocation and copy for each of the many small values the grids ask for.
    QByteArray block;
    try {
        block = QByteArray(qsizetype(range.length), Qt::Uninitialized);
    } catch (const std::bad_alloc &) {
        KX_FAIL("persistentStoreReadDataWithRange failed (3)");
    }
    quint64 done = 0;
    if (!preadAll(fd, block.data(), range.length, range.location, &done) || done < range.length)
        KX_FAIL("persistentStoreReadDataWithRange failed (4)"); // also when the file shrank under us
    return block;
}

void KXDataDictionary::persistentStorePreloadDataInBackground(bool background)
{
    ++m_preloadRequests;
    if (!background) {
        if (const QString path = existingFilePath(); !path.isEmpty())
            persistentStorePreloadDataWithPersistentStoreFilePath(path);
        return;
    }
    // Reading the whole file once warms the cache for every reader; another read while one is under way
    // would only compete with it for the disk.
    if (m_preloadRunning->exchange(true))
        return;
    // The caller (the main thread, on a switch of the grids) does not wait for the store's lock, which a
    // commit or a compaction may hold for a while: the thread that reads the file asks for the path. A store
    // that no shared pointer owns gives its path at once, as it may be gone before the thread runs.
    std::weak_ptr<KXDataDictionary> weak = weak_from_this();
    const QString path = weak.expired() ? existingFilePath() : QString();
    auto preload = [weak = std::move(weak), path, running = m_preloadRunning] {
        QString file = path;
        if (std::shared_ptr<KXDataDictionary> store = weak.lock())
            file = store->existingFilePath();
        try {
            if (!file.isEmpty())
                persistentStorePreloadDataWithPersistentStoreFilePath(file);
        } catch (const KXException &) {
            // Warming the file cache is only a help.
        }
        *running = false;
    };
    try {
        std::thread(std::move(preload)).detach();
    } catch (const std::system_error &) {
        *m_preloadRunning = false; // no thread to spare: the cache stays as it is
    }
}

QString KXDataDictionary::existingFilePath()
{
    Guard guard(m_lock);
    return persistentStoreFileExists() ? m_persistentStoreFilePath : QString();
}

bool KXDataDictionary::persistentStorePreloadRunning() const
{
    return m_preloadRunning->load();
}

void KXDataDictionary::persistentStorePreloadDataWithPersistentStoreFilePath(const QString &path)
{
    // As the store's own descriptor: no symbolic link is followed and only a regular file is read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        KX_FAIL("persistentStorePreloadData failed (1)");
    }
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kPreloadChunk]);
    if (!buffer) {
        ::close(fd);
        KX_FAIL("persistentStorePreloadData failed (2)");
    }
    for (;;) {
        const ssize_t n = ::read(fd, buffer.get(), kPreloadChunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
    }
    ::close(fd);
}

KXRange KXDataDictionary::alignRange(KXRange range, quint32 boundary)
{
    const quint64 b = boundary ? boundary : 1;
    const quint64 location = range.location / b * b;
    const quint64 length = (range.location - location + range.length + b - 1) / b * b;
    return {location, quint32(std::min<quint64>(length, kMaxValueLength))};
}

// Memory

quint32 KXDataDictionary::memoryCap()
{
    Guard guard(m_lock);
    return m_memoryCap;
}

void KXDataDictionary::setMemoryCap(quint32 cap)
{
    Guard guard(m_lock);
    m_memoryCap = cap;
}

quint64 KXDataDictionary::usedMemory()
{
    Guard guard(m_lock);
    return m_usedMemory;
}

quint64 KXDataDictionary::trimTarget(quint32 cap)
{
    return quint64(float(cap) * kTrimFactor);
}

void KXDataDictionary::detachThreadFreeMemory()
{
    Guard guard(m_lock);
    if (m_threadFreeMemoryRunning.load() || m_usedMemory <= m_memoryCap)
        return;
    m_threadFreeMemoryRunning = true;
    std::shared_ptr<KXDataDictionary> self = weak_from_this().lock();
    if (!self) { // a store nobody shares (a test's local one) trims at once
        while (trimOnePass()) { }
        return;
    }
    std::thread([self] { self->threadFreeMemory(); }).detach();
}

void KXDataDictionary::threadFreeMemory()
{
    while (trimOnePass())
        std::this_thread::sleep_for(std::chrono::microseconds(100));
}

// One pass of the trimming thread, under the lock: drops the least recently requested objects, or ends the
// trimming when the memory in use is down to the target. Answers whether another pass is due.
bool KXDataDictionary::trimOnePass()
{
    // A few objects per pass, so that trimming keeps up with a grid that decodes a value every few
    // microseconds; their memory is freed after the lock is released, so the lock is held only briefly.
    std::vector<QVariant> released;
    released.reserve(kTrimBatch);
    Guard guard(m_lock);
    const quint64 target = trimTarget(m_memoryCap);
    for (int dropped = 0; dropped < kTrimBatch; ++dropped) {
        if (m_usedMemory <= target || m_requestedEntries.empty()) {
            m_threadFreeMemoryRunning = false;
            return false;
        }
        KXDataDictionaryEntry *entry = m_requestedEntries.back();
        released.push_back(entry->m_object);
        entry->destroyObject();
    }
    return true;
}

KXDataDictionaryDelegate *KXDataDictionary::delegate()
{
    Guard guard(m_lock);
    return m_delegate;
}

void KXDataDictionary::setDelegate(KXDataDictionaryDelegate *delegate)
{
    Guard guard(m_lock);
    m_delegate = delegate;
}

qsizetype KXDataDictionary::storedEntryCount()
{
    Guard guard(m_lock);
    ensureEntriesChecked();
    return m_persistentStoreEntries.size();
}

qsizetype KXDataDictionary::pendingEntryCount()
{
    Guard guard(m_lock);
    return m_newEntries.size();
}

QList<double> KXDataDictionary::storedKeys()
{
    Guard guard(m_lock);
    ensureEntriesChecked();
    QList<double> keys = m_persistentStoreEntries.keys();
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Entry callbacks

QVariant KXDataDictionary::objectWithData(const QByteArray &data)
{
    if (m_delegate)
        return m_delegate->objectWithData(data, *this);
    return data;
}

void KXDataDictionary::objectWasRequestedForEntry(KXDataDictionaryEntry *entry)
{
    if (entry->m_requested)
        m_requestedEntries.erase(entry->m_requestPosition);
    m_requestedEntries.push_front(entry);
    entry->m_requestPosition = m_requestedEntries.begin();
    entry->m_requested = true;
}

void KXDataDictionary::objectWasCreatedForEntry(KXDataDictionaryEntry *entry)
{
    entry->m_countedLength = entry->alignedDataRange().length;
    m_usedMemory += entry->m_countedLength;
}

void KXDataDictionary::objectWasDestroyedForEntry(KXDataDictionaryEntry *entry)
{
    if (m_usedMemory < entry->m_countedLength)
        KX_FAIL("objectWasDestroyedForEntry failed (1)");
    m_usedMemory -= entry->m_countedLength;
    entry->m_countedLength = 0;
    if (entry->m_requested) {
        m_requestedEntries.erase(entry->m_requestPosition);
        entry->m_requested = false;
    }
}

void KXDataDictionary::destroyAllEntryObjects()
{
    for (const EntryPtr &entry : std::as_const(m_persistentStoreEntries))
        entry->destroyObject();
}
