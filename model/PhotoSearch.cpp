#include "PhotoSearch.h"

#include "SearchSort.h"

#include <PhotoSearchIndex.h>

#include <algorithm>
#include <numeric>

namespace {

using Position = PhotoSearchIndex::Position;
using Positions = PhotoSearchIndex::Positions;
using Range = PhotoSearchIndex::Range;

// The photos of the range that the condition's parts let through, in the index's order.
Positions foundPositions(const PhotoSearchIndex &index, const SearchCondition::IndexedParts &parts, Range range)
{
    Positions found;
    if (parts.people) {
        found = parts.allPeople ? index.withAllTags(parts.tagIds, range) : index.withAnyTag(parts.tagIds, range);
    } else {
        found.resize(range.second - range.first);
        std::iota(found.begin(), found.end(), range.first);
    }
    if (!parts.rest.empty()) {
        std::erase_if(found, [&](Position position) {
            const Photo &photo = index.photoAt(position);
            return !std::all_of(parts.rest.cbegin(), parts.rest.cend(),
                                [&photo](const SearchCondition *part) { return part->matches(photo); });
        });
    }
    return found;
}

// Whether the order ends by date, then identifier, both the same way (the index's own order, or its reverse);
// what comes before them is left in leading.
bool endsInDateOrder(const std::vector<platform::SortDescriptor> &descriptors, bool *ascending,
                     std::vector<platform::SortDescriptor> *leading)
{
    const std::size_t size = descriptors.size();
    if (size < 2 || descriptors[size - 2].key != QLatin1String("date")
        || descriptors[size - 1].key != QLatin1String("objectId")
        || descriptors[size - 2].ascending != descriptors[size - 1].ascending)
        return false;
    *ascending = descriptors[size - 1].ascending;
    leading->assign(descriptors.cbegin(), descriptors.cend() - 2);
    return true;
}

// Newest first; photos alike in date and identifier keep the library's order among themselves.
Positions newestFirst(const PhotoSearchIndex &index, const Positions &found)
{
    Positions reversed;
    reversed.reserve(found.size());
    for (std::size_t end = found.size(); end > 0;) {
        std::size_t begin = end - 1;
        while (begin > 0 && index.sameDateAndIdentifier(found[begin - 1], found[end - 1]))
            --begin;
        reversed.insert(reversed.end(), found.cbegin() + std::ptrdiff_t(begin), found.cbegin() + std::ptrdiff_t(end));
        end = begin;
    }
    return reversed;
}

// The positions sorted by the descriptors, keeping their order between equals.
Positions sortedBy(const PhotoSearchIndex &index, const Positions &positions,
                   const std::vector<platform::SortDescriptor> &descriptors)
{
    const std::vector<qsizetype> order = SearchSort::sortedOrder(
        qsizetype(positions.size()),
        [&](qsizetype i) -> const Photo & { return index.photoAt(positions[std::size_t(i)]); }, descriptors);
    Positions sorted;
    sorted.reserve(positions.size());
    for (const qsizetype i : order)
        sorted.push_back(positions[std::size_t(i)]);
    return sorted;
}

} // namespace

ItemList PhotoSearch::arrange(const PhotoSearchIndex &index, const std::optional<SearchCondition> &filter,
                              const std::vector<platform::SortDescriptor> &descriptors)
{
    const SearchCondition::IndexedParts parts = filter ? filter->indexedParts() : SearchCondition::IndexedParts();
    const Range range = parts.dated ? index.datedBetween(parts.from, parts.until) : Range(0, index.count());
    bool ascending = true;
    std::vector<platform::SortDescriptor> leading;
    if (!endsInDateOrder(descriptors, &ascending, &leading)) {
        // Any other order: the found photos in the library's order, sorted as the photo-by-photo search sorts
        // them.
        Positions found = foundPositions(index, parts, range);
        std::sort(found.begin(), found.end(),
                  [&index](Position a, Position b) { return index.libraryOrderAt(a) < index.libraryOrderAt(b); });
        return index.recordsAt(sortedBy(index, found, descriptors));
    }
    // A date range alone, oldest first, is a stretch of the index as it stands.
    if (ascending && leading.empty() && !parts.people && parts.rest.empty())
        return index.recordsIn(range);
    Positions found = foundPositions(index, parts, range);
    if (!ascending)
        found = newestFirst(index, found);
    // The found photos are in order by date and identifier, and in the library's order between equals: sorting
    // them by the keys that come first, keeping that order between equals, orders them by every key.
    if (!leading.empty())
        found = sortedBy(index, found, leading);
    return index.recordsAt(std::move(found));
}
