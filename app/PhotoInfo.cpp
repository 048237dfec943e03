#include "PhotoInfo.h"

#include <Box.h>
#include <Dates.h>
#include <ImageSource.h>
#include <Metadata.h>
#include <Tag.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>

#include <cmath>

namespace {

QString infoTr(const char *text)
{
    return QCoreApplication::translate("PhotoInfo", text);
}

QString infoDateText(const QDateTime &date)
{
    const QLocale locale;
    return locale.toString(date.date(), QLocale::LongFormat) + QStringLiteral(", ")
        + locale.toString(date.time(), QStringLiteral("HH:mm:ss"));
}

bool isKnownPhotoDate(const QDateTime &date)
{
    return date.isValid() && date > platform::distantPast();
}

// The first number of a value that may be a list (ISO speeds are written as one).
double firstExifNumber(const QVariant &value)
{
    if (value.typeId() == QMetaType::QVariantList)
        return value.toList().isEmpty() ? 0.0 : value.toList().first().toDouble();
    return value.toDouble();
}

QString exifNumber(double value, int significant)
{
    return QString::number(value, 'g', significant);
}

QString shownPixelSize(const Metadata &metadata)
{
    if (!metadata.master())
        return QString();
    const QVariantMap &master = *metadata.master();
    qint64 width = master.value(platform::ImageProperty::PixelWidth).toLongLong();
    qint64 height = master.value(platform::ImageProperty::PixelHeight).toLongLong();
    if (width <= 0 || height <= 0)
        return QString();
    // The size the picture shows at: orientations 5 to 8 stand it on its side.
    if (metadata.orientation() >= 5 && metadata.orientation() <= 8)
        std::swap(width, height);
    return infoTr("%1 × %2 pixels").arg(width).arg(height);
}

QString ratingWords(int rating)
{
    if (rating <= 0)
        return infoTr("None");
    return rating == 1 ? infoTr("1 star") : infoTr("%1 stars").arg(rating);
}

} // namespace

QString PhotoInfo::camera(const QVariantMap &tiff)
{
    const QString make = tiff.value(QStringLiteral("Make")).toString().trimmed();
    const QString model = tiff.value(QStringLiteral("Model")).toString().trimmed();
    // Most cameras repeat their maker in the model's name.
    if (make.isEmpty() || model.startsWith(make, Qt::CaseInsensitive))
        return model;
    return model.isEmpty() ? make : make + u' ' + model;
}

QString PhotoInfo::exposure(const QVariantMap &exif)
{
    QStringList parts;
    const double time = exif.value(QStringLiteral("ExposureTime")).toDouble();
    if (time > 0)
        parts << (time < 1 ? infoTr("1/%1 s").arg(std::lround(1 / time)) : infoTr("%1 s").arg(exifNumber(time, 3)));
    const double aperture = exif.value(QStringLiteral("FNumber")).toDouble();
    if (aperture > 0)
        parts << QStringLiteral("f/") + exifNumber(aperture, 3);
    const double iso = firstExifNumber(exif.value(QStringLiteral("ISOSpeedRatings")));
    if (iso > 0)
        parts << infoTr("ISO %1").arg(qint64(iso));
    const double focal = exif.value(QStringLiteral("FocalLength")).toDouble();
    if (focal > 0)
        parts << infoTr("%1 mm").arg(exifNumber(focal, 4));
    return parts.join(QStringLiteral(", "));
}

QString PhotoInfo::place(const QVariantMap &gps)
{
    if (!gps.contains(QStringLiteral("Latitude")) || !gps.contains(QStringLiteral("Longitude")))
        return QString();
    const auto coordinate = [&](const QString &key, const QString &positive, const QString &negative) {
        const double degrees = gps.value(key).toDouble();
        const QString ref = gps.value(key + QStringLiteral("Ref")).toString().trimmed().toUpper();
        const bool other = ref == negative || (ref.isEmpty() && degrees < 0);
        return QString::number(std::abs(degrees), 'f', 5) + QStringLiteral("° ") + (other ? negative : positive);
    };
    return coordinate(QStringLiteral("Latitude"), QStringLiteral("N"), QStringLiteral("S")) + QStringLiteral(", ")
        + coordinate(QStringLiteral("Longitude"), QStringLiteral("E"), QStringLiteral("W"));
}

QList<PhotoInfo::Row> PhotoInfo::rowsForPhoto(Photo &photo)
{
    QList<Row> rows;
    const auto add = [&rows](const QString &label, const QString &value) {
        if (!value.isEmpty())
            rows.append({label, value});
    };
    const bool exists = photo.imageExists();
    const QString path = photo.imagePath();
    const QFileInfo file(path);
    add(infoTr("Name"), exists ? file.fileName() : photo.lastKnownImageFileName());
    if (exists) {
        add(infoTr("Folder"), QDir::toNativeSeparators(file.absolutePath()));
        add(infoTr("File size"), QLocale().formattedDataSize(file.size(), 1, QLocale::DataSizeSIFormat));
    } else {
        add(infoTr("File"), infoTr("Missing: the picture file cannot be found"));
    }

    const std::shared_ptr<Metadata> metadata = photo.metadata();
    add(infoTr("Size"), metadata ? shownPixelSize(*metadata) : QString());

    // The library's date came from the picture's EXIF data, a raw file's shooting date or iPhoto; for a picture
    // without a date of its own the file's date is all there is to go by, and is said to be that.
    const QDateTime date = photo.date();
    const std::optional<QDateTime> pictureDate = metadata ? metadata->dateCreated() : std::nullopt;
    if (isKnownPhotoDate(date)) {
        add(infoTr("Date taken"), infoDateText(date));
        if (pictureDate && *pictureDate == date)
            add(infoTr("Date from"), infoTr("the picture's own data (EXIF)"));
        else if (!photo.guid().isEmpty() || photo.iPhotoId())
            add(infoTr("Date from"), infoTr("iPhoto"));
        else
            add(infoTr("Date from"), infoTr("the picture file's shooting date"));
    } else if (exists && file.lastModified().isValid()) {
        add(infoTr("Date taken"), infoDateText(file.lastModified()));
        add(infoTr("Date from"), infoTr("the file's date (the picture carries none of its own)"));
    } else {
        add(infoTr("Date taken"), infoTr("Unknown"));
    }

    if (metadata) {
        add(infoTr("Camera"), camera(metadata->tiffData()));
        const QVariantMap exif = metadata->exifData();
        const QString lensMake = exif.value(QStringLiteral("LensMake")).toString().trimmed();
        const QString lensModel = exif.value(QStringLiteral("LensModel")).toString().trimmed();
        add(infoTr("Lens"),
            lensMake.isEmpty() || lensModel.startsWith(lensMake, Qt::CaseInsensitive) ? lensModel
                                                                                      : lensMake + u' ' + lensModel);
        add(infoTr("Exposure"), exposure(exif));
        add(infoTr("Place"), place(metadata->gpsData()));
    }

    // The names given to the photo and to its faces, each once.
    QStringList people, tags;
    QList<TagPtr> named = photo.tags().allObjects();
    for (const BoxPtr &box : photo.boxes())
        if (const TagPtr tag = box->tag())
            named.append(tag);
    for (const TagPtr &tag : named) {
        if (!tag || tag->name().isEmpty())
            continue;
        QStringList &list = tag->person() ? people : tags;
        if (!list.contains(tag->name()))
            list << tag->name();
    }
    add(infoTr("People"), people.isEmpty() ? infoTr("Nobody named") : people.join(QStringLiteral(", ")));
    add(infoTr("Tags"), tags.join(QStringLiteral(", ")));
    add(infoTr("Rating"), ratingWords(photo.rating()));
    return rows;
}

QString PhotoInfo::textForSelection(const QList<PhotoPtr> &photos)
{
    if (photos.isEmpty())
        return infoTr("No photo is selected.\nSelect a photo to see its details here.");
    if (photos.size() > 1)
        return infoTr("%1 photos are selected.\nSelect one photo to see its details here.").arg(photos.size());
    QStringList lines;
    for (const Row &row : rowsForPhoto(*photos.first()))
        lines << row.label + QStringLiteral(":\t") + row.value;
    return lines.join(u'\n');
}
