// Searching a library of 100,000 photos (or --photos N) by three people and a date range, as the photo grid does while
// the user types: parse the text, filter by the visual-search tray's people and the date, sort, and make the list that
// the grid is given; through the photo index, and photo by photo as before, in the same run.
#include <Photo.h>
#include <PhotoSearch.h>
#include <PhotoSearchIndex.h>
#include <SearchSort.h>
#include <Tag.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

int photoCount = 100000; // --photos N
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
    library.photos.reserve(photoCount);
    for (int i = 0; i < photoCount; ++i) {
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

// For comparison, the search as it ran before the photo index: every photo of the library tested, then the
// found photos sorted, then handed to the grid as its list of records.
QList<RecordPtr> searchPhotoByPhoto(const PhotoSearchIndex::PhotoSet &library,
                                    const std::optional<SearchCondition> &filter,
                                    const std::vector<platform::SortDescriptor> &descriptors)
{
    QList<PhotoPtr> photos;
    photos.reserve(library.count());
    for (const PhotoPtr &photo : library)
        if (!photo->trash())
            photos.append(photo);
    QList<RecordPtr> arranged;
    for (const PhotoPtr &photo : SearchSort::arrangePhotos(photos, filter, descriptors))
        arranged.append(photo);
    return arranged;
}

// The search is timed alone; what comes before each run (letting go of the last run's list) is not.
template<class Search> Result measure(Search search, int runs = Runs, const std::function<void()> &before = {})
{
    std::vector<double> times;
    qsizetype found = 0;
    for (int run = 0; run < runs; ++run) {
        if (before)
            before();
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
    // --no-comparison leaves out the runs of the photo-by-photo search (for profiling the search itself).
    const bool compare = !QCoreApplication::arguments().contains(QStringLiteral("--no-comparison"));
    const qsizetype photosAt = QCoreApplication::arguments().indexOf(QStringLiteral("--photos"));
    if (photosAt > 0 && photosAt + 1 < QCoreApplication::arguments().size())
        photoCount = std::max(1, QCoreApplication::arguments().at(photosAt + 1).toInt());
    QElapsedTimer build;
    build.start();
    const Library library = makeLibrary();
    auto librarySet = PhotoSearchIndex::PhotoSet::fromRange(library.photos);
    std::printf("library of %d photos made in %.0f ms\n", photoCount, double(build.elapsed()));

    // Building the whole index: once the library is read, or after more changes than following them costs.
    PhotoSearchIndex index;
    const QList<TagPtr> tray = library.people.mid(0, 3);
    const auto byDate = SearchSort::sortDescriptors(QStringLiteral("Date"), QStringLiteral("Ascending"));
    const Result indexBuild = measure(
        [&] {
            PhotoSearchIndex::photosChanged();
            index.update(librarySet);
            // The people's lists are made on the first search by people.
            return qsizetype(index.withAnyTag({tray.first()->objectId()}, {0, index.count()}).size());
        },
        9);
    std::printf("index built anew (a library read, or more changes than following them costs): median %.2f ms\n",
                indexBuild.medianMs);
    const Result tagListsBuild = measure(
        [&] {
            PhotoSearchIndex::tagsChanged(); // only the people's lists are made again
            index.update(librarySet);
            return qsizetype(index.withAnyTag({tray.first()->objectId()}, {0, index.count()}).size());
        },
        9);
    std::printf("people's lists made anew (a tag's identifier changed): median %.2f ms\n", tagListsBuild.medianMs);

    // The first search after one change, as the user makes it and then searches: the index is brought up to
    // date from what the photo told of, then searched (three people and a year, and the whole library).
    std::mt19937 random(11);
    const auto anyPhoto = [&] { return library.photos.at(qsizetype(random() % quint32(library.photos.size()))); };
    const QDateTime start(QDate(2000, 1, 1), QTime(0, 0));
    std::vector<PhotoPtr> added;
    const struct
    {
        const char *label;
        std::function<void()> change;
    } changes[] = {
        {"a photo's date changed",
         [&] { anyPhoto()->setDate(start.addSecs(qint64(random() % (10LL * 365 * 24 * 3600)))); }},
        {"a face named (a person put on a photo)", [&] { anyPhoto()->addTag(tray.at(qsizetype(random() % 3))); }},
        {"a person taken off a photo",
         [&] {
             for (PhotoPtr photo = anyPhoto();; photo = anyPhoto())
                 if (photo->tags().count() > 0) {
                     photo->removeAllOccurrencesOfTag(*photo->tags().allObjects().begin());
                     return;
                 }
         }},
        {"a photo moved to the trash",
         [&] {
             for (PhotoPtr photo = anyPhoto();; photo = anyPhoto())
                 if (!photo->trash()) {
                     librarySet.removeObject(photo);
                     photo->setTrash(true);
                     return;
                 }
         }},
        {"a photo put back from the trash",
         [&] {
             for (PhotoPtr photo = anyPhoto();; photo = anyPhoto())
                 if (photo->trash()) {
                     librarySet.addObject(photo);
                     photo->setTrash(false);
                     return;
                 }
         }},
        {"a photo added",
         [&] {
             PhotoPtr photo = Photo::create();
             photo->setPhotoId(double(PeopleCount + 1 + photoCount + qsizetype(added.size())));
             photo->setDate(start.addSecs(qint64(random() % (10LL * 365 * 24 * 3600))));
             photo->addTag(tray.at(qsizetype(random() % 3)));
             librarySet.addObject(photo);
             PhotoSearchIndex::photoJoinedOrLeft(*photo);
             added.push_back(photo);
         }},
    };
    const auto yearFilter = SearchSort::photoFilter(tray, false, QStringLiteral("=2005"), true);
    bool changesWithinGoal = true;
    for (const auto &c : changes) {
        ItemList arranged;
        const Result people = measure(
            [&] {
                index.update(librarySet);
                arranged = PhotoSearch::arrange(index, yearFilter, byDate);
                return arranged.size();
            },
            15, c.change);
        const Result whole = measure(
            [&] {
                index.update(librarySet);
                arranged = PhotoSearch::arrange(index, std::nullopt, byDate);
                return arranged.size();
            },
            15, c.change);
        std::printf(
            "after %-40s first search: any of three people, =2005 median %6.2f ms; the whole library %6.2f ms\n",
            c.label, people.medianMs, whole.medianMs);
        changesWithinGoal = changesWithinGoal && people.medianMs <= 20.0 && whole.medianMs <= 20.0;
    }
    // Each change was also a first search after it; the index must still find what a new one finds.
    {
        PhotoSearchIndex fresh;
        fresh.update(librarySet);
        const ItemList followed = PhotoSearch::arrange(index, yearFilter, byDate);
        const ItemList made = PhotoSearch::arrange(fresh, yearFilter, byDate);
        std::printf("the index brought up to date finds what a new index finds: %s\n", followed == made ? "yes" : "NO");
        if (!(followed == made))
            return 1;
    }

    const struct
    {
        const char *label;
        bool all;
        const char *text;
        const char *sort, *order;
    } cases[] = {
        {"any of three people, =2005", false, "=2005", "Date", "Ascending"},
        {"all of three people, =2005", true, "=2005", "Date", "Ascending"},
        {"any of three people, >=3/2004", false, ">=3/2004", "Date", "Ascending"},
        {"any of three people, =6/2008 (month)", false, "=6/2008", "Date", "Ascending"},
        {"any of three people, =2005, newest first", false, "=2005", "Date", "Descending"},
        {"any of three people, =2005, by rating", false, "=2005", "Rating", "Descending"},
        {"no search, the whole library by date", false, "", "Date", "Ascending"},
    };
    bool withinGoal = true, same = true;
    for (const auto &c : cases) {
        const QList<TagPtr> people = *c.text ? tray : QList<TagPtr>();
        const auto descriptors = SearchSort::sortDescriptors(QLatin1String(c.sort), QLatin1String(c.order));
        ItemList arranged;
        // The grid lets go of its last list when it is handed the new one: that is timed on its own.
        std::vector<double> releases;
        const auto release = [&] {
            QElapsedTimer timer;
            timer.start();
            arranged = ItemList();
            releases.push_back(double(timer.nsecsElapsed()) / 1e6);
        };
        const Result result = measure(
            [&] {
                const auto filter = SearchSort::photoFilter(people, c.all, QString::fromLatin1(c.text), true);
                index.update(librarySet);
                arranged = PhotoSearch::arrange(index, filter, descriptors);
                return arranged.size();
            },
            Runs, release);
        std::sort(releases.begin(), releases.end());
        Result before {0, 0};
        if (compare) {
            QList<RecordPtr> old;
            before = measure(
                [&] {
                    const auto filter = SearchSort::photoFilter(people, c.all, QString::fromLatin1(c.text), true);
                    old = searchPhotoByPhoto(librarySet, filter, descriptors);
                    return old.size();
                },
                5);
            same = same && old == arranged;
        }
        std::printf("%-44s median %6.2f ms over %d runs, %6lld found (photo by photo, median of 5: %6.2f ms)\n",
                    c.label, result.medianMs, Runs, static_cast<long long>(result.found), before.medianMs);
        std::printf("%-44s letting go of the last list: median %6.2f ms\n", "", releases[releases.size() / 2]);
        if (*c.text)
            withinGoal = withinGoal && result.medianMs <= 20.0;
    }
    if (compare)
        std::printf("the index finds the same photos in the same order as the photo-by-photo search: %s\n",
                    same ? "yes" : "NO");
    std::printf("goal: at most 20 ms per search: %s\n", withinGoal ? "met" : "NOT met");
    std::printf("goal: at most 20 ms for the first search after a change: %s\n", changesWithinGoal ? "met" : "NOT met");
    return same ? 0 : 1;
}
