#include "PictureFileCheck.h"

#include <ImageSource.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>

using platform::ImageSource;

namespace {

constexpr qint64 HeaderBytes = 64;

QString tr(const char *text)
{
    return QCoreApplication::translate("PictureFileCheck", text);
}

} // namespace

QString PictureFileCheck::problemOfType(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT ? tr("file gone") : QString::fromLocal8Bit(std::strerror(errno));
    if (S_ISDIR(st.st_mode))
        return tr("a folder");
    if (!S_ISREG(st.st_mode))
        return tr("not a regular file");
    if (st.st_size == 0)
        return tr("empty file");
    return {};
}

namespace {

// A picture in the HEIF container (HEIC, AVIF): an ISO media file whose brand names an image format.
bool isHeif(const QByteArray &head)
{
    if (head.size() < 12 || head.mid(4, 4) != "ftyp")
        return false;
    static const char *const brands[]
        = {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1", "avif", "avis"};
    const QByteArray brand = head.mid(8, 4);
    return std::any_of(std::begin(brands), std::end(brands), [&](const char *b) { return brand == b; });
}

QByteArray header(const QString &path)
{
    QFile file;
    if (!ImageSource::openPictureFile(path, file))
        return {};
    return file.read(HeaderBytes);
}

QByteArray formatOf(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader::imageFormat(&buffer);
}

} // namespace

QString PictureFileCheck::problem(const QString &path)
{
    ImageSource source;
    if (QString problem = PictureFileCheck::problem(path, &source); !problem.isEmpty())
        return problem;
    if (source.createThumbnail(10).isNull())
        return undecodableReason();
    return {};
}

QString PictureFileCheck::problem(const QString &path, ImageSource *opened)
{
    if (const QString problem = problemOfType(path); !problem.isEmpty())
        return problem;
    QFile file;
    if (!ImageSource::openPictureFile(path, file))
        return tr("cannot be read");
    // Read as ImageSource reads a path: at most the size the file had when it was opened.
    const QByteArray data = file.read(file.size());
    if (data.isEmpty())
        return tr("empty file");
    if (isHeif(data))
        return tr("HEIF, not supported");
    // Also a JPEG cut inside its headers, before the reader could tell its size.
    if (data.startsWith("\xFF\xD8") && !ImageSource::isCompleteJpeg(data))
        return tr("JPEG cut short");
    ImageSource source = ImageSource::createWithData(data);
    if (!source)
        return formatOf(data).isEmpty() ? tr("not a picture") : tr("damaged or too large");
    *opened = std::move(source);
    return {};
}

QString PictureFileCheck::undecodableReason()
{
    return tr("cannot be decoded");
}

bool PictureFileCheck::looksLikePicture(const QString &path)
{
    if (!problemOfType(path).isEmpty())
        return false;
    const QByteArray format = formatOf(header(path)).toLower();
    return !format.isEmpty() && ImageSource::pictureFileExtensions().contains(QString::fromLatin1(format));
}

QString PictureFileCheck::problemOfOtherFile(const QString &path)
{
    if (const QString problem = problemOfType(path); !problem.isEmpty())
        return problem;
    if (isHeif(header(path)))
        return tr("HEIF, not supported");
    return tr("not a picture");
}
