#pragma once

#include "Photo.h"

#include <XmpPeople.h>

#include <QStringList>

// Puts the names other organisers wrote for a picture on its photo: each named face region becomes a face box of
// that person, or names the face already found there; the rating comes along. Main thread.
//
// A name finds its tag as the new-tag sheet would: a tag of exactly that name takes the face; without one a new
// tag is made, also when tags with similar names exist (those are said in the notes: the person may merge them,
// nothing is merged for them). Where several tags have exactly that name the face waits unnamed, and naming it
// offers the choice between them. A face already named differently in the library keeps its name.
class NamesFromFiles
{
public:
    struct Result
    {
        int facesNamed = 0;
        int tagsMade = 0;
        bool rated = false;
        // Sentence fragments for the import's report.
        QStringList notes;
    };

    // `replaceRating`: the file's rating replaces the photo's (at import); otherwise only a photo without a
    // rating takes it.
    // `regionBoxIds`, when given, holds an identifier for each region: a box made for a region takes its
    // identifier (the import cuts the face pictures of new photos ahead, under those identifiers).
    static Result apply(const PhotoPtr &photo, const platform::XmpPeople &people, bool replaceRating,
                        const QList<double> &regionBoxIds = {});
};
