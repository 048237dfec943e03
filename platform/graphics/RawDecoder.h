#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// Camera RAW pictures (the raw formats of most camera makers and DNG) read through LibRaw.
//
// A raw file is identified by its contents, never by its name. Thumbnails come from the preview that the
// camera embedded in the file when it is large enough (no demosaicing), else from a half-size decode; a
// full-size picture is a full decode, which takes a while: callers that show one do it off the main thread.
// Files that declare more pixels than we ever decode are refused before any pixel is read.
class RawDecoder
{
public:
    struct Info
    {
        QSize size; // of the full decode, before the orientation is applied
        int orientation = 1; // EXIF orientation (1 to 8)
        bool dng = false;
        QString make;
        QString model;
        // When the picture was taken, as the camera's clock read it ("2007:06:30 14:05:09"); empty when unknown.
        QString dateTimeOriginal;
    };

    // Whether the data is a raw picture that LibRaw reads, with its size and orientation. `refused` tells
    // a raw picture that is not read (it declares too many pixels) from data that is not a raw picture.
    static std::optional<Info> identify(const QByteArray &data, QString *error = nullptr, bool *refused = nullptr);

    // The picture with its orientation applied, its longer side at most maxPixelSize (0 or less: full size;
    // never enlarged). Null, with a reason, when it cannot be decoded.
    static QImage decode(const QByteArray &data, int maxPixelSize, QString *error = nullptr);

    // The file-name extensions of the raw formats, in lower case.
    static const QStringList &fileExtensions();

    // Turns a picture as an EXIF orientation says (2 to 8; anything else leaves it as it is).
    static QImage oriented(const QImage &image, int orientation);
};

} // namespace platform
