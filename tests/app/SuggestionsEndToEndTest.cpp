// The names the face grid offers, on the real program with its model and real faces: a face named by typing shows
// that person offered on the person's other faces at once; Alt+Return and a click on a mark's confirm button name a
// face, Edit > Undo takes a confirmation back, a click on the reject button rejects; after a restart the names stay
// and the rejected face is not offered that person again. Under openbox and with no window manager.
#include "EndToEndFixture.h"

#include <Box.h>
#include <Bundle.h>
#include <FaceDescriber.h>
#include <FaceDescriptorStore.h>
#include <ObjectManager.h>
#include <PeopleRecord.h>
#include <Photo.h>
#include <Tag.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QThread>

#include <map>

namespace suggestionse2e {

using e2e::Keyboard;
using e2e::WindowManagerTest;

// The labelled face chips of Debian's libdlib19.1 (two of its people), read where the package puts them.
const QString LabelledFaces = QStringLiteral("/usr/share/doc/libdlib19.1/examples/johns");

// Each chip pasted, enlarged, into a photo of its own over a gradient, as "anna1.jpg", "bea1.jpg" and on.
bool writePhotos(const QString &folder)
{
    QDir().mkpath(folder);
    const struct
    {
        const char *person;
        const char *who;
        int chips;
    } people[] = {{"anna", "John_Salley", 6}, {"bea", "John_Savage", 4}};
    int index = 0;
    for (const auto &person : people) {
        const QDir chips(LabelledFaces + u'/' + QLatin1String(person.who));
        const QStringList files = chips.entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
        if (files.size() < person.chips)
            return false;
        for (int i = 0; i < person.chips; ++i, ++index) {
            QImage photo(800, 600, QImage::Format_RGB32);
            QPainter painter(&photo);
            QLinearGradient gradient(0, 0, 800, 600);
            gradient.setColorAt(0, QColor(90, 120, 100));
            gradient.setColorAt(1, QColor(170, 195, 140));
            painter.fillRect(photo.rect(), gradient);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            const int side = 260 + 20 * (index % 4);
            painter.drawImage(QRect(150 + 37 * (index % 9), 60 + 23 * (index % 6), side, side),
                              QImage(chips.filePath(files[i])));
            painter.end();
            if (!photo.save(QStringLiteral("%1/%2%3.jpg").arg(folder, QLatin1String(person.person)).arg(i + 1), "JPEG",
                            92))
                return false;
        }
    }
    return true;
}

// Two of Anna's chips in one photo ("anna-pair.jpg") and one in a photo of its own ("anna1.jpg"), placed where the
// detector finds them.
bool writePairPhotos(const QString &folder)
{
    QDir().mkpath(folder);
    const QStringList chips = QDir(LabelledFaces + QStringLiteral("/John_Salley"))
                                  .entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    if (chips.size() < 4)
        return false;
    const auto chip = [&](int i) { return QImage(LabelledFaces + QStringLiteral("/John_Salley/") + chips[i]); };
    const struct
    {
        QString name;
        QSize size;
        QList<std::pair<int, QRect>> faces;
    } photos[] = {{QStringLiteral("anna-pair"), {900, 700}, {{3, {40, 60, 320, 320}}, {4, {500, 300, 340, 340}}}},
                  {QStringLiteral("anna1"), {800, 600}, {{0, {150, 60, 260, 260}}}}};
    for (const auto &photo : photos) {
        QImage picture(photo.size, QImage::Format_RGB32);
        QPainter painter(&picture);
        QLinearGradient gradient(0, 0, photo.size.width(), photo.size.height());
        gradient.setColorAt(0, QColor(90, 120, 100));
        gradient.setColorAt(1, QColor(170, 195, 140));
        painter.fillRect(picture.rect(), gradient);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        for (const auto &[index, place] : photo.faces)
            painter.drawImage(place, chip(index));
        painter.end();
        if (!picture.save(folder + u'/' + photo.name + QStringLiteral(".jpg"), "JPEG", 92))
            return false;
    }
    return true;
}

// The buttons of the marks drawn on the screen: the round confirm (green) or reject (red) buttons, by their middles,
// top to bottom and left to right, within the area.
QList<QPoint> buttonsIn(const QImage &screen, const QRect &area, QColor colour)
{
    const auto matches = [&](int x, int y) {
        const QRgb p = screen.pixel(x, y);
        return std::abs(qRed(p) - colour.red()) < 14 && std::abs(qGreen(p) - colour.green()) < 14
            && std::abs(qBlue(p) - colour.blue()) < 14;
    };
    const QRect within = area.intersected(screen.rect());
    std::vector<bool> seen(size_t(screen.width()) * size_t(screen.height()));
    QList<QPoint> found;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x) {
            if (seen[size_t(y) * screen.width() + x] || !matches(x, y))
                continue;
            // The pixels of one button, by a fill.
            QList<QPoint> stack {{x, y}};
            seen[size_t(y) * screen.width() + x] = true;
            qint64 count = 0, sumX = 0, sumY = 0;
            while (!stack.isEmpty()) {
                const QPoint p = stack.takeLast();
                ++count, sumX += p.x(), sumY += p.y();
                for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QPoint q = p + d;
                    if (!within.contains(q) || seen[size_t(q.y()) * screen.width() + q.x()] || !matches(q.x(), q.y()))
                        continue;
                    seen[size_t(q.y()) * screen.width() + q.x()] = true;
                    stack.append(q);
                }
            }
            if (count >= 25 && count <= 2500)
                found.append(QPoint(int(sumX / count), int(sumY / count)));
        }
    std::sort(found.begin(), found.end(), [](const QPoint &a, const QPoint &b) {
        return std::abs(a.y() - b.y()) > 8 ? a.y() < b.y() : a.x() < b.x();
    });
    return found;
}

const QColor Confirm(46, 160, 67), Reject(200, 50, 50);

// The photos keep the names of their pictures ("anna1.jpg").
bool isAnnas(const PhotoPtr &photo)
{
    return photo->lastKnownImageFileName().startsWith(QLatin1String("anna"));
}

class SuggestionsEndToEndTest : public WindowManagerTest
{
protected:
    // The program started on the face grid, listing its places; the main window has the keyboard.
    QHash<QString, QRect> startOnFaces(QProcess &program)
    {
        const QHash<QString, QRect> places = startListingPlaces(program, QStringLiteral("faces"));
        const QString window = keyboard->findWindow(QStringLiteral("^Corvane$"));
        if (!window.isEmpty())
            keyboard->send({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        return places;
    }

    // The marks' buttons as the screen shows them once `count` confirm buttons show (and as many reject buttons),
    // and the first cell carries one when `firstMarked`, waiting for it (the grid lets a named face go on its next
    // turn); the last screen is kept beside the log under `name`.
    QList<QPoint> marksOnceThereAre(qsizetype count, const QString &name, bool firstMarked = true)
    {
        QList<QPoint> confirms;
        QImage screen;
        Keyboard::waitFor([&] {
            screen = grabScreen();
            confirms = buttonsIn(screen, gridArea, Confirm);
            return confirms.size() == count && buttonsIn(screen, gridArea, Reject).size() == count
                && (!firstMarked || (!confirms.isEmpty() && firstCell.contains(confirms.first())));
        });
        e2e::keepShot(screen, QStringLiteral("suggestions-%1-%2").arg(QLatin1String(GetParam()), name));
        EXPECT_EQ(confirms.size(), count) << "marks on the screen at " << qPrintable(name);
        return confirms;
    }

    void click(const QPoint &at)
    {
        // A second click on the same place soon after the first would be read as a double-click (which opens the
        // face): a person's next click on that face comes later than the double-click interval.
        if (lastClick.isValid() && (at - lastClickAt).manhattanLength() < 10) {
            const qint64 left = 800 - lastClick.elapsed(); // twice Qt's double-click interval
            if (left > 0)
                QThread::msleep(left);
        }
        keyboard->movePointer(at.x(), at.y());
        keyboard->send({QStringLiteral("click"), QStringLiteral("1")});
        lastClick.start();
        lastClickAt = at;
    }
    void keys(const QString &keys)
    {
        QStringList arguments {QStringLiteral("key"), QStringLiteral("--clearmodifiers")};
        arguments += keys.split(u' ');
        keyboard->send(arguments);
    }

    QRect gridArea;
    QRect firstCell;
    QElapsedTimer lastClick;
    QPoint lastClickAt;
};

// Each face in the face grid's order (the library's, waiting faces only) with the person its photo shows.
struct Face
{
    double boxId = 0;
    QString person; // "anna" or "bea"
    QString name; // the tag's name, empty while it waits for one
};

TEST_P(SuggestionsEndToEndTest, NamingOneFaceOffersThePersonOnTheOthersToConfirmOrRejectForGood)
{
    if (!QDir(LabelledFaces).exists())
        FAIL() << "the labelled face chips of Debian's libdlib19.1 are missing from " << qPrintable(LabelledFaces)
               << ": scripts/setup test installs them";
    const QString folder = root + QStringLiteral("/DCIM");
    ASSERT_TRUE(writePhotos(folder));
    ASSERT_EQ(run({QStringLiteral("--import"), folder, QStringLiteral("--screenshot"), root + "/imported.png"}), 0);

    // Anna named on her first face, as an earlier run would have left her.
    const auto faces = [&] {
        std::vector<Face> list;
        readLibrary([&](ObjectManager &library) {
            for (const BoxPtr &box : library.boxes()) {
                const PhotoPtr photo = box->photo();
                if (!photo || box->trash())
                    continue;
                list.push_back({box->boxId(), isAnnas(photo) ? QStringLiteral("anna") : QStringLiteral("bea"),
                                box->tag() ? box->tag()->name() : QString()});
            }
        });
        return list;
    };
    std::vector<Face> found = faces();
    const auto countOf = [](const std::vector<Face> &list, const char *person) {
        return std::count_if(list.begin(), list.end(),
                             [&](const Face &f) { return f.person == QLatin1String(person); });
    };
    ASSERT_GE(countOf(found, "anna"), 4) << "the detector found too few of Anna's faces";
    ASSERT_GE(countOf(found, "bea"), 2) << "the detector found too few of Bea's faces";
    const qsizetype annas = countOf(found, "anna"), beas = countOf(found, "bea");
    // The photos were taken in June 2020 (the pictures carry no date of their own).
    ASSERT_NO_FATAL_FAILURE(changeLibrary([&](ObjectManager &library) {
        for (const PhotoPtr &photo : library.photos())
            photo->setDate(QDateTime(QDate(2020, 6, 1), QTime(12, 0)));
        const TagPtr anna = Tag::create();
        anna->setName(QStringLiteral("Anna"));
        library.addTagToLibrary(anna);
        for (const BoxPtr &box : library.boxes())
            if (isAnnas(box->photo())) {
                library.addBoxToTag(box, anna);
                break;
            }
    }));
    found = faces();

    QProcess program;
    const QHash<QString, QRect> places = startOnFaces(program);
    const QRect first = places.value(QStringLiteral("cell face-grid"));
    ASSERT_FALSE(first.isEmpty()) << "the face grid listed no cell";
    gridArea = QRect(first.left() - 10, first.top() - 10, 1600, 1000);
    firstCell = first;
    // The view opens with Anna offered on her other faces, and nothing on Bea's.
    marksOnceThereAre(annas - 1, QStringLiteral("1-opened"), false);

    // Bea's first face named by typing: Bea is offered on her other faces at once.
    std::vector<Face> waiting;
    for (const Face &face : found)
        if (face.name.isEmpty())
            waiting.push_back(face);
    const qsizetype beaIndex
        = std::find_if(waiting.begin(), waiting.end(), [](const Face &f) { return f.person == QLatin1String("bea"); })
        - waiting.begin();
    click(first.center() - QPoint(0, first.height() / 4));
    for (qsizetype i = 0; i < beaIndex; ++i)
        keys(QStringLiteral("Right"));
    keys(QStringLiteral("B e a"));
    keys(QStringLiteral("Return"));
    marksOnceThereAre(annas - 1 + beas - 1, QStringLiteral("2-bea-named"));
    waiting.erase(waiting.begin() + beaIndex);

    // The first waiting face confirmed by Alt+Return, the next by a click on its mark's confirm button.
    click(first.center() - QPoint(0, first.height() / 4));
    keys(QStringLiteral("alt+Return"));
    QList<QPoint> confirms = marksOnceThereAre(annas + beas - 3, QStringLiteral("3-confirmed-by-key"));
    const Face byKey = waiting[0];
    waiting.erase(waiting.begin());
    ASSERT_FALSE(confirms.isEmpty());
    ASSERT_TRUE(first.contains(confirms.first())) << "the first face carries no mark";
    click(confirms.first());
    marksOnceThereAre(annas + beas - 4, QStringLiteral("4-confirmed-by-click"));
    // Edit > Undo takes that confirmation back: the face waits again, offered as before.
    keys(QStringLiteral("Escape ctrl+z"));
    marksOnceThereAre(annas + beas - 3, QStringLiteral("5-undone"));

    // The second waiting face's suggestion rejected by a click.
    const QList<QPoint> rejects = buttonsIn(grabScreen(), gridArea, Reject);
    ASSERT_GE(rejects.size(), 2);
    const Face rejected = waiting[1];
    click(rejects[1]);
    marksOnceThereAre(annas + beas - 4, QStringLiteral("6-rejected"));
    keys(QStringLiteral("ctrl+q"));
    ASSERT_TRUE(program.waitForFinished(60000));

    // The names as given, the rejection kept beside the library.
    for (const Face &face : faces()) {
        if (face.boxId == byKey.boxId) {
            EXPECT_EQ(face.name.toLower(), byKey.person) << "the face confirmed by Alt+Return";
        } else if (face.boxId == waiting[0].boxId) {
            EXPECT_EQ(face.name, QString()) << "the confirmation undone";
        } else if (face.boxId == rejected.boxId) {
            EXPECT_EQ(face.name, QString()) << "the face rejected";
        }
    }
    PeopleRecord record;
    record.load(package);
    ASSERT_EQ(record.rejected().size(), 1u);
    EXPECT_EQ(record.rejected().begin()->first, rejected.boxId);

    // Started again: the rejected face is not offered that person again, the others are.
    QProcess again;
    startOnFaces(again);
    marksOnceThereAre(annas + beas - 4, QStringLiteral("7-restarted"));
    keys(QStringLiteral("ctrl+q"));
    ASSERT_TRUE(again.waitForFinished(60000));

    // Anna born after every photo was taken: she is offered on none of them, Bea still is. The tag editor shows
    // the date.
    double annaId = 0;
    qsizetype beaOffers = 0;
    readLibrary([&](ObjectManager &library) {
        annaId = library.tagForName(QStringLiteral("Anna"))->tagId();
        for (const BoxPtr &box : library.boxes())
            beaOffers += !box->tag() && !isAnnas(box->photo()) && box->boxId() != rejected.boxId;
    });
    PeopleRecord people;
    people.load(package);
    ASSERT_TRUE(people.setBornOn(annaId, QDate(2020, 6, 2)));
    const QString editor = root + QStringLiteral("/editor.png");
    ASSERT_EQ(
        run({QStringLiteral("--show"), QStringLiteral("tag-editor:Anna"), QStringLiteral("--screenshot"), editor}), 0);
    e2e::keepShot(QImage(editor), QStringLiteral("suggestions-%1-8-born").arg(QLatin1String(GetParam())));
    QProcess third;
    startOnFaces(third);
    marksOnceThereAre(beaOffers, QStringLiteral("9-anna-born-later"), false);
    keys(QStringLiteral("ctrl+q"));
    ASSERT_TRUE(third.waitForFinished(60000));
}

// Two faces of Anna in one photo, both close to the face she is named on elsewhere: only the closer carries the
// offer, the other none (nobody else is named).
TEST_P(SuggestionsEndToEndTest, OfTwoFacesOfOnePersonInOnePhotoOnlyTheCloserIsOffered)
{
    if (!QDir(LabelledFaces).exists())
        FAIL() << "the labelled face chips of Debian's libdlib19.1 are missing from " << qPrintable(LabelledFaces)
               << ": scripts/setup test installs them";
    const QString folder = root + QStringLiteral("/DCIM");
    ASSERT_TRUE(writePairPhotos(folder));
    ASSERT_EQ(run({QStringLiteral("--import"), folder, QStringLiteral("--screenshot"), root + "/imported.png"}), 0);

    QString error;
    const auto model = FaceDescriptorModel::load(FaceDescriptorModel::shippedFolder(), &error);
    ASSERT_TRUE(model) << qPrintable(error);
    FaceDescriptorStore store;
    ASSERT_EQ(store.load(package, FaceDescriber(*model, FaceAligner::shared()).name()).result,
              FaceDescriptorStore::LoadResult::Loaded);

    // Anna named on her own photo's first face; how far each face of the pair lies from it.
    std::vector<std::pair<double, double>> pair; // box, distance to the named face, in the library's order
    ASSERT_NO_FATAL_FAILURE(changeLibrary([&](ObjectManager &library) {
        for (const PhotoPtr &photo : library.photos())
            photo->setDate(QDateTime(QDate(2020, 6, 1), QTime(12, 0)));
        BoxPtr named;
        std::vector<BoxPtr> paired;
        for (const BoxPtr &box : library.boxes()) {
            const QString file = box->photo()->lastKnownImageFileName();
            if (file.startsWith(QLatin1String("anna-pair")))
                paired.push_back(box);
            else if (!named && file.startsWith(QLatin1String("anna1")))
                named = box;
        }
        ASSERT_TRUE(named) << "the detector missed Anna's own photo";
        ASSERT_EQ(paired.size(), 2u) << "the detector did not find both faces of the pair";
        const auto described = store.descriptor(*FaceDescriptorStore::faceOf(named));
        ASSERT_TRUE(described);
        for (const BoxPtr &box : paired) {
            const auto descriptor = store.descriptor(*FaceDescriptorStore::faceOf(box));
            ASSERT_TRUE(descriptor);
            pair.emplace_back(box->boxId(), faceDistance(*descriptor, *described));
        }
        const TagPtr anna = Tag::create();
        anna->setName(QStringLiteral("Anna"));
        library.addTagToLibrary(anna);
        library.addBoxToTag(named, anna);
    }));
    for (const auto &[box, distance] : pair)
        ASSERT_LT(distance, FaceDescriptorThreshold) << "a face of the pair does not look like Anna's: nothing to hold";

    // The pair's faces are the only ones waiting for a name: the first two cells of the grid, in the library's order.
    std::vector<double> waiting;
    readLibrary([&](ObjectManager &library) {
        for (const BoxPtr &box : library.boxes())
            if (!box->tag() && !box->trash())
                waiting.push_back(box->boxId());
    });
    ASSERT_EQ(waiting, (std::vector<double> {pair[0].first, pair[1].first}));

    QProcess program;
    const QHash<QString, QRect> places = startOnFaces(program);
    const QRect first = places.value(QStringLiteral("cell face-grid"));
    ASSERT_FALSE(first.isEmpty()) << "the face grid listed no cell";
    gridArea = QRect(first.left() - 10, first.top() - 10, 1600, 1000);
    // Anna offered on one face of the pair, nobody on the other.
    const QList<QPoint> confirms = marksOnceThereAre(1, QStringLiteral("pair"), false);
    const auto inFirst = [&](const QPoint &p) { return first.contains(p); };
    const auto inSecond = [&](const QPoint &p) {
        return p.y() >= first.top() && p.y() <= first.bottom() && p.x() > first.right()
            && p.x() < first.right() + first.width() + 40;
    };
    const bool firstOffered = std::any_of(confirms.begin(), confirms.end(), inFirst);
    const bool secondOffered = std::any_of(confirms.begin(), confirms.end(), inSecond);
    EXPECT_NE(firstOffered, secondOffered) << "both or neither face of the pair carries the offer";
    EXPECT_EQ(firstOffered, pair[0].second <= pair[1].second)
        << "the farther face of the pair carries the offer (" << pair[0].second << " against " << pair[1].second << ")";
    keys(QStringLiteral("ctrl+q"));
    ASSERT_TRUE(program.waitForFinished(60000));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SuggestionsEndToEndTest, ::testing::Values("openbox", "none"),
                         WindowManagerTest::desktopName);

} // namespace suggestionse2e
