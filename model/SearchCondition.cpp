/*
 * Builds search conditions and tests photos against them. The factories prepare what matching
 * needs, such as folded words, milliseconds and distinct tag identifiers, so that matches() does
 * little work per photo. both() joins two conditions into a tree, which matches(),
 * collectIndexedParts() and description() walk recursively. indexedParts() splits that tree into
 * one date range, one tag list and the remaining conditions.
 */
#include "SearchCondition.h"

#include <DiacriticFolding.h>
#include <Photo.h>
#include <RecordHashing.h>
#include <Tag.h>

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

const char *comparisonText(SearchCondition::Comparison comparison)
{
    switch (comparison) {
    case SearchCondition::Comparison::Less:
        return "<";
    case SearchCondition::Comparison::LessOrEqual:
        return "<=";
    case SearchCondition::Comparison::Equal:
        return "==";
    case SearchCondition::Comparison::GreaterOrEqual:
        return ">=";
    case SearchCondition::Comparison::Greater:
        return ">";
    }
    return "";
}

QString dateText(const QDateTime &date)
{
    // The text stops at seconds, while matches() compares milliseconds.
    return date.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

SearchCondition SearchCondition::rating(Comparison comparison, int value)
{
    SearchCondition condition(Kind::Rating);
    condition.m_comparison = comparison;
    condition.m_rating = value;
    return condition;
}

// The start belongs to the range and the end does not, so ranges that meet at midnight share no
// photo. A missing bound leaves that side open.
SearchCondition SearchCondition::dateRange(const std::optional<QDateTime> &from, const std::optional<QDateTime> &until)
{
    SearchCondition condition(Kind::Date);
    condition.m_from = from;
    condition.m_until = until;
    if (from)
        condition.m_fromMSecs = from->toMSecsSinceEpoch();
    if (until)
        condition.m_untilMSecs = until->toMSecsSinceEpoch();
    return condition;
}

// Words are folded here in the same way as the photo's text in matches(), so case and accents make
// no difference. An empty list matches every photo.
SearchCondition SearchCondition::words(const QStringList &words)
{
    SearchCondition condition(Kind::Words);
    for (const QString &word : words)
        condition.m_words << platform::foldCaseAndDiacritics(word);
    return condition;
}

SearchCondition SearchCondition::tags(const QList<std::shared_ptr<Tag>> &tags, bool all)
{
    SearchCondition condition(all ? Kind::AllTags : Kind::AnyTag);
    condition.m_tags = tags;
    // Nulls go first because the identifiers are read from the tags below.
    condition.m_tags.removeAll(nullptr);
    // Distinct as the photos' tag sets count them (one record, or one identifier).
    for (qsizetype i = 0; i < condition.m_tags.size(); ++i) {
        const auto &tag = condition.m_tags[i];
        const bool repeated = std::any_of(condition.m_tags.cbegin(), condition.m_tags.cbegin() + i,
                                          [&tag](const auto &earlier) { return RecordEqual {}(earlier, tag); });
        // Repeats must go because AllTags compares the number of tags found with the size of this
        // list: with A listed twice, a photo carrying A would count 1 and never reach 2. Stepping
        // i back makes the loop look at the tag that moved into the freed position.
        if (repeated)
            condition.m_tags.removeAt(i--);
    }
    // Runs parallel to m_tags, position by position, as isConditionTag() relies on. The
    // identifiers are those the tags have now; a later change is not seen.
    for (const auto &tag : condition.m_tags)
        condition.m_tagIds.push_back(tag->objectId());
    return condition;
}

SearchCondition SearchCondition::both(SearchCondition first, SearchCondition second)
{
    SearchCondition condition(Kind::Both);
    condition.m_first = std::make_shared<const SearchCondition>(std::move(first));
    condition.m_second = std::make_shared<const SearchCondition>(std::move(second));
    return condition;
}

bool SearchCondition::matches(const Photo &photo) const
{
    switch (m_kind) {
    case Kind::Rating: {
        const int rating = photo.rating();
        switch (m_comparison) {
        case Comparison::Less:
            return rating < m_rating;
        case Comparison::LessOrEqual:
            return rating <= m_rating;
        case Comparison::Equal:
            return rating == m_rating;
        case Comparison::GreaterOrEqual:
            return rating >= m_rating;
        case Comparison::Greater:
            return rating > m_rating;
        }
        return false;
    }
    case Kind::Date: {
        const qint64 msecs = photo.dateNumber();
        // An undated photo is in no range.
        if (msecs == Photo::UndatedNumber)
            return false;
        return (!m_fromMSecs || msecs >= *m_fromMSecs) && (!m_untilMSecs || msecs < *m_untilMSecs);
    }
    case Kind::Words: {
        const QString text = platform::foldCaseAndDiacritics(photo.searchString());
        // Each word may stand anywhere in the text, also inside a longer word, and their order
        // does not matter.
        return std::all_of(m_words.cbegin(), m_words.cend(),
                           [&text](const QString &word) { return text.contains(word); });
    }
    case Kind::AllTags: {
        // A photo carries few tags: counting the tray's among them beats looking each tray tag up.
        if (photo.tags().count() < m_tags.size())
            return false;
        // For the condition A, B, a photo with A, B, C counts 2 and matches, one with A, C counts
        // 1 and does not. With no tags in the condition 0 equals 0, so every photo matches,
        // whereas AnyTag then matches none.
        qsizetype found = 0;
        for (const auto &tag : photo.tags())
            found += isConditionTag(tag);
        return found == m_tags.size();
    }
    case Kind::AnyTag:
        for (const auto &tag : photo.tags())
            if (isConditionTag(tag))
                return true;
        return false;
    case Kind::Both:
        // The same answer in either order: a rating or a date, read from the photo itself, goes first, so that
        // the photo's tags are looked at only for the photos it lets through.
        if (m_second->isCheap() && !m_first->isCheap())
            return m_second->matches(photo) && m_first->matches(photo);
        return m_first->matches(photo) && m_second->matches(photo);
    }
    return false;
}

// Accepts the same record or an equal identifier. A tag whose identifier is NaN can match only as
// the same record. The tag must not be null.
bool SearchCondition::isConditionTag(const std::shared_ptr<Tag> &tag) const
{
    const double id = tag->objectId();
    for (std::size_t i = 0; i < m_tagIds.size(); ++i)
        if (m_tags[qsizetype(i)] == tag || m_tagIds[i] == id) // identifiers never match when not a number
            return true;
    return false;
}

// The rest list holds plain pointers to this condition or to ones inside it, so the parts must not
// be used after the condition is gone.
SearchCondition::IndexedParts SearchCondition::indexedParts() const
{
    IndexedParts parts;
    collectIndexedParts(parts);
    return parts;
}

// Walks the tree from left to right, and each leaf lands in exactly one part. The first date range
// and the first usable tag condition take their own fields; in "date AND tags AND date" the second
// date finds its field taken and goes to rest.
void SearchCondition::collectIndexedParts(IndexedParts &parts) const
{
    switch (m_kind) {
    case Kind::Date:
        if (!parts.dated) {
            parts.dated = true;
            parts.from = m_fromMSecs;
            parts.until = m_untilMSecs;
            return;
        }
        break;
    case Kind::AllTags:
    case Kind::AnyTag:
        // A tag without identifier is found only as the record itself, which the index does not know.
        if (!parts.people
            && std::none_of(m_tagIds.cbegin(), m_tagIds.cend(), [](double id) { return std::isnan(id); })) {
            parts.people = true;
            parts.allPeople = m_kind == Kind::AllTags;
            parts.tagIds = m_tagIds;
            return;
        }
        break;
    case Kind::Both:
        m_first->collectIndexedParts(parts);
        m_second->collectIndexedParts(parts);
        return;
    case Kind::Rating:
    case Kind::Words:
        break;
    }
    // Reached by breaking out of the switch; the cases that stored their condition elsewhere have
    // returned already.
    parts.rest.push_back(this);
}

QString SearchCondition::description() const
{
    switch (m_kind) {
    case Kind::Rating:
        return QStringLiteral("rating %1 %2").arg(QLatin1String(comparisonText(m_comparison))).arg(m_rating);
    case Kind::Date: {
        QStringList parts;
        if (m_from)
            parts << QStringLiteral("date >= ") + dateText(*m_from);
        if (m_until)
            parts << QStringLiteral("date < ") + dateText(*m_until);
        return parts.join(QStringLiteral(" AND "));
    }
    case Kind::Words: {
        QStringList parts;
        // Shows the folded words, not the ones typed.
        for (const QString &word : m_words)
            parts << QStringLiteral("searchString CONTAINS \"%1\"").arg(word);
        return parts.join(QStringLiteral(" AND "));
    }
    case Kind::AllTags:
    case Kind::AnyTag: {
        QStringList names;
        for (const auto &tag : m_tags)
            names << tag->name();
        // Both values are given to one arg() call, so a tag name containing "%1" is not taken for
        // a placeholder. Tags A and B give "ALL {A, B} IN tags".
        return QStringLiteral("%1 {%2} IN tags")
            .arg(m_kind == Kind::AllTags ? QLatin1String("ALL") : QLatin1String("ANY"),
                 names.join(QStringLiteral(", ")));
    }
    case Kind::Both:
        return m_first->description() + QStringLiteral(" AND ") + m_second->description();
    }
    return {};
}
