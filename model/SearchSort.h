#pragma once

#include "SearchCondition.h"

#include <SortDescriptor.h>

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Photo;
class Tag;

// The search field's grammar and the photo grid's sort order, as pure functions over text and records.
//
// A search text that begins with a comparison sign (">", ">=", "<", "<=", "=") is a rating ("0" to "3") or
// a date: "M/D/YYYY", "M/YYYY" or "YYYY" (years 1900 to 2099) in the local time zone. Any other text is a
// list of words separated by spaces, each of which must be found in the photo's searchable text. A leading
// "photos:" or "tags:" limits the search to one grid whatever the search type says.
class SearchSort
{
public:
    // What a typed text becomes: the stored search text and which grids it filters.
    enum class Scope {
        BySearchType, // "KXCurrentSearchType" decides
        PhotosOnly, // "photos:" prefix
        TagsOnly, // "tags:" prefix
    };
    struct SearchText
    {
        QString text;
        Scope scope = Scope::BySearchType;
    };
    static SearchText searchTextForTyped(const QString &typed);

    // The photo condition of a search text; none for an empty text or one that fits no form.
    static std::optional<SearchCondition> conditionForText(const QString &text);

    // The visual-search tray's tags (when there are any) and the text condition, in that order.
    static std::optional<SearchCondition> photoFilter(const QList<std::shared_ptr<Tag>> &trayTags, bool allTrayTags,
                                                      const QString &searchText, bool textCounts);

    // The tag grid's filter: the text in the name, group names or note, and the chosen tag group.
    struct TagFilter
    {
        QString text; // empty: no text condition
        QString group; // empty: every group
        bool matches(const Tag &tag) const;
        QString description() const;
    };
    static std::optional<TagFilter> tagFilter(const QString &searchText, bool textCounts, const QString &groupFilter);

    // The sort keys for "KXCurrentPhotoSort" ("Date", "Rating", "Tag Count", "Event") and
    // "KXCurrentPhotoSortOrder" ("Ascending", else descending); none for another sort name.
    static std::vector<platform::SortDescriptor> sortDescriptors(const QString &sort, const QString &order);
    static std::vector<platform::SortDescriptor> objectIdSortDescriptors();
    // Negative, 0 or positive as a sorts before, with or after b. Missing values sort first.
    static int comparePhotos(const Photo &a, const Photo &b, const std::vector<platform::SortDescriptor> &descriptors);
    // The order in which count photos sort, as their indexes, keeping the given order between equals; each
    // photo's keys are read once.
    static std::vector<qsizetype> sortedOrder(qsizetype count, const std::function<const Photo &(qsizetype)> &photoAt,
                                              const std::vector<platform::SortDescriptor> &descriptors);
    // Sorts in place, keeping the given order between equals.
    static void sortPhotos(QList<std::shared_ptr<Photo>> &photos,
                           const std::vector<platform::SortDescriptor> &descriptors);
    // Filters (when a condition is given) and sorts, keeping the given order between equals.
    static QList<std::shared_ptr<Photo>> arrangePhotos(const QList<std::shared_ptr<Photo>> &photos,
                                                       const std::optional<SearchCondition> &filter,
                                                       const std::vector<platform::SortDescriptor> &descriptors);
};
