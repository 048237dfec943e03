#pragma once

#include <LibraryFolders.h>

#include <Codable.h>
#include <KeyedArchiver.h>
#include <KeyedUnarchiver.h>

#include <QString>

#include <memory>

// One rule of a smart-slideshow template: a library record (a tag or a group) whose photos the template
// wants (include) or refuses. The percentage follows the flag (100 or 0) and is kept for the archive only.
// Two entries are equal when they name the same record.
template<class Member> class SlideshowRuleEntry : public platform::Codable
{
public:
    using MemberPtr = std::shared_ptr<Member>;

    bool include() const { return m_include; }
    // Also sets the percentage: 100 for YES, 0 for NO.
    void setInclude(bool include)
    {
        m_include = include;
        m_percentage = include ? 100 : 0;
    }
    int percentage() const { return m_percentage; }
    void setPercentage(int percentage) { m_percentage = percentage; }

    // The record's identifier, the flag as 0 or 1 and the percentage run together ("1231100").
    QString objectId() const
    {
        const QString identifier = m_record ? LibraryFolders::identifierText(m_record->objectId()) : QString();
        return QStringLiteral("%1%2%3").arg(identifier).arg(int(m_include)).arg(m_percentage);
    }
    int compareByObjectId(const SlideshowRuleEntry &other) const
    {
        const double a = m_record ? m_record->objectId() : -1;
        const double b = other.m_record ? other.m_record->objectId() : -1;
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    bool isEqual(const SlideshowRuleEntry &other) const
    {
        if (!m_record || !other.m_record)
            return m_record == other.m_record;
        return m_record->objectId() == other.m_record->objectId();
    }
    QString description() const { return m_record ? m_record->name() : QString(); }

    // Entries archived whole (the older layout): the record, "Include" and "Percentage".
    void encodeWithCoder(platform::KeyedArchiver &coder) const override
    {
        coder.encodeObject(m_record, m_recordKey);
        coder.encodeBool(m_include, QStringLiteral("Include"));
        coder.encodeInt32(m_percentage, QStringLiteral("Percentage"));
    }
    void initWithCoder(platform::KeyedUnarchiver &coder) override
    {
        m_record = coder.decodeObjectOfClass<Member>(m_recordKey);
        m_include = coder.decodeBool(QStringLiteral("Include"));
        m_percentage = coder.decodeInt32(QStringLiteral("Percentage"));
    }

protected:
    SlideshowRuleEntry(const QString &recordKey, const MemberPtr &record)
        : m_record(record)
        , m_recordKey(recordKey)
    { }

    MemberPtr m_record;

private:
    QString m_recordKey;
    bool m_include = true;
    int m_percentage = 100;
};
