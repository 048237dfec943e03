#pragma once

#include "Codable.h"

#include <QVariant>

#include <list>
#include <memory>

class KXDataDictionary;

// A byte range of a store's data file. A value is at most 4 GiB long, but the file may grow past 4 GiB (the
// grid pictures of a million photos take more), so locations are 64-bit. The index has always archived both
// as 64-bit integers: indexes written while locations were 32-bit read as they are.
struct KXRange
{
    quint64 location = 0;
    quint32 length = 0;
    quint64 end() const { return quint64(location) + length; }
    bool operator==(const KXRange &) const = default;
};

// One value stored in the data file: its range, and its object once requested. Archived as two unsigned
// values without keys: location (64-bit), then length (32-bit).
class KXDataDictionaryEntry : public platform::Codable
{
public:
    KXDataDictionaryEntry() = default;
    KXDataDictionaryEntry(KXDataDictionary *store, KXRange range)
        : m_store(store)
        , m_range(range)
    { }

    QString className() const override { return QStringLiteral("KXDataDictionaryEntry"); }
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    void initWithCoder(platform::KeyedUnarchiver &coder) override;
    // False when the decoded values were missing or out of range.
    bool isValid() const { return m_valid; }

    KXDataDictionary *dataDictionary() const { return m_store; }
    void setDataDictionary(KXDataDictionary *store) { m_store = store; }
    KXRange dataRange() const { return m_range; }
    void setDataRange(KXRange range) { m_range = range; }
    // The range aligned to 4096-byte pages: what a read really occupies.
    KXRange alignedDataRange() const;

    // The object, made on first request (the store must hold its lock).
    QVariant object();
    bool objectExists() const { return m_object.isValid(); }
    void setObject(const QVariant &object) { m_object = object; }
    void createObject();
    void destroyObject();

private:
    friend class KXDataDictionary;

    KXDataDictionary *m_store = nullptr;
    KXRange m_range;
    QVariant m_object;
    bool m_valid = true;
    // What the store counted for this object, subtracted exactly when the object goes.
    quint64 m_countedLength = 0;
    bool m_requested = false;
    std::list<KXDataDictionaryEntry *>::iterator m_requestPosition;
};
