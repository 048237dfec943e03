#include "PlaceCommand.h"

#include "PlaceTable.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <cstring>

std::optional<int> PlaceCommand::answer(int argc, char **argv)
{
    std::optional<QString> position;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            break;
        if (std::strcmp(argv[i], "--place") == 0) {
            // The value may start with a minus sign (a southern latitude), so it is taken as it comes.
            position = i + 1 < argc ? QString::fromLocal8Bit(argv[i + 1]) : QString();
            break;
        }
        if (std::strncmp(argv[i], "--place=", 8) == 0) {
            position = QString::fromLocal8Bit(argv[i] + 8);
            break;
        }
    }
    if (!position)
        return std::nullopt;
    QString error;
    const auto parsed = PlaceTable::parsePosition(*position, &error);
    if (!parsed) {
        std::fprintf(stderr, "corvane: --place: %s\n", qPrintable(error));
        return 2;
    }
    const PlaceTable &table = PlaceTable::shared();
    if (!table.isLoaded()) {
        std::fprintf(stderr, "corvane: --place: %s\n", qPrintable(table.loadError()));
        return 1;
    }
    std::printf("%s\n", qPrintable(lineFor(table.placeAt(parsed->first, parsed->second))));
    return 0;
}

QString PlaceCommand::lineFor(const PlaceName &place)
{
    return QStringLiteral("place: ") + (place.isEmpty() ? QStringLiteral("none") : place.text());
}
