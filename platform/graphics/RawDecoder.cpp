#include "RawDecoder.h"

#include "ImageSource.h"

#include <QBuffer>
#include <QDateTime>
#include <QImageReader>
#include <QTransform>

#include <libraw/libraw.h>

#include <cmath>
#include <memory>

namespace platform {

namespace {

// Raw decoding needs about ten bytes per pixel at its peak: refuse what no camera makes.
constexpr qint64 MaxRawPixels = qint64(160) << 20;
constexpr int MaxRawSide = 65535;
// The embedded preview is used when its shape matches the picture's within this fraction.
constexpr double PreviewAspectTolerance = 0.03;

void fail(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
}

QString librawError(int code)
{
    return QString::fromLatin1(libraw_strerror(code));
}

// LibRaw's flip code (bit 0: mirror left-right, bit 1: upside down, bit 2: swap axes) as an EXIF orientation.
int orientationFromFlip(int flip)
{
    static const int fromFlip[8] = {1, 2, 4, 3, 5, 8, 6, 7};
    return fromFlip[flip & 7];
}

struct Opened
{
    std::unique_ptr<LibRaw> raw;
    RawDecoder::Info info;
    // Set when LibRaw reads past the end of the data or finds it damaged.
    std::unique_ptr<bool> dataError = std::make_unique<bool>(false);
};

std::optional<Opened> open(const QByteArray &data, QString *error, bool *refused = nullptr)
{
    if (refused)
        *refused = false;
    if (data.size() < 16) {
        fail(error, QStringLiteral("not a raw picture"));
        return std::nullopt;
    }
    Opened opened;
    opened.raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    LibRaw &raw = *opened.raw;
    raw.set_dataerror_handler([](void *flag, const char *, const int) { *static_cast<bool *>(flag) = true; },
                              opened.dataError.get());
    // LibRaw only reads the buffer.
    const int code = raw.open_buffer(const_cast<char *>(data.constData()), size_t(data.size()));
    if (code != LIBRAW_SUCCESS) {
        fail(error, QStringLiteral("not a raw picture (%1)").arg(librawError(code)));
        return std::nullopt;
    }
    const libraw_image_sizes_t &sizes = raw.imgdata.sizes;
    const libraw_iparams_t &id = raw.imgdata.idata;
    if ((!id.dng_version && !id.make[0]) || sizes.raw_width == 0 || sizes.raw_height == 0 || sizes.width == 0
        || sizes.height == 0) {
        fail(error, QStringLiteral("not a raw picture"));
        return std::nullopt;
    }
    if (qint64(sizes.raw_width) * sizes.raw_height > MaxRawPixels || qint64(sizes.width) * sizes.height > MaxRawPixels
        || sizes.width > MaxRawSide || sizes.height > MaxRawSide) {
        if (refused)
            *refused = true;
        fail(error,
             QStringLiteral("the raw picture declares %1 x %2 pixels, more than is ever decoded")
                 .arg(sizes.raw_width)
                 .arg(sizes.raw_height));
        return std::nullopt;
    }
    opened.info.size = QSize(sizes.width, sizes.height);
    opened.info.orientation = orientationFromFlip(sizes.flip);
    opened.info.dng = id.dng_version != 0;
    opened.info.make = QString::fromLatin1(id.make);
    opened.info.model = QString::fromLatin1(id.model);
    // LibRaw reads the camera's local date text into a local time stamp: written back the same way.
    if (raw.imgdata.other.timestamp > 0)
        opened.info.dateTimeOriginal = QDateTime::fromSecsSinceEpoch(qint64(raw.imgdata.other.timestamp))
                                           .toString(QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    return opened;
}

QImage scaledToFit(const QImage &image, int maxPixelSize)
{
    const int longer = std::max(image.width(), image.height());
    if (maxPixelSize <= 0 || longer <= maxPixelSize)
        return image;
    const double scale = double(maxPixelSize) / longer;
    return image.scaled(std::max(1, int(std::lround(image.width() * scale))),
                        std::max(1, int(std::lround(image.height() * scale))), Qt::IgnoreAspectRatio,
                        Qt::SmoothTransformation);
}

// The embedded JPEG preview, when it is at least maxPixelSize on its longer side and has the picture's shape;
// null otherwise.
QImage previewImage(LibRaw &raw, const RawDecoder::Info &info, int maxPixelSize)
{
    // The preview's kind is known once it is unpacked; its size in the file before.
    if (raw.imgdata.thumbnail.tlength == 0 || raw.unpack_thumb() != LIBRAW_SUCCESS)
        return QImage();
    const libraw_thumbnail_t &thumb = raw.imgdata.thumbnail;
    if (thumb.tformat != LIBRAW_THUMBNAIL_JPEG || !thumb.thumb || thumb.tlength == 0)
        return QImage();
    const QByteArray jpeg = QByteArray::fromRawData(thumb.thumb, qsizetype(thumb.tlength));
    if (!ImageSource::isCompleteJpeg(jpeg))
        return QImage();
    QBuffer buffer;
    buffer.setData(jpeg);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    // The camera's orientation applies to the preview as to the raw data; a tag inside the preview is not
    // the picture's.
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || std::max(size.width(), size.height()) < maxPixelSize
        || size.width() > MaxRawSide || size.height() > MaxRawSide)
        return QImage();
    const double aspect = double(size.width()) / size.height();
    const double wanted = double(info.size.width()) / info.size.height();
    if (std::abs(aspect / wanted - 1.0) > PreviewAspectTolerance)
        return QImage();
    const double scale = double(maxPixelSize) / std::max(size.width(), size.height());
    if (scale < 1.0)
        reader.setScaledSize(QSize(std::max(1, int(std::lround(size.width() * scale))),
                                   std::max(1, int(std::lround(size.height() * scale)))));
    QImage image;
    if (!reader.read(&image))
        return QImage();
    return RawDecoder::oriented(image, info.orientation);
}

} // namespace

std::optional<RawDecoder::Info> RawDecoder::identify(const QByteArray &data, QString *error, bool *refused)
{
    std::optional<Opened> opened = open(data, error, refused);
    if (!opened)
        return std::nullopt;
    return opened->info;
}

QImage RawDecoder::decode(const QByteArray &data, int maxPixelSize, QString *error)
{
    std::optional<Opened> opened = open(data, error);
    if (!opened)
        return QImage();
    LibRaw &raw = *opened->raw;
    const Info &info = opened->info;
    const int longer = std::max(info.size.width(), info.size.height());
    if (maxPixelSize > 0 && maxPixelSize < longer) {
        const QImage preview = previewImage(raw, info, maxPixelSize);
        if (!preview.isNull())
            return scaledToFit(preview, maxPixelSize);
    }
    libraw_output_params_t &params = raw.imgdata.params;
    params.half_size = maxPixelSize > 0 && maxPixelSize <= longer / 2;
    params.use_camera_wb = 1;
    params.output_bps = 8;
    params.output_color = 1; // sRGB
    int code = raw.unpack();
    if (code == LIBRAW_SUCCESS)
        code = raw.dcraw_process();
    if (code != LIBRAW_SUCCESS) {
        fail(error, QStringLiteral("cannot decode the raw picture: %1").arg(librawError(code)));
        return QImage();
    }
    if (*opened->dataError) {
        fail(error, QStringLiteral("the raw data is truncated or damaged"));
        return QImage();
    }
    int status = LIBRAW_SUCCESS;
    std::unique_ptr<libraw_processed_image_t, void (*)(libraw_processed_image_t *)> processed(
        raw.dcraw_make_mem_image(&status), [](libraw_processed_image_t *p) { LibRaw::dcraw_clear_mem(p); });
    if (!processed || status != LIBRAW_SUCCESS || processed->type != LIBRAW_IMAGE_BITMAP || processed->bits != 8
        || (processed->colors != 3 && processed->colors != 1)) {
        fail(error, QStringLiteral("cannot decode the raw picture: %1").arg(librawError(status)));
        return QImage();
    }
    const QImage::Format format = processed->colors == 3 ? QImage::Format_RGB888 : QImage::Format_Grayscale8;
    const QImage pixels(processed->data, processed->width, processed->height,
                        qsizetype(processed->width) * processed->colors, format);
    // LibRaw has turned the picture already; the copy owns its pixels.
    return scaledToFit(pixels.convertToFormat(QImage::Format_RGB32), maxPixelSize);
}

QImage RawDecoder::oriented(const QImage &image, int orientation)
{
    switch (orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        return image.transformed(QTransform().rotate(180));
    case 4:
        return image.mirrored(false, true);
    case 5:
        return image.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6:
        return image.transformed(QTransform().rotate(90));
    case 7:
        return image.transformed(QTransform().rotate(90)).mirrored(false, true);
    case 8:
        return image.transformed(QTransform().rotate(270));
    default:
        return image;
    }
}

const QStringList &RawDecoder::fileExtensions()
{
    // Canon, Nikon, Sony, Fujifilm, Olympus, Panasonic, Pentax, Samsung, Leica, Hasselblad, Phase One,
    // Minolta, Kodak, Sigma and DNG.
    static const QStringList extensions {"dng", "cr2", "cr3", "crw", "nef", "nrw", "arw", "srf", "sr2",
                                         "raf", "orf", "rw2", "raw", "pef", "ptx", "srw", "rwl", "3fr",
                                         "fff", "iiq", "mos", "mrw", "kdc", "dcr", "x3f", "erf", "mef"};
    return extensions;
}

} // namespace platform
