/*
 * Makes pictures as whole files in memory, and reads tags back out of such bytes so that a test
 * can check a result independently. A drawn image is encoded first, then its metadata is edited by
 * a callback and the file is rewritten around it; the damaged files are put together byte by byte
 * instead. The warning setting pushed before the Exiv2 header is popped only after the namespace,
 * so it covers the inline functions that use Exiv2's deprecated types too.
 */
#pragma once

// Pictures made at test time: JPEGs with metadata written through Exiv2 directly (not through the code
// under test), and damaged files.
#include "GraphicsTestSupport.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageWriter>

#include <functional>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace graphicstest {

inline QByteArray encode(const QImage &image, const char *format)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(95);
    writer.write(image);
    return data;
}

using MetadataEditor = std::function<void(Exiv2::ExifData &, Exiv2::IptcData &)>;

// The edit gets copies of the metadata already in the picture, so what it leaves alone is kept;
// nothing reaches the image until both copies are set back and written. Exiv2 throws if it does
// not recognise the bytes as a picture.
inline QByteArray withMetadata(const QByteArray &picture, const MetadataEditor &edit)
{
    Exiv2::Image::AutoPtr image
        = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(picture.constData()), long(picture.size()));
    image->readMetadata();
    Exiv2::ExifData exif = image->exifData();
    Exiv2::IptcData iptc = image->iptcData();
    edit(exif, iptc);
    image->setExifData(exif);
    image->setIptcData(iptc);
    image->writeMetadata();
    Exiv2::BasicIo &io = image->io();
    // Reading starts at the current position, so go back to the start to get the whole file.
    io.seek(0, Exiv2::BasicIo::beg);
    Exiv2::DataBuf buffer = io.read(long(io.size()));
    // Copies the bytes, as the Exiv2 buffer frees its own on return.
    return QByteArray(reinterpret_cast<const char *>(buffer.pData_), buffer.size_);
}

// A 40 x 30 quadrant JPEG taken on 30 June 2007 at 14:05:09, stored turned (orientation 6), with a
// place and two keywords.
inline QByteArray taggedJpeg(int orientation = 6)
{
    // The pixels are stored as drawn; only the tag asks for a turn. With orientation 6 a reader
    // that honours it shows 30 x 40, with blue top-left and red top-right.
    return withMetadata(encode(quadrants(40, 30), "jpeg"), [orientation](Exiv2::ExifData &exif, Exiv2::IptcData &iptc) {
        exif["Exif.Image.Make"] = "Corvane Test Camera";
        // Exiv2 takes the tag's type from the C++ type, and orientation is a 16-bit value.
        exif["Exif.Image.Orientation"] = uint16_t(orientation);
        exif["Exif.Photo.DateTimeOriginal"] = "2007:06:30 14:05:09";
        exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
        Exiv2::URationalValue latitude;
        // Degrees, minutes and seconds as fractions: 48 + 51/60 = 48.85 north.
        latitude.read("48/1 51/1 0/1");
        exif["Exif.GPSInfo.GPSLatitude"].setValue(&latitude);
        Exiv2::StringValue keyword;
        keyword.read("Anna");
        // Adding appends an entry holding its own copy of the value, so the same variable can
        // serve for the second keyword.
        iptc.add(Exiv2::IptcKey("Iptc.Application2.Keywords"), &keyword);
        keyword.read("Beach");
        iptc.add(Exiv2::IptcKey("Iptc.Application2.Keywords"), &keyword);
    });
}

inline QStringList iptcKeywords(const QByteArray &picture)
{
    Exiv2::Image::AutoPtr image
        = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(picture.constData()), long(picture.size()));
    image->readMetadata();
    QStringList keywords;
    for (const Exiv2::Iptcdatum &datum : image->iptcData())
        if (datum.key() == "Iptc.Application2.Keywords")
            keywords << QString::fromStdString(datum.toString());
    return keywords;
}

// Takes Exiv2's full key, such as "Exif.Image.Orientation", which gives "6" for the default tagged
// JPEG; a tag that is absent gives an empty string.
inline std::string exifValue(const QByteArray &picture, const char *key)
{
    Exiv2::Image::AutoPtr image
        = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(picture.constData()), long(picture.size()));
    image->readMetadata();
    const auto it = image->exifData().findKey(Exiv2::ExifKey(key));
    return it == image->exifData().end() ? std::string() : it->toString();
}

inline quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : data) {
        // Without the cast, a byte above 0x7F could be sign-extended and disturb the upper bits.
        crc ^= quint8(c);
        // The mask is all ones when the low bit is set and zero otherwise, so the polynomial is
        // applied only for a set bit.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG whose header declares width x height pixels and that holds no pixel data.
inline QByteArray pngDeclaring(quint32 width, quint32 height)
{
    auto be = [](quint32 v) {
        QByteArray b(4, '\0');
        for (int i = 0; i < 4; ++i)
            b[i] = char((v >> (24 - 8 * i)) & 0xFF);
        return b;
    };
    // The explicit length keeps the zero bytes, where a plain C string would end.
    const QByteArray ihdr = QByteArray("IHDR") + be(width) + be(height) + QByteArray("\x08\x06\x00\x00\x00", 5);
    // The length 13 counts the two sizes and five further bytes (4 + 4 + 5), not the chunk name,
    // while the checksum covers name and data. Both checksums are right, so a reader is not
    // stopped by them before it sees the declared size.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + be(13) + ihdr + be(crc32(ihdr)) + be(0) + QByteArray("IEND")
        + be(crc32("IEND"));
}

// A JPEG whose EXIF block is damaged: an APP1 "Exif" segment with a broken TIFF header and offsets.
inline QByteArray jpegWithMalformedExif()
{
    const QByteArray plain = encode(quadrants(16, 16), "jpeg");
    QByteArray payload = QByteArray("Exif\0\0", 6) + QByteArray("MM\0\x2a\xff\xff\xff\xf0", 8) + QByteArray(40, '\xee');
    // The segment length counts its own two bytes: 6 + 8 + 40 = 54 of payload gives 56, written
    // high byte first.
    const int length = int(payload.size()) + 2;
    QByteArray app1("\xFF\xE1", 2);
    app1.append(char(length >> 8)).append(char(length & 0xFF)).append(payload);
    // The segment goes right after the two-byte start marker; the rest of the JPEG is unchanged.
    return plain.left(2) + app1 + plain.mid(2);
}

// The folder must already exist. An older file of that name is replaced, and the file is closed by
// the time the caller has the path.
inline QString writeFile(const QString &folder, const QString &name, const QByteArray &data)
{
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(data);
    return path;
}

} // namespace graphicstest

#pragma GCC diagnostic pop
