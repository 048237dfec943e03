#include "ImageSource.h"

#include "ImageMetadata.h"
#include "RawDecoder.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr qint64 MaxFileBytes = qint64(512) << 20;
constexpr qint64 MaxSide = 65535;
constexpr qint64 MaxPixels = qint64(1) << 28; // 268 megapixels
constexpr int AllocationLimitMB = 512;

void fail(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
}

// A JPEG is complete when its end-of-image marker follows the first scan. The segments before the
// scan are walked by their lengths, so an end marker inside an embedded thumbnail does not count.
bool jpegIsComplete(const QByteArray &data)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data.constData());
    const qsizetype n = data.size();
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8)
        return false;
    qsizetype i = 2;
    while (i + 4 <= n) {
        if (p[i] != 0xFF)
            return false;
        const unsigned char marker = p[i + 1];
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        const qsizetype length = (qsizetype(p[i + 2]) << 8) | p[i + 3];
        if (length < 2)
            return false;
        if (marker == 0xDA) {
            const qsizetype scan = i + 2 + length;
            for (qsizetype j = n - 2; j >= scan; --j)
                if (p[j] == 0xFF && p[j + 1] == 0xD9)
                    return true;
            return false;
        }
        i += 2 + length;
    }
    return false;
}

} // namespace

bool ImageSource::isCompleteJpeg(const QByteArray &data)
{
    return jpegIsComplete(data);
}

void initializeImageIO()
{
    static std::once_flag once;
    std::call_once(once, [] {
        initializeMetadataLibrary();
        QImageReader::setAllocationLimit(AllocationLimitMB);
    });
}

void ImageSource::configureReader(QImageReader &reader)
{
    initializeImageIO();
    // Every decode of a picture shows it as its orientation says, so that rectangles measured on one
    // decode (faces, crops, thumbnails) fit every other.
    reader.setAutoTransform(true);
}

bool ImageSource::openPictureFile(const QString &path, QFile &file, QString *error)
{
    // Only regular files are opened: opening a device can have effects of its own (a tape rewinds, a modem
    // line hangs up). Opened without blocking, so that a FIFO put in place after this check answers at once;
    // the type is checked again on the open descriptor, so the file cannot be swapped before the read.
    struct stat before;
    if (::stat(QFile::encodeName(path).constData(), &before) == 0 && !S_ISREG(before.st_mode)) {
        fail(error, QStringLiteral("%1 is not a regular file").arg(path));
        return false;
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        fail(error, QStringLiteral("cannot open %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        fail(error, QStringLiteral("%1 is not a regular file").arg(path));
        return false;
    }
    if (st.st_size > MaxFileBytes) {
        ::close(fd);
        fail(error, QStringLiteral("%1 is too large to be a picture").arg(path));
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        fail(error, QStringLiteral("cannot open %1: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

ImageSource ImageSource::createWithPath(const QString &path, QString *error)
{
    QFile file;
    if (!openPictureFile(path, file, error))
        return ImageSource();
    // The size the file had when it was opened, which the limit was checked against: never more, even when
    // the file grows while it is read. (Asking the device for the limit itself would make it allocate the
    // whole limit for every picture, however small.)
    return createWithData(file.read(std::min(file.size(), MaxFileBytes)), error);
}

ImageSource ImageSource::createWithData(const QByteArray &data, QString *error)
{
    initializeImageIO();
    if (data.isEmpty()) {
        fail(error, QStringLiteral("the file is empty"));
        return ImageSource();
    }
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    // Most raw formats are TIFF files to Qt (which would read their small first image) or nothing at all.
    if (format.isEmpty() || format == "tiff") {
        QString rawError;
        bool refused = false;
        if (const std::optional<RawDecoder::Info> raw = RawDecoder::identify(data, &rawError, &refused)) {
            ImageSource source;
            source.m_data = data;
            source.m_format = raw->dng ? "dng" : "raw";
            source.m_size = raw->size;
            source.m_raw = true;
            source.m_rawOrientation = raw->orientation;
            source.m_rawDate = raw->dateTimeOriginal;
            return source;
        }
        if (refused) {
            fail(error, rawError);
            return ImageSource();
        }
    }
    const QSize size = reader.size();
    if (format.isEmpty() || !size.isValid() || size.isEmpty()) {
        fail(error, QStringLiteral("not a picture (%1)").arg(reader.errorString()));
        return ImageSource();
    }
    if (size.width() > MaxSide || size.height() > MaxSide || qint64(size.width()) * size.height() > MaxPixels) {
        fail(error,
             QStringLiteral("the picture declares %1 x %2 pixels, more than is ever decoded")
                 .arg(size.width())
                 .arg(size.height()));
        return ImageSource();
    }
    if (format == "jpeg" && !isCompleteJpeg(data)) {
        fail(error, QStringLiteral("the JPEG data is truncated"));
        return ImageSource();
    }
    ImageSource source;
    source.m_data = data;
    source.m_format = format;
    source.m_size = size;
    return source;
}

QStringList ImageSource::pictureFileExtensions()
{
    QStringList list;
    for (const QByteArray &format : QImageReader::supportedImageFormats()) {
        const QString lower = QString::fromLatin1(format).toLower();
        if (!lower.startsWith(QLatin1String("svg")) && !list.contains(lower)) // drawings, not pictures
            list << lower;
    }
    for (const QString &extension : RawDecoder::fileExtensions())
        if (!list.contains(extension))
            list << extension;
    return list;
}

QString ImageSource::typeIdentifier() const
{
    if (m_format == "dng")
        return QStringLiteral("com.adobe.raw-image");
    if (m_format == "raw")
        return QStringLiteral("public.camera-raw-image");
    if (m_format == "jpeg")
        return QStringLiteral("public.jpeg");
    if (m_format == "png")
        return QStringLiteral("public.png");
    if (m_format == "tiff")
        return QStringLiteral("public.tiff");
    if (m_format == "gif")
        return QStringLiteral("com.compuserve.gif");
    if (m_format == "bmp")
        return QStringLiteral("com.microsoft.bmp");
    return QStringLiteral("public.") + QString::fromLatin1(m_format);
}

QVariantMap ImageSource::properties() const
{
    if (isNull())
        return QVariantMap();
    QVariantMap properties = readMetadataProperties(m_data);
    if (!properties.contains(ImageProperty::DPIWidth)) {
        // Without EXIF resolution: the JFIF density in dots per inch or centimetre, else 72.
        const QVariantMap jfif = properties.value(ImageProperty::JFIFDictionary).toMap();
        const int unit = jfif.value(QStringLiteral("DensityUnit")).toInt();
        const double scale = unit == 1 ? 1.0 : (unit == 2 ? 2.54 : 0.0);
        const double x = jfif.value(QStringLiteral("XDensity")).toDouble() * scale;
        const double y = jfif.value(QStringLiteral("YDensity")).toDouble() * scale;
        properties.insert(ImageProperty::DPIWidth, x > 0 ? x : 72.0);
        properties.insert(ImageProperty::DPIHeight, y > 0 ? y : 72.0);
    }
    properties.insert(ImageProperty::PixelWidth, m_size.width());
    properties.insert(ImageProperty::PixelHeight, m_size.height());
    if (m_raw) {
        // The orientation that decoding applies, whichever of the file's tags it came from.
        properties.insert(ImageProperty::Orientation, m_rawOrientation);
        // The metadata library does not read every raw format; LibRaw knows at least the date.
        QVariantMap exif = properties.value(ImageProperty::ExifDictionary).toMap();
        if (!exif.contains(ImageProperty::ExifDateTimeOriginal) && !m_rawDate.isEmpty()) {
            exif.insert(ImageProperty::ExifDateTimeOriginal, m_rawDate);
            properties.insert(ImageProperty::ExifDictionary, exif);
        }
        properties.insert(ImageProperty::ColorModel, QStringLiteral("RGB"));
        properties.insert(ImageProperty::Depth, 16);
        return properties;
    }
    QBuffer buffer;
    buffer.setData(m_data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, m_format);
    const QImage::Format format = reader.imageFormat();
    const bool grey = format == QImage::Format_Grayscale8 || format == QImage::Format_Grayscale16
        || format == QImage::Format_Mono || format == QImage::Format_MonoLSB;
    properties.insert(ImageProperty::ColorModel, grey ? QStringLiteral("Gray") : QStringLiteral("RGB"));
    properties.insert(ImageProperty::Depth,
                      format == QImage::Format_Grayscale16 || format == QImage::Format_RGBA64 ? 16 : 8);
    if (m_format == "png" || m_format == "tiff" || m_format == "gif")
        properties.insert(
            ImageProperty::HasAlpha,
            QImage(1, 1, format == QImage::Format_Invalid ? QImage::Format_RGB32 : format).hasAlphaChannel());
    return properties;
}

QImage ImageSource::createThumbnail(int maxPixelSize, QString *error) const
{
    if (isNull()) {
        fail(error, QStringLiteral("no picture"));
        return QImage();
    }
    if (m_raw)
        return RawDecoder::decode(m_data, maxPixelSize, error);
    QBuffer buffer;
    buffer.setData(m_data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, m_format);
    initializeImageIO();
    reader.setAutoTransform(true);
    const int longer = std::max(m_size.width(), m_size.height());
    if (maxPixelSize > 0 && longer > maxPixelSize) {
        // The scale applies to the stored picture; turning it afterwards keeps the longer side.
        const double scale = double(maxPixelSize) / longer;
        reader.setScaledSize(QSize(std::max(1, int(std::lround(m_size.width() * scale))),
                                   std::max(1, int(std::lround(m_size.height() * scale)))));
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        fail(error, QStringLiteral("cannot decode the picture: %1").arg(reader.errorString()));
        return QImage();
    }
    return image;
}

int ImageSource::reducedDecodeSide(int leastPixelSize) const
{
    const int longer = std::max(m_size.width(), m_size.height());
    if (longer <= 0 || leastPixelSize <= 0 || leastPixelSize >= longer)
        return 0;
    if (m_raw || m_format != "jpeg")
        return leastPixelSize;
    // The decoder scales by n/8; its sides are the stored ones times that, rounded up.
    const int eighths = std::clamp(int(std::ceil(8.0 * leastPixelSize / longer)), 1, 8);
    return eighths == 8 ? 0 : (longer * eighths + 7) / 8;
}

QImage ImageSource::convertedToSRGB(const QImage &pixels)
{
    const QColorSpace sRGB(QColorSpace::SRgb);
    if (pixels.colorSpace().isValid() && pixels.colorSpace() != sRGB)
        return pixels.convertedToColorSpace(sRGB);
    return pixels;
}

QByteArray ImageDestination::jpegData(const QImage &pixels, double quality, const QVariantMap &properties,
                                      QString *error)
{
    initializeImageIO();
    if (pixels.isNull()) {
        fail(error, QStringLiteral("no pixels to write"));
        return QByteArray();
    }
    QByteArray data;
    {
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(std::clamp(int(std::lround(quality * 100.0)), 0, 100));
        // JPEG has no alpha: lay the pixels over white as the platform's encoder does.
        QImage opaque = pixels;
        if (pixels.hasAlphaChannel()) {
            opaque = QImage(pixels.size(), QImage::Format_RGB32);
            opaque.fill(Qt::white);
            QPainter painter(&opaque);
            painter.drawImage(0, 0, pixels);
        }
        if (!writer.write(opaque)) {
            fail(error, writer.errorString());
            return QByteArray();
        }
    }
    if (properties.isEmpty())
        return data;
    return writeMetadataProperties(data, properties, pixels.size(), error);
}

QByteArray ImageDestination::dataFromSource(const ImageSource &source, const QVariantMap &properties, QString *error)
{
    if (source.isNull()) {
        fail(error, QStringLiteral("no source picture"));
        return QByteArray();
    }
    return writeMetadataProperties(source.data(), properties, QSize(), error);
}

} // namespace platform
