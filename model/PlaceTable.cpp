#include "PlaceTable.h"

#include "Bundle.h"
#include "TableFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstring>
#include <mutex>
#include <tuple>

namespace {

struct Header
{
    char magic[4];
    uint32_t version;
    uint32_t towns;
    uint32_t regions;
    uint32_t countries;
    uint32_t stringBytes;
};

constexpr uint16_t noRegion = 0xFFFF;
constexpr double earthRadiusKilometres = 6371.0088;

// The square of the straight-line distance through the unit sphere between two points a great-circle distance
// of `kilometres` apart.
double chordSquaredFor(double kilometres)
{
    const double chord = 2 * std::sin(kilometres / earthRadiusKilometres / 2);
    return chord * chord;
}

} // namespace

const PlaceTable &PlaceTable::shared()
{
    static PlaceTable table;
    static std::once_flag loaded;
    std::call_once(loaded, [] {
        const QString folder = platform::Bundle::mainBundle().resourcePath() + QStringLiteral("/Places");
        QString error;
        if (!table.load(folder, &error))
            table.m_loadError = error;
    });
    return table;
}

bool PlaceTable::load(const QString &folder, QString *error)
{
    *this = PlaceTable();
    TableFile table(QCoreApplication::translate("PlaceTable", "The place table"),
                    QDir(folder).filePath(QStringLiteral("Places.bin")));
    Header header;
    if (!table.read(error) || !table.readHeader(&header, "CVPL", 1, "not a place table of this version", error))
        return false;
    const quint64 expected = sizeof header + quint64(header.towns) * sizeof(Town)
        + quint64(header.regions) * sizeof(uint32_t) + quint64(header.countries) * sizeof(CountryEntry)
        + header.stringBytes;
    if (!table.checkSize<float>(expected, header.towns != 0 && header.stringBytes != 0, error))
        return false;
    const std::span<const Town> towns = table.take<Town>(header.towns);
    const std::span<const uint32_t> regions = table.take<uint32_t>(header.regions);
    const std::span<const CountryEntry> countries = table.take<CountryEntry>(header.countries);
    std::span<const char> strings;
    if (!table.takeStrings(header.stringBytes, &strings, error))
        return false;
    for (const Town &town : towns)
        if (town.nameOffset >= header.stringBytes || (town.region != noRegion && town.region >= header.regions)
            || town.country >= header.countries || town.axis > 2 || !std::isfinite(town.x)
            || !std::isfinite(town.y) || !std::isfinite(town.z)) {
            return table.fail("a town points outside the table", error);
        }
    for (const uint32_t region : regions)
        if (region >= header.stringBytes) {
            return table.fail("a region points outside the table", error);
        }
    for (const CountryEntry &country : countries)
        if (country.nameOffset >= header.stringBytes) {
            return table.fail("a country points outside the table", error);
        }
    if (!m_outlines.load(QDir(folder).filePath(QStringLiteral("Countries.bin")), error))
        return false;
    m_data = table.takeData();
    m_towns = towns;
    m_regions = regions;
    m_countries = countries;
    m_strings = strings;
    return true;
}

QString PlaceTable::stringAt(uint32_t offset) const
{
    return QString::fromUtf8(m_strings.data() + offset);
}

std::pair<int, double> PlaceTable::nearestTown(const float query[3]) const
{
    int best = -1;
    float bestDistance = std::numeric_limits<float>::infinity();
    // The tree is implicit: the node of [lo, hi) is at the middle and splits on its axis. A small explicit
    // stack of the far sides still to look at keeps the walk free of recursion.
    struct Range
    {
        int lo, hi;
        float planeDistance;
    };
    Range stack[64];
    int depth = 0;
    stack[depth++] = {0, int(m_towns.size()), 0};
    while (depth > 0) {
        const Range range = stack[--depth];
        if (range.planeDistance >= bestDistance)
            continue;
        int lo = range.lo, hi = range.hi;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            const Town &town = m_towns[mid];
            const float dx = town.x - query[0], dy = town.y - query[1], dz = town.z - query[2];
            const float distance = dx * dx + dy * dy + dz * dz;
            if (distance < bestDistance) {
                bestDistance = distance;
                best = mid;
            }
            const float along = query[town.axis] - (&town.x)[town.axis];
            const float plane = along * along;
            if (along < 0) {
                if (plane < bestDistance && depth < 64)
                    stack[depth++] = {mid + 1, hi, plane};
                hi = mid;
            } else {
                if (plane < bestDistance && depth < 64)
                    stack[depth++] = {lo, mid, plane};
                lo = mid + 1;
            }
        }
    }
    return {best, bestDistance};
}

PlaceName PlaceTable::placeAt(double latitude, double longitude) const
{
    PlaceName place;
    if (!isLoaded() || !std::isfinite(latitude) || !std::isfinite(longitude) || std::abs(latitude) > 90
        || std::abs(longitude) > 180)
        return place;
    const double lat = latitude * M_PI / 180, lon = longitude * M_PI / 180;
    const float query[3] = {float(std::cos(lat) * std::cos(lon)), float(std::cos(lat) * std::sin(lon)),
                            float(std::sin(lat))};
    const auto [index, distance] = nearestTown(query);
    static const double reach = chordSquaredFor(townReachKilometres);
    if (index >= 0 && distance <= reach) {
        const Town &town = m_towns[index];
        place.town = stringAt(town.nameOffset);
        if (town.region != noRegion)
            place.region = stringAt(m_regions[town.region]);
        place.country = stringAt(m_countries[town.country].nameOffset);
        std::tie(place.townLatitude, place.townLongitude) = townPosition(index);
        return place;
    }
    place.country = m_outlines.countryName(m_outlines.countryAt(latitude, longitude));
    return place;
}

std::pair<double, double> PlaceTable::townPosition(int index) const
{
    const Town &town = m_towns[index];
    return {std::asin(std::clamp(double(town.z), -1.0, 1.0)) * 180 / M_PI,
            std::atan2(double(town.y), double(town.x)) * 180 / M_PI};
}

std::optional<std::pair<double, double>> PlaceTable::parsePosition(const QString &text, QString *error)
{
    const QString usage = QCoreApplication::translate(
        "PlaceTable",
        "a position is LAT,LON in decimal degrees, south and west negative or followed by N, S, E or W "
        "(43.6045,1.444 or 33.8688S,151.2093E)");
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2) {
        *error = QCoreApplication::translate("PlaceTable", "\"%1\" is no position: %2").arg(text, usage);
        return std::nullopt;
    }
    static const QRegularExpression coordinate(
        QStringLiteral("^\\s*([+-]?)(\\d+(?:\\.\\d*)?|\\.\\d+)\\s*([A-Za-z]?)\\s*$"));
    double values[2];
    for (int i = 0; i < 2; ++i) {
        const QRegularExpressionMatch match = coordinate.match(parts[i]);
        const char *names[2] = {"latitude", "longitude"};
        if (!match.hasMatch()) {
            *error = QCoreApplication::translate("PlaceTable", "\"%1\" is no %2: %3")
                         .arg(parts[i].trimmed(), QString::fromLatin1(names[i]), usage);
            return std::nullopt;
        }
        double value = match.captured(2).toDouble();
        const QString letter = match.captured(3).toUpper();
        const QString positive = i == 0 ? QStringLiteral("N") : QStringLiteral("E");
        const QString negative = i == 0 ? QStringLiteral("S") : QStringLiteral("W");
        if (!letter.isEmpty()) {
            if ((letter != positive && letter != negative) || !match.captured(1).isEmpty()) {
                *error = QCoreApplication::translate("PlaceTable",
                                                     "\"%1\": the %2 takes %3 or %4 and no sign: %5")
                             .arg(parts[i].trimmed(), QString::fromLatin1(names[i]), positive, negative, usage);
                return std::nullopt;
            }
            if (letter == negative)
                value = -value;
        } else if (match.captured(1) == QLatin1String("-")) {
            value = -value;
        }
        const double limit = i == 0 ? 90 : 180;
        if (!std::isfinite(value) || std::abs(value) > limit) {
            *error = QCoreApplication::translate("PlaceTable", "\"%1\": a %2 lies within %3 degrees: %4")
                         .arg(parts[i].trimmed(), QString::fromLatin1(names[i]), QString::number(limit), usage);
            return std::nullopt;
        }
        values[i] = value;
    }
    return std::make_pair(values[0], values[1]);
}
