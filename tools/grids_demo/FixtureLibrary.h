#pragma once

#include <Box.h>
#include <Photo.h>
#include <Tag.h>

#include <QList>
#include <QString>

// A small library on disk for looking at the grids: pictures made with Qt carrying EXIF dates in three
// events, all four rotations, faces tagged, untagged and trashed, one photo whose file is gone and one
// picture that does not decode.
struct FixtureLibrary
{
    QList<PhotoPtr> photos;
    QList<BoxPtr> untaggedBoxes;
    QList<TagPtr> tags;
    PhotoPtr missing;

    // Builds it in `folder` (the library package and the picture files).
    static FixtureLibrary build(const QString &folder);
};
