#pragma once

#include <QImage>
#include <QJsonObject>
#include <QString>

// Reads movies back for the tests with the ffmpeg programs.
namespace movieprobe {

// ffprobe's description of the movie's format, first stream and every packet ({} when it fails).
QJsonObject probe(const QString &path);
// The container's major brand ("qt  " for QuickTime, "M4V " for the device exports).
QString majorBrand(const QJsonObject &probe);
// Frame `index` of the movie decoded to RGB (null when it fails).
QImage frame(const QString &path, int index);

} // namespace movieprobe
