#pragma once

#include <LibraryChangeJournal.h>

#include <memory>

class ObjectManager;

// The counts of the status line and of the faces waiting for a name, kept between changes of the library: a
// library of a million photos holds millions of faces, and counting them at every refresh of the status line
// would hold the window each time. Any change that could move a count (told to the journal) has them counted
// again on the next request. Main thread, except that the thread that read the library may make the object
// and ask for the first count while the library is still its own.
class LibraryCounts
{
public:
    struct Counts
    {
        int photos = 0; // photos not in the trash
        int untaggedFaces = 0; // faces waiting for a name
    };

    LibraryCounts();

    // The counts of the shared library as it stands.
    Counts current();
    static Counts count(const ObjectManager &library);

private:
    ObjectManager *m_library = nullptr;
    std::unique_ptr<LibraryChangeJournal> m_journal;
    Counts m_counts;
};
