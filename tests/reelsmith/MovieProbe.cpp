/*
 * Runs ffprobe and ffmpeg as child processes, waiting up to a minute for each, and parses their
 * standard output into JSON or an image.
 */
#include "MovieProbe.h"

#include <QJsonDocument>
#include <QProcess>

namespace movieprobe {

QJsonObject probe(const QString &path)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_format"),
                   QStringLiteral("-show_streams"), QStringLiteral("-show_packets"), QStringLiteral("-of"),
                   QStringLiteral("json"), path});
    if (!ffprobe.waitForFinished(60000) || ffprobe.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
}

QString majorBrand(const QJsonObject &probe)
{
    // A missing level reads as an empty object, so a failed probe gives an empty string.
    return probe.value(QStringLiteral("format"))
        .toObject()
        .value(QStringLiteral("tags"))
        .toObject()
        .value(QStringLiteral("major_brand"))
        .toString();
}

QImage frame(const QString &path, int index)
{
    QProcess ffmpeg;
    // The backslash keeps the comma inside eq(); bare, it would end the filter.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path, QStringLiteral("-vf"),
                  QStringLiteral("select=eq(n\\,%1)").arg(index), QStringLiteral("-frames:v"), QStringLiteral("1"),
                  QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"),
                  QStringLiteral("-")});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return {};
    const QByteArray bytes = ffmpeg.readAllStandardOutput();
    // One 640x480 RGB frame is 921600 bytes; an index past the last frame yields none, hence a
    // null image.
    if (bytes.size() != 640 * 480 * 3)
        return {};
    // The QImage only borrows the buffer, which dies on return, so copy() is needed.
    return QImage(reinterpret_cast<const uchar *>(bytes.constData()), 640, 480, 640 * 3, QImage::Format_RGB888).copy();
}

} // namespace movieprobe
