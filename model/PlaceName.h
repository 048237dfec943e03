#pragma once

#include <QString>
#include <QStringList>

// The place a position lies in, as the place table names it: the nearest town within its reach with the
// town's region and country, else only the country whose outline holds the position, else nothing.
struct PlaceName
{
    QString town;
    QString region;
    QString country;
    // Where the town lies (its position in the table), when there is a town.
    double townLatitude = 0;
    double townLongitude = 0;

    bool isEmpty() const { return town.isEmpty() && region.isEmpty() && country.isEmpty(); }
    // "TOWN, REGION, COUNTRY" with the parts that are known; empty when none is.
    QString text() const
    {
        QStringList parts;
        for (const QString *part : {&town, &region, &country})
            if (!part->isEmpty())
                parts << *part;
        return parts.join(QStringLiteral(", "));
    }
    bool operator==(const PlaceName &) const = default;
};
