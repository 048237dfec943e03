#pragma once

#include "ItemList.h"
#include "Photo.h"
#include "RecordSlots.h"

#include "OrderedSet.h"

#include <QHash>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The library's photos in date order, with each tag's photos in that same order, so that a date range is
// a binary search, a search by people joins the people's lists instead of reading every photo, and a
// search sorted by date needs no sort at all.
//
// It follows the library by itself. The photo tells it of every change that could move the photo in it: just
// before its date or identifier changes, and once it joined or left the library or the trash
// (photoMoving(), photoJoinedOrLeft()); and of every tag put on it or taken off (photoTagChanged()). The next
// update() moves, adds and removes those photos alone, and puts them in or out of their people's lists,
// instead of building everything again; a change that names no photo (photosChanged(), tagsChanged(): a
// library read or gone, a tag's identifier) or more changes than a rebuild costs make it build everything, or
// the people's lists, anew. Searches between two changes (the user typing) reuse it. Main thread, except the
// notices, which may come from any thread.
class PhotoSearchIndex
{
public:
    using PhotoSet = platform::OrderedSet<PhotoPtr, RecordHash, RecordEqual>;
    using Position = quint32;
    using Positions = std::vector<Position>;
    using Range = std::pair<Position, Position>; // [first, last)

    PhotoSearchIndex();
    ~PhotoSearchIndex();
    PhotoSearchIndex(PhotoSearchIndex &&other) noexcept;
    PhotoSearchIndex &operator=(PhotoSearchIndex &&other) noexcept;

    // Every index builds everything again. Any thread.
    static void photosChanged();
    // Every index makes its people's lists again. Any thread.
    static void tagsChanged();
    // The photo's date or identifier is about to change. Any thread.
    static void photoMoving(const Photo &photo);
    // The photo joined or left the library's photos, or its trash flag changed. Any thread.
    static void photoJoinedOrLeft(const Photo &photo);
    // The tag was put on the photo or taken off it (once of several times, or every time). Any thread.
    static void photoTagChanged(const Photo &photo, const Tag *tag);

    // Brings the index over the photos (the library's, in its order) up to date; trashed photos are left out.
    void update(const PhotoSet &photos);

    Position count() const { return Position(m_entries.size()); }
    // Photos by date (undated first), then identifier (none first), then their order in the library.
    const Photo &photoAt(Position position) const
    {
        return static_cast<const Photo &>(*m_records->at(m_entries[position].slot));
    }
    // The photos of a range, in the index's order, and the photos at the positions, in the positions' order:
    // the index's records shared, read through their places.
    ItemList recordsIn(Range range) const;
    ItemList recordsAt(Positions positions) const;
    // Compares like the photos' places in the library's list.
    quint32 libraryOrderAt(Position position) const { return m_entries[position].slot; }
    // Whether two photos sort alike by date and identifier.
    bool sameDateAndIdentifier(Position a, Position b) const;

    // The dated photos with from <= date < until (milliseconds since the epoch; either end open).
    Range datedBetween(std::optional<qint64> from, std::optional<qint64> until) const;
    // The photos of the range that carry at least one of the tags, or all of them, named by identifier;
    // in date order. No tags: none, or the whole range.
    Positions withAnyTag(const std::vector<double> &tagIds, Range range) const;
    Positions withAllTags(const std::vector<double> &tagIds, Range range) const;

    struct Inbox;
    struct Change;

private:
    struct Entry
    {
        qint64 date;
        double identifier; // none: lowest
        // The photo's place in m_records: places are given in the library's order, so they also order
        // photos alike in date and identifier.
        quint32 slot;
    };
    struct Key
    {
        qint64 date;
        double identifier;
    };
    struct Moved;

    static Key keyOf(const Photo &photo);
    static bool before(const Entry &a, const Entry &b);
    void listen();
    void rebuild(const PhotoSet &photos);
    // Applies the changes the photos told of; false when building everything again is the better way.
    bool follow(const PhotoSet &photos, const std::vector<Change> &changes);
    std::optional<Position> find(const Photo *photo, const std::vector<Key> &keys) const;
    bool relocate(const std::vector<Moved> &moved);
    void putInTagLists(Position position, const Photo &photo);
    void followTag(Position position, const Photo &photo, double tagId);
    // The positions of the photos carrying the tag, built for every tag on the first search by people.
    const Positions &positionsOfTag(double tagId) const;
    static Positions within(const Positions &positions, Range range);
    // Every photo's place, in the index's order (made on the first request after a change).
    std::shared_ptr<const Positions> slotsInOrder() const;

    std::shared_ptr<Inbox> m_inbox;
    bool m_built = false;
    const PhotoSet *m_source = nullptr;
    std::vector<Entry> m_entries;
    std::shared_ptr<RecordSlots> m_records; // the photos by place, shared with the lists handed out
    quint32 m_departed = 0; // places of photos that left the index since it was built
    mutable std::shared_ptr<const Positions> m_slotsInOrder;
    mutable bool m_tagListsBuilt = false;
    mutable QHash<double, Positions> m_tagPositions;
};
