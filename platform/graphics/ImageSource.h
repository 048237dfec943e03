#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QVariantMap>

class QFile;
class QImageReader;

namespace platform {

// Property keys of picture files, with the platform's names.
namespace ImageProperty {
inline const QString ExifDictionary = QStringLiteral("{Exif}");
inline const QString TIFFDictionary = QStringLiteral("{TIFF}");
inline const QString GPSDictionary = QStringLiteral("{GPS}");
inline const QString IPTCDictionary = QStringLiteral("{IPTC}");
inline const QString JFIFDictionary = QStringLiteral("{JFIF}");
inline const QString PNGDictionary = QStringLiteral("{PNG}");
inline const QString GIFDictionary = QStringLiteral("{GIF}");
inline const QString RawDictionary = QStringLiteral("{Raw}");
inline const QString CIFFDictionary = QStringLiteral("{CIFF}");
inline const QString EightBIMDictionary = QStringLiteral("{8BIM}");
inline const QString PixelWidth = QStringLiteral("PixelWidth");
inline const QString PixelHeight = QStringLiteral("PixelHeight");
inline const QString Orientation = QStringLiteral("Orientation");
inline const QString DPIWidth = QStringLiteral("DPIWidth");
inline const QString DPIHeight = QStringLiteral("DPIHeight");
inline const QString Depth = QStringLiteral("Depth");
inline const QString ColorModel = QStringLiteral("ColorModel");
inline const QString HasAlpha = QStringLiteral("HasAlpha");
inline const QString ExifDateTimeOriginal = QStringLiteral("DateTimeOriginal");
inline const QString IPTCKeywords = QStringLiteral("Keywords");
} // namespace ImageProperty

// Prepares the metadata library and the decoders once per process (the program calls it at start-up,
// before workers run; everything here calls it too).
void initializeImageIO();

// A picture file opened for reading: its property dictionary and decoding with a maximum size, the
// file's orientation applied. The file is read once into memory and never written. Opening fails
// (a null source, with a reason) for files that are empty, too large, not pictures, truncated
// JPEGs, or that declare more pixels than we ever decode. Camera RAW files are read through
// RawDecoder: thumbnails come from their embedded previews where those are large enough.
class ImageSource
{
public:
    ImageSource() = default;
    static ImageSource createWithPath(const QString &path, QString *error = nullptr);
    static ImageSource createWithData(const QByteArray &data, QString *error = nullptr);

    bool isNull() const { return m_data.isEmpty(); }
    explicit operator bool() const { return !isNull(); }

    // The file-name extensions of every kind of picture that is read, in lower case.
    static QStringList pictureFileExtensions();

    // Qt's format name ("jpeg", "png", "tiff"; "dng" or "raw" for camera RAW files) and the platform's
    // type identifier ("public.jpeg").
    QByteArray format() const { return m_format; }
    QString typeIdentifier() const;
    // The stored size, before the orientation is applied.
    QSize pixelSize() const { return m_size; }
    const QByteArray &data() const { return m_data; }

    // The properties of the first image: "PixelWidth", "PixelHeight", "Orientation", "DPIWidth",
    // "DPIHeight", "Depth", "ColorModel", "HasAlpha" and the "{Exif}", "{TIFF}", "{GPS}", "{IPTC}",
    // "{JFIF}", "{PNG}" dictionaries, with the platform's key names. Malformed metadata is left out.
    QVariantMap properties() const;

    // Decodes the first image with its orientation applied, its longer side at most maxPixelSize
    // (0 or less: full size; never enlarged). JPEGs are decoded at a reduced scale directly. Null, with
    // a reason, when the picture cannot be decoded.
    QImage createThumbnail(int maxPixelSize, QString *error = nullptr) const;
    // The longer side to ask createThumbnail for so that it gives at least `leastPixelSize` pixels on the
    // longer side with the least work: for a JPEG the size its decoder makes itself at one of its reduced
    // scales (an eighth, a quarter, ...), so that no scaling follows the decode. 0: full size.
    int reducedDecodeSide(int leastPixelSize) const;

    // The pixels in sRGB, whatever colour profile the file carried, so that every view shows the photo's true
    // colours. Pixels without a profile, or with one that cannot be converted (damaged, CMYK, grey), are
    // taken as they are.
    static QImage convertedToSRGB(const QImage &pixels);

    // The settings every image reader of the program shares: the allocation limit, and the picture's
    // orientation applied.
    static void configureReader(QImageReader &reader);

    // Whether JPEG data is whole: its end marker follows its first scan.
    static bool isCompleteJpeg(const QByteArray &data);

    // Opens a picture file for reading: only a regular file (after following links) of at most the
    // size that is ever read as a picture. A FIFO, a device, a socket or a folder fails at once with a
    // reason, without waiting for a writer and without reading anything.
    static bool openPictureFile(const QString &path, QFile &file, QString *error = nullptr);

private:
    QByteArray m_data;
    QByteArray m_format;
    QSize m_size;
    bool m_raw = false;
    int m_rawOrientation = 1;
    QString m_rawDate;
};

// Writing pictures with metadata.
class ImageDestination
{
public:
    // JPEG data of the pixels at a quality from 0 to 1, carrying the "{Exif}", "{TIFF}", "{GPS}" and
    // "{IPTC}" dictionaries of `properties`. The written size replaces the EXIF pixel dimensions;
    // no orientation, maker note or embedded thumbnail is copied. Empty on failure.
    static QByteArray jpegData(const QImage &pixels, double quality, const QVariantMap &properties = {},
                               QString *error = nullptr);
    // The source's own bytes (same type, pixels untouched) with the given dictionaries added to its
    // metadata. Empty on failure.
    static QByteArray dataFromSource(const ImageSource &source, const QVariantMap &properties,
                                     QString *error = nullptr);
};

} // namespace platform
