#pragma once

#include <QString>

// Exports a rendered movie for a device: the H.264 stream copied, without a second encoding, into an
// MPEG-4 file with the M4V brand that small players take, index first. The export is written beside the
// destination under a temporary name and renamed into place, so the destination is either untouched or
// complete; the source is deleted only once the export is in place.
class DeviceExporter
{
public:
    DeviceExporter() = delete;

    // False with the reason in `error`; the source is then kept.
    static bool exportMovie(const QString &source, const QString &destination, QString *error);
};
