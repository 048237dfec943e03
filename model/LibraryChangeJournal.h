#pragma once

#include "Box.h"
#include "Tag.h"

#include <QList>
#include <QSet>

#include <mutex>

class ObjectManager;

// One reader's record of what the library changed since the reader last caught up: the boxes whose tag
// changed (named, renamed or unnamed, by undo and redo as well) and whether anything else changed too.
// A view that follows the library piece by piece reads it on a change notice instead of listing the whole
// library again; once everything() is set only a full reload brings it up to date. A new journal starts
// with everything() set, as its reader has seen nothing yet. It is attached to the library while both live.
class LibraryChangeJournal
{
public:
    explicit LibraryChangeJournal(ObjectManager &library);
    ~LibraryChangeJournal();
    LibraryChangeJournal(const LibraryChangeJournal &) = delete;
    LibraryChangeJournal &operator=(const LibraryChangeJournal &) = delete;

    bool everything() const;
    // Each box once, in the order of its first change since the last clear; empty once everything() is set.
    QList<BoxPtr> renamedBoxes() const;
    // The tags that gained or lost those boxes, each once; empty once everything() is set.
    QList<TagPtr> retaggedTags() const;
    // Forgets what was read: the reader has caught up.
    void clear();

    // Called by the library as it changes.
    void noteRenamedBox(const BoxPtr &box, std::initializer_list<TagPtr> tags);
    void noteEverything();
    // The library goes away: from now on the journal knows nothing and answers everything().
    void libraryGone();
    // False once the library it was attached to went away.
    bool attached() const;

private:
    void forget();

    ObjectManager *m_library;
    mutable std::mutex m_lock;
    bool m_everything = true;
    QList<BoxPtr> m_renamed;
    QList<TagPtr> m_tags;
    QSet<const void *> m_seen;
};
