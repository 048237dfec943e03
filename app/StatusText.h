#pragma once

#include <QString>

// The status line under the main window's grids: how many photos and tags the grids show of the library's,
// and how many faces wait for a name, for example "5 of 20 photos, 2 unidentified faces, 3 tags".
class StatusText
{
public:
    struct Counts
    {
        int shownPhotos = 0;
        int libraryPhotos = 0;
        bool importing = false; // while photos arrive the line counts the library's
        int untaggedFaces = 0;
        int shownTags = 0;
        int libraryTags = 0;
    };

    static QString text(const Counts &counts);
};
