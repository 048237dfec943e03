#pragma once

#include "GridGeometry.h"

#include <ItemList.h>
#include <Record.h>

#include <QList>

#include <functional>
#include <optional>
#include <utility>

// A change of a few items of a grid's list, so that a grid need not take a whole new list when a handful of
// its items come and go: the items taken out, by their index in the list before the change, and the items
// put in, each before the item that was at its index (the list's length for the end).
struct GridItemsChange
{
    using Items = QList<RecordPtr>;

    IndexSet removed; // ascending
    QList<std::pair<qsizetype, RecordPtr>> inserted; // ascending by index, in list order within one index

    bool isEmpty() const { return removed.isEmpty() && inserted.isEmpty(); }
    // The first index at which the list differs; the items before it stay where they were.
    qsizetype firstIndex() const;
    // The list after the change.
    Items appliedTo(Items items) const;
    // Changes the list in place, moving only the items on the shorter side of the changed stretch: a few
    // faces named or put back near either end of a list of millions move a handful of items, not the list.
    void applyTo(Items &items) const;

    // For a list that holds, in a collection's order, the members of that collection that pass a test:
    // the change that brings it up to date when `changed` items may have started or stopped passing it.
    // `orderKey` answers an item's place in the collection (growing along the order, -1 when the item is
    // no longer in it). Answers nothing when the list is not in that order any more: it must be listed anew.
    static std::optional<GridItemsChange>
    forMembership(const ItemList &items, const Items &changed,
                  const std::function<std::ptrdiff_t(const RecordPtr &)> &orderKey,
                  const std::function<bool(const RecordPtr &)> &isMember);
};
