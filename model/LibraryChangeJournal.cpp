#include "LibraryChangeJournal.h"

#include "ObjectManager.h"

LibraryChangeJournal::LibraryChangeJournal(ObjectManager &library)
    : m_library(&library)
{
    library.attachJournal(this);
}

LibraryChangeJournal::~LibraryChangeJournal()
{
    ObjectManager *library = nullptr;
    {
        std::lock_guard lock(m_lock);
        library = std::exchange(m_library, nullptr);
    }
    if (library)
        library->detachJournal(this);
}

bool LibraryChangeJournal::everything() const
{
    std::lock_guard lock(m_lock);
    return m_everything;
}

QList<BoxPtr> LibraryChangeJournal::renamedBoxes() const
{
    std::lock_guard lock(m_lock);
    return m_renamed;
}

QList<TagPtr> LibraryChangeJournal::retaggedTags() const
{
    std::lock_guard lock(m_lock);
    return m_tags;
}

void LibraryChangeJournal::clear()
{
    std::lock_guard lock(m_lock);
    m_everything = m_library == nullptr;
    forget();
}

void LibraryChangeJournal::noteRenamedBox(const BoxPtr &box, std::initializer_list<TagPtr> tags)
{
    std::lock_guard lock(m_lock);
    // After a change of everything the single boxes say nothing more: a bulk change stores none of them.
    if (m_everything || !box)
        return;
    if (!m_seen.contains(box.get())) {
        m_seen.insert(box.get());
        m_renamed.append(box);
    }
    for (const TagPtr &tag : tags) {
        if (tag && !m_seen.contains(tag.get())) {
            m_seen.insert(tag.get());
            m_tags.append(tag);
        }
    }
}

void LibraryChangeJournal::noteEverything()
{
    std::lock_guard lock(m_lock);
    m_everything = true;
    forget();
}

void LibraryChangeJournal::libraryGone()
{
    std::lock_guard lock(m_lock);
    m_library = nullptr;
    m_everything = true;
    forget();
}

bool LibraryChangeJournal::attached() const
{
    std::lock_guard lock(m_lock);
    return m_library != nullptr;
}

void LibraryChangeJournal::forget()
{
    m_renamed.clear();
    m_tags.clear();
    m_seen.clear();
}
