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
    applyTo(items);
    return items;
}

void GridItemsChange::applyTo(Items &items) const
{
    if (isEmpty())
        return;
    // The stretch [first, end) of the old list holds every removal and insertion point.
    const qsizetype size = items.size();
    const qsizetype first = firstIndex();
    qsizetype end = std::max(removed.isEmpty() ? 0 : removed.last() + 1,
                             inserted.isEmpty() ? 0 : std::min(inserted.last().first, size));
    end = std::max(end, first);
    const qsizetype grown = inserted.size() - removed.size();
    // The stretch made anew from its own items and the inserted ones, in order.
    auto remade = [&](qsizetype from, qsizetype to) {
        Items part;
        part.reserve(to - from + inserted.size());
        auto nextRemoved = std::lower_bound(removed.cbegin(), removed.cend(), from);
        auto nextInserted = inserted.cbegin();
        for (qsizetype i = from; i <= to; ++i) {
            for (; nextInserted != inserted.cend() && nextInserted->first <= i; ++nextInserted)
                part.append(nextInserted->second);
            if (i == to)
                break;
            if (nextRemoved != removed.cend() && *nextRemoved == i) {
                ++nextRemoved;
                continue;
            }
            part.append(std::move(items[i]));
        }
        return part;
    };
    if (end < size - first) {
        // Near the front: the head [0, end) is made anew and the list grows or shrinks at its front, which
        // takes the room kept there or moves where the list starts.
        Items head = remade(0, end);
        if (grown < 0)
            items.remove(0, -grown);
        else if (grown > 0)
            items.insert(0, grown, RecordPtr());
        std::move(head.begin(), head.end(), items.begin());
    } else {
        // Near the end: the tail [first, size) is made anew and the list grows or shrinks at its end.
        Items tail = remade(first, size);
        items.resize(size + grown);
        std::move(tail.begin(), tail.end(), items.begin() + first);
    }
}

std::optional<GridItemsChange>
GridItemsChange::forMembership(const ItemList &items, const Items &changed,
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
