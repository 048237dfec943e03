#include "PhotoSearchIndex.h"

#include "Tag.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <numeric>

std::atomic<quint64> PhotoSearchIndex::s_changes {0};
std::atomic<quint64> PhotoSearchIndex::s_tagChanges {0};

void PhotoSearchIndex::photosChanged()
{
    s_changes.fetch_add(1, std::memory_order_relaxed);
}

void PhotoSearchIndex::tagsChanged()
{
    s_tagChanges.fetch_add(1, std::memory_order_relaxed);
}

void PhotoSearchIndex::update(const PhotoSet &photos)
{
    const quint64 changes = s_changes.load(std::memory_order_relaxed);
    const quint64 tagChanges = s_tagChanges.load(std::memory_order_relaxed);
    if (!m_built || m_builtAt != changes || m_source != &photos) {
        rebuild(photos);
        m_builtAt = changes;
        m_source = &photos;
        m_built = true;
    } else if (m_tagsBuiltAt != tagChanges) {
        // Naming faces leaves the photos where they are: only the people's lists are made again, on the
        // next search by people.
        m_tagListsBuilt = false;
        m_tagPositions.clear();
    }
    m_tagsBuiltAt = tagChanges;
}

void PhotoSearchIndex::rebuild(const PhotoSet &photos)
{
    std::vector<PhotoPtr> inLibraryOrder;
    inLibraryOrder.reserve(std::size_t(photos.count()));
    m_entries.clear();
    m_entries.reserve(std::size_t(photos.count()));
    for (const PhotoPtr &photo : photos) {
        if (!photo || photo->trash())
            continue;
        const double identifier = photo->objectId();
        m_entries.push_back({photo->dateNumber(),
                             std::isnan(identifier) ? -std::numeric_limits<double>::infinity() : identifier,
                             qsizetype(inLibraryOrder.size())});
        inLibraryOrder.push_back(photo);
    }
    std::sort(m_entries.begin(), m_entries.end(), [](const Entry &a, const Entry &b) {
        if (a.date != b.date)
            return a.date < b.date;
        if (a.identifier != b.identifier)
            return a.identifier < b.identifier;
        return a.libraryOrder < b.libraryOrder;
    });
    // A list the grid may still share is left to it.
    m_records = QList<RecordPtr>();
    m_records.reserve(qsizetype(m_entries.size()));
    for (const Entry &entry : m_entries)
        m_records.append(std::move(inLibraryOrder[std::size_t(entry.libraryOrder)]));
    m_tagListsBuilt = false;
    m_tagPositions.clear();
}

bool PhotoSearchIndex::sameDateAndIdentifier(Position a, Position b) const
{
    return m_entries[a].date == m_entries[b].date && m_entries[a].identifier == m_entries[b].identifier;
}

ItemList PhotoSearchIndex::recordsIn(Range range) const
{
    if (range.first == 0 && range.second == count())
        return ItemList(m_records);
    Positions positions(range.second - range.first);
    std::iota(positions.begin(), positions.end(), range.first);
    return recordsAt(std::move(positions));
}

ItemList PhotoSearchIndex::recordsAt(Positions positions) const
{
    return ItemList::atPositions(m_records, std::move(positions));
}

PhotoSearchIndex::Range PhotoSearchIndex::datedBetween(std::optional<qint64> from, std::optional<qint64> until) const
{
    // Undated photos sort first and are in no range.
    const qint64 lowest = from ? std::max(*from, Photo::UndatedNumber + 1) : Photo::UndatedNumber + 1;
    const auto byDate = [](const Entry &entry, qint64 date) { return entry.date < date; };
    const auto first = std::lower_bound(m_entries.cbegin(), m_entries.cend(), lowest, byDate);
    const auto last = until ? std::lower_bound(first, m_entries.cend(), *until, byDate) : m_entries.cend();
    return {Position(first - m_entries.cbegin()), Position(std::max(first, last) - m_entries.cbegin())};
}

const PhotoSearchIndex::Positions &PhotoSearchIndex::positionsOfTag(double tagId) const
{
    if (!m_tagListsBuilt) {
        // Reading the photos' tag sets is a walk over records scattered in memory: ask for those a few steps
        // ahead early, so that their reading overlaps.
        constexpr Position Ahead = 8;
        for (Position position = 0; position < count(); ++position) {
            if (position + Ahead < count())
                __builtin_prefetch(&photoAt(position + Ahead).tags());
            for (const auto &tag : photoAt(position).tags()) {
                const double identifier = tag ? tag->objectId() : qQNaN();
                if (std::isnan(identifier))
                    continue; // such a tag is found by the record itself, never through the index
                Positions &positions = m_tagPositions[identifier];
                if (positions.empty() || positions.back() != position)
                    positions.push_back(position);
            }
        }
        m_tagListsBuilt = true;
    }
    static const Positions none;
    const auto found = m_tagPositions.constFind(tagId);
    return found == m_tagPositions.cend() ? none : *found;
}

PhotoSearchIndex::Positions PhotoSearchIndex::within(const Positions &positions, Range range)
{
    const auto first = std::lower_bound(positions.cbegin(), positions.cend(), range.first);
    const auto last = std::lower_bound(first, positions.cend(), range.second);
    return Positions(first, last);
}

PhotoSearchIndex::Positions PhotoSearchIndex::withAnyTag(const std::vector<double> &tagIds, Range range) const
{
    Positions found;
    for (const double tagId : tagIds) {
        const Positions more = within(positionsOfTag(tagId), range);
        Positions joined;
        joined.reserve(found.size() + more.size());
        std::set_union(found.cbegin(), found.cend(), more.cbegin(), more.cend(), std::back_inserter(joined));
        found = std::move(joined);
    }
    return found;
}

PhotoSearchIndex::Positions PhotoSearchIndex::withAllTags(const std::vector<double> &tagIds, Range range) const
{
    if (tagIds.empty()) {
        Positions all(range.second - range.first);
        std::iota(all.begin(), all.end(), range.first);
        return all;
    }
    // Starting from the rarest person keeps every step small.
    std::vector<const Positions *> lists;
    for (const double tagId : tagIds)
        lists.push_back(&positionsOfTag(tagId));
    std::sort(lists.begin(), lists.end(), [](const Positions *a, const Positions *b) { return a->size() < b->size(); });
    Positions found = within(*lists.front(), range);
    for (std::size_t i = 1; i < lists.size() && !found.empty(); ++i) {
        Positions kept;
        std::set_intersection(found.cbegin(), found.cend(), lists[i]->cbegin(), lists[i]->cend(),
                              std::back_inserter(kept));
        found = std::move(kept);
    }
    return found;
}
