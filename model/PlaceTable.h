#pragma once

#include "CountryOutlines.h"
#include "PlaceName.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>

// Names the place of a GPS position with no network: the nearest of GeoNames' towns within a reach of 25 km
// (found in an implicit k-d tree over unit vectors, made at build time by scripts/place-table), with its region
// and country; beyond that reach the country whose outline holds the position; else nothing. The shared table
// is read from the resources the first time it is asked for, once, from any thread.
class PlaceTable
{
public:
    // How far a town names the places around it.
    static constexpr double townReachKilometres = 25.0;

    // The program's table, loaded on first use; never null. A missing or damaged table names no place and says
    // why in loadError().
    static const PlaceTable &shared();

    // Reads the tables from a folder ("Places.bin" and "Countries.bin"); false with the reason otherwise.
    bool load(const QString &folder, QString *error);
    bool isLoaded() const { return !m_towns.empty(); }
    QString loadError() const { return m_loadError; }

    PlaceName placeAt(double latitude, double longitude) const;
    int townCount() const { return int(m_towns.size()); }
    // Where a town of the table lies (degrees).
    std::pair<double, double> townPosition(int index) const;
    const CountryOutlines &outlines() const { return m_outlines; }

    // A position as a person writes it: "LAT,LON" in decimal degrees, each either signed or followed by its
    // hemisphere letter ("43.6N,1.44E", "33.87S,151.21E"). None with the reason when it cannot be read.
    static std::optional<std::pair<double, double>> parsePosition(const QString &text, QString *error);

    struct Town
    {
        float x, y, z;
        uint32_t nameOffset;
        uint16_t region;
        uint16_t country;
        uint8_t axis;
        uint8_t padding[3];
    };
    struct CountryEntry
    {
        uint32_t nameOffset;
        char code[2];
        char padding[2];
    };

private:
    // The index of the nearest town and its chord distance squared on the unit sphere.
    std::pair<int, double> nearestTown(const float query[3]) const;
    QString stringAt(uint32_t offset) const;

    QByteArray m_data;
    std::span<const Town> m_towns;
    std::span<const uint32_t> m_regions;
    std::span<const CountryEntry> m_countries;
    std::span<const char> m_strings;
    CountryOutlines m_outlines;
    QString m_loadError;
};
