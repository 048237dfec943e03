#pragma once

#include <QHash>
#include <QVariant>

#include <optional>
#include <vector>

namespace platform {

// The collections and the long data an archive has written, by the data they hold in memory, so that one met
// again by another path is referred to instead of being written out in full once more. Qt's collections share their
// data between copies: a list the reader gave back for an entry the archive shares is one block of data wherever it was
// put. Collections built apart are different blocks however equal, and are written as they come.
//
// Values that would cost much to write again are remembered: collections that hold another collection, long
// ones, and long data. So is every collection or data that a reader found named by more than one reference
// (noteSharedRead), whatever its size: an archive read and written again names it once, as before. Any other
// short flat list met again is written again, which costs a bounded amount for each reference to it;
// remembering the many small lists of a large library would cost more than that.
//
// A remembered collection is kept alive while it is remembered, so that its data's address is not reused by
// another collection. Collections that nothing but this register holds any more cannot be met again: they
// are forgotten and let go from time to time, so that the lists a writer builds for one field at a time do not
// pile up.
class WrittenValues
{
public:
    struct Identity
    {
        int type = 0;
        const void *first = nullptr;
        const void *second = nullptr;
        bool operator==(const Identity &other) const = default;
        // Found by argument lookup only, so that it hides no other qHash of the namespace.
        friend size_t qHash(const Identity &identity, size_t seed = 0) noexcept
        {
            return qHashMulti(seed, identity.type, identity.first, identity.second);
        }
    };

    // Collections with at least this many members are remembered even when they hold no collection.
    static constexpr qsizetype kLeastRememberedMembers = 64;
    // Data of at least this many bytes is remembered.
    static constexpr qsizetype kLeastRememberedBytes = 1024;

    // The identity of a collection or data worth remembering; none for any other value.
    static std::optional<Identity> identity(const QVariant &value);

    // Notes a value that a reader made once for several references of an archive. Noted values are kept, each
    // by a copy that shares its data, while anything else holds them. Any thread.
    static void noteSharedRead(const QVariant &value);

    // The entry the value was written to, or 0.
    quint64 find(const Identity &identity) const { return m_uids.value(identity, 0); }
    void remember(const Identity &identity, const QVariant &value, quint64 uid);

private:
    struct Kept
    {
        Identity identity;
        QVariant value; // a copy of its own, made apart from the caller's variants
        qsizetype members;
    };
    void forgetThoseHeldHereAlone();

    QHash<Identity, quint64> m_uids;
    std::vector<Kept> m_kept;
    qsizetype m_keptMembers = 0;
    qsizetype m_keptMembersAfterSweep = 0;
};

} // namespace platform
