#pragma once

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace Exiv2 {
class XmpData;
}

namespace platform {

// What the XMP other organisers write says of the people in a picture, its rating and its place: the face
// regions in both common forms (the Metadata Working Group's "mwg-rs:Regions" and "MP:RegionInfo"), "xmp:Rating"
// and the "exif:GPS..." properties. Everything is bounded: a value that cannot be trusted is left out and said
// in `problems`, never guessed at.
class XmpPeople
{
public:
    // One named region, in unit coordinates of the picture as shown (its orientation applied), origin top-left,
    // y down, kept within the picture.
    struct Region
    {
        QString name;
        QRectF area;
        // A face, not a pet, a focus area or another kind of region.
        bool isFace = true;
    };

    QList<Region> regions;
    // "xmp:Rating" as written, -1 to 5; a negative one is the rejected mark.
    std::optional<double> rating;
    // A "{GPS}" dictionary ("Latitude", "LatitudeRef", "Longitude", "LongitudeRef" and "Altitude",
    // "AltitudeRef" when written) of the position the XMP names; empty when it names none.
    QVariantMap gps;
    // What was left out, and why, one sentence fragment each ("a region outside the picture").
    QStringList problems;

    bool isEmpty() const { return regions.isEmpty() && !rating && gps.isEmpty(); }

    // The most regions read from one packet, the longest name and the largest packet or sidecar.
    static constexpr int MostRegions = 200;
    static constexpr int LongestName = 256;
    static constexpr qint64 LargestPacket = 8 * 1024 * 1024;

    // Reads an XMP packet (a sidecar's text or the packet embedded in a picture). `storedSize` is the picture's
    // size as its pixels are stored and `orientation` its EXIF orientation (1 to 8): regions are measured on the
    // stored pixels, so they are turned to the picture as shown.
    static XmpPeople fromPacket(const QByteArray &packet, const QSize &storedSize, int orientation);

    // The XMP packet embedded in a picture file; empty when it has none or cannot be read (`problem` then says
    // why when the file is no picture Exiv2 reads).
    static QByteArray packetOfPicture(const QString &path, QString *problem = nullptr);

    // The "{GPS}" dictionary of the position that decoded XMP names; empty when it names no whole one.
    static QVariantMap gpsOfXmpData(const Exiv2::XmpData &xmp);

    // Writes the regions (named faces), the rating (XMP's scale; none leaves the sidecar's as it is) and the
    // position into the XMP sidecar at `path`, made when missing. An existing sidecar keeps every other property,
    // and its regions that are no face or cover no face written here; one that cannot be read is left as it is
    // and the write fails. The file is replaced whole or not at all. `storedSize` and `orientation` as for
    // fromPacket.
    static bool writeSidecar(const QString &path, const XmpPeople &people, const QSize &storedSize, int orientation,
                             QString *error);

    // Later sources add what earlier ones lack: regions over a face already named are left out, the rating and
    // the position are taken from the first source that has them.
    void addFrom(const XmpPeople &other);

    // A rectangle measured on a picture's stored pixels as the picture shows with the EXIF orientation.
    static QRectF orientedRect(const QRectF &stored, int orientation);
    // Whether one rectangle's centre lies inside the other: the same face.
    static bool sameFace(const QRectF &a, const QRectF &b);
};

} // namespace platform
