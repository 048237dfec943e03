/*
 * Archives an entry's file range and turns that range into an object on demand. A request reads
 * and converts the bytes through the store and keeps the result here. The store is told of
 * creation, request and destruction, which lets it count memory and order its trimming.
 */
#include "KXDataDictionaryEntry.h"

#include "KXDataDictionary.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"

namespace {

std::optional<quint64> unsignedUpTo(const QVariant &value, quint64 max)
{
    bool ok = false;
    const qint64 v = value.toLongLong(&ok);
    // toLongLong would also convert strings and doubles, so the type is checked separately.
    const bool integer = value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::ULongLong;
    if (!integer || !ok || v < 0 || quint64(v) > max)
        return std::nullopt;
    return quint64(v);
}

} // namespace

void KXDataDictionaryEntry::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    coder.encodeInt64(qint64(m_range.location));
    coder.encodeInt64(qint64(m_range.length));
}

void KXDataDictionaryEntry::initWithCoder(platform::KeyedUnarchiver &coder)
{
    const auto location = unsignedUpTo(coder.decodeObject(), KXDataDictionary::kMaxFileSize);
    const auto length = unsignedUpTo(coder.decodeObject(), KXDataDictionary::kMaxValueLength);
    // The sum cannot wrap: below 2^63 plus below 2^32 still fits in 64 unsigned bits.
    m_valid = location && length && *location + *length <= KXDataDictionary::kMaxFileSize;
    if (m_valid)
        m_range = {*location, quint32(*length)};
}

KXRange KXDataDictionaryEntry::alignedDataRange() const
{
    return KXDataDictionary::alignRange(m_range, KXDataDictionary::kPageSize);
}

QVariant KXDataDictionaryEntry::object()
{
    if (!m_store)
        return m_object;
    if (!objectExists())
        createObject();
    // Cached objects are reported too, keeping their recency current; after a failed conversion
    // nothing is reported and the next request reads again.
    if (objectExists())
        m_store->objectWasRequestedForEntry(this);
    return m_object;
}

void KXDataDictionaryEntry::createObject()
{
    if (!m_store || objectExists())
        return;
    const QVariant object = m_store->objectWithData(m_store->persistentStoreReadDataWithRange(m_range));
    if (!object.isValid())
        return; // bytes the delegate could not make sense of: nothing is counted
    m_object = object;
    m_store->objectWasCreatedForEntry(this);
}

void KXDataDictionaryEntry::destroyObject()
{
    if (!objectExists())
        return;
    // Cleared first, so a repeated call returns early and the store is not notified twice.
    m_object = QVariant();
    if (m_store)
        m_store->objectWasDestroyedForEntry(this);
}
