/*
 * Keeps records in pages of 16384 slots indexed by identifier, with a hash for identifiers the
 * pages do not reach. An insertion first lets reachPlace() extend the pages, then uses the slot or
 * the hash; value() and remove() choose between the two through placeOf(). An identifier within
 * reach must therefore never stay in the hash, and m_placed must match the filled slots, because
 * it decides how far the pages may grow.
 */
#include "RecordMap.h"

#include "Parallel.h"
#include "RecordIdentifierTable.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numeric>

namespace {

// The identifier as an index, when it is a whole number that has one.
bool wholeIndex(double identifier, size_t &index)
{
    // The bound keeps the cast defined and turns NaN away. For 2.5 the index is set to 2 although
    // the answer is false, so callers may use it only after true.
    if (!(identifier >= 0 && identifier < 9.0e18))
        return false;
    index = size_t(identifier);
    return double(index) == identifier;
}

} // namespace

RecordMap RecordMap::filledFrom(const RecordIdentifierTable &table)
{
    RecordMap map;
    const size_t places = table.placeCount();
    // Rounded up, so 16385 places take two pages; the last page still has full size, its slots
    // past the places staying null.
    const size_t pages = (places + kPageSize - 1) >> kPageBits;
    map.m_pages.resize(pages);
    // Each page is made and filled by one thread, its fresh memory touched there; the records' counts taken
    // there too are most of the work (a cache miss each).
    const size_t shares = places >= (size_t(1) << 16) ? std::min(pages, platform::parallelShares()) : 1;
    // Each share counts its own records, so the threads need no common counter; the sums are added
    // once all shares are done.
    std::vector<size_t> placed(shares, 0);
    std::atomic<bool> shortage {false};
    platform::runShares(shares, [&](size_t share) {
        for (size_t p = pages * share / shares; p < pages * (share + 1) / shares; ++p) {
            const size_t from = p << kPageBits;
            const size_t to = std::min(from + kPageSize, places);
            Page page;
            for (size_t i = from; i < to; ++i) {
                RecordPtr record = table.objectInPlace(i);
                if (!record)
                    continue;
                if (!page) {
                    try {
                        page = std::make_unique<RecordPtr[]>(kPageSize);
                    } catch (const std::bad_alloc &) {
                        shortage = true; // reported on the calling thread
                        return;
                    }
                }
                page[i - from] = std::move(record);
                ++placed[share];
            }
            map.m_pages[p] = std::move(page);
        }
    });
    if (shortage)
        throw std::bad_alloc();
    map.m_placed = std::accumulate(placed.begin(), placed.end(), size_t(0));
    // These come after m_placed is set, because insert() weighs an identifier against the number
    // of records held when deciding whether to extend the pages.
    table.forEachElsewhere([&](double identifier, const RecordPtr &record) { map.insert(identifier, record); });
    return map;
}

bool RecordMap::placeOf(double identifier, size_t &place) const
{
    // True says only that the page's index exists; the page itself may still be null, which
    // callers have to check.
    return wholeIndex(identifier, place) && (place >> kPageBits) < m_pages.size();
}

bool RecordMap::reachPlace(double identifier)
{
    size_t place;
    if (!wholeIndex(identifier, place))
        return false;
    const size_t reach = m_pages.size() << kPageBits;
    if (place < reach)
        return true;
    // An empty map takes places below 2 * 1 + 16384 = 16386, so 16385 gets a second page while
    // 16386 goes to the hash. This keeps one huge identifier from making the page list huge.
    if (place >= 2 * (m_placed + size_t(m_elsewhere.size()) + 1) + kPageSize)
        return false;
    const size_t pages = (place >> kPageBits) + 1;
    // Whole identifiers kept in the hash until now may come within reach. Their pages are made first, so that a
    // shortage of memory leaves the map as it was.
    std::vector<std::pair<size_t, Page>> made;
    const auto comesInReach = [&](double key, size_t &moved) {
        return wholeIndex(key, moved) && moved >= reach && (moved >> kPageBits) < pages;
    };
    for (auto it = m_elsewhere.cbegin(); it != m_elsewhere.cend(); ++it) {
        size_t moved;
        if (comesInReach(it.key(), moved) && std::none_of(made.begin(), made.end(), [&](const auto &page) {
                return page.first == moved >> kPageBits;
            }))
            made.emplace_back(moved >> kPageBits, std::make_unique<RecordPtr[]>(kPageSize));
    }
    m_pages.resize(pages);
    for (auto &[index, page] : made)
        m_pages[index] = std::move(page);
    // Records now within reach have to leave the hash, since value() would look for them only in
    // the pages. Each one moved adds to m_placed and leaves the hash, so the total held stays the
    // same.
    for (auto it = m_elsewhere.begin(); it != m_elsewhere.end();) {
        size_t moved;
        if (comesInReach(it.key(), moved)) {
            m_pages[moved >> kPageBits][moved & (kPageSize - 1)] = std::move(it.value());
            ++m_placed;
            it = m_elsewhere.erase(it);
        } else {
            ++it;
        }
    }
    return true;
}

RecordPtr RecordMap::value(double identifier) const
{
    size_t place;
    if (!placeOf(identifier, place))
        return m_elsewhere.value(identifier);
    const Page &page = m_pages[place >> kPageBits];
    return page ? page[place & (kPageSize - 1)] : nullptr;
}

void RecordMap::insert(double identifier, const RecordPtr &record)
{
    // A null record is never stored: an empty slot means no record, so entering null amounts to
    // removal.
    if (!record) {
        remove(identifier);
        return;
    }
    size_t place;
    if (!reachPlace(identifier) || !placeOf(identifier, place)) {
        m_elsewhere.insert(identifier, record);
        return;
    }
    Page &page = m_pages[place >> kPageBits];
    if (!page)
        page = std::make_unique<RecordPtr[]>(kPageSize);
    RecordPtr &slot = page[place & (kPageSize - 1)];
    // Counted before the assignment, while the slot still shows whether it was empty; replacing a
    // record leaves the count alone.
    m_placed += !slot;
    slot = record;
}

void RecordMap::remove(double identifier)
{
    size_t place;
    if (!placeOf(identifier, place)) {
        m_elsewhere.remove(identifier);
        return;
    }
    // The page is kept even when its last record goes, so the reach never shrinks here.
    if (const Page &page = m_pages[place >> kPageBits]) {
        RecordPtr &slot = page[place & (kPageSize - 1)];
        m_placed -= bool(slot);
        slot.reset();
    }
}

void RecordMap::swap(RecordMap &other) noexcept
{
    m_pages.swap(other.m_pages);
    std::swap(m_placed, other.m_placed);
    m_elsewhere.swap(other.m_elsewhere);
}

double RecordMap::largestIdentifier() const
{
    double largest = -1;
    // Goes down from the last page and stops at the first record met, so slot 3 of page 1 gives
    // 16384 + 3 = 16387. The hash is searched in full afterwards, as its keys have no order and
    // may be larger.
    for (size_t p = m_pages.size(); p-- > 0 && largest < 0;)
        if (const Page &page = m_pages[p])
            for (size_t i = kPageSize; i-- > 0;)
                if (page[i]) {
                    largest = double((p << kPageBits) + i);
                    break;
                }
    for (auto it = m_elsewhere.cbegin(); it != m_elsewhere.cend(); ++it)
        if (std::isfinite(it.key()))
            largest = std::max(largest, it.key());
    return largest;
}
