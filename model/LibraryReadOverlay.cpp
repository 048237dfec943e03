/*
 * Turns journal entries into one accumulated change, which apply() later lays over the lists read
 * from the library file. decode() unpacks entries in parallel but folds them one by one in order,
 * because a later entry overrides an earlier one. Folding must be finished before apply() is
 * called.
 */
#include "LibraryReadOverlay.h"

#include "LibraryChangeSet.h"
#include "Parallel.h"

#include <algorithm>
#include <vector>

qsizetype LibraryReadOverlay::decode()
{
    if (m_decoded)
        return 0;
    m_decoded = true;
    // Entries are read on several threads, a batch at a time, and folded in their order; a batch bounds what
    // is held decoded at once.
    constexpr qsizetype kBatch = 256;
    qsizetype taken = 0;
    std::vector<std::shared_ptr<LibraryChangeSet>> decoded;
    for (qsizetype first = 0; first < m_entries.size(); first += kBatch) {
        const qsizetype count = std::min(kBatch, m_entries.size() - first);
        decoded.assign(size_t(count), nullptr);
        platform::runPieces(size_t(count), [&](size_t piece, size_t) {
            // Each piece writes only its own slot, sized beforehand, so no lock is needed.
            decoded[piece] = LibraryChangeSet::fromArchived(m_entries[first + qsizetype(piece)]);
        });
        for (const auto &changes : decoded) {
            if (!changes) {
                qWarning("Corvane: a change of the library's journal could not be read; the changes after it are left out");
                // What was folded so far stays. With 300 entries and index 260 unreadable, 260 are
                // taken and the last 39 are never folded.
                m_entries.clear();
                return taken;
            }
            fold(*changes);
            ++taken;
        }
    }
    m_entries.clear();
    return taken;
}

void LibraryReadOverlay::fold(const LibraryChangeSet &changes)
{
    m_decoded = true;
    for (const RecordPtr &record : changes.readRecords)
        m_records.insert(record->objectId(), record);
    const auto members = [this](List list, const QList<double> &joined, const QList<double> &left) {
        for (double id : joined) {
            // An id that left and joins again is appended to m_added a second time; apply() skips
            // the repeat through its replaced set.
            m_removed[list].remove(id);
            if (!m_members[list].contains(id)) {
                m_members[list].insert(id);
                m_added[list].append(id);
            }
        }
        // Runs after the joins, so an id in both lists of one entry ends up removed.
        for (double id : left) {
            m_members[list].remove(id);
            m_removed[list].insert(id);
        }
    };
    members(Photos, changes.photos, changes.photosRemoved);
    members(Boxes, changes.boxes, changes.boxesRemoved);
    if (changes.tagOrder)
        m_order[Tags] = changes.tagOrder;
    if (changes.groupOrder)
        m_order[Groups] = changes.groupOrder;
    if (changes.eventOrder)
        m_order[Events] = changes.eventOrder;
    if (changes.trashOrder)
        m_order[Trash] = changes.trashOrder;
    // The count never goes down across entries, while the event colour is simply the latest.
    m_objectCount = std::max(m_objectCount.value_or(0.0), changes.objectCount);
    m_eventColor = changes.eventColor;
    if (changes.slideshows)
        m_slideshows = changes.slideshows;
}
