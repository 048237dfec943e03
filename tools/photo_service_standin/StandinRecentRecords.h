#pragma once

#include <QList>

#include <utility>

// The most recent records of one kind that the stand-in keeps for the tests that run it in their own process:
// at most `kMaximumCount` records and `kMaximumBytes` of their contents, less when the newest alone is larger.
// Older records are let go, so a client's requests cost the stand-in no memory once they are answered.
template<typename T> class StandinRecentRecords
{
public:
    static constexpr qsizetype kMaximumCount = 10000;
    static constexpr qsizetype kMaximumBytes = qsizetype(16) << 20;

    const QList<T> &list() const { return m_records; }
    // Keeps the record, of about `bytes` bytes.
    void append(T record, qsizetype bytes)
    {
        m_records.append(std::move(record));
        m_bytes.append(bytes);
        m_total += bytes;
        while (m_records.size() > 1 && (m_records.size() > kMaximumCount || m_total > kMaximumBytes)) {
            m_total -= m_bytes.takeFirst();
            m_records.removeFirst();
        }
    }
    void clear()
    {
        m_records.clear();
        m_bytes.clear();
        m_total = 0;
    }

private:
    QList<T> m_records;
    QList<qsizetype> m_bytes;
    qsizetype m_total = 0;
};
