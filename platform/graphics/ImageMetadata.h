#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QVariantMap>

// The bridge between picture metadata (EXIF, TIFF, GPS, IPTC through Exiv2) and property dictionaries
// with the platform's key names. Internal to the image I/O of this folder.
namespace platform {

void initializeMetadataLibrary();

// "Orientation", "DPIWidth", "DPIHeight" and the "{Exif}", "{TIFF}", "{GPS}", "{IPTC}", "{JFIF}"
// dictionaries found in a picture's bytes. Empty for pictures without readable metadata.
QVariantMap readMetadataProperties(const QByteArray &data);

// The picture's bytes with the dictionaries of `properties` merged into its metadata. A valid
// `writtenSize` replaces the EXIF pixel dimensions. Empty on failure.
QByteArray writeMetadataProperties(const QByteArray &data, const QVariantMap &properties, const QSize &writtenSize,
                                   QString *error);

} // namespace platform
