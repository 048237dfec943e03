#pragma once

#include "ItemList.h"
#include "Photo.h"

#include "OrderedSet.h"

#include <QHash>
#include <QList>

#include <atomic>
#include <optional>
#include <utility>
#include <vector>

// The library's photos in date order, with each tag's photos in that same order, so that a date range is
// a binary search, a search by people joins the people's lists instead of reading every photo, and a
// search sorted by date needs no sort at all.
//
// It follows the library by itself: any change that could move a photo in it (a photo's date, identifier
// or trash flag, a photo entering or leaving the library) calls photosChanged(), and any change of whom a
// photo shows (its tags, a tag's identifier) calls tagsChanged(); the next update() builds again what
// changed: everything, or only the people's lists. Searches between two changes (the user typing) reuse
// it. Main thread, except the two change calls.
class PhotoSearchIndex
{
public:
    using PhotoSet = platform::OrderedSet<PhotoPtr, RecordHash, RecordEqual>;
    using Position = quint32;
    using Positions = std::vector<Position>;
    using Range = std::pair<Position, Position>; // [first, last)

    // Marks every index out of date. Any thread.
    static void photosChanged();
    // Marks the people's lists of every index out of date. Any thread.
    static void tagsChanged();

    // Builds the index over the photos (the library's, in its order) unless it is current; trashed photos
    // are left out.
    void update(const PhotoSet &photos);

    Position count() const { return Position(m_records.size()); }
    // Photos by date (undated first), then identifier (none first), then their order in the library.
    const Photo &photoAt(Position position) const { return static_cast<const Photo &>(*m_records.at(position)); }
    // The photos of a range, in the index's order, and the photos at the positions, in the positions' order:
    // the index's list shared, read through the positions.
    ItemList recordsIn(Range range) const;
    ItemList recordsAt(Positions positions) const;
    qsizetype libraryOrderAt(Position position) const { return m_entries[position].libraryOrder; }
    // Whether two photos sort alike by date and identifier.
    bool sameDateAndIdentifier(Position a, Position b) const;

    // The dated photos with from <= date < until (milliseconds since the epoch; either end open).
    Range datedBetween(std::optional<qint64> from, std::optional<qint64> until) const;
    // The photos of the range that carry at least one of the tags, or all of them, named by identifier;
    // in date order. No tags: none, or the whole range.
    Positions withAnyTag(const std::vector<double> &tagIds, Range range) const;
    Positions withAllTags(const std::vector<double> &tagIds, Range range) const;

private:
    struct Entry
    {
        qint64 date;
        double identifier; // none: lowest
        qsizetype libraryOrder;
    };

    void rebuild(const PhotoSet &photos);
    // The positions of the photos carrying the tag, built for every tag on the first search by people.
    const Positions &positionsOfTag(double tagId) const;
    static Positions within(const Positions &positions, Range range);

    static std::atomic<quint64> s_changes, s_tagChanges;
    quint64 m_builtAt = 0, m_tagsBuiltAt = 0;
    bool m_built = false;
    const PhotoSet *m_source = nullptr;
    std::vector<Entry> m_entries;
    QList<RecordPtr> m_records; // the photos, in the index's order
    mutable bool m_tagListsBuilt = false;
    mutable QHash<double, Positions> m_tagPositions;
};
