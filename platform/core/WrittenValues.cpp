#include "WrittenValues.h"

#include "ArchiveValues.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <shared_mutex>

namespace platform {

namespace {

template<class T> const T &payload(const QVariant &value)
{
    // In place: a copy would count as one more holder of the data.
    return *static_cast<const T *>(value.constData());
}

bool isNonEmptyCollection(const QVariant &value);

template<class Range> bool holdsCollection(const Range &values)
{
    return std::any_of(values.cbegin(), values.cend(), isNonEmptyCollection);
}

bool isNonEmptyCollection(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantList:
        return !payload<QVariantList>(value).isEmpty();
    case QMetaType::QStringList:
        return !payload<QStringList>(value).isEmpty();
    case QMetaType::QVariantMap:
        return !payload<QVariantMap>(value).isEmpty();
    case QMetaType::QVariantHash:
        return !payload<QVariantHash>(value).isEmpty();
    default:
        break;
    }
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<ArchivedSet>())
        return !payload<ArchivedSet>(value).objects.isEmpty();
    if (type == QMetaType::fromType<ArchivedCountedSet>())
        return !payload<ArchivedCountedSet>(value).objects.isEmpty();
    if (type == QMetaType::fromType<ArchivedDictionary>())
        return !payload<ArchivedDictionary>(value).keys.isEmpty();
    return false;
}

template<class Range> bool worthRemembering(const Range &members)
{
    return members.size() >= WrittenValues::kLeastRememberedMembers || holdsCollection(members);
}

// An empty list holds no data that could be reached.
template<class Collection> bool heldHereAlone(const Collection &collection)
{
    return collection.isEmpty() || collection.isDetached();
}

// The identity of any non-empty collection or data, and whether it is worth remembering for its own sake.
std::optional<WrittenValues::Identity> identityOf(const QVariant &value, bool *worth)
{
    using Identity = WrittenValues::Identity;
    const int type = value.typeId();
    switch (type) {
    case QMetaType::QByteArray: {
        const QByteArray &data = payload<QByteArray>(value);
        if (data.isEmpty())
            return std::nullopt;
        *worth = data.size() >= WrittenValues::kLeastRememberedBytes;
        return Identity {type, data.constData()};
    }
    case QMetaType::QVariantList: {
        const QVariantList &list = payload<QVariantList>(value);
        if (list.isEmpty())
            return std::nullopt;
        *worth = worthRemembering(list);
        return Identity {type, list.constData()};
    }
    case QMetaType::QStringList: {
        const QStringList &list = payload<QStringList>(value);
        if (list.isEmpty())
            return std::nullopt;
        *worth = list.size() >= WrittenValues::kLeastRememberedMembers;
        return Identity {type, list.constData()};
    }
    case QMetaType::QVariantMap: {
        const QVariantMap &map = payload<QVariantMap>(value);
        if (map.isEmpty())
            return std::nullopt;
        *worth = map.size() >= WrittenValues::kLeastRememberedMembers || holdsCollection(map);
        // A map's data has no address of its own to be asked for: its first value lies in it.
        return Identity {type, &map.constBegin().value()};
    }
    default:
        break;
    }
    if (value.metaType() == QMetaType::fromType<ArchivedSet>()) {
        const ArchivedSet &set = payload<ArchivedSet>(value);
        if (set.objects.isEmpty())
            return std::nullopt;
        *worth = worthRemembering(set.objects);
        return Identity {type, set.objects.constData()};
    }
    if (value.metaType() == QMetaType::fromType<ArchivedCountedSet>()) {
        const ArchivedCountedSet &set = payload<ArchivedCountedSet>(value);
        if (set.objects.isEmpty())
            return std::nullopt;
        *worth = worthRemembering(set.objects);
        return Identity {type, set.objects.constData(), set.counts.constData()};
    }
    if (value.metaType() == QMetaType::fromType<ArchivedDictionary>()) {
        const ArchivedDictionary &dictionary = payload<ArchivedDictionary>(value);
        if (dictionary.keys.isEmpty())
            return std::nullopt;
        *worth = dictionary.keys.size() >= WrittenValues::kLeastRememberedMembers || holdsCollection(dictionary.keys)
            || holdsCollection(dictionary.values);
        return Identity {type, dictionary.keys.constData(), dictionary.values.constData()};
    }
    return std::nullopt;
}

// The values readers made once for several references, for every archiver of the process. Archivers ask for
// every short list they write, on several threads at once: a filter of bits by where the data lies answers
// nearly all of them with no lock and no write to memory they share.
struct SharedReads
{
    static constexpr size_t kFilterWords = 1024;
    std::shared_mutex mutex;
    WrittenValues values; // each under uid 1: only whether it is there counts
    std::array<std::atomic<quint64>, kFilterWords> filter {};

    static std::pair<size_t, quint64> filterBit(const WrittenValues::Identity &identity)
    {
        const size_t bit = (quintptr(identity.first) >> 4) * 0x9E3779B97F4A7C15ull >> 48; // 16 bits
        return {bit / 64 % kFilterWords, quint64(1) << (bit % 64)};
    }
};

SharedReads &sharedReads()
{
    static SharedReads *reads = new SharedReads; // never destroyed: archives may be written until the end
    return *reads;
}

} // namespace

std::optional<WrittenValues::Identity> WrittenValues::identity(const QVariant &value)
{
    bool worth = false;
    const std::optional<Identity> identity = identityOf(value, &worth);
    if (!identity || worth)
        return identity;
    SharedReads &reads = sharedReads();
    const auto [word, bit] = SharedReads::filterBit(*identity);
    if (!(reads.filter[word].load(std::memory_order_acquire) & bit))
        return std::nullopt;
    const std::shared_lock lock(reads.mutex);
    return reads.values.find(*identity) ? identity : std::nullopt;
}

void WrittenValues::noteSharedRead(const QVariant &value)
{
    bool worth = false;
    const std::optional<Identity> identity = identityOf(value, &worth);
    if (!identity)
        return;
    SharedReads &reads = sharedReads();
    const std::unique_lock lock(reads.mutex);
    if (reads.values.find(*identity))
        return;
    reads.values.remember(*identity, value, 1);
    const auto [word, bit] = SharedReads::filterBit(*identity);
    reads.filter[word].fetch_or(bit, std::memory_order_release);
}

namespace {

// A copy that holds the collection's data by itself, apart from every variant of the caller's: a variant of a
// larger kind shares one block between its copies, which would hide how many hold the collection.
QVariant keptCopy(const QVariant &value)
{
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<ArchivedSet>())
        return QVariant::fromValue(payload<ArchivedSet>(value));
    if (type == QMetaType::fromType<ArchivedCountedSet>())
        return QVariant::fromValue(payload<ArchivedCountedSet>(value));
    if (type == QMetaType::fromType<ArchivedDictionary>())
        return QVariant::fromValue(payload<ArchivedDictionary>(value));
    return value;
}

qsizetype memberCount(const QVariant &value)
{
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<ArchivedSet>())
        return payload<ArchivedSet>(value).objects.size();
    if (type == QMetaType::fromType<ArchivedCountedSet>())
        return payload<ArchivedCountedSet>(value).objects.size();
    if (type == QMetaType::fromType<ArchivedDictionary>())
        return payload<ArchivedDictionary>(value).keys.size();
    switch (value.typeId()) {
    case QMetaType::QByteArray:
        return 1 + payload<QByteArray>(value).size() / 32; // about what a member of a list takes
    case QMetaType::QVariantList:
        return payload<QVariantList>(value).size();
    case QMetaType::QStringList:
        return payload<QStringList>(value).size();
    case QMetaType::QVariantMap:
        return payload<QVariantMap>(value).size();
    default:
        return 1;
    }
}

bool keptHereAlone(const QVariant &kept)
{
    const QMetaType type = kept.metaType();
    if (type == QMetaType::fromType<ArchivedSet>())
        return heldHereAlone(payload<ArchivedSet>(kept).objects);
    if (type == QMetaType::fromType<ArchivedCountedSet>()) {
        const ArchivedCountedSet &set = payload<ArchivedCountedSet>(kept);
        return heldHereAlone(set.objects) && heldHereAlone(set.counts);
    }
    if (type == QMetaType::fromType<ArchivedDictionary>()) {
        const ArchivedDictionary &dictionary = payload<ArchivedDictionary>(kept);
        return heldHereAlone(dictionary.keys) && heldHereAlone(dictionary.values);
    }
    switch (kept.typeId()) {
    case QMetaType::QByteArray:
        return heldHereAlone(payload<QByteArray>(kept));
    case QMetaType::QVariantList:
        return heldHereAlone(payload<QVariantList>(kept));
    case QMetaType::QStringList:
        return heldHereAlone(payload<QStringList>(kept));
    case QMetaType::QVariantMap:
        return heldHereAlone(payload<QVariantMap>(kept));
    default:
        return true;
    }
}

constexpr qsizetype kLeastMembersBetweenSweeps = 65536;

} // namespace

void WrittenValues::remember(const Identity &identity, const QVariant &value, quint64 uid)
{
    if (uid == 0)
        return;
    Kept kept {identity, keptCopy(value), memberCount(value)};
    m_keptMembers += kept.members;
    m_kept.push_back(std::move(kept));
    m_uids.insert(identity, uid);
    if (m_keptMembers >= 2 * m_keptMembersAfterSweep + kLeastMembersBetweenSweeps)
        forgetThoseHeldHereAlone();
}

void WrittenValues::forgetThoseHeldHereAlone()
{
    std::erase_if(m_kept, [this](const Kept &kept) {
        if (!keptHereAlone(kept.value))
            return false;
        m_uids.remove(kept.identity);
        m_keptMembers -= kept.members;
        return true;
    });
    m_keptMembersAfterSweep = m_keptMembers;
}

} // namespace platform
