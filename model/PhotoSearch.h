#pragma once

#include "ItemList.h"
#include "SearchCondition.h"

#include <Record.h>
#include <SortDescriptor.h>

#include <optional>
#include <vector>

class PhotoSearchIndex;

// The photo grid's list: the library's photos that the search lets through, in the chosen order, found
// through the photo index. The same photos in the same order as filtering the library's list photo by photo
// and sorting it (SearchSort::arrangePhotos), with the order of the library between equals.
class PhotoSearch
{
public:
    static ItemList arrange(const PhotoSearchIndex &index, const std::optional<SearchCondition> &filter,
                            const std::vector<platform::SortDescriptor> &descriptors);
};
