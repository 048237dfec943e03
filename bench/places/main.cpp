// The place table: how long its first load takes, one look-up, and naming the places of a library's photos.
//
//   build/bin/places_bench [--photos N] [--rounds R]
//
// Photos are taken where people live: the positions are the table's own towns, each moved by up to about 20 km
// in a random direction, with one in ten anywhere on the globe (sea, deserts, ice). The load is the table read
// from the resources as the program reads it on its first look-up (from the disk's cache).
//
// The map is then opened on a library of as many photos, as View > Map opens it: half of the photos have their
// metadata in memory with a position, the other half have it read from their picture (one small JPEG that all of
// them name, so from the disk's cache) when the map gathers the positions. A timer on the main thread ticking
// every 2 ms measures the longest time the window would not answer, from the opening until every pin is drawn.

#include "MapWindow.h"
#include "PhotoMapView.h"
#include "PlaceTable.h"

#include <Bundle.h>
#include <LibraryFolders.h>
#include <ModelServices.h>
#include <ObjectManager.h>
#include <Photo.h>
#include <PhotoPositions.h>
#include <PictureServices.h>
#include <Window.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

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

// Every photo's picture is the one small JPEG; no alias is written, no small picture made.
struct BenchPictures : PictureServices
{
    QString picture;
    QString resolveAlias(const QString &) const override { return picture; }
    bool isValidFileOrAlias(const QString &) const override { return true; }
    bool writeAlias(const QString &, const QString &) const override { return true; }
};

// A library of one photo per position, in a folder of its own.
void makeLibrary(const std::vector<std::pair<double, double>> &positions, const QString &folder)
{
    const QString package = QDir(folder).filePath(QStringLiteral("Library.vrklib"));
    LibraryFolders::setLibraryDir(package);
    QDir().mkpath(LibraryFolders::originalDir());
    static BenchPictures pictures;
    pictures.picture = QDir(folder).filePath(QStringLiteral("picture.jpg"));
    PictureServices::install(&pictures);
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    image.save(pictures.picture, "JPEG");
    ObjectManager &library = ObjectManager::sharedManager();
    library.setSilentMode(true);
    for (size_t i = 0; i < positions.size(); ++i) {
        PhotoPtr photo = Photo::create();
        photo->setPhotoId(library.nextObjectId());
        photo->imageExists();
        if (i % 2 == 0)
            testsupport::placedAt(photo, positions[i].first, positions[i].second);
        library.addPhotoToLibrary(photo);
    }
    library.setSilentMode(false);
}

// View > Map opened on the library while a main-thread timer measures how late its ticks come; answers the
// longest gap (ms) from the opening until every pin and the land are drawn.
double mapOpenStall(QApplication &app, qsizetype *pins)
{
    MapWindow map(nullptr, nullptr);
    QElapsedTimer clock;
    clock.start();
    double lastTick = 0, longest = 0;
    bool opened = false;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double now = clock.nsecsElapsed() / 1e6;
        if (opened)
            longest = std::max(longest, now - lastTick);
        lastTick = now;
    });
    ticker.start(2);
    QTimer::singleShot(200, [&] {
        lastTick = clock.nsecsElapsed() / 1e6;
        opened = true;
        map.orderFront();
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if ((opened && !map.gathering() && map.mapView()->landDrawn()) || clock.elapsed() > 10 * 60 * 1000)
            app.quit();
    });
    poll.start(20);
    app.exec();
    // The last pins drawn.
    map.mapView()->repaint();
    *pins = 0;
    for (const PhotoMapView::Cluster &cluster : map.mapView()->clusters())
        *pins += cluster.photoIds.size();
    return std::max(longest, clock.nsecsElapsed() / 1e6 - lastTick);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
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
    std::printf("look-up microseconds: %.2f (median of %d rounds of %d positions)\n", median(lookups), rounds, photos);
    std::printf("place %d photos s: %.3f (%zu of them named)\n", photos, median(whole), named);

    ModelServices::installProductionServices();
    QTemporaryDir work;
    QElapsedTimer building;
    building.start();
    makeLibrary(positions, work.path());
    std::printf("library: %d photos made in %.1f s\n", ObjectManager::sharedManager().photos().count(),
                building.elapsed() / 1000.0);
    qsizetype pins = 0;
    const double stall = mapOpenStall(app, &pins);
    std::printf("map open main-thread stall ms: %.1f (%lld photos on the map)\n", stall, qlonglong(pins));
    std::printf("load average at the end: %s\n", loadAverage().c_str());
    return 0;
}
