// The search field's grammar, evaluated over a small library of photos, and the photo grid's sort orders.
// Dates are local times in a fixed zone with daylight saving time.
#include <Dates.h>
#include <Group.h>
#include <ObjectManager.h>
#include <Photo.h>
#include <PhotoSearch.h>
#include <PhotoSearchIndex.h>
#include <SearchSort.h>
#include <StatusText.h>
#include <Tag.h>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QSet>

#include <ctime>
#include <map>
#include <random>

namespace search_test {

class FixedTimeZone
{
public:
    explicit FixedTimeZone(const char *zone)
        : m_old(qgetenv("TZ"))
        , m_hadOld(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~FixedTimeZone()
    {
        m_hadOld ? qputenv("TZ", m_old) : qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_old;
    bool m_hadOld;
};

QDateTime local(int y, int mo, int d, int h = 12, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

TagPtr makeTag(const QString &name, bool person = true)
{
    TagPtr tag = Tag::create();
    tag->setName(name);
    tag->setPerson(person);
    return tag;
}

class SearchTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        ObjectManager::resetSharedManager();
        anna = makeTag(QStringLiteral("Anna"));
        bob = makeTag(QStringLiteral("Bob"));
        zoe = makeTag(QStringLiteral("Zoë Ångström"));
        quoted = makeTag(QStringLiteral("Jean \"JJ\" Dupont"));
        add("midnight", local(2008, 1, 5, 0, 0, 0), 2, {anna});
        add("lastSecond", local(2008, 1, 4, 23, 59, 59), 1, {bob});
        add("newYearsEve", local(2007, 12, 31, 23, 59, 59), 3, {anna, bob});
        add("newYear", local(2008, 1, 1, 0, 0, 0), 0, {zoe});
        // The day the clocks go forward: 23 hours long.
        add("dstDay", local(2008, 3, 30, 23, 30), 1, {quoted});
        add("undated", QDateTime(), 1, {});
        add("december", local(2007, 12, 15, 10, 0), 0, {});
    }
    void TearDown() override { ObjectManager::resetSharedManager(); }

    void add(const char *name, const QDateTime &date, int rating, const QList<TagPtr> &tags)
    {
        PhotoPtr photo = Photo::create();
        photo->setPhotoId(double(photos.size() + 1));
        photo->setDate(date);
        photo->setRating(rating);
        for (const TagPtr &tag : tags)
            photo->addTag(tag);
        photos.append(photo);
        names[photo.get()] = QString::fromLatin1(name);
    }

    QStringList matching(const std::optional<SearchCondition> &condition) const
    {
        QStringList result;
        for (const PhotoPtr &photo : SearchSort::arrangePhotos(photos, condition, {}))
            result << names.at(photo.get());
        return result;
    }

    QStringList order(const std::vector<platform::SortDescriptor> &descriptors) const
    {
        QStringList result;
        for (const PhotoPtr &photo : SearchSort::arrangePhotos(photos, std::nullopt, descriptors))
            result << names.at(photo.get());
        return result;
    }

    // The photos' names, in the order given.
    template<class Records> QStringList namesOf(const Records &records) const
    {
        QStringList list;
        for (const auto &record : records)
            list << names.at(static_cast<const Photo *>(record.get()));
        return list;
    }

    // No order, the identifiers' order, and each named sort both ways.
    static std::vector<std::vector<platform::SortDescriptor>> sortOrders(std::initializer_list<const char *> sorts)
    {
        std::vector<std::vector<platform::SortDescriptor>> orders = {{}, SearchSort::objectIdSortDescriptors()};
        for (const char *sort : sorts)
            for (const char *order : {"Ascending", "Descending"})
                orders.push_back(SearchSort::sortDescriptors(QLatin1String(sort), QLatin1String(order)));
        return orders;
    }

    FixedTimeZone zone {"Europe/Berlin"};
    TagPtr anna, bob, zoe, quoted;
    QList<PhotoPtr> photos;
    std::map<const Photo *, QString> names;
};

TEST_F(SearchTest, GrammarAndEvaluation)
{
    struct Row
    {
        const char *typed;
        const char *condition; // empty: no condition
        QStringList photos;
    };
    const QStringList none;
    const Row rows[] = {
        // Ratings, with blanks around the text.
        {"  >= 2\t", "rating >= 2", {"midnight", "newYearsEve"}},
        {"=2", "rating == 2", {"midnight"}},
        {"<1", "rating < 1", {"newYear", "december"}},
        {"<= 0", "rating <= 0", {"newYear", "december"}},
        {">4", "", none},
        {"==2", "", none},
        {">", "", none},
        {"=", "", none},
        // Full dates: a photo at midnight or in a day's last second belongs to that day.
        {">=1/5/2008", "date >= 2008-01-05 00:00:00", {"midnight", "dstDay"}},
        {">1/4/2008", "date >= 2008-01-05 00:00:00", {"midnight", "dstDay"}},
        {"<1/5/2008", "date < 2008-01-05 00:00:00", {"lastSecond", "newYearsEve", "newYear", "december"}},
        {"<=01/04/2008", "date < 2008-01-05 00:00:00", {"lastSecond", "newYearsEve", "newYear", "december"}},
        {"=1/4/2008", "date >= 2008-01-04 00:00:00 AND date < 2008-01-05 00:00:00", {"lastSecond"}},
        {"=3/30/2008", "date >= 2008-03-30 00:00:00 AND date < 2008-03-31 00:00:00", {"dstDay"}},
        {"=1/15/2008", "date >= 2008-01-15 00:00:00 AND date < 2008-01-16 00:00:00", none},
        {"=1/31/2008", "date >= 2008-01-31 00:00:00 AND date < 2008-02-01 00:00:00", none},
        {"=2/31/2008", "", none},
        {"=5/2008/3", "", none},
        {"=1/2/3/2008", "", none},
        {"=13/1/2008", "", none},
        // Months and years.
        {"=12/2007", "date >= 2007-12-01 00:00:00 AND date < 2008-01-01 00:00:00", {"newYearsEve", "december"}},
        {">12/2007", "date >= 2008-01-01 00:00:00", {"midnight", "lastSecond", "newYear", "dstDay"}},
        {"<2008", "date < 2008-01-01 00:00:00", {"newYearsEve", "december"}},
        {"<=2007", "date < 2008-01-01 00:00:00", {"newYearsEve", "december"}},
        {"=2008",
         "date >= 2008-01-01 00:00:00 AND date < 2009-01-01 00:00:00",
         {"midnight", "lastSecond", "newYear", "dstDay"}},
        {">=1899", "", none},
        {"=٢٠٠٨", "", none}, // other scripts' digits are no year
        // Words: every word, without regard to case or diacritics; quotes are plain characters.
        {"anna", "searchString CONTAINS \"anna\"", {"midnight", "newYearsEve"}},
        {"ANNA bob", "searchString CONTAINS \"anna\" AND searchString CONTAINS \"bob\"", {"newYearsEve"}},
        {"anna  bob", "searchString CONTAINS \"anna\" AND searchString CONTAINS \"bob\"", {"newYearsEve"}},
        {"zoe angstrom", "searchString CONTAINS \"zoe\" AND searchString CONTAINS \"angstrom\"", {"newYear"}},
        {"\"JJ\"", "searchString CONTAINS \"\"jj\"\"", {"dstDay"}},
        {"(", "searchString CONTAINS \"(\"", none},
        {"", "", none},
        {"   ", "", none},
    };
    for (const Row &row : rows) {
        const SearchSort::SearchText text = SearchSort::searchTextForTyped(QString::fromUtf8(row.typed));
        const std::optional<SearchCondition> condition = SearchSort::conditionForText(text.text);
        EXPECT_EQ(condition ? condition->description() : QString(), QString::fromUtf8(row.condition)) << row.typed;
        if (condition) {
            EXPECT_EQ(matching(condition), row.photos) << row.typed;
        }
    }
}

TEST_F(SearchTest, PrefixesChooseTheGrid)
{
    struct Row
    {
        const char *typed;
        const char *text;
        SearchSort::Scope scope;
    };
    const Row rows[] = {
        {"  photos:anna bob ", "anna bob", SearchSort::Scope::PhotosOnly},
        {"photos:", "", SearchSort::Scope::PhotosOnly},
        {"photos: anna", " anna", SearchSort::Scope::PhotosOnly},
        {"tags:", "", SearchSort::Scope::TagsOnly},
        {"tags:Ann", "Ann", SearchSort::Scope::TagsOnly},
        {"Photos:anna", "Photos:anna", SearchSort::Scope::BySearchType},
        {"anna", "anna", SearchSort::Scope::BySearchType},
    };
    for (const Row &row : rows) {
        const SearchSort::SearchText text = SearchSort::searchTextForTyped(QString::fromLatin1(row.typed));
        EXPECT_EQ(text.text, QString::fromLatin1(row.text)) << row.typed;
        EXPECT_EQ(text.scope, row.scope) << row.typed;
    }
    // "photos:" followed by two words needs both; a blank after the prefix asks for nothing more.
    EXPECT_EQ(matching(SearchSort::conditionForText(QStringLiteral("anna bob"))), QStringList {"newYearsEve"});
    EXPECT_EQ(matching(SearchSort::conditionForText(QStringLiteral(" anna"))),
              (QStringList {"midnight", "newYearsEve"}));
}

TEST_F(SearchTest, TrayPeopleAndText)
{
    struct Row
    {
        QList<TagPtr> tray;
        bool all;
        const char *text;
        bool textCounts;
        const char *condition;
        QStringList photos;
    };
    const Row rows[] = {
        {{anna, bob}, true, "", true, "ALL {Anna, Bob} IN tags", {"newYearsEve"}},
        {{anna, bob}, false, "", true, "ANY {Anna, Bob} IN tags", {"midnight", "lastSecond", "newYearsEve"}},
        {{anna, bob},
         false,
         "=2008",
         true,
         "ANY {Anna, Bob} IN tags AND date >= 2008-01-01 00:00:00 AND date < 2009-01-01 00:00:00",
         {"midnight", "lastSecond"}},
        // The text does not count for the photos when the search type names only the tags.
        {{anna}, true, "=2008", false, "ALL {Anna} IN tags", {"midnight", "newYearsEve"}},
        {{anna}, true, ">4", true, "ALL {Anna} IN tags", {"midnight", "newYearsEve"}},
        {{}, true, ">=3", true, "rating >= 3", {"newYearsEve"}},
        {{}, true, "", true, "", {}},
    };
    for (const Row &row : rows) {
        const auto filter = SearchSort::photoFilter(row.tray, row.all, QString::fromLatin1(row.text), row.textCounts);
        EXPECT_EQ(filter ? filter->description() : QString(), QString::fromLatin1(row.condition)) << row.condition;
        if (filter) {
            EXPECT_EQ(matching(filter), row.photos) << row.condition;
        }
    }
}

TEST_F(SearchTest, TagFilterByTextAndGroup)
{
    GroupPtr family = Group::createWithName(QStringLiteral("Famille"));
    anna->setGroups({family});
    bob->setNote(QStringLiteral("met in Zürich"));
    const QList<TagPtr> tags {anna, bob, zoe};
    struct Row
    {
        const char *text;
        bool textCounts;
        const char *group;
        QStringList names;
    };
    const Row rows[] = {
        {"", true, "All", {}}, // no filter at all
        {"zo", true, "All", {"Zoë Ångström"}},
        {"famille", true, "All", {"Anna"}}, // a group's name
        {"zurich", true, "All", {"Bob"}}, // the note, without diacritics
        {"", true, "Famille", {"Anna"}},
        {"bob", true, "Famille", {}},
        {"bob", false, "All", {}},
    };
    for (const Row &row : rows) {
        const auto filter
            = SearchSort::tagFilter(QString::fromUtf8(row.text), row.textCounts, QString::fromLatin1(row.group));
        QStringList names;
        for (const TagPtr &tag : tags)
            if (filter && filter->matches(*tag))
                names << tag->name();
        if (!filter) {
            EXPECT_TRUE(row.names.isEmpty() && (QString::fromUtf8(row.text).isEmpty() || !row.textCounts)) << row.text;
        } else
            EXPECT_EQ(names, row.names) << row.text << " " << row.group;
    }
}

TEST_F(SearchTest, SortOrders)
{
    // Two events: the older holds december and newYearsEve, the newer midnight and lastSecond.
    EventPtr older = Event::create(), newer = Event::create();
    older->setEventId(10);
    older->setDate(local(2007, 12, 1));
    newer->setEventId(20);
    newer->setDate(local(2008, 1, 4));
    for (const PhotoPtr &photo : photos) {
        const QString name = names.at(photo.get());
        if (name == QLatin1String("december") || name == QLatin1String("newYearsEve"))
            photo->setEvent(older);
        else if (name == QLatin1String("midnight") || name == QLatin1String("lastSecond"))
            photo->setEvent(newer);
    }
    struct Row
    {
        const char *sort;
        const char *order;
        QStringList expected;
    };
    const Row rows[] = {
        {"Date", "Ascending", {"undated", "december", "newYearsEve", "newYear", "lastSecond", "midnight", "dstDay"}},
        {"Date", "Descending", {"dstDay", "midnight", "lastSecond", "newYear", "newYearsEve", "december", "undated"}},
        // Equal ratings by date, then by identifier.
        {"Rating", "Ascending", {"december", "newYear", "undated", "lastSecond", "dstDay", "midnight", "newYearsEve"}},
        {"Tag Count",
         "Descending",
         {"newYearsEve", "dstDay", "midnight", "lastSecond", "newYear", "december", "undated"}},
        // Newest event first, but the photos inside one event oldest first; photos without event last.
        {"Event", "Descending", {"lastSecond", "midnight", "december", "newYearsEve", "undated", "newYear", "dstDay"}},
        {"Event", "Ascending", {"undated", "newYear", "dstDay", "december", "newYearsEve", "lastSecond", "midnight"}},
        // Another sort name leaves the library's order.
        {"Colour", "Ascending", {"midnight", "lastSecond", "newYearsEve", "newYear", "dstDay", "undated", "december"}},
    };
    for (const Row &row : rows)
        EXPECT_EQ(order(SearchSort::sortDescriptors(QString::fromLatin1(row.sort), QString::fromLatin1(row.order))),
                  row.expected)
            << row.sort << " " << row.order;
}

// The grid's list comes from the photo index. It must hold what testing every photo and sorting them gives,
// ties in the library's order included, for every kind of search and every order.
TEST_F(SearchTest, TheIndexFindsWhatTestingEveryPhotoFinds)
{
    // Ties: two photos at midnight's moment without identifier, one more with midnight's moment, and a tag
    // without identifier that only the record itself can match.
    add("twinA", local(2008, 1, 5, 0, 0, 0), 2, {anna, bob});
    add("twinB", local(2008, 1, 5, 0, 0, 0), 3, {bob, zoe});
    add("sameMoment", local(2008, 1, 5, 0, 0, 0), 2, {anna});
    photos[photos.size() - 3]->setPhotoId(std::nullopt);
    photos[photos.size() - 2]->setPhotoId(std::nullopt);
    const TagPtr nameless = makeTag(QStringLiteral("Nameless"));
    nameless->setTagId(qQNaN());
    add("nameless", local(2008, 2, 1), 1, {nameless, anna});
    const TagPtr stranger = makeTag(QStringLiteral("Stranger")); // on no photo
    add("trashed", local(2008, 1, 6), 3, {anna});
    photos.last()->setTrash(true);

    const auto librarySet = PhotoSearchIndex::PhotoSet::fromRange(photos);
    QList<PhotoPtr> shown; // the photos the grid may show: not the trashed one
    for (const PhotoPtr &photo : photos)
        if (!photo->trash())
            shown.append(photo);
    PhotoSearchIndex index;
    index.update(librarySet);

    const QList<QList<TagPtr>> trays = {{}, {anna}, {anna, bob}, {zoe, stranger}, {nameless}, {anna, nameless}};
    const char *texts[] = {"", "=2008", ">=1/5/2008", "<=1/5/2008", "<2008", "=1/2008", ">1", "anna", "=2/31/2008"};
    const auto orders = sortOrders({"Date", "Rating", "Tag Count", "Event"});
    for (const QList<TagPtr> &tray : trays) {
        for (const bool all : {false, true}) {
            for (const char *text : texts) {
                const auto filter = SearchSort::photoFilter(tray, all, QString::fromLatin1(text), true);
                for (const auto &descriptors : orders) {
                    const QStringList expected = namesOf(SearchSort::arrangePhotos(shown, filter, descriptors));
                    EXPECT_EQ(namesOf(PhotoSearch::arrange(index, filter, descriptors)), expected)
                        << (filter ? qPrintable(filter->description()) : "no filter") << " sorted by "
                        << (descriptors.empty() ? "nothing" : qPrintable(descriptors.front().key))
                        << (descriptors.empty() || descriptors.front().ascending ? "" : " descending");
                }
            }
        }
    }
}

// A long list of found photos, copied for the grid while the records further on are fetched: every photo must
// come once, in its place, whatever the order; many photos share a day and a rating, and those without identifier
// tie on both date and identifier.
TEST_F(SearchTest, ALongListOfFoundPhotosKeepsItsOrder)
{
    QList<PhotoPtr> many;
    for (int i = 0; i < 70000; ++i) {
        PhotoPtr photo = Photo::create();
        photo->setPhotoId(i % 7 == 0 ? std::optional<double>() : std::optional<double>(double(i + 1)));
        photo->setDate(local(2008, 1, 1 + i % 28));
        photo->setRating(i % 4);
        if (i % 3 != 0)
            photo->addTag(anna);
        many.append(photo);
    }
    const auto librarySet = PhotoSearchIndex::PhotoSet::fromRange(many);
    PhotoSearchIndex index;
    index.update(librarySet);
    for (const QList<TagPtr> &tray : {QList<TagPtr>(), QList<TagPtr> {anna}}) {
        const auto filter = SearchSort::photoFilter(tray, false, QStringLiteral(">=1/3/2008"), true);
        for (const char *sort : {"Date", "Rating"}) {
            for (const char *order : {"Ascending", "Descending"}) {
                const auto descriptors = SearchSort::sortDescriptors(QLatin1String(sort), QLatin1String(order));
                const QList<PhotoPtr> expected = SearchSort::arrangePhotos(many, filter, descriptors);
                const ItemList arranged = PhotoSearch::arrange(index, filter, descriptors);
                ASSERT_EQ(arranged.size(), expected.size()) << sort << " " << order;
                EXPECT_TRUE(std::equal(arranged.cbegin(), arranged.cend(), expected.cbegin()))
                    << sort << " " << order << (tray.isEmpty() ? "" : " with a person");
            }
        }
    }
}

// A picture without a date may carry no date at all or the distant past (from its metadata or an archive):
// neither is in any date search, whether the grid asks the index or tests every photo.
TEST_F(SearchTest, UndatedPhotosAreInNoDateSearch)
{
    add("distantPast", platform::distantPast(), 1, {anna});
    add("beforeDistantPast", platform::distantPast().addDays(-1), 1, {});
    const auto librarySet = PhotoSearchIndex::PhotoSet::fromRange(photos);
    PhotoSearchIndex index;
    index.update(librarySet);
    const auto dateOrder = SearchSort::sortDescriptors(QStringLiteral("Date"), QStringLiteral("Ascending"));
    struct Row
    {
        const char *typed;
        QStringList photos;
    };
    const Row rows[] = {
        {"<1/1/1990", {}},
        {"<2008", {"december", "newYearsEve"}},
        {"<=1/4/2008", {"december", "newYearsEve", "newYear", "lastSecond"}},
        {">=1/1/1990", {"december", "newYearsEve", "newYear", "lastSecond", "midnight", "dstDay"}},
        {"=1/2008", {"newYear", "lastSecond", "midnight"}},
    };
    for (const Row &row : rows) {
        const auto filter = SearchSort::photoFilter({}, false, QString::fromLatin1(row.typed), true);
        ASSERT_TRUE(filter) << row.typed;
        QStringList tested, indexed;
        for (const PhotoPtr &photo : SearchSort::arrangePhotos(photos, filter, dateOrder))
            tested << names.at(photo.get());
        for (const RecordPtr &record : PhotoSearch::arrange(index, filter, dateOrder))
            indexed << names.at(static_cast<const Photo *>(record.get()));
        EXPECT_EQ(tested, row.photos) << row.typed;
        EXPECT_EQ(indexed, row.photos) << row.typed;
    }
    // With a person in the tray the date still decides.
    EXPECT_EQ(matching(SearchSort::photoFilter({anna}, false, QStringLiteral("<1990"), true)), QStringList());
}

// Between two searches the library changes: the index must see every change that moves a photo in or out.
TEST_F(SearchTest, TheIndexFollowsChangesOfThePhotos)
{
    const auto librarySet = PhotoSearchIndex::PhotoSet::fromRange(photos);
    PhotoSearchIndex index;
    const auto found = [&](const QList<TagPtr> &tray, const char *text) {
        index.update(librarySet);
        QStringList list;
        const auto filter = SearchSort::photoFilter(tray, false, QString::fromLatin1(text), true);
        for (const RecordPtr &record : PhotoSearch::arrange(
                 index, filter, SearchSort::sortDescriptors(QStringLiteral("Date"), QStringLiteral("Ascending"))))
            list << names.at(static_cast<const Photo *>(record.get()));
        return list;
    };
    const PhotoPtr december = photos.last();
    EXPECT_EQ(found({zoe}, "<2008"), QStringList());
    december->addTag(zoe);
    EXPECT_EQ(found({zoe}, "<2008"), QStringList {"december"});
    december->setDate(local(2009, 6, 1));
    EXPECT_EQ(found({zoe}, "<2008"), QStringList());
    EXPECT_EQ(found({zoe}, ""), (QStringList {"newYear", "december"}));
    december->removeTag(zoe);
    EXPECT_EQ(found({zoe}, ""), QStringList {"newYear"});
    photos.first()->setTrash(true); // midnight
    EXPECT_EQ(found({anna}, ""), QStringList {"newYearsEve"});
}

// A photo that told of a change and went away before the next search may leave its address to a new photo
// that joins the library: the new one must be found all the same.
TEST_F(SearchTest, APhotoAtTheAddressOfOneGoneIsFound)
{
    auto library = PhotoSearchIndex::PhotoSet::fromRange(photos);
    PhotoSearchIndex index;
    index.update(library);
    const Photo *address = nullptr;
    PhotoPtr newcomer;
    for (int attempt = 0; attempt < 100 && (!newcomer || newcomer.get() != address); ++attempt) {
        {
            PhotoPtr gone = Photo::create();
            gone->setDate(local(2009, 1, 1));
            address = gone.get();
        }
        newcomer = Photo::create();
    }
    // Records and their counts are one block, which a notice's weak reference keeps: the allocator may then
    // never give the address again, and the newcomer must be found all the same.
    ASSERT_TRUE(newcomer);
    newcomer->setPhotoId(99.0);
    newcomer->setDate(local(2009, 2, 1));
    newcomer->addTag(anna);
    library.addObject(newcomer);
    PhotoSearchIndex::photoJoinedOrLeft(*newcomer);
    names[newcomer.get()] = QStringLiteral("newcomer");
    index.update(library);
    QStringList found;
    for (const RecordPtr &record :
         PhotoSearch::arrange(index, SearchSort::photoFilter({anna}, false, QStringLiteral("=2009"), true),
                              SearchSort::sortDescriptors(QStringLiteral("Date"), QStringLiteral("Ascending"))))
        found << names.at(static_cast<const Photo *>(record.get()));
    EXPECT_EQ(found, QStringList {"newcomer"});
}

// The index brought up to date from what the photos told of finds what testing every photo finds, after any
// mix of changes: dates (ties of a moment and undated photos among them), tags put on and taken off, photos
// trashed, restored, added and deleted, for searches by people and by date, in every kind of order.
TEST_F(SearchTest, AnIndexFollowingTheChangesFindsWhatTestingEveryPhotoFinds)
{
    std::mt19937 random(41);
    const QList<TagPtr> people = {anna, bob, zoe, quoted};
    const auto someDate = [&] {
        return random() % 9 == 0 ? QDateTime()
                                 : local(2007 + int(random() % 3), 1 + int(random() % 12), 1 + int(random() % 3));
    };
    double nextId = 1000;
    const auto newPhoto = [&] {
        PhotoPtr photo = Photo::create();
        photo->setPhotoId(random() % 15 == 0 ? std::optional<double>() : std::optional<double>(nextId++));
        photo->setDate(someDate());
        photo->setRating(int(random() % 4));
        for (int n = int(random() % 3); n > 0; --n)
            photo->addTag(people.at(qsizetype(random() % 4)));
        names[photo.get()] = QStringLiteral("p%1").arg(nextId);
        photos.append(photo);
        return photo;
    };
    for (int i = 0; i < 300; ++i)
        newPhoto();
    auto library = PhotoSearchIndex::PhotoSet::fromRange(photos);
    QList<PhotoPtr> trashed;
    PhotoSearchIndex index;

    const QList<QList<TagPtr>> trays = {{}, {anna}, {bob, zoe}};
    const auto orders = sortOrders({"Date", "Rating"});
    const auto check = [&](int round) {
        index.update(library);
        QList<PhotoPtr> shown;
        for (const PhotoPtr &photo : library)
            shown.append(photo);
        for (const QList<TagPtr> &tray : trays)
            for (const bool all : {false, true})
                for (const char *text : {"", "=2008", ">=3/2008"}) {
                    const auto filter = SearchSort::photoFilter(tray, all, QString::fromLatin1(text), true);
                    for (const auto &descriptors : orders)
                        ASSERT_EQ(namesOf(PhotoSearch::arrange(index, filter, descriptors)),
                                  namesOf(SearchSort::arrangePhotos(shown, filter, descriptors)))
                            << "round " << round << ", " << (filter ? qPrintable(filter->description()) : "no filter");
                }
    };
    check(0);
    for (int round = 1; round <= 40; ++round) {
        for (int n = 1 + int(random() % 6); n > 0; --n) {
            const QList<PhotoPtr> members = library.allObjects();
            const PhotoPtr some = members.at(qsizetype(random() % quint32(members.size())));
            switch (random() % 7) {
            case 0:
                some->setDate(someDate());
                break;
            case 1:
                some->addTag(people.at(qsizetype(random() % 4)));
                break;
            case 2:
                if (some->tags().count() > 0)
                    some->removeAllOccurrencesOfTag(*some->tags().allObjects().begin());
                break;
            case 3: // to the trash, as the library moves it there
                library.removeObject(some);
                some->setTrash(true);
                trashed.append(some);
                break;
            case 4: // back from the trash: at the end of the library's list
                if (!trashed.isEmpty()) {
                    const PhotoPtr back = trashed.takeAt(qsizetype(random() % quint32(trashed.size())));
                    library.addObject(back);
                    back->setTrash(false);
                }
                break;
            case 5: { // a new photo joins
                const PhotoPtr photo = newPhoto();
                library.addObject(photo);
                PhotoSearchIndex::photoJoinedOrLeft(*photo);
                break;
            }
            case 6: // deleted
                library.removeObject(some);
                PhotoSearchIndex::photoJoinedOrLeft(*some);
                break;
            }
        }
        check(round);
    }
}

TEST(StatusTextTest, Lines)
{
    struct Row
    {
        StatusText::Counts counts;
        const char *line;
    };
    const Row rows[] = {
        {{1, 1, false, 2, 3, 10}, "1 photo, 2 unidentified faces, 3 of 10 tags"},
        {{5, 20, false, 1, 4, 4}, "5 of 20 photos, 1 unidentified face, 4 tags"},
        {{20, 20, false, 0, 1, 1}, "20 photos, 1 tag"},
        {{1, 3, false, 0, 0, 3}, "1 of 3 photos"},
        // While photos arrive the line counts the library's.
        {{2, 1, true, 0, 0, 0}, "1 photo"},
        // A search that finds nothing still counts the library's photos.
        {{0, 7, false, 0, 0, 2}, "0 of 7 photos"},
        {{0, 1, false, 1, 0, 0}, "0 of 1 photo, 1 unidentified face"},
        {{0, 0, false, 0, 0, 0}, ""},
    };
    for (const Row &row : rows)
        EXPECT_EQ(StatusText::text(row.counts), QString::fromLatin1(row.line)) << row.line;
}

// Also a case for the sanitizer build: texts made of the grammar's own characters, numbers far out of range,
// quotes, other scripts and a lone surrogate. A text that gives a condition finds, through the grid's index and
// through the library's list, exactly the photos the condition takes when each photo is tested alone, in the
// library's order (or, sorted, the same order both ways).
TEST_F(SearchTest, AnyTypedTextFindsWhatTestingEachPhotoFindsAlsoUnderTheSanitizers)
{
    const QStringList pieces = {QStringLiteral("="),      QStringLiteral("<"),
                                QStringLiteral(">="),     QStringLiteral("/"),
                                QStringLiteral("0"),      QStringLiteral("12"),
                                QStringLiteral("2008"),   QStringLiteral("99999999999999999999"),
                                QStringLiteral("-1"),     QStringLiteral(" "),
                                QStringLiteral("\""),     QStringLiteral("photos:"),
                                QStringLiteral("tags:"),  QStringLiteral("\u00e9"),
                                QStringLiteral("\u0662"), QString(QChar(0xd800)),
                                QStringLiteral("anna")};
    const auto librarySet = PhotoSearchIndex::PhotoSet::fromRange(photos);
    PhotoSearchIndex index;
    index.update(librarySet);
    const auto byDate = SearchSort::sortDescriptors(QStringLiteral("Date"), QStringLiteral("Descending"));
    QSet<QString> narrowed; // the texts that found some photos but not all
    quint32 seed = 12345;
    auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    for (int round = 0; round < 3000; ++round) {
        QString typed;
        for (int n = int(next() % 7); n >= 0; --n)
            typed += pieces[int(next() % pieces.size())];
        const SearchSort::SearchText text = SearchSort::searchTextForTyped(typed);
        const std::optional<SearchCondition> condition = SearchSort::conditionForText(text.text);
        if (!condition)
            continue;
        QStringList tested;
        for (const PhotoPtr &photo : photos)
            if (condition->matches(*photo))
                tested << names.at(photo.get());
        ASSERT_EQ(matching(condition), tested) << qPrintable(typed);
        ASSERT_EQ(namesOf(PhotoSearch::arrange(index, condition, {})), tested) << qPrintable(typed);
        ASSERT_EQ(namesOf(PhotoSearch::arrange(index, condition, byDate)),
                  namesOf(SearchSort::arrangePhotos(photos, condition, byDate)))
            << qPrintable(typed);
        if (!tested.isEmpty() && tested.size() < photos.size())
            narrowed.insert(condition->description().section(u' ', 0, 0));
    }
    // Ratings, dates and words each narrowed some search: the texts reached every form of the grammar.
    EXPECT_EQ(narrowed,
              (QSet<QString> {QStringLiteral("rating"), QStringLiteral("date"), QStringLiteral("searchString")}));
}

} // namespace search_test
