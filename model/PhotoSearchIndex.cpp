#include "PhotoSearchIndex.h"

#include "Tag.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <mutex>
#include <numeric>

// What a photo told of a change, kept until the index's next update.
struct PhotoSearchIndex::Change
{
    enum Kind : quint8 { Moving, JoinedOrLeft, Tagged };
    std::weak_ptr<const Photo> photo;
    const Photo *address;
    Key key; // where the photo stood (or would stand) in the index when it told
    double tagId;
    Kind kind;
};

// An index's changes since its last update, filled by the photos' notices while the index listens.
struct PhotoSearchIndex::Inbox
{
    std::vector<Change> changes;
    bool everything = false; // build everything again: the changes say nothing more
    bool tags = false; // make the people's lists again
    bool listening = false;
};

// A photo that moves in the index, joins it or leaves it.
struct PhotoSearchIndex::Moved
{
    std::optional<Position> from; // where it stands now, if it is in the index
    std::shared_ptr<const Photo> photo; // null when it leaves the index
    quint32 slot; // its place, or NewSlot
    qsizetype joinedAt; // orders the new places as the library ordered the photos
};

namespace {

constexpr quint32 NewSlot = std::numeric_limits<quint32>::max();
constexpr PhotoSearchIndex::Position Gone = std::numeric_limits<PhotoSearchIndex::Position>::max();
// More changes than this between two updates cost more followed one by one than a rebuild.
constexpr std::size_t MostChanges = 1 << 16;

std::mutex s_lock;
std::vector<PhotoSearchIndex::Inbox *> s_inboxes; // the listening ones
std::atomic<int> s_listening {0};

// Hands the notice to every listening index; an index that is to build everything again stops listening.
template<class Note> void tell(Note &&note)
{
    if (s_listening.load(std::memory_order_acquire) == 0)
        return;
    std::lock_guard lock(s_lock);
    std::erase_if(s_inboxes, [&](PhotoSearchIndex::Inbox *inbox) {
        note(*inbox);
        if (inbox->changes.size() > MostChanges)
            inbox->everything = true;
        if (!inbox->everything)
            return false;
        inbox->changes = {};
        inbox->listening = false;
        s_listening.fetch_sub(1, std::memory_order_release);
        return true;
    });
}

void stopListening(PhotoSearchIndex::Inbox *inbox)
{
    if (!inbox)
        return;
    std::lock_guard lock(s_lock);
    if (inbox->listening && std::erase(s_inboxes, inbox) > 0)
        s_listening.fetch_sub(1, std::memory_order_release);
    inbox->listening = false;
}

bool sharedByNobody(const std::weak_ptr<const Photo> &photo)
{
    const std::weak_ptr<const Photo> none;
    return !photo.owner_before(none) && !none.owner_before(photo);
}

bool carries(const Photo &photo, double tagId)
{
    for (const auto &tag : photo.tags())
        if (tag && tag->objectId() == tagId)
            return true;
    return false;
}

} // namespace

PhotoSearchIndex::PhotoSearchIndex()
    : m_inbox(std::make_shared<Inbox>())
{ }

PhotoSearchIndex::~PhotoSearchIndex()
{
    stopListening(m_inbox.get());
}

PhotoSearchIndex::PhotoSearchIndex(PhotoSearchIndex &&other) noexcept = default;

PhotoSearchIndex &PhotoSearchIndex::operator=(PhotoSearchIndex &&other) noexcept
{
    if (this != &other) {
        stopListening(m_inbox.get());
        m_inbox = std::move(other.m_inbox);
        m_built = std::exchange(other.m_built, false);
        m_source = std::exchange(other.m_source, nullptr);
        m_entries = std::move(other.m_entries);
        m_records = std::move(other.m_records);
        m_departed = other.m_departed;
        m_slotsInOrder = std::move(other.m_slotsInOrder);
        m_tagListsBuilt = std::exchange(other.m_tagListsBuilt, false);
        m_tagPositions = std::move(other.m_tagPositions);
    }
    return *this;
}

void PhotoSearchIndex::photosChanged()
{
    tell([](Inbox &inbox) { inbox.everything = true; });
}

void PhotoSearchIndex::tagsChanged()
{
    tell([](Inbox &inbox) { inbox.tags = true; });
}

void PhotoSearchIndex::photoMoving(const Photo &photo)
{
    tell([&](Inbox &inbox) {
        inbox.changes.push_back({photo.weak_from_this(), &photo, keyOf(photo), 0.0, Change::Moving});
    });
}

void PhotoSearchIndex::photoJoinedOrLeft(const Photo &photo)
{
    tell([&](Inbox &inbox) {
        inbox.changes.push_back({photo.weak_from_this(), &photo, keyOf(photo), 0.0, Change::JoinedOrLeft});
    });
}

void PhotoSearchIndex::photoTagChanged(const Photo &photo, const Tag *tag)
{
    const double tagId = tag ? tag->objectId() : qQNaN();
    if (std::isnan(tagId))
        return; // such a tag is found by the record itself, never through the index
    tell([&](Inbox &inbox) {
        if (!inbox.tags)
            inbox.changes.push_back({photo.weak_from_this(), &photo, keyOf(photo), tagId, Change::Tagged});
    });
}

PhotoSearchIndex::Key PhotoSearchIndex::keyOf(const Photo &photo)
{
    const double identifier = photo.objectId();
    return {photo.dateNumber(), std::isnan(identifier) ? -std::numeric_limits<double>::infinity() : identifier};
}

bool PhotoSearchIndex::before(const Entry &a, const Entry &b)
{
    if (a.date != b.date)
        return a.date < b.date;
    if (a.identifier != b.identifier)
        return a.identifier < b.identifier;
    return a.slot < b.slot;
}

void PhotoSearchIndex::listen()
{
    if (!m_inbox)
        m_inbox = std::make_shared<Inbox>();
    if (!m_inbox->listening) {
        m_inbox->listening = true;
        s_inboxes.push_back(m_inbox.get());
        s_listening.fetch_add(1, std::memory_order_release);
    }
}

void PhotoSearchIndex::update(const PhotoSet &photos)
{
    std::vector<Change> changes;
    bool everything = false, tags = false;
    {
        // From here on every change is told to this index, also those made while it builds.
        std::lock_guard lock(s_lock);
        listen();
        changes.swap(m_inbox->changes);
        everything = std::exchange(m_inbox->everything, false);
        tags = std::exchange(m_inbox->tags, false);
    }
    if (tags) {
        // The people's lists are made again on the next search by people.
        m_tagListsBuilt = false;
        m_tagPositions.clear();
    }
    if (!m_built || everything || m_source != &photos || !follow(photos, changes)) {
        rebuild(photos);
        m_source = &photos;
        m_built = true;
    }
}

void PhotoSearchIndex::rebuild(const PhotoSet &photos)
{
    const auto count = quint32(photos.count());
    // Room for the photos that join later; a list the grid may still read keeps the old records.
    m_records = std::make_shared<RecordSlots>(count + std::max<quint32>(count / 8, 1024));
    m_entries = std::vector<Entry>();
    m_entries.reserve(count);
    for (const PhotoPtr &photo : photos) {
        if (!photo || photo->trash())
            continue;
        const Key key = keyOf(*photo);
        m_entries.push_back({key.date, key.identifier, m_records->append(photo)});
    }
    std::sort(m_entries.begin(), m_entries.end(), before);
    m_departed = 0;
    m_slotsInOrder.reset();
    m_tagListsBuilt = false;
    m_tagPositions.clear();
}

bool PhotoSearchIndex::follow(const PhotoSet &photos, const std::vector<Change> &changes)
{
    // Each photo once, with every key under which the index may hold it.
    struct Told
    {
        std::weak_ptr<const Photo> photo;
        const Photo *address;
        std::vector<Key> keys;
        bool moving = false, joinedOrLeft = false;
        qsizetype joinedAt = 0;
        std::vector<double> tagIds;
    };
    std::vector<Told> told;
    // By the photo itself: a photo gone may leave its address to a new one.
    std::map<std::weak_ptr<const Photo>, std::size_t, std::owner_less<>> byPhoto;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const Change &change = changes[i];
        if (sharedByNobody(change.photo))
            continue; // in no index, and it tells again once it joins the library
        const auto [at, added] = byPhoto.try_emplace(change.photo, told.size());
        if (added)
            told.push_back({change.photo, change.address, {}, false, false, 0, {}});
        Told &photo = told[at->second];
        switch (change.kind) {
        case Change::Moving:
            photo.moving = true;
            photo.keys.push_back(change.key);
            break;
        case Change::JoinedOrLeft:
            photo.joinedOrLeft = true;
            photo.joinedAt = qsizetype(i);
            photo.keys.push_back(change.key);
            break;
        case Change::Tagged:
            if (std::find(photo.tagIds.cbegin(), photo.tagIds.cend(), change.tagId) == photo.tagIds.cend())
                photo.tagIds.push_back(change.tagId);
            break;
        }
    }
    std::vector<Moved> moved;
    for (Told &photo : told) {
        if (!photo.moving && !photo.joinedOrLeft)
            continue;
        std::shared_ptr<const Photo> record = photo.photo.lock();
        if (record)
            photo.keys.push_back(keyOf(*record));
        const std::optional<PhotoSet::value_type> member
            = record ? photos.member(std::const_pointer_cast<Photo>(record)) : std::nullopt;
        const bool indexed = member && member->get() == record.get() && !record->trash();
        std::optional<Position> from = find(photo.address, photo.keys);
        if (!from && indexed && !photo.joinedOrLeft) {
            // A photo of the library not found where it said it was: look for it everywhere.
            for (Position position = 0; position < count() && !from; ++position)
                if (m_records->at(m_entries[position].slot).get() == photo.address)
                    from = position;
        }
        if (!from && !indexed)
            continue;
        const quint32 slot = from && !photo.joinedOrLeft ? m_entries[*from].slot : NewSlot;
        moved.push_back({from, indexed ? record : nullptr, slot, photo.joinedAt});
    }
    if (!moved.empty() && !relocate(moved))
        return false;
    if (!m_tagListsBuilt)
        return true;
    // Photos that stay where they are: only whom they show changed.
    for (const Told &photo : told) {
        if (photo.tagIds.empty() || photo.moving || photo.joinedOrLeft)
            continue;
        const std::shared_ptr<const Photo> record = photo.photo.lock();
        if (!record)
            continue;
        if (const std::optional<Position> position = find(photo.address, {keyOf(*record)}))
            for (const double tagId : photo.tagIds)
                followTag(*position, *record, tagId);
    }
    return true;
}

std::optional<PhotoSearchIndex::Position> PhotoSearchIndex::find(const Photo *photo, const std::vector<Key> &keys) const
{
    const auto byKey = [](const Entry &entry, const Key &key) {
        return entry.date != key.date ? entry.date < key.date : entry.identifier < key.identifier;
    };
    for (const Key &key : keys) {
        for (auto it = std::lower_bound(m_entries.cbegin(), m_entries.cend(), key, byKey);
             it != m_entries.cend() && it->date == key.date && it->identifier == key.identifier; ++it)
            if (m_records->at(it->slot).get() == photo)
                return Position(it - m_entries.cbegin());
    }
    return std::nullopt;
}

bool PhotoSearchIndex::relocate(const std::vector<Moved> &moved)
{
    // Photos that leave their place keep their record in m_records until the next rebuild: too many of them,
    // or no room for new places, and the rebuild comes now.
    std::vector<const Moved *> newcomers;
    quint32 departing = 0;
    for (const Moved &photo : moved) {
        if (photo.photo && photo.slot == NewSlot)
            newcomers.push_back(&photo);
        if (photo.from && (!photo.photo || photo.slot == NewSlot))
            ++departing;
    }
    if (m_records->size() + newcomers.size() > m_records->capacity()
        || m_departed + departing > std::max<quint32>(count() / 8, 1024))
        return false;
    m_departed += departing;
    std::stable_sort(newcomers.begin(), newcomers.end(),
                     [](const Moved *a, const Moved *b) { return a->joinedAt < b->joinedAt; });
    std::vector<quint32> places(moved.size(), NewSlot);
    for (const Moved *photo : newcomers)
        places[std::size_t(photo - moved.data())] = m_records->append(std::const_pointer_cast<Photo>(photo->photo));

    std::vector<Position> removed;
    std::vector<std::pair<Entry, const Photo *>> added;
    for (std::size_t i = 0; i < moved.size(); ++i) {
        if (moved[i].from)
            removed.push_back(*moved[i].from);
        if (const Photo *photo = moved[i].photo.get()) {
            const Key key = keyOf(*photo);
            added.push_back({{key.date, key.identifier, moved[i].slot == NewSlot ? places[i] : moved[i].slot}, photo});
        }
    }
    std::sort(removed.begin(), removed.end());
    std::sort(added.begin(), added.end(), [](const auto &a, const auto &b) { return before(a.first, b.first); });

    // The stretch [low, high) of the old entries that changes; what follows it moves by the difference in count.
    Position low = count(), high = 0;
    if (!removed.empty()) {
        low = removed.front();
        high = removed.back() + 1;
    }
    if (!added.empty()) {
        low = std::min(low,
                       Position(std::lower_bound(m_entries.cbegin(), m_entries.cend(), added.front().first, before)
                                - m_entries.cbegin()));
        high = std::max(high,
                        Position(std::upper_bound(m_entries.cbegin(), m_entries.cend(), added.back().first, before)
                                 - m_entries.cbegin()));
    }
    std::vector<Entry> middle;
    middle.reserve(high - low + added.size());
    std::vector<Position> newPositionOf(high - low, Gone); // of the stretch's old entries
    std::vector<Position> addedAt;
    addedAt.reserve(added.size());
    auto gone = removed.cbegin();
    auto next = added.cbegin();
    for (Position old = low; old < high; ++old) {
        while (next != added.cend() && before(next->first, m_entries[old])) {
            addedAt.push_back(low + Position(middle.size()));
            middle.push_back((next++)->first);
        }
        if (gone != removed.cend() && *gone == old) {
            ++gone;
            continue;
        }
        newPositionOf[old - low] = low + Position(middle.size());
        middle.push_back(m_entries[old]);
    }
    for (; next != added.cend(); ++next) {
        addedAt.push_back(low + Position(middle.size()));
        middle.push_back(next->first);
    }
    const auto shift = qint64(middle.size()) - qint64(high - low);
    if (shift > 0) {
        m_entries.resize(m_entries.size() + std::size_t(shift));
        std::move_backward(m_entries.begin() + high, m_entries.end() - shift, m_entries.end());
    } else if (shift < 0) {
        std::move(m_entries.begin() + high, m_entries.end(), m_entries.begin() + high + shift);
        m_entries.resize(m_entries.size() - std::size_t(-shift));
    }
    std::copy(middle.cbegin(), middle.cend(), m_entries.begin() + low);
    m_slotsInOrder.reset();

    if (!m_tagListsBuilt)
        return true;
    for (Positions &positions : m_tagPositions) {
        const auto first = std::lower_bound(positions.begin(), positions.end(), low);
        // When the count stays, the positions from the stretch's end on stay as they are.
        const auto last = shift == 0 ? std::lower_bound(first, positions.end(), high) : positions.end();
        auto write = first;
        for (auto read = first; read != last; ++read) {
            const Position to = *read < high ? newPositionOf[*read - low] : Position(qint64(*read) + shift);
            if (to != Gone)
                *write++ = to;
        }
        positions.erase(write, last);
    }
    for (std::size_t i = 0; i < added.size(); ++i)
        putInTagLists(addedAt[i], *added[i].second);
    return true;
}

void PhotoSearchIndex::putInTagLists(Position position, const Photo &photo)
{
    for (const auto &tag : photo.tags()) {
        const double identifier = tag ? tag->objectId() : qQNaN();
        if (std::isnan(identifier))
            continue;
        Positions &positions = m_tagPositions[identifier];
        const auto at = std::lower_bound(positions.begin(), positions.end(), position);
        if (at == positions.end() || *at != position)
            positions.insert(at, position);
    }
}

void PhotoSearchIndex::followTag(Position position, const Photo &photo, double tagId)
{
    const bool shows = carries(photo, tagId);
    auto found = m_tagPositions.find(tagId);
    if (found == m_tagPositions.end()) {
        if (!shows)
            return;
        found = m_tagPositions.insert(tagId, {});
    }
    Positions &positions = *found;
    const auto at = std::lower_bound(positions.begin(), positions.end(), position);
    const bool listed = at != positions.end() && *at == position;
    if (shows && !listed)
        positions.insert(at, position);
    else if (!shows && listed)
        positions.erase(at);
}

bool PhotoSearchIndex::sameDateAndIdentifier(Position a, Position b) const
{
    return m_entries[a].date == m_entries[b].date && m_entries[a].identifier == m_entries[b].identifier;
}

std::shared_ptr<const PhotoSearchIndex::Positions> PhotoSearchIndex::slotsInOrder() const
{
    if (!m_slotsInOrder) {
        auto places = std::make_shared<Positions>(m_entries.size());
        std::transform(m_entries.cbegin(), m_entries.cend(), places->begin(), [](const Entry &e) { return e.slot; });
        m_slotsInOrder = std::move(places);
    }
    return m_slotsInOrder;
}

ItemList PhotoSearchIndex::recordsIn(Range range) const
{
    if (range.first == 0 && range.second == count())
        return ItemList::atPositions(m_records, slotsInOrder());
    Positions places(range.second - range.first);
    std::transform(m_entries.cbegin() + range.first, m_entries.cbegin() + range.second, places.begin(),
                   [](const Entry &e) { return e.slot; });
    return ItemList::atPositions(m_records, std::move(places));
}

ItemList PhotoSearchIndex::recordsAt(Positions positions) const
{
    for (Position &position : positions)
        position = m_entries[position].slot;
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
        // ahead early, so that their reading overlaps (their places first, then the records).
        constexpr Position Ahead = 8;
        for (Position position = 0; position < count(); ++position) {
            if (position + 2 * Ahead < count())
                __builtin_prefetch(&m_records->at(m_entries[position + 2 * Ahead].slot));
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
