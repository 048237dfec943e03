#pragma once

#include <QByteArray>
#include <QVariant>

class KXDataDictionary;

// A value set but not yet written to the data file. Never archived.
class KXDataDictionaryNewEntry
{
public:
    KXDataDictionaryNewEntry(KXDataDictionary *store, const QByteArray &data)
        : m_store(store)
        , m_data(data)
    { }

    KXDataDictionary *dataDictionary() const { return m_store; }
    void setDataDictionary(KXDataDictionary *store) { m_store = store; }
    const QByteArray &data() const { return m_data; }
    void setData(const QByteArray &data) { m_data = data; }

    // The object, made from the data on first request.
    QVariant object();
    bool objectExists() const { return m_object.isValid(); }
    void setObject(const QVariant &object) { m_object = object; }
    void createObject();
    void destroyObject() { m_object = QVariant(); }

private:
    KXDataDictionary *m_store = nullptr;
    QByteArray m_data;
    QVariant m_object;
};
