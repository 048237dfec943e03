#include "PhotoSearch.h"

#include "SearchSort.h"

#include <PhotoSearchIndex.h>

#include <algorithm>
#include <numeric>

namespace {

using Position = PhotoSearchIndex::Position;
using Positions = PhotoSearchIndex::Positions;

// The photos that the condition lets through, in the index's order.
Positions foundPositions(const PhotoSearchIndex &index, const std::optional<SearchCondition> &filter)
{
    const SearchCondition::IndexedParts parts = filter ? filter->indexedParts() : SearchCondition::IndexedParts();
    const PhotoSearchIndex::Range range
        = parts.dated ? index.datedBetween(parts.from, parts.until) : PhotoSearchIndex::Range(0, index.count());
    Positions found;
    if (parts.people) {
        found = parts.allPeople ? index.withAllTags(parts.tagIds, range) : index.withAnyTag(parts.tagIds, range);
    } else {
        found.resize(range.second - range.first);
        std::iota(found.begin(), found.end(), range.first);
    }
    if (!parts.rest.empty()) {
        std::erase_if(found, [&](Position position) {
            const Photo &photo = *index.photoAt(position);
            return !std::all_of(parts.rest.cbegin(), parts.rest.cend(),
                                [&photo](const SearchCondition *part) { return part->matches(photo); });
        });
    }
    return found;
}

// Whether the order is by date, then identifier, both the same way: the index's own order.
bool isDateOrder(const std::vector<platform::SortDescriptor> &descriptors, bool *ascending)
{
    if (descriptors.size() != 2 || descriptors[0].key != QLatin1String("date")
        || descriptors[1].key != QLatin1String("objectId") || descriptors[0].ascending != descriptors[1].ascending)
        return false;
    *ascending = descriptors[0].ascending;
    return true;
}

} // namespace

QList<RecordPtr> PhotoSearch::arrange(const PhotoSearchIndex &index, const std::optional<SearchCondition> &filter,
                                      const std::vector<platform::SortDescriptor> &descriptors)
{
    Positions found = foundPositions(index, filter);
    QList<RecordPtr> arranged;
    arranged.reserve(qsizetype(found.size()));
    bool ascending = true;
    if (isDateOrder(descriptors, &ascending)) {
        if (ascending) {
            for (const Position position : found)
                arranged.append(index.photoAt(position));
            return arranged;
        }
        // Newest first; photos alike in date and identifier keep the library's order among themselves.
        for (std::size_t end = found.size(); end > 0;) {
            std::size_t begin = end - 1;
            while (begin > 0 && index.sameDateAndIdentifier(found[begin - 1], found[end - 1]))
                --begin;
            for (std::size_t i = begin; i < end; ++i)
                arranged.append(index.photoAt(found[i]));
            end = begin;
        }
        return arranged;
    }
    // Any other order: the found photos in the library's order, sorted as the photo-by-photo search sorts them.
    std::sort(found.begin(), found.end(),
              [&index](Position a, Position b) { return index.libraryOrderAt(a) < index.libraryOrderAt(b); });
    QList<PhotoPtr> photos;
    photos.reserve(qsizetype(found.size()));
    for (const Position position : found)
        photos.append(index.photoAt(position));
    SearchSort::sortPhotos(photos, descriptors);
    for (PhotoPtr &photo : photos)
        arranged.append(std::move(photo));
    return arranged;
}
