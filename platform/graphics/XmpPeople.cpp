#include "XmpPeople.h"

#include "GpsPosition.h"
#include "ImageSource.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

#include <cmath>

namespace platform {

namespace {

// The properties of one region, by their path below the region with the namespace prefixes left out
// ("Name", "Area/x", "Rectangle").
using Fields = QHash<QString, QString>;

QString withoutPrefixes(const QString &path)
{
    QStringList parts = path.split(u'/');
    for (QString &part : parts) {
        const qsizetype colon = part.indexOf(u':');
        if (colon >= 0)
            part = part.mid(colon + 1);
    }
    return parts.join(u'/');
}

std::optional<double> number(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A name as it can become a tag's: trimmed, its control characters made spaces. Empty, with the reason, when it
// cannot be one.
QString usableName(QString name, QString *problem)
{
    if (name.contains(QChar::ReplacementCharacter)) {
        *problem = QStringLiteral("a name that is not UTF-8");
        return {};
    }
    for (QChar &c : name)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = u' ';
    name = name.simplified();
    if (name.size() > XmpPeople::LongestName) {
        *problem = QStringLiteral("a name longer than %1 characters").arg(XmpPeople::LongestName);
        return {};
    }
    return name;
}

// Regions of one form: "Xmp.<schema>.<top>/<list>[N]/..." gathered by N, the first MostRegions only.
QMap<int, Fields> regionFields(const Exiv2::XmpData &xmp, const QString &head, int *beyond)
{
    static const QRegularExpression item(QStringLiteral("^\\[(\\d{1,9})\\]/(.+)$"));
    QMap<int, Fields> regions;
    QSet<int> skipped;
    for (const Exiv2::Xmpdatum &datum : xmp) {
        const QString key = QString::fromStdString(datum.key());
        if (!key.startsWith(head))
            continue;
        const QRegularExpressionMatch m = item.match(key.mid(head.size()));
        if (!m.hasMatch())
            continue;
        const int index = m.captured(1).toInt();
        if (!regions.contains(index) && regions.size() >= XmpPeople::MostRegions) {
            skipped.insert(index);
            continue;
        }
        regions[index].insert(withoutPrefixes(m.captured(2)), QString::fromStdString(datum.toString()));
    }
    *beyond = int(skipped.size());
    return regions;
}

// The value of a key whose path ends as given, prefixes left out.
QString valueAt(const Exiv2::XmpData &xmp, const QString &schemaKey)
{
    const auto it = xmp.findKey(Exiv2::XmpKey(schemaKey.toStdString()));
    return it == xmp.end() ? QString() : QString::fromStdString(it->toString());
}

// A coordinate of XMP's form "DDD,MM,SSk" or "DDD,MM.mmk" (k the hemisphere letter): degrees and the letter.
std::optional<std::pair<double, QString>> xmpCoordinate(const QString &text, const QString &letters, double limit)
{
    const QString t = text.trimmed();
    if (t.size() < 2)
        return std::nullopt;
    const QString letter = t.right(1).toUpper();
    if (!letters.contains(letter))
        return std::nullopt;
    const QStringList parts = t.chopped(1).split(u',');
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    double value = 0;
    double scale = 1;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const std::optional<double> part = number(parts[i]);
        if (!part || *part < 0 || (i > 0 && *part >= 60))
            return std::nullopt;
        if (i == 0 && *part != std::floor(*part))
            return std::nullopt;
        value += *part / scale;
        scale *= 60;
    }
    if (value > limit)
        return std::nullopt;
    return std::make_pair(value, letter);
}

std::optional<double> rational(const QString &text)
{
    const QStringList parts = text.trimmed().split(u'/');
    if (parts.size() == 1)
        return number(parts[0]);
    if (parts.size() != 2)
        return std::nullopt;
    const std::optional<double> n = number(parts[0]);
    const std::optional<double> d = number(parts[1]);
    if (!n || !d || *d == 0)
        return std::nullopt;
    return *n / *d;
}

} // namespace

QVariantMap XmpPeople::gpsOfXmpData(const Exiv2::XmpData &xmp)
{
    const auto latitude = xmpCoordinate(valueAt(xmp, QStringLiteral("Xmp.exif.GPSLatitude")), QStringLiteral("NS"), 90);
    const auto longitude
        = xmpCoordinate(valueAt(xmp, QStringLiteral("Xmp.exif.GPSLongitude")), QStringLiteral("EW"), 180);
    if (!latitude || !longitude)
        return {};
    QVariantMap gps;
    gps.insert(QStringLiteral("Latitude"), latitude->first);
    gps.insert(QStringLiteral("LatitudeRef"), latitude->second);
    gps.insert(QStringLiteral("Longitude"), longitude->first);
    gps.insert(QStringLiteral("LongitudeRef"), longitude->second);
    const std::optional<double> altitude = rational(valueAt(xmp, QStringLiteral("Xmp.exif.GPSAltitude")));
    const QString altitudeRef = valueAt(xmp, QStringLiteral("Xmp.exif.GPSAltitudeRef")).trimmed();
    if (altitude && *altitude >= 0 && *altitude < 1e6) {
        gps.insert(QStringLiteral("Altitude"), *altitude);
        gps.insert(QStringLiteral("AltitudeRef"), altitudeRef == QLatin1String("1") ? 1 : 0);
    }
    return gps;
}

QRectF XmpPeople::orientedRect(const QRectF &r, int orientation)
{
    const auto map = [orientation](double x, double y) -> QPointF {
        switch (orientation) {
        case 2:
            return {1 - x, y};
        case 3:
            return {1 - x, 1 - y};
        case 4:
            return {x, 1 - y};
        case 5:
            return {y, x};
        case 6:
            return {1 - y, x};
        case 7:
            return {1 - y, 1 - x};
        case 8:
            return {y, 1 - x};
        default:
            return {x, y};
        }
    };
    return QRectF(map(r.left(), r.top()), map(r.right(), r.bottom())).normalized();
}

bool XmpPeople::sameFace(const QRectF &a, const QRectF &b)
{
    return a.contains(b.center()) || b.contains(a.center());
}

XmpPeople XmpPeople::fromPacket(const QByteArray &packet, const QSize &storedSize, int orientation)
{
    XmpPeople people;
    if (packet.trimmed().isEmpty())
        return people;
    if (packet.size() > LargestPacket) {
        people.problems.append(QStringLiteral("XMP of more than %1 MB").arg(LargestPacket / (1024 * 1024)));
        return people;
    }
    initializeImageIO();
    Exiv2::XmpData xmp;
    try {
        if (Exiv2::XmpParser::decode(xmp, std::string(packet.constData(), size_t(packet.size()))) != 0) {
            people.problems.append(QStringLiteral("XMP that cannot be read"));
            return people;
        }
    } catch (const std::exception &) {
        people.problems.append(QStringLiteral("XMP that cannot be read"));
        return people;
    }

    // The rating: -1 (rejected) to 5; anything else is no rating.
    if (const auto it = xmp.findKey(Exiv2::XmpKey("Xmp.xmp.Rating")); it != xmp.end()) {
        const std::optional<double> rating = number(QString::fromStdString(it->toString()));
        if (rating && *rating >= -1 && *rating <= 5)
            people.rating = *rating;
        else
            people.problems.append(QStringLiteral("a rating that is no number from -1 to 5"));
    }
    people.gps = gpsOfXmpData(xmp);

    const bool sideways = orientation >= 5 && orientation <= 8;
    int outside = 0, broken = 0, beyond = 0;
    QStringList nameProblems;
    const auto add = [&](const QString &rawName, QRectF area, bool isFace, bool shown) {
        QString problem;
        const QString name = usableName(rawName, &problem);
        if (!problem.isEmpty()) {
            nameProblems.append(problem);
            return;
        }
        if (name.isEmpty())
            return; // an unnamed region: the detector finds the face itself
        if (!std::isfinite(area.x()) || !std::isfinite(area.y()) || !(area.width() > 0) || !(area.height() > 0)
            || area.width() > 1e6 || area.height() > 1e6 || std::abs(area.x()) > 1e6 || std::abs(area.y()) > 1e6) {
            ++broken;
            return;
        }
        if (!shown)
            area = orientedRect(area, orientation);
        const QRectF inside = area & QRectF(0, 0, 1, 1);
        if (inside.isEmpty() || inside.width() < area.width() / 2 || inside.height() < area.height() / 2) {
            ++outside;
            return;
        }
        for (const Region &kept : std::as_const(people.regions))
            if (kept.isFace == isFace && sameFace(kept.area, inside))
                return; // the same face in the other form
        people.regions.append({name, inside, isFace});
    };

    // The Metadata Working Group's form: centre, width and height, normalised, of the stored pixels. Regions
    // written for dimensions that are the stored ones turned (a writer measuring the picture as shown) are taken
    // as measured on the picture as shown.
    const double dimW
        = number(valueAt(xmp, QStringLiteral("Xmp.mwg-rs.Regions/mwg-rs:AppliedToDimensions/stDim:w"))).value_or(0);
    const double dimH
        = number(valueAt(xmp, QStringLiteral("Xmp.mwg-rs.Regions/mwg-rs:AppliedToDimensions/stDim:h"))).value_or(0);
    bool measuredAsShown = false;
    if (sideways && dimW > 0 && dimH > 0 && storedSize.width() > 0 && storedSize.height() > 0
        && storedSize.width() != storedSize.height()) {
        const bool dimsLandscape = dimW > dimH;
        const bool storedLandscape = storedSize.width() > storedSize.height();
        measuredAsShown = dimW != dimH && dimsLandscape != storedLandscape;
    }
    int mwgBeyond = 0;
    const QMap<int, Fields> mwg = regionFields(xmp, QStringLiteral("Xmp.mwg-rs.Regions/mwg-rs:RegionList"), &mwgBeyond);
    beyond += mwgBeyond;
    for (const Fields &region : mwg) {
        const QString unit = region.value(QStringLiteral("Area/unit")).trimmed().toLower();
        double scaleX = 1, scaleY = 1;
        if (unit == QLatin1String("pixel") && dimW > 0 && dimH > 0) {
            scaleX = 1 / dimW;
            scaleY = 1 / dimH;
        } else if (!unit.isEmpty() && unit != QLatin1String("normalized")) {
            ++broken;
            continue;
        }
        const auto x = number(region.value(QStringLiteral("Area/x")));
        const auto y = number(region.value(QStringLiteral("Area/y")));
        const auto w = number(region.value(QStringLiteral("Area/w")));
        const auto h = number(region.value(QStringLiteral("Area/h")));
        if (!x || !y || !w || !h) {
            if (!region.value(QStringLiteral("Name")).isEmpty())
                ++broken;
            continue;
        }
        const QString type = region.value(QStringLiteral("Type")).trimmed();
        const bool isFace = type.isEmpty() || type.compare(QLatin1String("Face"), Qt::CaseInsensitive) == 0;
        const double width = *w * scaleX, height = *h * scaleY;
        add(region.value(QStringLiteral("Name")),
            QRectF(*x * scaleX - width / 2, *y * scaleY - height / 2, width, height), isFace, measuredAsShown);
    }

    // The other form: "x, y, w, h" from the top-left corner, normalised; every region is a person's.
    int mpBeyond = 0;
    const QMap<int, Fields> mp = regionFields(xmp, QStringLiteral("Xmp.MP.RegionInfo/MPRI:Regions"), &mpBeyond);
    beyond += mpBeyond;
    for (const Fields &region : mp) {
        const QStringList parts = region.value(QStringLiteral("Rectangle")).split(u',');
        std::optional<double> v[4];
        bool whole = parts.size() == 4;
        for (int i = 0; whole && i < 4; ++i)
            whole = (v[i] = number(parts[i])).has_value();
        if (!whole) {
            if (!region.value(QStringLiteral("PersonDisplayName")).isEmpty())
                ++broken;
            continue;
        }
        add(region.value(QStringLiteral("PersonDisplayName")), QRectF(*v[0], *v[1], *v[2], *v[3]), true, false);
    }

    if (outside > 0)
        people.problems.append(outside == 1 ? QStringLiteral("a region outside the picture")
                                            : QStringLiteral("%1 regions outside the picture").arg(outside));
    if (broken > 0)
        people.problems.append(broken == 1 ? QStringLiteral("a region with no readable rectangle")
                                           : QStringLiteral("%1 regions with no readable rectangle").arg(broken));
    if (beyond > 0)
        people.problems.append(QStringLiteral("%1 regions beyond the first %2").arg(beyond).arg(MostRegions));
    nameProblems.removeDuplicates();
    people.problems += nameProblems;
    return people;
}

QByteArray XmpPeople::packetOfPicture(const QString &path, QString *problem)
{
    initializeImageIO();
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        if (!image.get())
            return {};
        image->readMetadata();
        const std::string &packet = image->xmpPacket();
        return QByteArray(packet.data(), qsizetype(packet.size()));
    } catch (const std::exception &e) {
        if (problem)
            *problem = QString::fromUtf8(e.what());
    }
    return {};
}

void XmpPeople::addFrom(const XmpPeople &other)
{
    for (const Region &region : other.regions) {
        bool known = false;
        for (const Region &kept : std::as_const(regions))
            known = known || (kept.isFace == region.isFace && sameFace(kept.area, region.area));
        if (!known && regions.size() < MostRegions)
            regions.append(region);
    }
    if (!rating)
        rating = other.rating;
    if (gps.isEmpty())
        gps = other.gps;
    problems += other.problems;
}

namespace {

// The orientation that takes a picture as shown back to its stored pixels.
int inverseOrientation(int orientation)
{
    return orientation == 6 ? 8 : (orientation == 8 ? 6 : orientation);
}

QString decimal(double value)
{
    return QString::number(value, 'f', 6);
}

// XMP's form of a coordinate: "DDD,MM.mmmmmmk".
QString xmpCoordinateText(double value, QChar positive, QChar negative)
{
    const double magnitude = std::abs(value);
    const int whole = int(magnitude);
    return QStringLiteral("%1,%2%3")
        .arg(whole)
        .arg((magnitude - whole) * 60, 0, 'f', 6)
        .arg(value < 0 ? negative : positive);
}

void setText(Exiv2::XmpData &xmp, const QString &key, const QString &value)
{
    xmp[key.toStdString()] = value.toStdString();
}

void addContainer(Exiv2::XmpData &xmp, const QString &key, Exiv2::XmpValue::XmpArrayType array)
{
    Exiv2::XmpTextValue value("");
    if (array == Exiv2::XmpValue::xaNone)
        value.setXmpStruct();
    else
        value.setXmpArrayType(array);
    xmp.add(Exiv2::XmpKey(key.toStdString()), &value);
}

// Every property below `head` ("Xmp.mwg-rs.Regions"), by its key.
QList<std::pair<QString, QString>> takeProperties(Exiv2::XmpData &xmp, const QString &head)
{
    QList<std::pair<QString, QString>> taken;
    for (auto it = xmp.begin(); it != xmp.end();) {
        const QString key = QString::fromStdString(it->key());
        if (key == head || key.startsWith(head + u'/') || key.startsWith(head + u'[')) {
            taken.append({key, QString::fromStdString(it->toString())});
            it = xmp.erase(it);
        } else {
            ++it;
        }
    }
    return taken;
}

// The regions of a list kept from an existing sidecar: their properties below "[N]/", by N.
QMap<int, QList<std::pair<QString, QString>>> regionsOf(const QList<std::pair<QString, QString>> &properties,
                                                        const QString &list)
{
    static const QRegularExpression item(QStringLiteral("^\\[(\\d{1,9})\\]/(.+)$"));
    QMap<int, QList<std::pair<QString, QString>>> regions;
    for (const auto &[key, value] : properties) {
        if (!key.startsWith(list))
            continue;
        const QRegularExpressionMatch m = item.match(key.mid(list.size()));
        if (m.hasMatch())
            regions[m.captured(1).toInt()].append({m.captured(2), value});
    }
    return regions;
}

QString fieldOf(const QList<std::pair<QString, QString>> &fields, const QString &localPath)
{
    for (const auto &[path, value] : fields)
        if (withoutPrefixes(path) == localPath)
            return value;
    return {};
}

} // namespace

bool XmpPeople::writeSidecar(const QString &path, const XmpPeople &people, const QSize &storedSize, int orientation,
                             QString *error)
{
    initializeImageIO();
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    Exiv2::XmpData xmp;
    QFile existing(path);
    if (existing.exists()) {
        if (existing.size() > LargestPacket)
            return fail(QStringLiteral("the sidecar is larger than %1 MB").arg(LargestPacket / (1024 * 1024)));
        if (!existing.open(QIODevice::ReadOnly))
            return fail(existing.errorString());
        const QByteArray text = existing.readAll();
        try {
            if (!text.trimmed().isEmpty()
                && Exiv2::XmpParser::decode(xmp, std::string(text.constData(), size_t(text.size()))) != 0)
                return fail(QStringLiteral("the sidecar holds XMP that cannot be read; it is left as it is"));
        } catch (const std::exception &) {
            return fail(QStringLiteral("the sidecar holds XMP that cannot be read; it is left as it is"));
        }
    }
    try {
        Exiv2::XmpProperties::registerNs("http://ns.adobe.com/xmp/sType/Area#", "stArea");
    } catch (const std::exception &) { }

    const int back = inverseOrientation(orientation);
    QList<QRectF> written;
    for (const Region &region : people.regions)
        written.append(orientedRect(region.area, back));
    const auto coversWritten = [&written](const QRectF &rect) {
        for (const QRectF &face : written)
            if (sameFace(face, rect))
                return true;
        return false;
    };

    try {
        // MWG regions: those of the sidecar that are no face, or cover none of ours, stay; ours follow.
        const QString mwgHead = QStringLiteral("Xmp.mwg-rs.Regions");
        const QString mwgList = mwgHead + QStringLiteral("/mwg-rs:RegionList");
        const auto oldMwg = takeProperties(xmp, mwgHead);
        addContainer(xmp, mwgHead, Exiv2::XmpValue::xaNone);
        addContainer(xmp, mwgHead + QStringLiteral("/mwg-rs:AppliedToDimensions"), Exiv2::XmpValue::xaNone);
        setText(xmp, mwgHead + QStringLiteral("/mwg-rs:AppliedToDimensions/stDim:w"),
                QString::number(storedSize.width()));
        setText(xmp, mwgHead + QStringLiteral("/mwg-rs:AppliedToDimensions/stDim:h"),
                QString::number(storedSize.height()));
        setText(xmp, mwgHead + QStringLiteral("/mwg-rs:AppliedToDimensions/stDim:unit"), QStringLiteral("pixel"));
        addContainer(xmp, mwgList, Exiv2::XmpValue::xaBag);
        int index = 0;
        for (const auto &fields : regionsOf(oldMwg, mwgList)) {
            const QString type = fieldOf(fields, QStringLiteral("Type"));
            const auto x = number(fieldOf(fields, QStringLiteral("Area/x")));
            const auto y = number(fieldOf(fields, QStringLiteral("Area/y")));
            const auto w = number(fieldOf(fields, QStringLiteral("Area/w")));
            const auto h = number(fieldOf(fields, QStringLiteral("Area/h")));
            const bool face = type.isEmpty() || type.compare(QLatin1String("Face"), Qt::CaseInsensitive) == 0;
            if (face && x && y && w && h && coversWritten(QRectF(*x - *w / 2, *y - *h / 2, *w, *h)))
                continue;
            ++index;
            QSet<QString> made;
            for (const auto &[sub, value] : fields) {
                // Containers on the way to a property are made before it, once.
                const QStringList steps = sub.split(u'/');
                QString prefix = mwgList + QStringLiteral("[%1]").arg(index);
                for (qsizetype i = 0; i + 1 < steps.size(); ++i) {
                    prefix += u'/' + steps[i];
                    if (!made.contains(prefix) && !steps[i].contains(u'[')) {
                        made.insert(prefix);
                        addContainer(xmp, prefix, Exiv2::XmpValue::xaNone);
                    }
                }
                if (!value.isEmpty())
                    setText(xmp, mwgList + QStringLiteral("[%1]/").arg(index) + sub, value);
            }
        }
        for (qsizetype i = 0; i < people.regions.size(); ++i) {
            const QRectF r = written[i];
            const QString item = mwgList + QStringLiteral("[%1]").arg(++index);
            addContainer(xmp, item + QStringLiteral("/mwg-rs:Area"), Exiv2::XmpValue::xaNone);
            setText(xmp, item + QStringLiteral("/mwg-rs:Area/stArea:x"), decimal(r.center().x()));
            setText(xmp, item + QStringLiteral("/mwg-rs:Area/stArea:y"), decimal(r.center().y()));
            setText(xmp, item + QStringLiteral("/mwg-rs:Area/stArea:w"), decimal(r.width()));
            setText(xmp, item + QStringLiteral("/mwg-rs:Area/stArea:h"), decimal(r.height()));
            setText(xmp, item + QStringLiteral("/mwg-rs:Area/stArea:unit"), QStringLiteral("normalized"));
            setText(xmp, item + QStringLiteral("/mwg-rs:Name"), people.regions[i].name);
            setText(xmp, item + QStringLiteral("/mwg-rs:Type"), QStringLiteral("Face"));
        }

        // The other form, people only: those that cover none of ours stay.
        const QString mpHead = QStringLiteral("Xmp.MP.RegionInfo");
        const QString mpList = mpHead + QStringLiteral("/MPRI:Regions");
        const auto oldMp = takeProperties(xmp, mpHead);
        addContainer(xmp, mpHead, Exiv2::XmpValue::xaNone);
        addContainer(xmp, mpList, Exiv2::XmpValue::xaBag);
        index = 0;
        for (const auto &fields : regionsOf(oldMp, mpList)) {
            const QStringList parts = fieldOf(fields, QStringLiteral("Rectangle")).split(u',');
            if (parts.size() == 4) {
                const auto x = number(parts[0]), y = number(parts[1]), w = number(parts[2]), h = number(parts[3]);
                if (x && y && w && h && coversWritten(QRectF(*x, *y, *w, *h)))
                    continue;
            }
            ++index;
            for (const auto &[sub, value] : fields)
                if (!sub.contains(u'/'))
                    setText(xmp, mpList + QStringLiteral("[%1]/").arg(index) + sub, value);
        }
        for (qsizetype i = 0; i < people.regions.size(); ++i) {
            const QRectF r = written[i];
            const QString item = mpList + QStringLiteral("[%1]").arg(++index);
            setText(xmp, item + QStringLiteral("/MPReg:Rectangle"),
                    QStringLiteral("%1, %2, %3, %4")
                        .arg(decimal(r.x()), decimal(r.y()), decimal(r.width()), decimal(r.height())));
            setText(xmp, item + QStringLiteral("/MPReg:PersonDisplayName"), people.regions[i].name);
        }

        if (people.rating)
            setText(xmp, QStringLiteral("Xmp.xmp.Rating"), QString::number(*people.rating));
        if (const std::optional<GpsPosition> position = GpsPosition::fromGpsDictionary(people.gps)) {
            setText(xmp, QStringLiteral("Xmp.exif.GPSLatitude"), xmpCoordinateText(position->latitude, u'N', u'S'));
            setText(xmp, QStringLiteral("Xmp.exif.GPSLongitude"), xmpCoordinateText(position->longitude, u'E', u'W'));
        }

        std::string packet;
        if (Exiv2::XmpParser::encode(packet, xmp, Exiv2::XmpParser::omitPacketWrapper) != 0)
            return fail(QStringLiteral("the XMP could not be made"));
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return fail(file.errorString());
        file.write(packet.data(), qint64(packet.size()));
        if (!file.commit())
            return fail(file.errorString());
    } catch (const std::exception &e) {
        return fail(QString::fromUtf8(e.what()));
    }
    return true;
}

} // namespace platform

#pragma GCC diagnostic pop
