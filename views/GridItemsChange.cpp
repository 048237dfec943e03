#include "GridItemsChange.h"

#include <algorithm>

qsizetype GridItemsChange::firstIndex() const
{
    qsizetype first = -1;
    if (!removed.isEmpty())
        first = removed.first();
    if (!inserted.isEmpty() && (first < 0 || inserted.first().first < first))
        first = inserted.first().first;
    return first;
}

GridItemsChange::Items GridItemsChange::appliedTo(Items items) const
{
    if (isEmpty())
        return items;
    Items result;
    result.reserve(items.size() - removed.size() + inserted.size());
    auto nextRemoved = removed.cbegin();
    auto nextInserted = inserted.cbegin();
    for (qsizetype i = 0; i <= items.size(); ++i) {
        for (; nextInserted != inserted.cend() && nextInserted->first <= i; ++nextInserted)
            result.append(nextInserted->second);
        if (i == items.size())
            break;
        if (nextRemoved != removed.cend() && *nextRemoved == i) {
            ++nextRemoved;
            continue;
        }
        result.append(std::move(items[i]));
    }
    return result;
}

std::optional<GridItemsChange>
GridItemsChange::forMembership(const Items &items, const Items &changed,
                               const std::function<std::ptrdiff_t(const RecordPtr &)> &orderKey,
                               const std::function<bool(const RecordPtr &)> &isMember)
{
    // Binary searches over the list by the items' places; an item that left the collection has none, and
    // then the list cannot be searched.
    bool ordered = true;
    auto keyOf = [&](const RecordPtr &item) {
        const std::ptrdiff_t key = orderKey(item);
        if (key < 0)
            ordered = false;
        return key;
    };
    struct Insertion
    {
        qsizetype index;
        std::ptrdiff_t key;
        RecordPtr item;
    };
    QList<Insertion> insertions;
    GridItemsChange change;
    for (const RecordPtr &item : changed) {
        if (!item)
            continue;
        const std::ptrdiff_t key = orderKey(item);
        const bool member = key >= 0 && isMember(item);
        if (key < 0) {
            // Gone from the collection: it can only be found by a scan (a rare path, never a naming).
            if (const qsizetype at = items.indexOf(item); at >= 0)
                change.removed.append(at);
            continue;
        }
        const auto position = std::partition_point(items.cbegin(), items.cend(),
                                                   [&](const RecordPtr &other) { return keyOf(other) < key; });
        if (!ordered)
            return std::nullopt;
        const qsizetype index = position - items.cbegin();
        const bool present = position != items.cend() && *position == item;
        if (present && !member)
            change.removed.append(index);
        else if (!present && member)
            insertions.append({index, key, item});
    }
    std::sort(change.removed.begin(), change.removed.end());
    change.removed.erase(std::unique(change.removed.begin(), change.removed.end()), change.removed.end());
    std::sort(insertions.begin(), insertions.end(),
              [](const Insertion &a, const Insertion &b) { return a.key < b.key; });
    for (Insertion &insertion : insertions) {
        if (!change.inserted.isEmpty() && change.inserted.last().second == insertion.item)
            continue;
        change.inserted.append({insertion.index, std::move(insertion.item)});
    }
    return change;
}
