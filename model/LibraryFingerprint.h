#pragma once

#include <QtGlobal>

class LibrarySnapshot;
class ObjectManager;

// A digest of everything the library archive keeps that the user can change: photos (rating, rotation,
// caption, trash, modification date), faces (rectangle, tag, trash), tags (name, details, faces), groups,
// events and the trash. Two equal digests mean nothing worth saving changed. Used at every save to find
// changes that were written straight into a record (a face box moved, a rating set) and were never
// announced; it costs one pass over the records, which the save makes once, on its worker.
class LibraryFingerprint
{
public:
    static quint64 compute(const ObjectManager &library);
    // The same digest of a snapshot, on any thread: equal to the library's at the moment it was taken.
    static quint64 compute(const LibrarySnapshot &snapshot);
};
