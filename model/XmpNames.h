#pragma once

#include <XmpPeople.h>

#include <QString>
#include <QStringList>

#include <memory>

class Metadata;
class Photo;

// The names, rating and place that other organisers wrote for a picture: in the picture itself and in a sidecar
// beside it ("NAME.EXT.xmp" or "NAME.xmp"). A sidecar comes before the picture, the longer name before the
// shorter. Reading never changes a file.
class XmpNames
{
public:
    // The sidecars that exist beside the picture, in the order they are read.
    static QStringList sidecarsOf(const QString &picture);
    // The sidecar Corvane writes for the picture: the existing one, else "NAME.EXT.xmp".
    static QString sidecarToWrite(const QString &picture);

    // Everything the picture and its sidecars say; each problem names its source ("IMG_1.xmp: XMP that cannot be
    // read"). `metadata` gives the picture's stored size and orientation.
    static platform::XmpPeople read(const QString &picture, const Metadata &metadata);

    // The position the files name becomes the picture's where its EXIF names none (nor a damaged one).
    static void addPosition(Metadata &metadata, const platform::XmpPeople &people);

    // Writes the photo's named faces, its rating and its place into the sidecar of its picture (sidecarToWrite),
    // merged into what the sidecar holds. The picture file itself is never touched. Answers the sidecar's path;
    // empty with `error` set on failure.
    static QString exportSidecar(const std::shared_ptr<Photo> &photo, const QString &picture, QString *error);

    // Corvane's rating (0 to 3) for XMP's (1 to 5; 0, no rating; negative, rejected: none either), and back:
    // 1 and 2 stars are 1, 3 and 4 are 2, 5 is 3; Corvane's 1, 2 and 3 are written as 1, 3 and 5.
    static int ratingForXmp(double xmpRating);
    static int xmpRatingFor(int rating);
};
