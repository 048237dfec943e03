#include "CountryOutlines.h"

#include <QCoreApplication>
#include <QFile>

#include <cstring>

namespace {

struct Header
{
    char magic[4];
    uint32_t version;
    uint32_t countries;
    uint32_t rings;
    uint32_t points;
    uint32_t stringBytes;
};

QString damaged(const QString &path, const char *why)
{
    return QCoreApplication::translate("CountryOutlines", "The country outlines \"%1\" are damaged (%2).")
        .arg(path, QString::fromLatin1(why));
}

} // namespace

bool CountryOutlines::load(const QString &path, QString *error)
{
    *this = CountryOutlines();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QCoreApplication::translate("CountryOutlines", "The country outlines \"%1\" cannot be read: %2")
                     .arg(path, file.errorString());
        return false;
    }
    QByteArray data = file.readAll();
    Header header;
    if (data.size() < qsizetype(sizeof header)) {
        *error = damaged(path, "too short");
        return false;
    }
    std::memcpy(&header, data.constData(), sizeof header);
    if (std::memcmp(header.magic, "CVCO", 4) != 0 || header.version != 1) {
        *error = damaged(path, "not a table of outlines of this version");
        return false;
    }
    const quint64 expected = sizeof header + quint64(header.countries) * sizeof(Country)
        + quint64(header.rings) * sizeof(Ring) + quint64(header.points) * sizeof(Point) + header.stringBytes;
    if (expected != quint64(data.size()) || header.stringBytes == 0) {
        *error = damaged(path, "its size does not match its header");
        return false;
    }
    // Every field is 4-byte and lies at a multiple of 4 from the start, which QByteArray's storage aligns.
    if (reinterpret_cast<quintptr>(data.constData()) % alignof(uint32_t) != 0) {
        *error = damaged(path, "read into unaligned memory");
        return false;
    }
    const char *at = data.constData() + sizeof header;
    const std::span<const Country> countries(reinterpret_cast<const Country *>(at), header.countries);
    at += header.countries * sizeof(Country);
    const std::span<const Ring> rings(reinterpret_cast<const Ring *>(at), header.rings);
    at += header.rings * sizeof(Ring);
    const std::span<const Point> points(reinterpret_cast<const Point *>(at), header.points);
    at += header.points * sizeof(Point);
    const std::span<const char> strings(at, header.stringBytes);
    if (strings.back() != '\0') {
        *error = damaged(path, "its names are cut short");
        return false;
    }
    for (const Country &country : countries)
        if (country.nameOffset >= header.stringBytes || country.firstRing > header.rings
            || country.ringCount > header.rings - country.firstRing) {
            *error = damaged(path, "a country points outside the table");
            return false;
        }
    for (const Ring &ring : rings)
        if (ring.firstPoint > header.points || ring.pointCount > header.points - ring.firstPoint) {
            *error = damaged(path, "an outline points outside the table");
            return false;
        }
    m_data = std::move(data);
    m_countries = countries;
    m_rings = rings;
    m_points = points;
    m_strings = strings;
    return true;
}

QString CountryOutlines::countryName(int index) const
{
    if (index < 0 || index >= countryCount())
        return QString();
    return QString::fromUtf8(m_strings.data() + m_countries[index].nameOffset);
}

QString CountryOutlines::countryCode(int index) const
{
    if (index < 0 || index >= countryCount() || m_countries[index].code[0] == '\0')
        return QString();
    return QString::fromLatin1(m_countries[index].code, 2);
}

bool CountryOutlines::ringHolds(const Ring &ring, double longitude, double latitude) const
{
    if (longitude < ring.minLongitude || longitude > ring.maxLongitude || latitude < ring.minLatitude
        || latitude > ring.maxLatitude)
        return false;
    // Even-odd rule: a ray to the east crosses the ring's edges an odd number of times from inside.
    bool inside = false;
    const std::span<const Point> points = pointsOf(ring);
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const double yi = points[i].latitude, yj = points[j].latitude;
        if ((yi > latitude) == (yj > latitude))
            continue;
        const double xi = points[i].longitude, xj = points[j].longitude;
        if (longitude < xi + (latitude - yi) * (xj - xi) / (yj - yi))
            inside = !inside;
    }
    return inside;
}

int CountryOutlines::countryAt(double latitude, double longitude) const
{
    for (int index = 0; index < countryCount(); ++index) {
        const Country &country = m_countries[index];
        // A ring that runs past the date line holds the position at its longitude one turn on.
        for (const double lon : {longitude, longitude - 360.0, longitude + 360.0}) {
            if (lon < country.minLongitude || lon > country.maxLongitude || latitude < country.minLatitude
                || latitude > country.maxLatitude)
                continue;
            bool inside = false;
            for (const Ring &ring : m_rings.subspan(country.firstRing, country.ringCount))
                inside ^= ringHolds(ring, lon, latitude);
            if (inside)
                return index;
        }
    }
    return -1;
}
