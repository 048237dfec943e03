#include "VariantDigest.h"

#include "ArchiveValues.h"
#include "VariantHash.h"

#include <QHash>

namespace platform {

namespace {

// Numbers and dates are digested as the set hashes them, so that members the set takes for one stay one.
using SetHashOfValues = SetHash<QVariant>;

size_t combine(size_t seed, size_t hash)
{
    return SetHashOfValues::combine(seed, hash);
}

} // namespace

size_t VariantDigest::operator()(const QVariant &value)
{
    if (const auto hash = SetHashOfValues::scalar(value))
        return *hash;
    switch (value.typeId()) {
    case QMetaType::QString: {
        const auto &text = *static_cast<const QString *>(value.constData());
        if (text.size() < 64)
            return qHash(text);
        auto [it, added] = m_known.try_emplace(text.constData(), 0);
        if (added)
            it->second = qHash(text);
        return it->second;
    }
    case QMetaType::QByteArray: {
        const auto &bytes = *static_cast<const QByteArray *>(value.constData());
        if (bytes.size() < 64)
            return qHash(bytes);
        auto [it, added] = m_known.try_emplace(bytes.constData(), 0);
        if (added)
            it->second = qHash(bytes);
        return it->second;
    }
    case QMetaType::QVariantList:
        return list(*static_cast<const QVariantList *>(value.constData()));
    case QMetaType::QVariantMap:
        return map(*static_cast<const QVariantMap *>(value.constData()));
    default:
        if (value.metaType() == QMetaType::fromType<CodablePtr>())
            return std::hash<const void *> {}(value.value<CodablePtr>().get());
        return size_t(value.typeId());
    }
}

size_t VariantDigest::list(const QVariantList &values)
{
    if (values.isEmpty())
        return combine(size_t(QMetaType::QVariantList), 0);
    if (const auto known = m_known.find(values.constData()); known != m_known.end())
        return known->second;
    size_t seed = combine(size_t(QMetaType::QVariantList), qHash(values.size()));
    for (const QVariant &member : values)
        seed = combine(seed, (*this)(member));
    m_known.emplace(values.constData(), seed);
    return seed;
}

size_t VariantDigest::map(const QVariantMap &values)
{
    if (values.isEmpty())
        return combine(size_t(QMetaType::QVariantMap), 0);
    // A shared map's entries lie in one place, whichever value holds it.
    const void *where = &values.cbegin().value();
    if (const auto known = m_known.find(where); known != m_known.end())
        return known->second;
    size_t seed = combine(size_t(QMetaType::QVariantMap), qHash(values.size()));
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        seed = combine(combine(seed, qHash(it.key())), (*this)(it.value()));
    m_known.emplace(where, seed);
    return seed;
}

} // namespace platform
