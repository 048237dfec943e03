#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class Photo;
class Tag;

// One condition of the photo search, built in code from what the user typed or put in the visual-search
// tray. It answers for a photo directly (the search runs over the whole library as the user types) and
// has a printable form for tests and diagnostics.
//
// Date conditions are half-open intervals of whole days, months or years in the local time zone: a photo
// stamped exactly at midnight, or in the last second of a day, belongs to that day.
class SearchCondition
{
public:
    enum class Comparison { Less, LessOrEqual, Equal, GreaterOrEqual, Greater };

    // "rating <op> value".
    static SearchCondition rating(Comparison comparison, int value);
    // from <= date < until; either end may be open.
    static SearchCondition dateRange(const std::optional<QDateTime> &from, const std::optional<QDateTime> &until);
    // Each word is found in the photo's searchable text, without regard to case or diacritics.
    static SearchCondition words(const QStringList &words);
    // The photo carries every tag (all) or at least one of them.
    static SearchCondition tags(const QList<std::shared_ptr<Tag>> &tags, bool all);
    // Both conditions hold; the first is tested first.
    static SearchCondition both(SearchCondition first, SearchCondition second);

    bool matches(const Photo &photo) const;

    // What a photo index can answer of the condition: one date interval and one set of people (by
    // identifier). The rest is tested photo by photo.
    struct IndexedParts
    {
        bool dated = false;
        std::optional<qint64> from, until; // milliseconds since the epoch
        bool people = false;
        bool allPeople = false;
        std::vector<double> tagIds;
        std::vector<const SearchCondition *> rest; // parts of this condition
    };
    IndexedParts indexedParts() const;
    // A readable form: "rating >= 2", "date >= 2008-01-05 00:00:00 AND date < ...", "searchString CONTAINS
    // \"anna\"", "ALL {Anna, Bob} IN tags", joined by " AND ".
    QString description() const;

private:
    enum class Kind { Rating, Date, Words, AllTags, AnyTag, Both };
    explicit SearchCondition(Kind kind)
        : m_kind(kind)
    { }

    Kind m_kind;
    Comparison m_comparison = Comparison::Equal;
    int m_rating = 0;
    std::optional<qint64> m_fromMSecs, m_untilMSecs;
    std::optional<QDateTime> m_from, m_until;
    QStringList m_words; // already folded
    bool isCheap() const { return m_kind == Kind::Rating || m_kind == Kind::Date; }
    // Whether the tag is one of the condition's (the same record, or one with its identifier).
    bool isConditionTag(const std::shared_ptr<Tag> &tag) const;
    void collectIndexedParts(IndexedParts &parts) const;

    QList<std::shared_ptr<Tag>> m_tags; // distinct
    std::vector<double> m_tagIds;
    std::shared_ptr<const SearchCondition> m_first, m_second;
};
