#pragma once

#include <ObjectManager.h>

// The smart-slideshow archive is read in the layout of the library archive that was read before it:
// libraries older than ARCHIVE_VERSION_2 kept whole records and date objects in their archives. A library
// that was never read from disk (version 0) is new, and so is everything saved beside it.
inline bool smartArchiveUsesOlderLayout()
{
    const int version = ObjectManager::sharedManager().archiveVersion();
    return version > 0 && version < ARCHIVE_VERSION_2;
}
