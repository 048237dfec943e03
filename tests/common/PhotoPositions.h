#pragma once

// Photos that carry a position, as if their pictures' GPS data named it.
#include <Metadata.h>
#include <Photo.h>

#include <QVariantMap>

#include <cmath>
#include <memory>

namespace testsupport {

// Gives the photo metadata whose "{GPS}" dictionary names the position (decimal degrees, south and west negative)
// the way a picture's does; answers the photo.
inline PhotoPtr placedAt(const PhotoPtr &photo, double latitude, double longitude)
{
    auto metadata = std::make_shared<Metadata>();
    metadata->setMaster(QVariantMap {
        {QStringLiteral("{GPS}"),
         QVariantMap {{QStringLiteral("Latitude"), std::abs(latitude)},
                      {QStringLiteral("LatitudeRef"), latitude < 0 ? QStringLiteral("S") : QStringLiteral("N")},
                      {QStringLiteral("Longitude"), std::abs(longitude)},
                      {QStringLiteral("LongitudeRef"), longitude < 0 ? QStringLiteral("W") : QStringLiteral("E")}}}});
    photo->setMetadata(metadata);
    return photo;
}

} // namespace testsupport
