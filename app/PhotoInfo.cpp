#include "PhotoInfo.h"

#include <Box.h>
#include <Dates.h>
#include <IntegerValue.h>
#include <ImageSource.h>
#include <Metadata.h>
#include <PlaceTable.h>
#include <Tag.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>

#include <cmath>
#include <optional>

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

// A number of the picture's exposure data within what a camera records; none when it is missing, not a number,
// NaN or infinite, or beyond `least` and `most` (a damaged or hostile file's 1e300 or 2^63). A value that may be a
// list (ISO speeds are written as one) gives its first number.
std::optional<double> exposureNumber(const QVariant &value, double least, double most)
{
    const QVariant number = value.typeId() == QMetaType::QVariantList
        ? (value.toList().isEmpty() ? QVariant() : value.toList().first())
        : value;
    if (!platform::isNumberValue(number))
        return std::nullopt;
    const double v = number.toDouble();
    if (!std::isfinite(v) || v < least || v > most)
        return std::nullopt;
    return v;
}

QString exifNumber(double value, int significant)
{
    return QString::number(value, 'g', significant);
}

// The size the photo shows at: EXIF orientations 5 to 8 stand the picture on its side, and so does a quarter turn
// the user gave it; both together stand it up again.
QString shownPixelSize(const Metadata &metadata, int rotation)
{
    if (!metadata.master())
        return QString();
    const QVariantMap &master = *metadata.master();
    qint64 width = master.value(platform::ImageProperty::PixelWidth).toLongLong();
    qint64 height = master.value(platform::ImageProperty::PixelHeight).toLongLong();
    if (width <= 0 || height <= 0)
        return QString();
    const bool sideways = metadata.orientation() >= 5 && metadata.orientation() <= 8;
    if (sideways != (rotation % 2 != 0))
        std::swap(width, height);
    return infoTr("%1 × %2 pixels").arg(width).arg(height);
}

// A value as one line of at most PhotoInfo::MaxValueLength characters.
QString shownValue(const QString &value)
{
    // Cut before anything else looks at it: a camera's name may be a megabyte long.
    QString shown = value.left(PhotoInfo::MaxValueLength + 1);
    for (QChar &c : shown)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line
            || c.category() == QChar::Separator_Paragraph)
            c = u' ';
    if (shown.size() <= PhotoInfo::MaxValueLength)
        return shown;
    qsizetype cut = PhotoInfo::MaxValueLength - 1;
    if (shown.at(cut - 1).isHighSurrogate())
        --cut;
    return shown.left(cut) + QStringLiteral("…");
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
    // From a millionth of a second to a day; apertures from f/0.5, the most any lens in air can open, to pinholes;
    // ISO speeds and focal lengths from the smallest to beyond the largest made.
    if (const std::optional<double> time = exposureNumber(exif.value(QStringLiteral("ExposureTime")), 1e-6, 86400)) {
        const qint64 fraction = std::llround(1 / *time);
        parts << (*time < 1 && fraction >= 2 ? infoTr("1/%1 s").arg(fraction)
                                             : infoTr("%1 s").arg(exifNumber(*time, 3)));
    }
    if (const std::optional<double> aperture = exposureNumber(exif.value(QStringLiteral("FNumber")), 0.5, 1024))
        parts << QStringLiteral("f/") + exifNumber(*aperture, 3);
    if (const std::optional<double> iso = exposureNumber(exif.value(QStringLiteral("ISOSpeedRatings")), 1, 1e7))
        parts << infoTr("ISO %1").arg(std::llround(*iso));
    if (const std::optional<double> focal = exposureNumber(exif.value(QStringLiteral("FocalLength")), 0.1, 1e5))
        parts << infoTr("%1 mm").arg(exifNumber(*focal, 4));
    return parts.join(QStringLiteral(", "));
}

QString PhotoInfo::place(const Metadata &metadata)
{
    const std::optional<platform::GpsPosition> position = metadata.position();
    if (!position)
        return platform::GpsPosition::mentionsPosition(metadata.gpsData())
            ? infoTr("Unreadable (the picture's position data is damaged or incomplete)")
            : QString();
    const auto coordinate = [](double degrees, const QString &positive, const QString &negative) {
        return QString::number(std::abs(degrees), 'f', 5) + QStringLiteral("° ") + (degrees < 0 ? negative : positive);
    };
    const QString where = coordinate(position->latitude, QStringLiteral("N"), QStringLiteral("S"))
        + QStringLiteral(", ") + coordinate(position->longitude, QStringLiteral("E"), QStringLiteral("W"));
    // The place's name beside it, as the place table names it (no network is asked).
    const PlaceName name = PlaceTable::shared().placeAt(position->latitude, position->longitude);
    return name.isEmpty() ? where : where + QStringLiteral(" (") + name.text() + QLatin1Char(')');
}

QList<PhotoInfo::Row> PhotoInfo::rowsForPhoto(Photo &photo)
{
    QList<Row> rows;
    const auto add = [&rows](const QString &label, const QString &value) {
        if (!value.isEmpty())
            rows.append({label, shownValue(value)});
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
    add(infoTr("Size"), metadata ? shownPixelSize(*metadata, photo.rotation()) : QString());

    // The library's date came from the picture's EXIF data, a raw file's shooting date or iPhoto. A picture without a
    // date of its own has none here either: the file's times say when it was copied or saved, not when it was taken,
    // and the sort and the date search treat such a photo as undated too.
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
    } else if (exists) {
        add(infoTr("Date taken"), infoTr("Unknown (the picture carries no date of its own)"));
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
        add(infoTr("Place"), place(*metadata));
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
