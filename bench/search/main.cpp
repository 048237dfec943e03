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

Result measure(const Library &library, bool allPeople, const QString &text)
{
    const QList<TagPtr> tray = library.people.mid(0, 3);
    const auto descriptors = SearchSort::sortDescriptors(QStringLiteral("Date"), QStringLiteral("Ascending"));
    std::vector<double> times;
    qsizetype found = 0;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const auto filter = SearchSort::photoFilter(tray, allPeople, text, true);
        found = SearchSort::arrangePhotos(library.photos, filter, descriptors).size();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], found};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QElapsedTimer build;
    build.start();
    const Library library = makeLibrary();
    std::printf("library of %d photos made in %.0f ms\n", PhotoCount, double(build.elapsed()));
    const struct
    {
        const char *label;
        bool all;
        const char *text;
    } cases[] = {
        {"any of three people, =2005", false, "=2005"},
        {"all of three people, =2005", true, "=2005"},
        {"any of three people, >=3/2004", false, ">=3/2004"},
        {"any of three people, =6/2008 (month)", false, "=6/2008"},
    };
    bool withinGoal = true;
    for (const auto &c : cases) {
        const Result result = measure(library, c.all, QString::fromLatin1(c.text));
        std::printf("%-40s median %7.2f ms over %d runs, %lld photos found\n", c.label, result.medianMs, Runs,
                    static_cast<long long>(result.found));
        withinGoal = withinGoal && result.medianMs <= 20.0;
    }
    std::printf("goal: at most 20 ms per search: %s\n", withinGoal ? "met" : "NOT met");
    return 0;
}
