#pragma once

#include "ArchiveValues.h"
#include "OrderedSet.h"

#include <QDateTime>
#include <QVariant>

#include <functional>
#include <optional>

// Sets of archive values (QVariant members): numbers hash and compare by numeric value whatever their
// type (so 42 and 42.0 are one member), objects by identity, strings, data, dates, lists and dictionaries
// by value.
namespace platform {

template<> struct SetHash<QVariant>
{
    // A member's hash looks at no more than this many values of a list or dictionary (nested ones
    // included, breadth first), and at no more than the ends of a long text or data: hashing a member
    // costs a bounded amount however large it is, or however often it refers to shared values.
    static constexpr int kMaximumHashedValues = 256;
    static constexpr qsizetype kHashedEndBytes = 512;

    size_t operator()(const QVariant &value) const
    {
        int budget = kMaximumHashedValues;
        QVariantList pending;
        size_t seed = plain(value, pending, budget);
        for (qsizetype i = 0; i < pending.size() && budget > 0; ++i) {
            const QVariant next = pending[i]; // a copy: plain() appends to the list it comes from
            seed = combine(seed, plain(next, pending, budget));
        }
        return seed;
    }

    static size_t combine(size_t seed, size_t hash)
    {
        return seed ^ (hash + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
    }

    // A number's hash by its value whatever its type (so 42 and 42.0 hash alike), a date's by its instant;
    // nothing for other values.
    static std::optional<size_t> scalar(const QVariant &value)
    {
        switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
            return qHash(value.toDouble() == 0.0 ? 0.0 : value.toDouble());
        case QMetaType::QDateTime:
            return qHash(value.toDateTime().toMSecsSinceEpoch());
        default:
            return std::nullopt;
        }
    }

private:
    template<class Bytes> static size_t ends(const Bytes &bytes)
    {
        if (bytes.size() <= 2 * kHashedEndBytes)
            return qHash(bytes);
        return combine(combine(qHash(bytes.first(kHashedEndBytes)), qHash(bytes.last(kHashedEndBytes))),
                       qHash(bytes.size()));
    }

    // The value's own hash; a list's or dictionary's members are queued on `pending` to be mixed in after.
    static size_t plain(const QVariant &value, QVariantList &pending, int &budget)
    {
        --budget;
        if (const auto hash = scalar(value))
            return *hash;
        switch (value.typeId()) {
        case QMetaType::QString:
            return ends(QStringView(*static_cast<const QString *>(value.constData())));
        case QMetaType::QByteArray:
            return ends(QByteArrayView(*static_cast<const QByteArray *>(value.constData())));
        case QMetaType::QVariantList: {
            const auto &list = *static_cast<const QVariantList *>(value.constData());
            for (qsizetype i = 0; i < list.size() && pending.size() < budget; ++i)
                pending.append(list[i]);
            return combine(size_t(value.typeId()), qHash(list.size()));
        }
        case QMetaType::QVariantMap: {
            const auto &map = *static_cast<const QVariantMap *>(value.constData());
            size_t seed = combine(size_t(value.typeId()), qHash(map.size()));
            for (auto it = map.cbegin(); it != map.cend() && pending.size() < budget; ++it) {
                seed = combine(seed, ends(QStringView(it.key())));
                pending.append(it.value());
            }
            return seed;
        }
        default:
            if (value.metaType() == QMetaType::fromType<CodablePtr>())
                return std::hash<const void *> {}(value.value<CodablePtr>().get());
            return size_t(value.typeId());
        }
    }
};

template<> struct SetEqual<QVariant>
{
    bool operator()(const QVariant &a, const QVariant &b) const { return a == b; }
};

} // namespace platform
