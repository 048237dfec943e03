#include "SearchSort.h"

#include <DiacriticFolding.h>
#include <ObjectManager.h>
#include <Photo.h>
#include <Tag.h>
#include <model/Event.h>

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

const QString PhotosPrefix = QStringLiteral("photos:");
const QString TagsPrefix = QStringLiteral("tags:");

// Only spaces and tabs count as the blanks around a search text.
QString trimBlanks(const QString &text)
{
    qsizetype begin = 0, end = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// The digits are ASCII on purpose: other scripts' digits would pass \d but are no dates here.
const QString Month = QStringLiteral("([1-9]|0[1-9]|1[0-2])");
const QString Day = QStringLiteral("([1-9]|0[1-9]|[12][0-9]|3[01])");
const QString Year = QStringLiteral("((?:19|20)[0-9][0-9])");

bool matchesWhole(const QString &pattern, const QString &text, QRegularExpressionMatch *match = nullptr)
{
    const QRegularExpression expression(QRegularExpression::anchoredPattern(pattern));
    const QRegularExpressionMatch m = expression.match(text);
    if (match)
        *match = m;
    return m.hasMatch();
}

// The period a date text names, as its first moment and the first moment after it.
struct Period
{
    QDateTime start, next;
};

std::optional<Period> periodForText(const QString &text)
{
    QRegularExpressionMatch m;
    if (matchesWhole(Month + u'/' + Day + u'/' + Year, text, &m)) {
        // A day beyond the month's length (2/31/2008) names no day.
        const QDate day(m.captured(3).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
        if (!day.isValid())
            return std::nullopt;
        return Period {day.startOfDay(), day.addDays(1).startOfDay()};
    }
    if (matchesWhole(Month + u'/' + Year, text, &m)) {
        const QDate first(m.captured(2).toInt(), m.captured(1).toInt(), 1);
        return Period {first.startOfDay(), first.addMonths(1).startOfDay()};
    }
    if (matchesWhole(Year, text, &m)) {
        const QDate first(m.captured(1).toInt(), 1, 1);
        return Period {first.startOfDay(), first.addYears(1).startOfDay()};
    }
    return std::nullopt;
}

std::optional<SearchCondition> comparisonCondition(SearchCondition::Comparison comparison, const QString &rest)
{
    using C = SearchCondition::Comparison;
    if (rest.isEmpty())
        return std::nullopt;
    if (matchesWhole(QStringLiteral("[0-3]"), rest))
        return SearchCondition::rating(comparison, rest.toInt());
    const std::optional<Period> period = periodForText(rest);
    if (!period)
        return std::nullopt;
    switch (comparison) {
    case C::Greater:
        return SearchCondition::dateRange(period->next, std::nullopt);
    case C::GreaterOrEqual:
        return SearchCondition::dateRange(period->start, std::nullopt);
    case C::Less:
        return SearchCondition::dateRange(std::nullopt, period->start);
    case C::LessOrEqual:
        return SearchCondition::dateRange(std::nullopt, period->next);
    case C::Equal:
        return SearchCondition::dateRange(period->start, period->next);
    }
    return std::nullopt;
}

double numberOrLowest(double value)
{
    return std::isnan(value) ? -std::numeric_limits<double>::infinity() : value;
}

template<class T> int compareValues(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int compareDates(const QDateTime &a, const QDateTime &b)
{
    // Undated sorts before dated.
    if (!a.isValid() || !b.isValid())
        return compareValues(int(a.isValid()), int(b.isValid()));
    return compareValues(a.toMSecsSinceEpoch(), b.toMSecsSinceEpoch());
}

// The sort keys, looked up once per sort rather than in every comparison.
enum class SortKey { Date, ObjectId, Rating, TagCount, EventDate, EventId, Unknown };

struct ResolvedDescriptor
{
    SortKey key;
    bool ascending;
};

SortKey sortKeyForName(const QString &key)
{
    if (key == QLatin1String("date"))
        return SortKey::Date;
    if (key == QLatin1String("objectId"))
        return SortKey::ObjectId;
    if (key == QLatin1String("rating"))
        return SortKey::Rating;
    if (key == QLatin1String("tags.@count"))
        return SortKey::TagCount;
    if (key == QLatin1String("event.date"))
        return SortKey::EventDate;
    if (key == QLatin1String("event.eventId"))
        return SortKey::EventId;
    return SortKey::Unknown;
}

std::vector<ResolvedDescriptor> resolve(const std::vector<platform::SortDescriptor> &descriptors)
{
    std::vector<ResolvedDescriptor> resolved;
    resolved.reserve(descriptors.size());
    for (const platform::SortDescriptor &descriptor : descriptors) {
        const SortKey key = sortKeyForName(descriptor.key);
        if (key != SortKey::Unknown)
            resolved.push_back({key, descriptor.ascending});
    }
    return resolved;
}

int compareByKey(const Photo &a, const Photo &b, SortKey key)
{
    switch (key) {
    case SortKey::Date:
        return compareValues(a.dateNumber(), b.dateNumber());
    case SortKey::ObjectId:
        return compareValues(numberOrLowest(a.objectId()), numberOrLowest(b.objectId()));
    case SortKey::Rating:
        return compareValues(a.rating(), b.rating());
    case SortKey::TagCount:
        return compareValues(a.tagCount(), b.tagCount());
    case SortKey::EventDate:
    case SortKey::EventId: {
        const auto ea = a.event(), eb = b.event();
        if (!ea || !eb)
            return compareValues(int(bool(ea)), int(bool(eb)));
        if (key == SortKey::EventDate)
            return compareDates(ea->date(), eb->date());
        return compareValues(numberOrLowest(ea->eventId()), numberOrLowest(eb->eventId()));
    }
    case SortKey::Unknown:
        break;
    }
    return 0;
}

int compareResolved(const Photo &a, const Photo &b, const std::vector<ResolvedDescriptor> &descriptors)
{
    for (const ResolvedDescriptor &descriptor : descriptors) {
        const int order = compareByKey(a, b, descriptor.key);
        if (order != 0)
            return descriptor.ascending ? order : -order;
    }
    return 0;
}

} // namespace

SearchSort::SearchText SearchSort::searchTextForTyped(const QString &typed)
{
    const QString text = trimBlanks(typed);
    if (text.startsWith(PhotosPrefix))
        return {text.mid(PhotosPrefix.size()), Scope::PhotosOnly};
    if (text.startsWith(TagsPrefix))
        return {text.mid(TagsPrefix.size()), Scope::TagsOnly};
    return {text, Scope::BySearchType};
}

std::optional<SearchCondition> SearchSort::conditionForText(const QString &text)
{
    using C = SearchCondition::Comparison;
    if (text.isEmpty())
        return std::nullopt;
    const auto withSign = [&text](C comparison, int signLength) {
        return comparisonCondition(comparison, text.mid(signLength).trimmed());
    };
    if (text.startsWith(QLatin1String(">=")))
        return withSign(C::GreaterOrEqual, 2);
    if (text.startsWith(QLatin1String("<=")))
        return withSign(C::LessOrEqual, 2);
    if (text.startsWith(u'>'))
        return withSign(C::Greater, 1);
    if (text.startsWith(u'<'))
        return withSign(C::Less, 1);
    if (text.startsWith(u'='))
        return withSign(C::Equal, 1);
    // Two blanks in a row leave an empty word, which asks for nothing.
    QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return std::nullopt;
    return SearchCondition::words(words);
}

std::optional<SearchCondition> SearchSort::photoFilter(const QList<std::shared_ptr<Tag>> &trayTags, bool allTrayTags,
                                                       const QString &searchText, bool textCounts)
{
    std::optional<SearchCondition> tray;
    if (!trayTags.isEmpty())
        tray = SearchCondition::tags(trayTags, allTrayTags);
    std::optional<SearchCondition> text;
    if (textCounts)
        text = conditionForText(searchText);
    if (tray && text)
        return SearchCondition::both(*tray, *text);
    return tray ? tray : text;
}

bool SearchSort::TagFilter::matches(const Tag &tag) const
{
    const QString groups = platform::foldCaseAndDiacritics(tag.groupNames());
    if (!text.isEmpty()) {
        const QString folded = platform::foldCaseAndDiacritics(text);
        if (!platform::foldCaseAndDiacritics(tag.name()).contains(folded) && !groups.contains(folded)
            && !platform::foldCaseAndDiacritics(tag.note()).contains(folded))
            return false;
    }
    return group.isEmpty() || groups.contains(platform::foldCaseAndDiacritics(group));
}

QString SearchSort::TagFilter::description() const
{
    QStringList parts;
    if (!text.isEmpty())
        parts << QStringLiteral("(name OR groupNames OR note CONTAINS \"%1\")").arg(text);
    if (!group.isEmpty())
        parts << QStringLiteral("groupNames CONTAINS \"%1\"").arg(group);
    return parts.join(QStringLiteral(" AND "));
}

std::optional<SearchSort::TagFilter> SearchSort::tagFilter(const QString &searchText, bool textCounts,
                                                           const QString &groupFilter)
{
    TagFilter filter;
    if (textCounts)
        filter.text = searchText;
    // No group chosen yet counts as every group.
    if (groupFilter != QLatin1String("All"))
        filter.group = groupFilter;
    if (filter.text.isEmpty() && filter.group.isEmpty())
        return std::nullopt;
    return filter;
}

std::vector<platform::SortDescriptor> SearchSort::sortDescriptors(const QString &sort, const QString &order)
{
    const bool ascending = order == QLatin1String("Ascending");
    const auto chosen = [ascending](std::initializer_list<const char *> keys) {
        std::vector<platform::SortDescriptor> descriptors;
        for (const char *key : keys)
            descriptors.push_back({QString::fromLatin1(key), ascending});
        return descriptors;
    };
    if (sort == QLatin1String("Date"))
        return chosen({"date", "objectId"});
    if (sort == QLatin1String("Rating"))
        return chosen({"rating", "date", "objectId"});
    if (sort == QLatin1String("Tag Count"))
        return chosen({"tags.@count", "date", "objectId"});
    if (sort == QLatin1String("Event")) {
        // Events in the chosen order; the photos of one event always oldest first.
        auto descriptors = chosen({"event.date", "event.eventId"});
        descriptors.push_back({QStringLiteral("date"), true});
        descriptors.push_back({QStringLiteral("objectId"), true});
        return descriptors;
    }
    return {};
}

std::vector<platform::SortDescriptor> SearchSort::objectIdSortDescriptors()
{
    return {{QStringLiteral("objectId"), true}};
}

int SearchSort::comparePhotos(const Photo &a, const Photo &b, const std::vector<platform::SortDescriptor> &descriptors)
{
    return compareResolved(a, b, resolve(descriptors));
}

QList<std::shared_ptr<Photo>> SearchSort::arrangePhotos(const QList<std::shared_ptr<Photo>> &photos,
                                                        const std::optional<SearchCondition> &filter,
                                                        const std::vector<platform::SortDescriptor> &descriptors)
{
    QList<std::shared_ptr<Photo>> arranged;
    arranged.reserve(photos.size());
    for (const auto &photo : photos)
        if (photo && (!filter || filter->matches(*photo)))
            arranged.append(photo);
    sortPhotos(arranged, descriptors);
    return arranged;
}

void SearchSort::sortPhotos(QList<std::shared_ptr<Photo>> &photos,
                            const std::vector<platform::SortDescriptor> &descriptors)
{
    if (photos.size() < 2 || resolve(descriptors).empty())
        return;
    const std::shared_ptr<Photo> *unsorted = photos.constData();
    const std::vector<qsizetype> order = sortedOrder(
        photos.size(), [unsorted](qsizetype i) -> const Photo & { return *unsorted[i]; }, descriptors);
    QList<std::shared_ptr<Photo>> sorted;
    sorted.reserve(photos.size());
    for (qsizetype index : order)
        sorted.append(std::move(photos[index]));
    photos = std::move(sorted);
}

std::vector<qsizetype> SearchSort::sortedOrder(qsizetype count, const std::function<const Photo &(qsizetype)> &photoAt,
                                               const std::vector<platform::SortDescriptor> &descriptors)
{
    std::vector<qsizetype> order(std::size_t(std::max<qsizetype>(0, count)));
    std::iota(order.begin(), order.end(), 0);
    const std::vector<ResolvedDescriptor> resolved = resolve(descriptors);
    if (resolved.empty() || count < 2)
        return order;
    // Each photo's keys are read once into one compact row of numbers, which the sort then compares without
    // going back to the photos (scattered in memory) or converting an event's date again. The numbers order
    // as the keys do: a missing event lowest, then an undated event or one without identifier, then values.
    constexpr double None = -std::numeric_limits<double>::infinity();
    constexpr double Missing = std::numeric_limits<double>::lowest();
    const std::size_t width = resolved.size();
    std::vector<double> keys(std::size_t(count) * width);
    QHash<const Event *, double> eventDates;
    for (qsizetype i = 0; i < count; ++i) {
        const Photo &photo = photoAt(i);
        std::shared_ptr<Event> event;
        bool eventRead = false;
        for (std::size_t k = 0; k < width; ++k) {
            double &key = keys[std::size_t(i) * width + k];
            switch (resolved[k].key) {
            case SortKey::Date:
                key = double(photo.dateNumber()); // milliseconds are exact in a double; undated stays lowest
                break;
            case SortKey::ObjectId:
                key = numberOrLowest(photo.objectId());
                break;
            case SortKey::Rating:
                key = photo.rating();
                break;
            case SortKey::TagCount:
                key = photo.tagCount();
                break;
            case SortKey::EventDate:
            case SortKey::EventId:
                if (!eventRead) {
                    event = photo.event();
                    eventRead = true;
                }
                if (!event) {
                    key = None;
                } else if (resolved[k].key == SortKey::EventId) {
                    key = std::isnan(event->eventId()) ? Missing : event->eventId();
                } else {
                    auto known = eventDates.constFind(event.get());
                    if (known == eventDates.cend())
                        known = eventDates.insert(
                            event.get(), event->date().isValid() ? double(event->date().toMSecsSinceEpoch()) : Missing);
                    key = *known;
                }
                break;
            case SortKey::Unknown:
                key = 0;
                break;
            }
        }
    }
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const double *ka = &keys[std::size_t(a) * width], *kb = &keys[std::size_t(b) * width];
        for (std::size_t k = 0; k < width; ++k)
            if (ka[k] != kb[k])
                return resolved[k].ascending ? ka[k] < kb[k] : kb[k] < ka[k];
        return false;
    });
    return order;
}
