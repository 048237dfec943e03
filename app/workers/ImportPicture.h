#pragma once

#include <Photo.h>

#include <XmpPeople.h>

#include <QList>

namespace platform {
class ImageSource;
}

// What the import makes of a new photo's picture, from one decode of it: the thumbnail, the working image its
// face detection will scan (kept in WorkingImageCache), and the face pictures of the faces other organisers
// named in it (written ahead under identifiers the boxes take when they are made). The decode is as large as the
// largest of these needs, at a reduced scale of the JPEG decoder's own. Any thread.
class ImportPicture
{
public:
    struct Made
    {
        bool decoded = false;
        // One identifier per region of the people read (0 for a region that is no face): the box made for the
        // region takes it, and its face picture is written under it.
        QList<double> regionBoxIds;
    };

    // `makesThumbnail`: the thumbnail is made too (the import's picture services are installed).
    static Made make(const platform::ImageSource &source, const PhotoPtr &photo, const platform::XmpPeople &people,
                     bool makesThumbnail);
    // Removes the face pictures make wrote for boxes that were not made (`made`: the identifiers boxes took).
    static void discardUnusedFaces(const PhotoPtr &photo, const QList<double> &regionBoxIds, const QList<double> &made);
    // Removes everything make wrote and kept, for a photo that does not enter the library (its thumbnail goes
    // with the photo's own files).
    static void discard(const PhotoPtr &photo, const QList<double> &regionBoxIds);
};
