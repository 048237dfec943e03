// The place table: how long its first load takes, one look-up, and naming the places of a library's photos.
//
//   build/bin/places_bench [--photos N] [--rounds R]
//
// Photos are taken where people live: the positions are the table's own towns, each moved by up to about 20 km
// in a random direction, with one in ten anywhere on the globe (sea, deserts, ice). The load is the table read
// from the resources as the program reads it on its first look-up (from the disk's cache).

#include "PlaceTable.h"

#include "Bundle.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int photos = 100000;
    int rounds = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--photos") == 0)
            photos = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    const QString folder = platform::Bundle::mainBundle().resourcePath() + QStringLiteral("/Places");
    std::printf("places_bench: %d photos, %d rounds, table %s\n", photos, rounds, qPrintable(folder));
    std::printf("load average at the start: %s\n", loadAverage().c_str());

    std::vector<double> loads;
    PlaceTable table;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        QString error;
        if (!table.load(folder, &error)) {
            std::fprintf(stderr, "places_bench: %s\n", qPrintable(error));
            return 1;
        }
        loads.push_back(secondsSince(start) * 1000);
    }
    std::printf("table load ms: %.2f (median of %d; first %.2f)\n", median(loads), rounds, loads.front());

    // The positions: the table's towns, picked at random (so spread as people live), each moved by up to about
    // 20 km; one in ten anywhere on the globe.
    QRandomGenerator random(89);
    std::vector<std::pair<double, double>> positions;
    positions.reserve(photos);
    for (int i = 0; i < photos; ++i) {
        if (i % 10 == 9) {
            positions.emplace_back(std::asin(random.bounded(2.0) - 1) * 180 / M_PI, random.bounded(360.0) - 180);
            continue;
        }
        const auto [lat, lon] = table.townPosition(random.bounded(table.townCount()));
        const double distance = random.bounded(0.18), bearing = random.bounded(2 * M_PI);
        positions.emplace_back(std::clamp(lat + distance * std::cos(bearing), -90.0, 90.0),
                               std::remainder(lon + distance * std::sin(bearing), 360.0));
    }

    std::vector<double> lookups, whole;
    size_t named = 0;
    for (int round = 0; round < rounds; ++round) {
        named = 0;
        const auto start = std::chrono::steady_clock::now();
        for (const auto &[lat, lon] : positions)
            named += table.placeAt(lat, lon).isEmpty() ? 0 : 1;
        const double seconds = secondsSince(start);
        whole.push_back(seconds);
        lookups.push_back(seconds * 1e6 / positions.size());
    }
    std::printf("look-up microseconds: %.2f (median of %d rounds of %d positions)\n", median(lookups), rounds,
                photos);
    std::printf("place %d photos s: %.3f (%zu of them named)\n", photos, median(whole), named);
    std::printf("load average at the end: %s\n", loadAverage().c_str());
    return 0;
}
