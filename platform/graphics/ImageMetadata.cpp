#include "ImageMetadata.h"

#include "GpsPosition.h"
#include "ImageSource.h"
#include "XmpPeople.h"

#include <QHash>
#include <QVariantList>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

#include <cmath>
#include <mutex>
#include <numeric>
#include <optional>

namespace platform {

namespace {

QVariantList asList(const QVariant &value)
{
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList)
        return value.toList();
    return QVariantList {value};
}

// Names that differ between Exiv2's EXIF tags and the platform's "{Exif}" keys.
const QHash<QString, QString> &exifRenames()
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("FocalLengthIn35mmFilm"), QStringLiteral("FocalLenIn35mmFilm")},
        {QStringLiteral("SubSecTime"), QStringLiteral("SubsecTime")},
        {QStringLiteral("SubSecTimeOriginal"), QStringLiteral("SubsecTimeOriginal")},
        {QStringLiteral("SubSecTimeDigitized"), QStringLiteral("SubsecTimeDigitized")},
    };
    return names;
}

// Exiv2's IPTC dataset names and the platform's "{IPTC}" keys.
const QHash<QString, QString> &iptcNames()
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("Keywords"), QStringLiteral("Keywords")},
        {QStringLiteral("ObjectName"), QStringLiteral("ObjectName")},
        {QStringLiteral("Caption"), QStringLiteral("Caption/Abstract")},
        {QStringLiteral("Byline"), QStringLiteral("By-line")},
        {QStringLiteral("BylineTitle"), QStringLiteral("By-lineTitle")},
        {QStringLiteral("City"), QStringLiteral("City")},
        {QStringLiteral("SubLocation"), QStringLiteral("Sub-location")},
        {QStringLiteral("ProvinceState"), QStringLiteral("Province/State")},
        {QStringLiteral("CountryCode"), QStringLiteral("Country/PrimaryLocationCode")},
        {QStringLiteral("CountryName"), QStringLiteral("Country/PrimaryLocationName")},
        {QStringLiteral("DateCreated"), QStringLiteral("DateCreated")},
        {QStringLiteral("TimeCreated"), QStringLiteral("TimeCreated")},
        {QStringLiteral("Headline"), QStringLiteral("Headline")},
        {QStringLiteral("Credit"), QStringLiteral("Credit")},
        {QStringLiteral("Source"), QStringLiteral("Source")},
        {QStringLiteral("Copyright"), QStringLiteral("CopyrightNotice")},
        {QStringLiteral("Contact"), QStringLiteral("Contact")},
        {QStringLiteral("SpecialInstructions"), QStringLiteral("SpecialInstructions")},
        {QStringLiteral("Writer"), QStringLiteral("Writer/Editor")},
        {QStringLiteral("Category"), QStringLiteral("Category")},
        {QStringLiteral("SuppCategory"), QStringLiteral("SupplementalCategory")},
        {QStringLiteral("Urgency"), QStringLiteral("Urgency")},
        {QStringLiteral("Program"), QStringLiteral("OriginatingProgram")},
        {QStringLiteral("ProgramVersion"), QStringLiteral("ProgramVersion")},
        {QStringLiteral("TransmissionReference"), QStringLiteral("OriginalTransmissionReference")},
    };
    return names;
}

QString reverseLookup(const QHash<QString, QString> &table, const QString &value)
{
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        if (it.value() == value)
            return it.key();
    return QString();
}

bool isRational(Exiv2::TypeId type)
{
    return type == Exiv2::unsignedRational || type == Exiv2::signedRational || type == Exiv2::tiffFloat
        || type == Exiv2::tiffDouble;
}

bool isInteger(Exiv2::TypeId type)
{
    switch (type) {
    case Exiv2::unsignedByte:
    case Exiv2::unsignedShort:
    case Exiv2::unsignedLong:
    case Exiv2::signedByte:
    case Exiv2::signedShort:
    case Exiv2::signedLong:
    case Exiv2::unsignedLongLong:
    case Exiv2::signedLongLong:
    case Exiv2::tiffIfd:
        return true;
    default:
        return false;
    }
}

QString text(const std::string &s)
{
    QString t = QString::fromUtf8(s.c_str());
    while (t.endsWith(QChar(0)) || t.endsWith(QLatin1Char(' ')))
        t.chop(1);
    return t;
}

// The rational at `i` of a rational value as a real, its numerator and denominator read with their own
// signedness (an unsigned numerator of 2^31 and more stays positive). None for other types and for a zero
// denominator.
std::optional<double> rationalAt(const Exiv2::Value &value, long i)
{
    if (i < 0 || i >= value.count())
        return std::nullopt;
    if (value.typeId() == Exiv2::unsignedRational) {
        const Exiv2::URational r = static_cast<const Exiv2::URationalValue &>(value).value_.at(size_t(i));
        if (r.second == 0)
            return std::nullopt;
        return double(r.first) / double(r.second);
    }
    if (value.typeId() == Exiv2::signedRational) {
        const Exiv2::Rational r = static_cast<const Exiv2::RationalValue &>(value).value_.at(size_t(i));
        if (r.second == 0)
            return std::nullopt;
        return double(r.first) / double(r.second);
    }
    return std::nullopt;
}

// The real at `i` of a float or double value as stored, never narrowed; none when it is NaN or infinite.
std::optional<double> realAt(const Exiv2::Value &value, long i)
{
    if (i < 0 || i >= value.count())
        return std::nullopt;
    double real = 0;
    if (value.typeId() == Exiv2::tiffFloat)
        real = static_cast<const Exiv2::FloatValue &>(value).value_.at(size_t(i));
    else if (value.typeId() == Exiv2::tiffDouble)
        real = static_cast<const Exiv2::DoubleValue &>(value).value_.at(size_t(i));
    else
        return std::nullopt;
    if (!std::isfinite(real))
        return std::nullopt;
    return real;
}

// One value as a property-list value: numbers as numbers (rationals as doubles), several values as a
// list, texts as strings. Opaque binary values are left out, and so is a value any of whose reals is NaN
// or infinite. A rational with a zero denominator reads as 0, EXIF's "unknown".
QVariant toVariant(const Exiv2::Value &value, const QString &name)
{
    const Exiv2::TypeId type = value.typeId();
    const long count = value.count();
    if (type == Exiv2::asciiString || type == Exiv2::string || type == Exiv2::date || type == Exiv2::time)
        return text(value.toString());
    if (type == Exiv2::comment) {
        const auto &comment = static_cast<const Exiv2::CommentValue &>(value);
        return text(comment.comment());
    }
    if (type == Exiv2::undefined) {
        if (name == QLatin1String("ExifVersion") || name == QLatin1String("FlashpixVersion")) {
            // "0221" -> [2, 2, 1]
            QVariantList digits;
            for (long i = 0; i < count && i < 8; ++i) {
                const long c = value.toLong(i);
                if (c >= '0' && c <= '9' && !(digits.isEmpty() && c == '0'))
                    digits.append(int(c - '0'));
            }
            return digits;
        }
        if (name == QLatin1String("ComponentsConfiguration") || name == QLatin1String("SceneType")
            || name == QLatin1String("FileSource")) {
            if (count == 1)
                return qint64(value.toLong(0));
            QVariantList list;
            for (long i = 0; i < count && i < 16; ++i)
                list.append(qint64(value.toLong(i)));
            return list;
        }
        return QVariant();
    }
    if (!isRational(type) && !isInteger(type))
        return QVariant();
    auto one = [&](long i) -> QVariant {
        if (type == Exiv2::unsignedRational || type == Exiv2::signedRational)
            return rationalAt(value, i).value_or(0.0);
        if (isRational(type)) {
            const std::optional<double> real = realAt(value, i);
            return real ? QVariant(*real) : QVariant();
        }
        return qint64(value.toLong(i));
    };
    if (count == 1)
        return one(0);
    if (count <= 0 || count > 1024)
        return QVariant();
    QVariantList list;
    for (long i = 0; i < count; ++i) {
        const QVariant item = one(i);
        if (!item.isValid())
            return QVariant();
        list.append(item);
    }
    return list;
}

// A GPS coordinate in decimal degrees from its degrees, minutes and seconds: EXIF's three rationals, or fewer
// where a writer folds the seconds into the minutes. None for anything else (text, reals, a zero denominator,
// a negative part, minutes or seconds past 60), so that damaged data never reads as a place.
std::optional<double> degrees(const Exiv2::Value &value)
{
    if (value.count() < 1 || value.count() > 3)
        return std::nullopt;
    double result = 0;
    double unit = 1;
    for (long i = 0; i < value.count(); ++i, unit *= 60) {
        const std::optional<double> part = rationalAt(value, i);
        if (!part || *part < 0 || (i > 0 && *part > 60))
            return std::nullopt;
        result += *part / unit;
    }
    return std::isfinite(result) ? std::optional<double>(result) : std::nullopt;
}

// "hh:mm:ss.ss" from three rationals; empty when they are no time of day.
QString gpsTime(const Exiv2::Value &value)
{
    const std::optional<double> hours = rationalAt(value, 0);
    const std::optional<double> minutes = rationalAt(value, 1);
    const std::optional<double> seconds = rationalAt(value, 2);
    if (value.count() != 3 || !hours || !minutes || !seconds || *hours < 0 || *hours >= 24 || *minutes < 0
        || *minutes >= 60 || *seconds < 0 || *seconds >= 61)
        return QString();
    return QStringLiteral("%1:%2:%3")
        .arg(int(*hours), 2, 10, QLatin1Char('0'))
        .arg(int(*minutes), 2, 10, QLatin1Char('0'))
        .arg(*seconds, 5, 'f', 2, QLatin1Char('0'));
}

// A property's whole number when it is stored as one; none for reals and everything else.
std::optional<qint64> wholeNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return value.toLongLong();
    default:
        return std::nullopt;
    }
}

void readExif(const Exiv2::ExifData &exif, QVariantMap &properties)
{
    QVariantMap exifDict, tiffDict, gpsDict;
    for (const Exiv2::Exifdatum &datum : exif) {
        const QString group = QString::fromStdString(datum.groupName());
        const QString tag = QString::fromStdString(datum.tagName());
        if (tag.startsWith(QLatin1String("0x")) || tag == QLatin1String("MakerNote") || tag == QLatin1String("ExifTag")
            || tag == QLatin1String("GPSTag") || tag == QLatin1String("InteroperabilityTag"))
            continue;
        if (group == QLatin1String("Photo")) {
            const QVariant v = toVariant(datum.value(), tag);
            if (v.isValid())
                exifDict.insert(exifRenames().value(tag, tag), v);
        } else if (group == QLatin1String("Image")) {
            const QVariant v = toVariant(datum.value(), tag);
            if (v.isValid())
                tiffDict.insert(tag, v);
        } else if (group == QLatin1String("GPSInfo")) {
            QVariant v;
            QString key = tag.startsWith(QLatin1String("GPS")) ? tag.mid(3) : tag;
            if (tag == QLatin1String("GPSLatitude") || tag == QLatin1String("GPSLongitude")
                || tag == QLatin1String("GPSDestLatitude") || tag == QLatin1String("GPSDestLongitude")) {
                if (const std::optional<double> d = degrees(datum.value()))
                    v = *d;
            } else if (tag == QLatin1String("GPSTimeStamp")) {
                const QString time = gpsTime(datum.value());
                if (!time.isEmpty())
                    v = time;
            } else if (tag == QLatin1String("GPSVersionID")) {
                key = QStringLiteral("GPSVersion");
                v = toVariant(datum.value(), tag);
            } else
                v = toVariant(datum.value(), tag);
            if (v.isValid())
                gpsDict.insert(key, v);
        }
    }
    const std::optional<qint64> orientation = wholeNumber(tiffDict.value(ImageProperty::Orientation));
    if (orientation && *orientation >= 1 && *orientation <= 8)
        properties.insert(ImageProperty::Orientation, *orientation);
    const double unit = wholeNumber(tiffDict.value(QStringLiteral("ResolutionUnit"))) == 3 ? 2.54 : 1.0;
    if (tiffDict.contains(QStringLiteral("XResolution")) && tiffDict.contains(QStringLiteral("YResolution"))) {
        properties.insert(ImageProperty::DPIWidth, tiffDict.value(QStringLiteral("XResolution")).toDouble() * unit);
        properties.insert(ImageProperty::DPIHeight, tiffDict.value(QStringLiteral("YResolution")).toDouble() * unit);
    }
    if (!exifDict.isEmpty())
        properties.insert(ImageProperty::ExifDictionary, exifDict);
    if (!tiffDict.isEmpty())
        properties.insert(ImageProperty::TIFFDictionary, tiffDict);
    if (!gpsDict.isEmpty())
        properties.insert(ImageProperty::GPSDictionary, gpsDict);
}

void readIptc(const Exiv2::IptcData &iptc, QVariantMap &properties)
{
    QVariantMap dict;
    for (const Exiv2::Iptcdatum &datum : iptc) {
        if (datum.recordName() != "Application2")
            continue;
        const QString name = iptcNames().value(QString::fromStdString(datum.tagName()));
        if (name.isEmpty())
            continue;
        const QString value = text(datum.toString());
        if (name == ImageProperty::IPTCKeywords || dict.contains(name)) {
            QVariantList list = dict.value(name).toList();
            if (dict.contains(name) && dict.value(name).typeId() == QMetaType::QString)
                list = {dict.value(name)};
            list.append(value);
            dict.insert(name, list);
        } else {
            dict.insert(name, value);
        }
    }
    if (!dict.isEmpty())
        properties.insert(ImageProperty::IPTCDictionary, dict);
}

void readJfif(const QByteArray &data, QVariantMap &properties)
{
    // APP0 "JFIF\0": version, density unit, x and y density.
    if (data.size() < 20 || !data.startsWith("\xFF\xD8\xFF\xE0") || data.mid(6, 5) != QByteArray("JFIF\0", 5))
        return;
    const auto *p = reinterpret_cast<const unsigned char *>(data.constData());
    QVariantMap jfif;
    jfif.insert(QStringLiteral("JFIFVersion"), QVariantList {int(p[11]), int(p[12])});
    jfif.insert(QStringLiteral("DensityUnit"), int(p[13]));
    jfif.insert(QStringLiteral("XDensity"), (int(p[14]) << 8) | p[15]);
    jfif.insert(QStringLiteral("YDensity"), (int(p[16]) << 8) | p[17]);
    properties.insert(ImageProperty::JFIFDictionary, jfif);
}

// "numerator/denominator" for a real, as close as a 32-bit rational of the given kind comes to it; empty when
// none can hold it (NaN, infinity, out of range, a negative for an unsigned one).
QString rationalText(double real, bool isUnsigned)
{
    const double most = isUnsigned ? 4294967295.0 : 2147483647.0;
    if (!std::isfinite(real) || (isUnsigned && real < 0) || std::abs(real) > most)
        return QString();
    qint64 denominator = 1000000;
    while (denominator > 1 && std::abs(real) * double(denominator) > most)
        denominator /= 10;
    qint64 numerator = std::llround(real * double(denominator));
    if (double(std::abs(numerator)) > most)
        return QString();
    // A tiny value (an exposure of 1/10,000,000 s) as one over its inverse rather than 0.
    if (numerator == 0 && real != 0 && 1 / std::abs(real) <= most)
        return QStringLiteral("%1/%2").arg(real < 0 ? -1 : 1).arg(std::llround(1 / std::abs(real)));
    const qint64 common = std::gcd(numerator, denominator);
    if (common > 1) {
        numerator /= common;
        denominator /= common;
    }
    return QStringLiteral("%1/%2").arg(numerator).arg(denominator);
}

// A property value as the text Exiv2 reads for a tag of the given type.
std::string valueText(const QVariant &value, Exiv2::TypeId type, const QString &name)
{
    QStringList parts;
    const QVariantList items = asList(value);
    if (type == Exiv2::undefined
        && (name == QLatin1String("ExifVersion") || name == QLatin1String("FlashpixVersion"))) {
        QString digits;
        for (const QVariant &v : items)
            digits += QString::number(v.toInt());
        digits = digits.rightJustified(4, QLatin1Char('0'));
        for (QChar c : digits)
            parts << QString::number(c.unicode());
        return parts.join(QLatin1Char(' ')).toStdString();
    }
    for (const QVariant &v : items) {
        if (type == Exiv2::unsignedRational || type == Exiv2::signedRational) {
            const QString rational = rationalText(v.toDouble(), type == Exiv2::unsignedRational);
            if (rational.isEmpty())
                return std::string(); // no such rational: the value is left out
            parts << rational;
        } else if (isRational(type)) {
            if (!std::isfinite(v.toDouble()))
                return std::string();
            parts << QString::number(v.toDouble(), 'g', type == Exiv2::tiffFloat ? 9 : 17);
        } else if (isInteger(type) || type == Exiv2::undefined) {
            parts << QString::number(v.toLongLong());
        } else {
            parts << v.toString();
        }
    }
    return (isInteger(type) || isRational(type) || type == Exiv2::undefined ? parts.join(QLatin1Char(' '))
                                                                            : parts.join(QStringLiteral(", ")))
        .toStdString();
}

void setExif(Exiv2::ExifData &exif, const std::string &keyName, const QVariant &value, const QString &name)
{
    try {
        const Exiv2::ExifKey key(keyName);
        const Exiv2::TypeId type = key.defaultTypeId();
        if (type == Exiv2::comment) {
            exif[keyName] = std::string("charset=Ascii ") + value.toString().toStdString();
            return;
        }
        const std::string text = valueText(value, type, name);
        // Numbers that no value of the tag's type can hold are left out.
        if (text.empty() && (isRational(type) || isInteger(type)))
            return;
        Exiv2::Value::AutoPtr v = Exiv2::Value::create(type);
        if (v->read(text) != 0)
            return;
        exif[keyName].setValue(v.get());
    } catch (const Exiv2::AnyError &) {
        // A key this build does not know, or a value of the wrong kind: left out.
    }
}

void writeGps(Exiv2::ExifData &exif, const QVariantMap &gps)
{
    for (auto it = gps.cbegin(); it != gps.cend(); ++it) {
        const QString key = it.key();
        if (key == QLatin1String("Latitude") || key == QLatin1String("Longitude")
            || key == QLatin1String("DestLatitude") || key == QLatin1String("DestLongitude")) {
            const double deg = std::abs(it.value().toDouble());
            if (!std::isfinite(deg) || deg > 180)
                continue;
            const int d = int(deg);
            const int m = int((deg - d) * 60);
            const double s = ((deg - d) * 60 - m) * 60;
            const std::string text
                = QStringLiteral("%1/1 %2/1 %3/1000").arg(d).arg(m).arg(qint64(std::lround(s * 1000))).toStdString();
            Exiv2::URationalValue v;
            if (v.read(text) == 0)
                exif["Exif.GPSInfo.GPS" + key.toStdString()].setValue(&v);
        } else if (key == QLatin1String("TimeStamp")) {
            const QStringList hms = it.value().toString().split(QLatin1Char(':'));
            if (hms.size() == 3) {
                Exiv2::URationalValue v;
                const std::string text = QStringLiteral("%1/1 %2/1 %3/100")
                                             .arg(hms[0].toInt())
                                             .arg(hms[1].toInt())
                                             .arg(qint64(std::lround(hms[2].toDouble() * 100)))
                                             .toStdString();
                if (v.read(text) == 0)
                    exif["Exif.GPSInfo.GPSTimeStamp"].setValue(&v);
            }
        } else if (key == QLatin1String("GPSVersion")) {
            setExif(exif, "Exif.GPSInfo.GPSVersionID", it.value(), key);
        } else {
            setExif(exif, "Exif.GPSInfo.GPS" + key.toStdString(), it.value(), key);
        }
    }
}

void writeIptc(Exiv2::IptcData &iptc, const QVariantMap &dict)
{
    for (auto it = dict.cbegin(); it != dict.cend(); ++it) {
        const QString dataset = reverseLookup(iptcNames(), it.key());
        if (dataset.isEmpty())
            continue;
        const std::string keyName = "Iptc.Application2." + dataset.toStdString();
        try {
            const Exiv2::IptcKey key(keyName);
            Exiv2::IptcData::iterator pos;
            while ((pos = iptc.findKey(key)) != iptc.end())
                iptc.erase(pos);
            const QVariantList values = asList(it.value());
            for (const QVariant &v : values) {
                Exiv2::Value::AutoPtr value
                    = Exiv2::Value::create(Exiv2::IptcDataSets::dataSetType(key.tag(), key.record()));
                if (value->read(v.toString().toStdString()) == 0)
                    iptc.add(key, value.get());
            }
        } catch (const Exiv2::AnyError &) { }
    }
}

} // namespace

void initializeMetadataLibrary()
{
    // The XMP toolkit is not safe on several threads at once: pictures are read on a pool. Exiv2 takes this lock
    // around every use of it.
    static std::recursive_mutex xmpToolkit;
    Exiv2::XmpParser::initialize(
        [](void *mutex, bool lock) {
            if (lock)
                static_cast<std::recursive_mutex *>(mutex)->lock();
            else
                static_cast<std::recursive_mutex *>(mutex)->unlock();
        },
        &xmpToolkit);
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
}

QVariantMap readMetadataProperties(const QByteArray &data)
{
    QVariantMap properties;
    readJfif(data, properties);
    try {
        Exiv2::Image::AutoPtr image
            = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(data.constData()), long(data.size()));
        if (!image.get())
            return properties;
        image->readMetadata();
        readExif(image->exifData(), properties);
        readIptc(image->iptcData(), properties);
        // A position written only to XMP (as some organisers do) stands where EXIF names none.
        const QVariantMap exifGps = properties.value(ImageProperty::GPSDictionary).toMap();
        if (!GpsPosition::mentionsPosition(exifGps) && !image->xmpData().empty()) {
            const QVariantMap xmpGps = XmpPeople::gpsOfXmpData(image->xmpData());
            if (!xmpGps.isEmpty()) {
                QVariantMap gps = exifGps;
                for (auto it = xmpGps.cbegin(); it != xmpGps.cend(); ++it)
                    gps.insert(it.key(), it.value());
                properties.insert(ImageProperty::GPSDictionary, gps);
            }
        }
    } catch (const Exiv2::AnyError &) {
        // Malformed metadata: the picture keeps whatever was read before the fault.
    } catch (const std::exception &) { }
    return properties;
}

QByteArray writeMetadataProperties(const QByteArray &data, const QVariantMap &properties, const QSize &writtenSize,
                                   QString *error)
{
    try {
        Exiv2::Image::AutoPtr image
            = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(data.constData()), long(data.size()));
        if (!image.get())
            throw Exiv2::Error(Exiv2::kerFileContainsUnknownImageType);
        image->readMetadata();
        Exiv2::ExifData exif = image->exifData();
        const QVariantMap exifDict = properties.value(ImageProperty::ExifDictionary).toMap();
        for (auto it = exifDict.cbegin(); it != exifDict.cend(); ++it) {
            const QString tag = reverseLookup(exifRenames(), it.key());
            setExif(exif, "Exif.Photo." + (tag.isEmpty() ? it.key() : tag).toStdString(), it.value(), it.key());
        }
        const QVariantMap tiffDict = properties.value(ImageProperty::TIFFDictionary).toMap();
        for (auto it = tiffDict.cbegin(); it != tiffDict.cend(); ++it)
            if (it.key() != ImageProperty::Orientation)
                setExif(exif, "Exif.Image." + it.key().toStdString(), it.value(), it.key());
        writeGps(exif, properties.value(ImageProperty::GPSDictionary).toMap());
        if (writtenSize.isValid() && !exif.empty()) {
            exif["Exif.Photo.PixelXDimension"] = uint32_t(writtenSize.width());
            exif["Exif.Photo.PixelYDimension"] = uint32_t(writtenSize.height());
        }
        Exiv2::IptcData iptc = image->iptcData();
        writeIptc(iptc, properties.value(ImageProperty::IPTCDictionary).toMap());
        image->setExifData(exif);
        image->setIptcData(iptc);
        image->writeMetadata();
        Exiv2::BasicIo &io = image->io();
        io.seek(0, Exiv2::BasicIo::beg);
        Exiv2::DataBuf buffer = io.read(long(io.size()));
        return QByteArray(reinterpret_cast<const char *>(buffer.pData_), buffer.size_);
    } catch (const Exiv2::AnyError &e) {
        if (error)
            *error = QStringLiteral("cannot write the picture's metadata: %1").arg(QString::fromStdString(e.what()));
    }
    return QByteArray();
}

} // namespace platform

#pragma GCC diagnostic pop
