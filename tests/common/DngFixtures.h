#pragma once

// Camera RAW pictures made at test time: DNG files written by a small TIFF writer of our own (not through
// the code under test). A linear DNG holds demosaiced 16-bit RGB samples, so its decode shows the picture it
// was made from; a preview, when given, is stored as the file's first image (a JPEG) as cameras do, with the
// raw data in a sub-image.
#include <QByteArray>
#include <QImage>
#include <QList>

#include <algorithm>
#include <cmath>

namespace dngfixture {

enum TiffType : quint16 { Byte = 1, Ascii = 2, Short = 3, Long = 4, Rational = 5, SRational = 10 };

struct TiffEntry
{
    quint16 tag;
    quint16 type;
    quint32 count;
    QByteArray value; // little-endian, count values of the type
};

inline QByteArray le16(quint32 v)
{
    return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char((v >> 8) & 0xFF));
}

inline QByteArray le32(quint32 v)
{
    return le16(v & 0xFFFF) + le16(v >> 16);
}

// Unsigned integers of one, two or four bytes each.
inline TiffEntry integers(quint16 tag, TiffType type, const QList<quint32> &values)
{
    QByteArray b;
    for (quint32 v : values)
        b += type == Byte ? QByteArray(1, char(v)) : type == Short ? le16(v) : le32(v);
    return {tag, type, quint32(values.size()), b};
}

inline TiffEntry shorts(quint16 tag, const QList<quint32> &values)
{
    return integers(tag, Short, values);
}

inline TiffEntry longs(quint16 tag, const QList<quint32> &values)
{
    return integers(tag, Long, values);
}

inline TiffEntry bytes(quint16 tag, const QList<quint32> &values)
{
    return integers(tag, Byte, values);
}

inline TiffEntry ascii(quint16 tag, const QByteArray &text)
{
    return {tag, Ascii, quint32(text.size() + 1), text + QByteArray(1, '\0')};
}

inline TiffEntry srationals(quint16 tag, const QList<double> &values)
{
    QByteArray b;
    for (double v : values)
        b += le32(quint32(qint32(std::lround(v * 10000)))) + le32(10000);
    return {tag, SRational, quint32(values.size()), b};
}

inline TiffEntry rationals(quint16 tag, const QList<double> &values)
{
    QByteArray b;
    for (double v : values)
        b += le32(quint32(std::lround(v * 10000))) + le32(10000);
    return {tag, Rational, quint32(values.size()), b};
}

// Appends an IFD (entries sorted by tag, values longer than four bytes after it) and answers its offset.
inline quint32 appendIfd(QByteArray &file, QList<TiffEntry> entries, quint32 next = 0)
{
    std::sort(entries.begin(), entries.end(), [](const TiffEntry &a, const TiffEntry &b) { return a.tag < b.tag; });
    if (file.size() % 2)
        file += '\0';
    const quint32 offset = quint32(file.size());
    quint32 extra = offset + 2 + 12 * quint32(entries.size()) + 4;
    QByteArray ifd = le16(quint32(entries.size())), data;
    for (const TiffEntry &e : entries) {
        ifd += le16(e.tag) + le16(e.type) + le32(e.count);
        if (e.value.size() <= 4) {
            ifd += e.value + QByteArray(4 - e.value.size(), '\0');
        } else {
            ifd += le32(extra + quint32(data.size()));
            data += e.value;
            if (data.size() % 2)
                data += '\0';
        }
    }
    file += ifd + le32(next) + data;
    return offset;
}

struct Dng
{
    QImage picture; // the scene, stored as linear RGB
    int orientation = 1;
    QByteArray dateTimeOriginal = "2007:06:30 14:05:09";
    QByteArray previewJpeg; // stored as the first image when not empty
    QSize previewSize;
    // What the file declares, when it should differ from the picture's size (hostile files).
    QSize declaredSize;
};

inline QByteArray write(const Dng &dng)
{
    QByteArray file = QByteArray("II", 2) + le16(42) + le32(0);
    const QImage rgb = dng.picture.convertToFormat(QImage::Format_RGB888);
    const QSize size = dng.declaredSize.isValid() ? dng.declaredSize : rgb.size();
    // Samples: the picture's sRGB values made linear, 16 bits each.
    quint16 linear[256];
    for (int i = 0; i < 256; ++i) {
        const double v = i / 255.0;
        linear[i] = quint16(std::lround((v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4)) * 65535));
    }
    const quint32 rawOffset = quint32(file.size());
    file.resize(file.size() + qsizetype(rgb.width()) * rgb.height() * 6);
    uchar *out = reinterpret_cast<uchar *>(file.data()) + rawOffset;
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar *line = rgb.constScanLine(y);
        for (int x = 0; x < 3 * rgb.width(); ++x) {
            *out++ = uchar(linear[line[x]] & 0xFF);
            *out++ = uchar(linear[line[x]] >> 8);
        }
    }
    const quint32 rawBytes = quint32(file.size()) - rawOffset;
    quint32 previewOffset = 0;
    if (!dng.previewJpeg.isEmpty()) {
        previewOffset = quint32(file.size());
        file += dng.previewJpeg;
    }
    const quint32 exif = appendIfd(file, {ascii(36867, dng.dateTimeOriginal), bytes(36864, {'0', '2', '3', '0'})});
    const QList<TiffEntry> rawTags {
        longs(254, {0}),
        longs(256, {quint32(size.width())}),
        longs(257, {quint32(size.height())}),
        shorts(258, {16, 16, 16}),
        shorts(259, {1}),
        shorts(262, {34892}), // linear raw
        longs(273, {rawOffset}),
        shorts(277, {3}),
        longs(278, {quint32(size.height())}),
        longs(279, {rawBytes}),
        shorts(284, {1}),
        longs(50717, {65535}), // white level
    };
    const QList<TiffEntry> cameraTags {
        ascii(271, "Corvane"),
        ascii(272, "Test Camera"),
        shorts(274, {quint32(dng.orientation)}),
        bytes(50706, {1, 4, 0, 0}),
        bytes(50707, {1, 1, 0, 0}),
        ascii(50708, "Corvane Test Camera"),
        // XYZ to linear sRGB: the samples are linear sRGB.
        srationals(50721, {3.2406, -1.5372, -0.4986, -0.9689, 1.8758, 0.0415, 0.0557, -0.2040, 1.0570}),
        shorts(50778, {21}), // D65
        rationals(50728, {1, 1, 1}), // as-shot neutral
        longs(34665, {exif}),
    };
    quint32 first;
    if (dng.previewJpeg.isEmpty()) {
        first = appendIfd(file, rawTags + cameraTags);
    } else {
        const quint32 raw = appendIfd(file, rawTags);
        first = appendIfd(
            file,
            cameraTags
                + QList<TiffEntry> {
                    longs(254, {1}), longs(256, {quint32(dng.previewSize.width())}),
                    longs(257, {quint32(dng.previewSize.height())}), shorts(258, {8, 8, 8}), shorts(259, {7}), // JPEG
                    shorts(262, {6}), // YCbCr
                    longs(273, {previewOffset}), shorts(277, {3}), longs(278, {quint32(dng.previewSize.height())}),
                    longs(279, {quint32(dng.previewJpeg.size())}), shorts(284, {1}), longs(330, {raw}), // the raw image
                });
    }
    const QByteArray offset = le32(first);
    for (int i = 0; i < 4; ++i)
        file[4 + i] = offset[i];
    return file;
}

} // namespace dngfixture
