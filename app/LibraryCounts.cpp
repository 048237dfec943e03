#include "LibraryCounts.h"

#include <ObjectManager.h>

LibraryCounts::LibraryCounts() = default;

LibraryCounts::Counts LibraryCounts::current()
{
    ObjectManager &library = ObjectManager::sharedManager();
    // A library opened again (a damaged one leaves a fresh manager) is followed from its start.
    if (m_library != &library) {
        m_journal = std::make_unique<LibraryChangeJournal>(library); // has seen nothing: everything() is set
        m_library = &library;
    }
    if (m_journal->everything() || !m_journal->renamedBoxes().isEmpty()) {
        m_journal->clear();
        m_counts = count(library);
    }
    return m_counts;
}

LibraryCounts::Counts LibraryCounts::count(const ObjectManager &library)
{
    Counts counts;
    for (const PhotoPtr &photo : library.photos())
        if (!photo->trash())
            ++counts.photos;
    for (const BoxPtr &box : library.boxes())
        if (!box->isTagged() && !box->trash() && !box->imageBeingCreated())
            ++counts.untaggedFaces;
    return counts;
}
