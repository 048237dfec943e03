// Photos' places as a person meets them on the real program: pictures with GPS positions imported into a new
// library, Photo Info on one of them, the search field typed into, View > Map opened from its menu, zoomed with the
// wheel on the pins and a pin clicked; a place renamed before the next import. Once with the machine's network and
// once in a network namespace of its own (`unshare -rn`) where there is no network at all: the same comes out.
#include "EndToEndFixture.h"
#include "PictureFixtures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineF>
#include <QRect>
#include <QRegularExpression>

#include <unistd.h>

namespace places_e2e {

using e2e::Keyboard;
using e2e::showsFailureBar;

// A JPEG of one colour taken at the position (decimal degrees; written as the camera writes it: unsigned
// degrees, minutes and seconds with the reference letters) on the day.
QByteArray pictureAt(const QColor &colour, double latitude, double longitude, const char *date)
{
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(colour);
    return graphicstest::withMetadata(
        graphicstest::encode(image, "jpeg"), [=](Exiv2::ExifData &exif, Exiv2::IptcData &) {
            const auto dms = [](double degrees) {
                degrees = std::abs(degrees);
                const int d = int(degrees);
                const int m = int((degrees - d) * 60);
                const long s = std::lround(((degrees - d) * 60 - m) * 60 * 10000);
                Exiv2::URationalValue value;
                value.read(QStringLiteral("%1/1 %2/1 %3/10000").arg(d).arg(m).arg(s).toStdString());
                return value;
            };
            exif["Exif.Photo.DateTimeOriginal"] = date;
            exif["Exif.GPSInfo.GPSLatitudeRef"] = latitude < 0 ? "S" : "N";
            const Exiv2::URationalValue lat = dms(latitude);
            exif["Exif.GPSInfo.GPSLatitude"].setValue(&lat);
            exif["Exif.GPSInfo.GPSLongitudeRef"] = longitude < 0 ? "W" : "E";
            const Exiv2::URationalValue lon = dms(longitude);
            exif["Exif.GPSInfo.GPSLongitude"].setValue(&lon);
        });
}

// The red pins of the map as they show on the screen, largest first: the centres of the red patches inside the
// rectangle (a count is a larger patch than a single photo's pin).
QList<std::pair<QPoint, int>> redPatches(const QImage &screen, const QRect &within)
{
    const QRect area = within.intersected(screen.rect());
    QList<std::pair<QPoint, int>> patches;
    QVector<bool> seen(qsizetype(screen.width()) * screen.height());
    const auto red = [&](int x, int y) {
        const QColor c = screen.pixelColor(x, y);
        return c.red() > 170 && c.green() < 90 && c.blue() < 90;
    };
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            if (seen[qsizetype(y) * screen.width() + x] || !red(x, y))
                continue;
            QList<QPoint> stack {{x, y}};
            seen[qsizetype(y) * screen.width() + x] = true;
            qint64 sx = 0, sy = 0;
            int count = 0;
            while (!stack.isEmpty()) {
                const QPoint p = stack.takeLast();
                sx += p.x();
                sy += p.y();
                ++count;
                for (const QPoint &d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QPoint q = p + d;
                    if (!area.contains(q) || seen[qsizetype(q.y()) * screen.width() + q.x()] || !red(q.x(), q.y()))
                        continue;
                    seen[qsizetype(q.y()) * screen.width() + q.x()] = true;
                    stack.append(q);
                }
            }
            if (count >= 20)
                patches.append({QPoint(int(sx / count), int(sy / count)), count});
        }
    std::sort(patches.begin(), patches.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    return patches;
}

class PlacesFixture : public e2e::ProgramTest
{
protected:
    // The program with its arguments, in the test's network namespace when it has one.
    void startProgram(QProcess &process, const QStringList &arguments) const
    {
        QProcessEnvironment env = environment();
        if (!resources.isEmpty())
            env.insert(QStringLiteral("CORVANE_RESOURCES"), resources);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(channels);
        const QStringList command = prefix + QStringList {QStringLiteral(CORVANE_PROGRAM)} + arguments;
        process.start(command.first(), command.mid(1));
    }
    int runToEnd(const QStringList &arguments)
    {
        QProcess process;
        startProgram(process, arguments);
        if (!process.waitForFinished(180000)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        output = QString::fromLocal8Bit(process.readAllStandardOutput());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // The program on the photo grid (in the test's network namespace when it has one), listing where its controls are.
    void startListing()
    {
        startProgram(program, {QStringLiteral("--show"), QStringLiteral("commands:photos")});
        ASSERT_TRUE(program.waitForStarted());
        places = e2e::readListedPlaces(program);
        ASSERT_FALSE(places.isEmpty()) << "the program listed no commands";
        mainWindow = keyboard->findWindow(QStringLiteral("^Corvane$"));
        ASSERT_FALSE(mainWindow.isEmpty());
    }

    // A menu of the menu bar opened with a click, its item chosen with the arrow keys and Return.
    QString chooseFromMenu(const QString &title, const QString &keys, const QString &windowTitle)
    {
        focus(mainWindow);
        clickAt(places.value(QStringLiteral("title ") + title).center());
        QThread::msleep(300);
        for (const QString &k : keys.split(u' '))
            key(k);
        key(QStringLiteral("Return"));
        QString window;
        EXPECT_TRUE(Keyboard::waitFor([&] { return !(window = windowTitled(windowTitle)).isEmpty(); }))
            << qPrintable(title) << " menu opened no window " << qPrintable(windowTitle);
        return window;
    }
    // Photo Info's text, copied out of the panel as a person copies it, once it holds `wanted`.
    QString photoInfoOnceItHolds(const QString &panel, const QString &wanted)
    {
        QString text;
        const QString xclip = QStandardPaths::findExecutable(QStringLiteral("xclip"));
        Keyboard::waitFor([&] {
            const QRect frame = keyboard->windowGeometry(panel);
            clickAt(frame.center());
            focus(panel);
            key(QStringLiteral("ctrl+a"));
            key(QStringLiteral("ctrl+c"));
            QProcess paste;
            paste.setProcessEnvironment(environment());
            paste.start(xclip, {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
            paste.waitForFinished(10000);
            text = QString::fromUtf8(paste.readAllStandardOutput());
            return text.contains(wanted);
        });
        return text;
    }
    QImage keepScreenshot(const QString &name) const
    {
        const QString shots = QDir::current().absoluteFilePath(QStringLiteral("places-shots"));
        QDir().mkpath(shots);
        const QString path = shots + u'/' + name + (prefix.isEmpty() ? QString() : QStringLiteral("-no-network"))
            + QStringLiteral(".png");
        const QImage screen = grabScreen(path);
        if (!screen.isNull())
            std::printf("screenshot kept: %s\n", qPrintable(path));
        return screen;
    }

    // The program's command goes after these (a network namespace of its own); its resources are taken from this
    // folder when one is named.
    QStringList prefix;
    QString resources;
    QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel;
};

class PlacesEndToEndTest : public PlacesFixture, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        PlacesFixture::SetUp();
        if (IsSkipped())
            return;
        if (GetParam()) {
            // No network at all: a network namespace of the program's own, as an unprivileged user gets one.
            const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
            QProcess probe;
            if (!unshare.isEmpty())
                probe.start(unshare, {QStringLiteral("-rn"), QStringLiteral("true")});
            if (unshare.isEmpty() || !probe.waitForFinished(30000) || probe.exitCode() != 0)
                FAIL() << "needs a network namespace of its own: \"unshare -rn\" could not make one ("
                       << qPrintable(QString::fromLocal8Bit(probe.readAllStandardError()).trimmed()) << ")";
            prefix = {unshare, QStringLiteral("-rn")};
        }
    }
};

INSTANTIATE_TEST_SUITE_P(PlacesEndToEndTest, PlacesEndToEndTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "NoNetwork" : "Network");
                         });

} // namespace places_e2e

using namespace places_e2e;

TEST_P(PlacesEndToEndTest, ImportedPhotosGetTheirTownFoundBySearchShownOnTheMapAndARenamedPlaceStays)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        GTEST_SKIP() << "needs xclip (scripts/setup installs it)";
    // The printed place needs no display.
    ASSERT_EQ(runToEnd({QStringLiteral("--place"), QStringLiteral("33.8688S,151.2093E")}), 0);
    EXPECT_EQ(output, QStringLiteral("place: Sydney, New South Wales, Australia\n"));
    ASSERT_EQ(runToEnd({QStringLiteral("--place"), QStringLiteral("43.6E,1.44N")}), 2);
    EXPECT_TRUE(output.isEmpty());

    // Two photos in Toulouse, one in Berlin, one that names no place; imported into a new library.
    const QString folder = root + QStringLiteral("/home/Pictures/Trip");
    QDir().mkpath(folder);
    graphicstest::writeFile(folder, QStringLiteral("capitole.jpg"),
                            pictureAt(QColor(200, 120, 40), 43.59979, 1.4490111, "2020:05:01 10:00:00"));
    graphicstest::writeFile(folder, QStringLiteral("garonne.jpg"),
                            pictureAt(QColor(40, 120, 200), 43.604378, 1.4436444, "2020:05:02 10:00:00"));
    graphicstest::writeFile(folder, QStringLiteral("mitte.jpg"),
                            pictureAt(QColor(60, 160, 60), 52.5108869, 13.398947, "2020:05:03 10:00:00"));
    QImage plain(160, 120, QImage::Format_RGB32);
    plain.fill(QColor(90, 90, 90));
    graphicstest::writeFile(
        folder, QStringLiteral("plain.jpg"),
        graphicstest::withMetadata(graphicstest::encode(plain, "jpeg"), [](Exiv2::ExifData &exif, Exiv2::IptcData &) {
            exif["Exif.Photo.DateTimeOriginal"] = "2020:05:04 10:00:00";
        }));
    ASSERT_EQ(runToEnd({QStringLiteral("--import"), folder, QStringLiteral("--screenshot"),
                        root + QStringLiteral("/imported.png")}),
              0);

    // The search field, typed into key by key: the town's name and the country's find their photos.
    ASSERT_EQ(runToEnd({QStringLiteral("--type-search"), QStringLiteral("Toulouse"), QStringLiteral("--screenshot"),
                        root + QStringLiteral("/search-toulouse.png")}),
              0);
    EXPECT_TRUE(output.contains(QStringLiteral("search \"Toulouse\": 2 of 4 photos"))) << qPrintable(output);
    ASSERT_EQ(runToEnd({QStringLiteral("--type-search"), QStringLiteral("Germany"), QStringLiteral("--screenshot"),
                        root + QStringLiteral("/search-germany.png")}),
              0);
    EXPECT_TRUE(output.contains(QStringLiteral("search \"Germany\": 1 of 4 photos"))) << qPrintable(output);

    ASSERT_NO_FATAL_FAILURE(startListing());
    // Photo Info on the first photo of the grid (the oldest): its place beside its position.
    focus(mainWindow);
    clickAt(places.value(QStringLiteral("cell photo-grid")).center());
    const QString info
        = chooseFromMenu(QStringLiteral("Photos"), QStringLiteral("Down"), QStringLiteral("^Photo Info$"));
    ASSERT_FALSE(info.isEmpty());
    QString text = photoInfoOnceItHolds(info, QStringLiteral("Name:\tcapitole.jpg"));
    EXPECT_TRUE(text.contains(QStringLiteral("Place:\t43.59979° N, 1.44901° E (Toulouse, Occitanie, France)")))
        << qPrintable(text);
    keepScreenshot(QStringLiteral("photo-info"));
    focus(info);
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(Keyboard::waitFor([&] { return windowTitled(QStringLiteral("^Photo Info$")).isEmpty(); }));

    // View > Map (its last item): a pin for Berlin, a count of two for Toulouse.
    const QString map = chooseFromMenu(QStringLiteral("View"), QStringLiteral("Up"), QStringLiteral("^Map$"));
    ASSERT_FALSE(map.isEmpty());
    const QRect frame = keyboard->windowGeometry(map);
    QList<std::pair<QPoint, int>> pins;
    ASSERT_TRUE(Keyboard::waitFor([&] { return (pins = redPatches(grabScreen(), frame)).size() == 2; }))
        << "the map does not show two pins: " << pins.size();
    keepScreenshot(QStringLiteral("map-world"));
    const auto apart
        = [](const QList<std::pair<QPoint, int>> &p) { return QLineF(p.first().first, p.last().first).length(); };
    // Three turns of the wheel over Toulouse zoom in around it: the pins stand further apart.
    const double before = apart(pins);
    const QPoint toulouse = pins.first().first;
    for (int turn = 0; turn < 3; ++turn)
        clickAt(toulouse, "4");
    ASSERT_TRUE(Keyboard::waitFor([&] {
        pins = redPatches(grabScreen(), frame);
        return pins.size() == 2 && apart(pins) > before * 1.8;
    })) << "the wheel did not zoom in: "
        << before << " px apart before, " << (pins.size() == 2 ? apart(pins) : 0);
    EXPECT_LT(QLineF(pins.first().first, toulouse).length(), 8) << "the zoom did not keep Toulouse under the pointer";
    // A drag moves the map with the pointer.
    const QPoint dragged = pins.first().first;
    keyboard->drag(dragged + QPoint(0, 40), dragged + QPoint(-60, 70));
    ASSERT_TRUE(Keyboard::waitFor([&] {
        pins = redPatches(grabScreen(), frame);
        return pins.size() == 2 && QLineF(pins.first().first, dragged + QPoint(-60, 30)).length() < 8;
    })) << "the drag did not move the map";
    keepScreenshot(QStringLiteral("map-zoomed"));

    // A click on the count selects Toulouse's two photos in the grid, one on Berlin's pin its one photo.
    clickAt(pins.first().first);
    QString selected = chooseFromMenu(QStringLiteral("Photos"), QStringLiteral("Down"), QStringLiteral("^Photo Info$"));
    ASSERT_FALSE(selected.isEmpty());
    text = photoInfoOnceItHolds(selected, QStringLiteral("2 photos are selected"));
    EXPECT_TRUE(text.contains(QStringLiteral("2 photos are selected"))) << qPrintable(text);
    focus(selected);
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(Keyboard::waitFor([&] { return windowTitled(QStringLiteral("^Photo Info$")).isEmpty(); }));
    clickAt(pins.last().first);
    selected = chooseFromMenu(QStringLiteral("Photos"), QStringLiteral("Down"), QStringLiteral("^Photo Info$"));
    ASSERT_FALSE(selected.isEmpty());
    text = photoInfoOnceItHolds(selected, QStringLiteral("Name:\tmitte.jpg"));
    EXPECT_TRUE(text.contains(QStringLiteral("(Mitte, State of Berlin, Germany)"))) << qPrintable(text);
    keepScreenshot(QStringLiteral("map-pin-selected"));
    focus(map);
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(Keyboard::waitFor([&] { return windowTitled(QStringLiteral("^Map$")).isEmpty(); }));

    // In the tag list, with the tags' names shown under them (View > Tag Details): the user finds Toulouse by
    // typing it in the search field and names it "Home" in place, then finds Germany and deletes it.
    focus(mainWindow);
    key(QStringLiteral("ctrl+d"));
    const QRect firstTag = places.value(QStringLiteral("cell tag-grid"));
    ASSERT_FALSE(firstTag.isEmpty()) << "no tag in the tag list";
    const auto search = [&](const QString &text) {
        clickAt(places.value(QStringLiteral("cell search-field")).center());
        key(QStringLiteral("ctrl+a"));
        keyboard->send({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
    };
    // What shows of the first tag and its name, once it has settled after a step (two grabs alike), unlike what
    // showed before it. The library read after the quit says whether each step took.
    const QRect tagAndName = firstTag.adjusted(-30, -4, 30, 30);
    QImage shown;
    const auto changes = [&](const QImage &from) {
        return Keyboard::waitFor([&] {
            const QImage now = grabScreen().copy(tagAndName);
            const bool settled = now == shown && (from.isNull() || now != from);
            shown = now;
            return settled;
        });
    };
    search(QStringLiteral("Toulouse"));
    ASSERT_TRUE(changes(QImage())) << "the search did not show Toulouse first";
    clickAt(QPoint(firstTag.center().x(), firstTag.bottom() + 10));
    key(QStringLiteral("ctrl+a"));
    keyboard->send({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("Home")});
    const QImage typed = grabScreen().copy(tagAndName);
    key(QStringLiteral("Return"));
    EXPECT_TRUE(changes(typed)) << "the name was not taken";
    keepScreenshot(QStringLiteral("tag-renamed"));
    search(QStringLiteral("Germany"));
    clickAt(firstTag.center());
    const QImage selectedGermany = grabScreen().copy(tagAndName);
    key(QStringLiteral("Delete"));
    EXPECT_TRUE(changes(selectedGermany)) << "Germany was not deleted";
    keepScreenshot(QStringLiteral("tag-deleted"));
    search(QString());
    ASSERT_NO_FATAL_FAILURE(quit());

    // The next import of a photo from Toulouse and one from Berlin brings neither back.
    const QString more = root + QStringLiteral("/home/Pictures/More");
    QDir().mkpath(more);
    graphicstest::writeFile(more, QStringLiteral("pont-neuf.jpg"),
                            pictureAt(QColor(220, 200, 40), 43.5995, 1.4365, "2021:06:01 10:00:00"));
    graphicstest::writeFile(more, QStringLiteral("spree.jpg"),
                            pictureAt(QColor(120, 40, 160), 52.5186, 13.4081, "2021:06:02 10:00:00"));
    ASSERT_EQ(runToEnd({QStringLiteral("--import"), more, QStringLiteral("--screenshot"),
                        root + QStringLiteral("/imported-again.png")}),
              0);
    const auto neitherComesBack = [](ObjectManager &library) {
        EXPECT_FALSE(library.tagForName(QStringLiteral("Toulouse")));
        EXPECT_FALSE(library.tagForName(QStringLiteral("Germany")));
        const TagPtr home = library.tagForName(QStringLiteral("Home"));
        ASSERT_TRUE(home);
        EXPECT_EQ(home->photos().count(), 3);
        // Still a place, where it was.
        EXPECT_FALSE(home->person());
        EXPECT_EQ(home->city(), QStringLiteral("Toulouse"));
        EXPECT_EQ(home->latitude().left(5), QStringLiteral("43.60"));
        const TagPtr mitte = library.tagForName(QStringLiteral("Mitte"));
        ASSERT_TRUE(mitte);
        EXPECT_EQ(mitte->photos().count(), 2);
    };
    readLibrary(neitherComesBack);

    // Nor does a placing of the library's photos in the background at the next start, as a library from before
    // places were named gets (its record says that nothing is placed yet).
    QFile record(package + QStringLiteral("/Places.json"));
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    QJsonObject made = QJsonDocument::fromJson(record.readAll()).object();
    record.close();
    made.remove(QStringLiteral("existingPhotosPlaced"));
    made.remove(QStringLiteral("existingPhotosPlacedThrough"));
    ASSERT_TRUE(record.open(QIODevice::WriteOnly | QIODevice::Truncate));
    record.write(QJsonDocument(made).toJson());
    record.close();
    ASSERT_EQ(runToEnd({QStringLiteral("--type-search"), QStringLiteral("Home"), QStringLiteral("--screenshot"),
                        root + QStringLiteral("/placed-again.png")}),
              0);
    EXPECT_TRUE(output.contains(QStringLiteral("search \"Home\": 3 of 6 photos"))) << qPrintable(output);
    readLibrary(neitherComesBack);
}

using PlaceTableEndToEndTest = PlacesFixture;

// A place table that was damaged on the disk: the window says so once, in a bar, and the program goes on; the
// photos keep their positions and no place is named. With the table whole again, the next start names them.
TEST_F(PlaceTableEndToEndTest, ADamagedPlaceTableIsSaidOnceAndNamesNothing)
{
    // The program's resources, with its place table cut short.
    const QDir installed(QFileInfo(QStringLiteral(CORVANE_PROGRAM)).absolutePath()
                         + QStringLiteral("/../share/corvane"));
    resources = root + QStringLiteral("/resources");
    QDir().mkpath(resources + QStringLiteral("/Places"));
    for (const QString &entry : installed.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        if (entry != QLatin1String("Places")) {
            ASSERT_TRUE(QFile::link(installed.filePath(entry), resources + u'/' + entry));
        }
    QFile whole(installed.filePath(QStringLiteral("Places/Places.bin")));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    graphicstest::writeFile(resources + QStringLiteral("/Places"), QStringLiteral("Places.bin"), whole.read(4096));
    ASSERT_TRUE(QFile::link(installed.filePath(QStringLiteral("Places/Countries.bin")),
                            resources + QStringLiteral("/Places/Countries.bin")));

    ASSERT_EQ(runToEnd({QStringLiteral("--place"), QStringLiteral("43.6,1.44")}), 1);
    const QString folder = root + QStringLiteral("/home/Pictures/Trip");
    QDir().mkpath(folder);
    graphicstest::writeFile(folder, QStringLiteral("capitole.jpg"),
                            pictureAt(QColor(200, 120, 40), 43.59979, 1.4490111, "2020:05:01 10:00:00"));
    ASSERT_EQ(runToEnd({QStringLiteral("--import"), folder, QStringLiteral("--screenshot"),
                        root + QStringLiteral("/imported.png")}),
              0);

    // Opened again: the library's photos are to be placed, and the window says, in a bar, why they are not.
    channels = QProcess::SeparateChannels;
    startProgram(program, {});
    ASSERT_TRUE(program.waitForStarted());
    QImage shot;
    ASSERT_TRUE(Keyboard::waitFor([&] { return showsFailureBar(shot = grabScreen()); })) << "no bar said it";
    keepScreenshot(QStringLiteral("damaged-table"));
    ASSERT_TRUE(
        Keyboard::waitFor([&] { return !(mainWindow = keyboard->findWindow(QStringLiteral("^Corvane$"))).isEmpty(); }));
    ASSERT_NO_FATAL_FAILURE(quit());
    const QString log = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_EQ(log.count(QStringLiteral("places are not named: The place table")), 1) << qPrintable(log);
    readLibrary([](ObjectManager &library) {
        ASSERT_EQ(library.photos().count(), 1);
        EXPECT_TRUE(library.tags().isEmpty());
    });

    // The table whole again: the photo gets its place at the next start, in the background.
    resources.clear();
    ASSERT_EQ(runToEnd({QStringLiteral("--type-search"), QStringLiteral("Toulouse"), QStringLiteral("--screenshot"),
                        root + QStringLiteral("/placed.png")}),
              0);
    EXPECT_TRUE(output.contains(QStringLiteral("search \"Toulouse\": 1 photo, 1 of 3 tags"))) << qPrintable(output);
    readLibrary([](ObjectManager &library) {
        const TagPtr town = library.tagForName(QStringLiteral("Toulouse"));
        ASSERT_TRUE(town);
        EXPECT_EQ(town->photos().count(), 1);
    });
}
