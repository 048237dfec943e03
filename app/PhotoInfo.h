#pragma once

#include <Photo.h>

#include <QList>
#include <QString>

class Metadata;

// What the Photo Info panel says about one photo: its file, the picture's pixel size, when it was taken and where
// that date came from, the camera, lens and exposure and the place where the file has them, the people and tags
// given to it and its rating. Each row is a label and its value, in the order they show.
class PhotoInfo
{
public:
    struct Row
    {
        QString label;
        QString value;
        bool operator==(const Row &) const = default;
    };

    // The most characters a value shows; a longer one (a damaged file's megabyte of camera name) is cut with "…".
    // Line breaks and other control characters in a value show as blanks, so that no value reads as rows of its own.
    static constexpr qsizetype MaxValueLength = 300;

    static QList<Row> rowsForPhoto(Photo &photo);
    // The panel's text for what is selected: the photo's rows as "label: value" lines, or what to do instead.
    static QString textForSelection(const QList<PhotoPtr> &photos);

    // Parts of the rows, on their own because they read the picture's metadata in their own ways.
    static QString camera(const QVariantMap &tiff);
    static QString exposure(const QVariantMap &exif);
    // "48.85667° N, 2.35222° E"; empty when the picture carries no position, and a word that it cannot be read
    // when its position data is damaged or incomplete.
    static QString place(const Metadata &metadata);
};
