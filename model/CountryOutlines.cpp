#include "CountryOutlines.h"

#include "TableFile.h"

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

} // namespace

bool CountryOutlines::load(const QString &path, QString *error)
{
    *this = CountryOutlines();
    TableFile table(QCoreApplication::translate("CountryOutlines", "The country outlines"), path);
    Header header;
    if (!table.read(error)
        || !table.readHeader(&header, "CVCO", 1, "not a table of outlines of this version", error))
        return false;
    const quint64 expected = sizeof header + quint64(header.countries) * sizeof(Country)
        + quint64(header.rings) * sizeof(Ring) + quint64(header.points) * sizeof(Point) + header.stringBytes;
    if (!table.checkSize<uint32_t>(expected, header.stringBytes != 0, error))
        return false;
    const std::span<const Country> countries = table.take<Country>(header.countries);
    const std::span<const Ring> rings = table.take<Ring>(header.rings);
    const std::span<const Point> points = table.take<Point>(header.points);
    std::span<const char> strings;
    if (!table.takeStrings(header.stringBytes, &strings, error))
        return false;
    for (const Country &country : countries)
        if (country.nameOffset >= header.stringBytes || country.firstRing > header.rings
            || country.ringCount > header.rings - country.firstRing) {
            return table.fail("a country points outside the table", error);
        }
    for (const Ring &ring : rings)
        if (ring.firstPoint > header.points || ring.pointCount > header.points - ring.firstPoint) {
            return table.fail("an outline points outside the table", error);
        }
    m_data = table.takeData();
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
