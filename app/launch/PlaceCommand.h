#pragma once

#include <QString>

#include <optional>

struct PlaceName;

// `corvane --place LAT,LON`: prints the place the place table names for a position ("place: TOWN, REGION,
// COUNTRY", fewer parts beyond a town's reach, "place: none" where it names nothing). It needs no display, so
// it is answered from the raw arguments before the application object is made.
class PlaceCommand
{
public:
    // The exit code when --place was given: 0 with the place printed, 2 for a position that cannot be read
    // (with the reason), 1 when the place table cannot be read.
    static std::optional<int> answer(int argc, char **argv);
    static QString lineFor(const PlaceName &place);
};
