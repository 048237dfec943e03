// Searching a library of 100,000 photos by three people and a date range, as the photo grid does while the
// user types: parse the text, filter by the visual-search tray's people and the date, sort by date.
#include <Photo.h>
#include <SearchSort.h>
#include <Tag.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int PhotoCount = 100000;
constexpr int PeopleCount = 40;
constexpr int Runs = 25;

struct Library
{
    QList<TagPtr> people;
    QList<PhotoPtr> photos;
};

Library makeLibrary()
{
    Library library;
    for (int i = 0; i < PeopleCount; ++i) {
        TagPtr tag = Tag::create();
        tag->setTagId(i + 1);
        tag->setName(QStringLiteral("Person %1").arg(i));
        library.people.append(tag);
    }
    std::mt19937 random(7);
    std::uniform_int_distribution<qint64> seconds(0, 10LL * 365 * 24 * 3600);
    std::uniform_int_distribution<int> person(0, PeopleCount - 1), faces(0, 4), rating(0, 3);
    const QDateTime start(QDate(2000, 1, 1), QTime(0, 0));
    library.photos.reserve(PhotoCount);
    for (int i = 0; i < PhotoCount; ++i) {
        PhotoPtr photo = Photo::create();
        photo->setPhotoId(double(PeopleCount + 1 + i));
        photo->setDate(start.addSecs(seconds(random)));
        photo->setRating(rating(random));
        // The first three people are in many photos, so that the search has something to find.
        for (int f = faces(random); f > 0; --f)
            photo->addTag(library.people.at(f <= 2 && random() % 3 == 0 ? random() % 3 : person(random)));
        library.photos.append(photo);
    }
    return library;
}

struct Result
{
    double medianMs;
    qsizetype found;
};

// For comparison, the search as it ran while photos kept only their local date: the people looked up in
// each photo's tag set, and the date converted again in every filter test and sort comparison.
QList<PhotoPtr> searchConvertingDates(const QList<PhotoPtr> &photos, const QList<TagPtr> &tray, bool allPeople,
                                      qint64 from, qint64 until)
{
    QList<PhotoPtr> found;
    for (const PhotoPtr &photo : photos) {
        const auto carries = [&photo](const TagPtr &tag) { return photo->tags().containsObject(tag); };
        if (!(allPeople ? std::all_of(tray.cbegin(), tray.cend(), carries)
                        : std::any_of(tray.cbegin(), tray.cend(), carries)))
            continue;
        const QDateTime date = photo->date();
        if (!date.isValid() || date.toMSecsSinceEpoch() < from || date.toMSecsSinceEpoch() >= until)
            continue;
        found.append(photo);
    }
    std::stable_sort(found.begin(), found.end(), [](const PhotoPtr &a, const PhotoPtr &b) {
        const qint64 da = a->date().toMSecsSinceEpoch(), db = b->date().toMSecsSinceEpoch();
        return da != db ? da < db : a->objectId() < b->objectId();
    });
    return found;
}

template<class Search> Result measure(Search search, int runs = Runs)
{
    std::vector<double> times;
    qsizetype found = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        found = search();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], found};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // --no-comparison leaves out the slow comparison runs (for profiling the search itself).
    const bool compare = !QCoreApplication::arguments().contains(QStringLiteral("--no-comparison"));
    QElapsedTimer build;
    build.start();
    const Library library = makeLibrary();
    std::printf("library of %d photos made in %.0f ms\n", PhotoCount, double(build.elapsed()));
    const struct
    {
        const char *label;
        bool all;
        const char *text;
        QDate from, until; // the same range, for the comparison
    } cases[] = {
        {"any of three people, =2005", false, "=2005", QDate(2005, 1, 1), QDate(2006, 1, 1)},
        {"all of three people, =2005", true, "=2005", QDate(2005, 1, 1), QDate(2006, 1, 1)},
        {"any of three people, >=3/2004", false, ">=3/2004", QDate(2004, 3, 1), QDate(2100, 1, 1)},
        {"any of three people, =6/2008 (month)", false, "=6/2008", QDate(2008, 6, 1), QDate(2008, 7, 1)},
    };
    const QList<TagPtr> tray = library.people.mid(0, 3);
    const auto descriptors = SearchSort::sortDescriptors(QStringLiteral("Date"), QStringLiteral("Ascending"));
    bool withinGoal = true;
    for (const auto &c : cases) {
        const Result result = measure([&] {
            const auto filter = SearchSort::photoFilter(tray, c.all, QString::fromLatin1(c.text), true);
            return SearchSort::arrangePhotos(library.photos, filter, descriptors).size();
        });
        const qint64 from = c.from.startOfDay().toMSecsSinceEpoch(), until = c.until.startOfDay().toMSecsSinceEpoch();
        const Result before = compare
            ? measure([&] { return searchConvertingDates(library.photos, tray, c.all, from, until).size(); }, 5)
            : Result {0, 0};
        std::printf(
            "%-40s median %7.2f ms over %d runs, %lld photos found (converting dates each time, median of 5: %8.2f ms, "
            "%lld found)\n",
            c.label, result.medianMs, Runs, static_cast<long long>(result.found), before.medianMs,
            static_cast<long long>(before.found));
        withinGoal = withinGoal && result.medianMs <= 20.0;
    }
    std::printf("goal: at most 20 ms per search: %s\n", withinGoal ? "met" : "NOT met");
    return 0;
}
