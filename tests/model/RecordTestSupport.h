/*
 * Gives tests records that carry just an identifier and a type, with coding methods that do
 * nothing, and a lookup whose lifetime is its registration: code that asks the shared lookup finds
 * what the test has added until the FakeLookup is destroyed.
 */
#pragma once

#include "Record.h"

#include <QHash>

// A record with nothing but an identifier, and a lookup that the tests fill and register as the shared one.
class FakeRecord : public Record
{
public:
    explicit FakeRecord(double id = 0, int type = 0)
        : m_id(id)
        , m_type(type)
    { }
    double objectId() const override { return m_id; }
    int objectType() const override { return m_type; }
    QString className() const override { return QStringLiteral("FakeRecord"); }
    void encodeWithCoder(platform::KeyedArchiver &) const override { }
    void initWithCoder(platform::KeyedUnarchiver &) override { }

private:
    double m_id;
    int m_type;
};

class FakeLookup : public RecordLookup
{
public:
    FakeLookup() { RecordLookup::setShared(this); }
    // Clears the shared lookup whichever one is registered, so keep one FakeLookup alive at a
    // time.
    ~FakeLookup() override { RecordLookup::setShared(nullptr); }

    RecordPtr add(double id)
    {
        auto record = std::make_shared<FakeRecord>(id);
        m_records.insert(id, record);
        return record;
    }
    void remove(double id) { m_records.remove(id); }
    // An identifier never added, or removed again, gives a null pointer.
    RecordPtr objectForId(double id) const override { return m_records.value(id); }

private:
    QHash<double, RecordPtr> m_records;
};
