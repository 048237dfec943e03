#include "XmpNames.h"

#include "Box.h"
#include "Metadata.h"
#include "Photo.h"
#include "Tag.h"

#include <ImageSource.h>

#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace {

QString existing(const QString &base)
{
    for (const char *suffix : {".xmp", ".XMP", ".Xmp"}) {
        const QString path = base + QLatin1String(suffix);
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

} // namespace

QStringList XmpNames::sidecarsOf(const QString &picture)
{
    const QFileInfo info(picture);
    QStringList found;
    if (const QString full = existing(picture); !full.isEmpty())
        found.append(full);
    if (!info.suffix().isEmpty()) {
        const QString base = info.path() + u'/' + info.completeBaseName();
        if (const QString shortName = existing(base); !shortName.isEmpty() && !found.contains(shortName))
            found.append(shortName);
    }
    return found;
}

QString XmpNames::sidecarToWrite(const QString &picture)
{
    const QStringList found = sidecarsOf(picture);
    return found.isEmpty() ? picture + QStringLiteral(".xmp") : found.first();
}

platform::XmpPeople XmpNames::read(const QString &picture, const Metadata &metadata)
{
    const QVariantMap master = metadata.master().value_or(QVariantMap());
    const QSize stored(master.value(platform::ImageProperty::PixelWidth).toInt(),
                       master.value(platform::ImageProperty::PixelHeight).toInt());
    const int orientation = metadata.orientation();
    platform::XmpPeople all;
    const auto take = [&all](const platform::XmpPeople &one, const QString &source) {
        platform::XmpPeople named = one;
        for (QString &problem : named.problems)
            problem = source + QStringLiteral(": ") + problem;
        all.addFrom(named);
    };
    for (const QString &sidecar : sidecarsOf(picture)) {
        const QString name = QFileInfo(sidecar).fileName();
        QFile file(sidecar);
        if (file.size() > platform::XmpPeople::LargestPacket) {
            all.problems.append(
                name + QStringLiteral(": larger than %1 MB").arg(platform::XmpPeople::LargestPacket / (1024 * 1024)));
            continue;
        }
        if (!file.open(QIODevice::ReadOnly)) {
            all.problems.append(name + QStringLiteral(": ") + file.errorString());
            continue;
        }
        take(platform::XmpPeople::fromPacket(file.read(platform::XmpPeople::LargestPacket), stored, orientation), name);
    }
    QString problem;
    const QByteArray packet = platform::XmpPeople::packetOfPicture(picture, &problem);
    take(platform::XmpPeople::fromPacket(packet, stored, orientation), QFileInfo(picture).fileName());
    return all;
}

void XmpNames::addPosition(Metadata &metadata, const platform::XmpPeople &people)
{
    if (people.gps.isEmpty() || !metadata.master() || platform::GpsPosition::mentionsPosition(metadata.gpsData()))
        return;
    QVariantMap master = *metadata.master();
    QVariantMap gps = metadata.gpsData();
    for (auto it = people.gps.cbegin(); it != people.gps.cend(); ++it)
        gps.insert(it.key(), it.value());
    master.insert(platform::ImageProperty::GPSDictionary, gps);
    metadata.setMaster(master);
}

QString XmpNames::exportSidecar(const std::shared_ptr<Photo> &shared, const QString &picture, QString *error)
{
    Photo &photo = *shared;
    if (picture.isEmpty() || !QFileInfo(picture).isFile()) {
        if (error)
            *error = QStringLiteral("the picture is missing");
        return {};
    }
    const std::shared_ptr<Metadata> metadata = photo.metadata();
    const QVariantMap master = metadata ? metadata->master().value_or(QVariantMap()) : QVariantMap();
    const QSize stored(master.value(platform::ImageProperty::PixelWidth).toInt(),
                       master.value(platform::ImageProperty::PixelHeight).toInt());
    platform::XmpPeople people;
    // The faces as the picture shows without Corvane's own turns.
    const int turns = Photo::quarterTurnsBetween(photo.rotation(), 0);
    for (const auto &box : photo.boxes()) {
        const auto tag = box->tag();
        if (box->trash() || !tag || tag->name().trimmed().isEmpty() || !box->hasFaceScaleRect())
            continue;
        people.regions.append({tag->name(), Box::faceScaleRectTurned(box->faceScaleRect(), turns), true});
    }
    if (const int rating = xmpRatingFor(photo.rating()); rating > 0)
        people.rating = rating;
    if (metadata && metadata->position())
        people.gps = metadata->gpsData();
    const QString sidecar = sidecarToWrite(picture);
    if (!platform::XmpPeople::writeSidecar(sidecar, people, stored, metadata ? metadata->orientation() : 1, error))
        return {};
    return sidecar;
}

int XmpNames::ratingForXmp(double xmpRating)
{
    if (!std::isfinite(xmpRating) || xmpRating < 1)
        return 0;
    if (xmpRating >= 5)
        return 3;
    return xmpRating >= 3 ? 2 : 1;
}

int XmpNames::xmpRatingFor(int rating)
{
    switch (rating) {
    case 1:
        return 1;
    case 2:
        return 3;
    case 3:
        return 5;
    default:
        return 0;
    }
}
