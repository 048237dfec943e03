/*
 * Filters the library by tag and group rules, has an algorithm choose among the passing photos and
 * queues the choice as a named set. The timed run() and the requested runNow() both end in
 * makeSet(), which leads from candidates() through the algorithm to the manager's queue. They
 * share the time of the last attempt and the algorithm's record of seen photos. A template must be
 * owned by a shared_ptr before it gets defaults or makes a set, because both may hand out
 * shared_from_this(). Newer archives hold rules as record identifiers, so the record lookup must
 * be in place before a template is decoded.
 */
#include "SlideshowTemplate.h"

#include "SlideshowManager.h"
#include "SmartArchiveLayout.h"

#include <FullScreenNotifications.h>
#include <KXCoderAdditions.h>
#include <LibraryFolders.h>
#include <ObjectManager.h>

#include <Clock.h>
#include <Dates.h>
#include <KeyedArchiver.h>
#include <KeyedUnarchiver.h>
#include <UserDefaults.h>

#include <QLocale>
#include <QSet>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>

namespace {

// These keys hold the include flags that run parallel to the identifier lists. Renaming one would
// cut saved rules off from their flags, and a flag that is not found counts as include.
const QString kTagsIncludeKey = QStringLiteral("TagsInclude");
const QString kGroupsIncludeKey = QStringLiteral("GroupsInclude");

// The groups of all the photo's tags.
QSet<double> groupIdsOfPhoto(const Photo &photo)
{
    // A set, since several tags of a photo may share a group.
    QSet<double> ids;
    for (const auto &tag : photo.tags())
        for (const auto &group : tag->groups())
            if (group)
                ids.insert(group->objectId());
    return ids;
}

template<class Entry> QString joinedSortedIds(QList<std::shared_ptr<Entry>> entries)
{
    // The list is a copy, so sorting leaves the template's own order alone, and the text does not
    // depend on the order in which entries were added. Sorting is by number: included entries 12
    // and 5 give "51100" and then "121100".
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto &a, const auto &b) { return a->compareByObjectId(*b) < 0; });
    QString text;
    for (const auto &entry : entries)
        text += entry->objectId();
    return text;
}

// Identifiers with a parallel list of include flags: entries survive a reload with their rule intact.
template<class Entry, class Member>
void encodeEntries(platform::KeyedArchiver &coder, const QList<std::shared_ptr<Entry>> &entries, const QString &key,
                   const QString &includeKey, Member member)
{
    QVariantList ids, includes;
    // Both lists grow in the same step, so equal positions belong to the same entry. An entry
    // without a record is left out of both.
    for (const auto &entry : entries)
        if (const auto record = (entry.get()->*member)()) {
            ids.append(record->objectId());
            includes.append(entry->include());
        }
    encodeCollection(coder, ids, objectIdsKey(key));
    encodeCollection(coder, includes, includeKey);
}

// The entries whose identifiers still name a record of the right class; entries written in another form
// (texts) are skipped.
template<class Record_, class Entry>
QList<std::shared_ptr<Entry>>
decodeEntries(platform::KeyedUnarchiver &coder, const QString &key, const QString &includeKey,
              std::function<std::shared_ptr<Entry>(const std::shared_ptr<Record_> &)> make)
{
    QList<std::shared_ptr<Entry>> entries;
    const QVariantList ids = decodeArrayForKey(coder, objectIdsKey(key));
    const QVariantList includes = decodeArrayForKey(coder, includeKey);
    const RecordLookup *lookup = RecordLookup::shared();
    // Without a lookup the loop does not run and the result is empty.
    for (qsizetype i = 0; i < ids.size() && lookup; ++i) {
        const int type = ids[i].typeId();
        if (type != QMetaType::Double && type != QMetaType::LongLong && type != QMetaType::Int)
            continue;
        // The cast also drops an identifier that now names a record of another class.
        auto record = std::dynamic_pointer_cast<Record_>(lookup->objectForId(ids[i].toDouble()));
        if (!record)
            continue;
        auto entry = make(record);
        // The flag is read at the position in the stored list, not in the result, so skipped
        // identifiers do not shift it: if the first of three records is gone, the second still
        // reads flag 1. Past the end value() gives an invalid variant, which counts as include.
        const QVariant include = includes.value(i);
        entry->setInclude(include.typeId() == QMetaType::Bool ? include.toBool() : true);
        entries.append(entry);
    }
    return entries;
}

} // namespace

std::shared_ptr<SlideshowTemplate> SlideshowTemplate::create()
{
    auto made = std::make_shared<SlideshowTemplate>();
    // This can't move into the constructor: shared_from_this() throws until a shared_ptr owns the
    // object.
    made->applyDefaults();
    return made;
}

std::shared_ptr<SlideshowTemplate> SlideshowTemplate::createWithName(const QString &name, const QList<TagPtr> &tags,
                                                                     const QList<GroupPtr> &groups)
{
    auto made = create();
    made->m_name = name;
    // Going through addTag() and addGroup() drops nulls and duplicates and makes each entry an
    // including one.
    for (const TagPtr &tag : tags)
        made->addTag(tag);
    for (const GroupPtr &group : groups)
        made->addGroup(group);
    return made;
}

void SlideshowTemplate::registerCodableClass()
{
    platform::registerCodableClass<SlideshowTemplate>(QStringLiteral("SlideshowTemplate"));
}

void SlideshowTemplate::applyDefaults()
{
    m_name = QStringLiteral("Template");
    const qint64 index
        = platform::UserDefaults::standardUserDefaults().integerForKey(FullScreenNotifications::DefaultSlideshowKey);
    // The range is checked before the 64-bit setting is narrowed to int; outside it the template
    // starts without a slideshow.
    m_slideshow
        = index >= 0 && index <= INT_MAX ? ObjectManager::sharedManager().slideshowForIndex(int(index)) : nullptr;
    m_algorithm = std::make_shared<SlideshowAlgorithm>(shared_from_this());
    // In seconds; run() turns it into milliseconds.
    m_generationInterval = 60.0;
    m_active = true;
    m_photosetSize = 15;
    m_favorUnseen = m_favorRating = m_favorRecency = true;
    m_favorRelationships = false;
    // The share of a set that must be new to the template when run() makes it. For 15 photos the
    // base ratio asks for 3, the favor ratio for 11.
    m_unseenBaseRatio = 0.2f;
    m_unseenFavorRatio = 0.75f;
}

bool SlideshowTemplate::addTag(const TagPtr &tag)
{
    if (!tag)
        return false;
    auto entry = SlideshowTag::slideshowTagWithTag(tag);
    // Equality ignores the flag, so adding a tag that is already refused returns false and leaves
    // it refused.
    for (const SlideshowTagPtr &existing : m_tags)
        if (existing->isEqual(*entry))
            return false;
    changeValueForKey(QStringLiteral("tags"), [&] { m_tags.append(entry); });
    return true;
}

bool SlideshowTemplate::addGroup(const GroupPtr &group)
{
    if (!group)
        return false;
    auto entry = std::make_shared<SlideshowGroup>(group);
    for (const SlideshowGroupPtr &existing : m_groups)
        if (existing->isEqual(*entry))
            return false;
    changeValueForKey(QStringLiteral("groups"), [&] { m_groups.append(entry); });
    return true;
}

bool SlideshowTemplate::removeTag(const TagPtr &tag)
{
    // Matched by identifier, so a different object for the same tag also finds the entry. A null
    // tag matches nothing.
    const auto found = std::find_if(m_tags.cbegin(), m_tags.cend(), [&](const SlideshowTagPtr &entry) {
        return entry->tag() && tag && entry->tag()->objectId() == tag->objectId();
    });
    if (found == m_tags.cend())
        return false;
    // The position is kept as an index because changing the list may invalidate the iterator.
    const qsizetype index = found - m_tags.cbegin();
    changeValueForKey(QStringLiteral("tags"), [&] { m_tags.removeAt(index); });
    return true;
}

void SlideshowTemplate::setTags(const QList<SlideshowTagPtr> &tags)
{
    // Replaces the list without the checks of addTag(). The entries must not be null, since
    // acceptsPhoto() dereferences each one it reaches.
    changeValueForKey(QStringLiteral("tags"), [&] { m_tags = tags; });
}

void SlideshowTemplate::setGroups(const QList<SlideshowGroupPtr> &groups)
{
    changeValueForKey(QStringLiteral("groups"), [&] { m_groups = groups; });
}

bool SlideshowTemplate::acceptsPhoto(const Photo &photo) const
{
    // Every entry must agree, so a photo needs all wanted tags and none of the refused ones. An
    // entry without a tag sets no condition, and a template without entries accepts every photo.
    for (const SlideshowTagPtr &entry : m_tags) {
        const TagPtr tag = entry->tag();
        if (!tag)
            continue;
        // One comparison covers both kinds of rule: it fails a photo that lacks a wanted tag and
        // one that has a refused tag.
        if (photo.tags().containsObject(tag) != entry->include())
            return false;
    }
    if (m_groups.isEmpty())
        return true;
    // A photo passes when each wanted group holds one of its tags and no refused group holds any.
    const QSet<double> groups = groupIdsOfPhoto(photo);
    for (const SlideshowGroupPtr &entry : m_groups) {
        const GroupPtr group = entry->group();
        if (group && groups.contains(group->objectId()) != entry->include())
            return false;
    }
    return true;
}

QList<PhotoPtr> SlideshowTemplate::candidates() const
{
    QList<PhotoPtr> passing;
    for (const PhotoPtr &photo : ObjectManager::sharedManager().photos())
        if (photo && acceptsPhoto(*photo))
            passing.append(photo);
    return passing;
}

bool SlideshowTemplate::run()
{
    if (!m_active)
        return false;
    const QDateTime now = platform::Clock::current().now();
    // A template that has never run is due at once. The comparison is strict: with 60 seconds and
    // a last attempt at 12:00:00, it is not yet due at 12:01:00.
    if (m_lastGenerated.isValid() && !(now > m_lastGenerated.addMSecs(qint64(m_generationInterval * 1000.0))))
        return false;
    // Stamped before the attempt, so a failed one also waits out the interval instead of filtering
    // the library again on every call.
    m_lastGenerated = now;
    return makeSet(now, true) != nullptr;
}

SlideshowPhotoSetPtr SlideshowTemplate::runNow()
{
    const QDateTime now = platform::Clock::current().now();
    // A requested set also puts off the next timed one by a full interval.
    m_lastGenerated = now;
    return makeSet(now, false);
}

SlideshowPhotoSetPtr SlideshowTemplate::makeSet(const QDateTime &now, bool newPhotosOnly)
{
    const QList<PhotoPtr> passing = candidates();
    // A size of zero or less makes no set, as does a library with fewer passing photos than one
    // set holds.
    if (passing.size() < m_photosetSize || m_photosetSize <= 0)
        return nullptr;
    // A decoded template may come back without an algorithm, so it is made on first use.
    if (!m_algorithm)
        m_algorithm = std::make_shared<SlideshowAlgorithm>(shared_from_this());
    const QList<PhotoPtr> chosen = m_algorithm->generatePhotoset(passing);
    const float ratio = m_favorUnseen ? m_unseenFavorRatio : m_unseenBaseRatio;
    // Counts down once for each chosen photo not seen before; a rest above zero means too few new
    // ones. With 15 photos and ratio 0.75 it starts at 11: ten new photos leave 1 and no set is
    // made, eleven leave 0. A requested set starts at 0 and so passes this test.
    int needed = newPhotosOnly ? int(std::floor(float(m_photosetSize) * ratio)) : 0;
    for (const PhotoPtr &photo : chosen)
        if (!m_algorithm->seenPhotos().containsObject(photo))
            --needed;
    if (chosen.size() < m_photosetSize || needed > 0)
        return nullptr;

    // The two-argument arg() fills both places in one pass, so a "%2" inside a template's name
    // stays as typed.
    const QString setName = QStringLiteral("%1 - %2").arg(baseName(), setNameDate(now));
    // The same slideshow again (a small library gives the random template no other choice) adds nothing.
    if (SlideshowManager::sharedManager().holdsEqualSet(setName, chosen))
        return nullptr;
    auto set = std::make_shared<SlideshowPhotoSet>(shared_from_this(), chosen, setName);
    // Added only after the name was built, because baseName() numbers the new set from the size of
    // this list.
    m_photoSets.append(set);
    SlideshowManager::sharedManager().addPhotoSetToQueue(set);
    // Photos are marked as seen only once the set is queued. A choice given up at one of the
    // returns above still counts as new next time.
    for (const PhotoPtr &photo : chosen)
        m_algorithm->seenPhotosRef().addObject(photo);
    return set;
}

QString SlideshowTemplate::baseName() const
{
    if (!m_name.isEmpty())
        return m_name;
    // The set being named is not in the list yet, hence the one added.
    const qsizetype setNumber = m_photoSets.size() + 1;
    const QString dynamic = dynamicName();
    if (!dynamic.isEmpty())
        return QStringLiteral("%1 Set %2").arg(dynamic).arg(setNumber);
    const auto &templates = SlideshowManager::sharedManager().templates();
    // Counted from 1 in the result. A template the manager does not hold gets the number after the
    // last: with three others held, it is "Template 4".
    const qsizetype position = std::find_if(templates.cbegin(), templates.cend(),
                                            [this](const SlideshowTemplatePtr &t) { return t.get() == this; })
        - templates.cbegin();
    return QStringLiteral("Template %1, Set %2").arg(position + 1).arg(setNumber);
}

QString SlideshowTemplate::setNameDate(const QDateTime &date)
{
    // The day is taken in local time, so a set made near midnight carries the user's date and not
    // the UTC one.
    const QDate day = date.toLocalTime().date();
    const QLocale locale;
    return QStringLiteral("%1 %2, %3")
        .arg(locale.standaloneMonthName(day.month(), QLocale::LongFormat))
        .arg(day.day(), 2, 10, QChar(u' '))
        .arg(day.year(), 4, 10, QChar(u'0'));
}

QString SlideshowTemplate::dynamicName() const
{
    for (qsizetype i = 0; i < m_tags.size(); ++i) {
        const TagPtr tag = m_tags[i]->tag();
        // Any entry after the first named tag brings the suffix: "Beach" followed by "Sunset"
        // gives "Beach and Friends", "Beach" alone stays "Beach". Groups are asked only when no
        // tag has a name.
        if (tag && !tag->name().isEmpty())
            return i + 1 < m_tags.size() ? QStringLiteral("%1 and Friends").arg(tag->name()) : tag->name();
    }
    for (const SlideshowGroupPtr &entry : m_groups)
        if (entry->group() && !entry->group()->name().isEmpty())
            return entry->group()->name();
    return {};
}

QString SlideshowTemplate::objectId() const
{
    // Built from the rules alone, so templates with the same tags, groups and flags share this
    // text whatever their names.
    return joinedSortedIds(m_tags) + joinedSortedIds(m_groups);
}

QVariant SlideshowTemplate::valueForKey(const QString &key) const
{
    if (key == QLatin1String("name"))
        return m_name;
    // Tags and groups are answered with their number of entries, not with the lists; an unknown
    // key gives an invalid variant.
    if (key == QLatin1String("tags"))
        return qint64(m_tags.size());
    if (key == QLatin1String("groups"))
        return qint64(m_groups.size());
    if (key == QLatin1String("active"))
        return m_active;
    return {};
}

void SlideshowTemplate::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    coder.encodeString(m_name, QStringLiteral("Name"));
    coder.encodeObject(platform::objectVariant(m_slideshow), QStringLiteral("Slideshow"));
    coder.encodeObject(m_algorithm, QStringLiteral("Algorithm"));
    encodeDateAsTimeInterval(coder, m_lastGenerated, QStringLiteral("LastGenerated"));
    encodeDoubleCustom(coder, m_generationInterval, QStringLiteral("GenerationInterval"));
    encodeBoolCustom(coder, m_active, QStringLiteral("Active"));
    encodeIntCustom(coder, m_photosetSize, QStringLiteral("MaxPhotos"));
    encodeBoolCustom(coder, m_favorUnseen, QStringLiteral("FavorUnseen"));
    encodeBoolCustom(coder, m_favorRating, QStringLiteral("FavorRating"));
    encodeBoolCustom(coder, m_favorRecency, QStringLiteral("FavorRecency"));
    encodeBoolCustom(coder, m_favorRelationships, QStringLiteral("FavorRelationships"));
    encodeFloatCustom(coder, m_unseenBaseRatio, QStringLiteral("UnseenBaseRatio"));
    encodeFloatCustom(coder, m_unseenFavorRatio, QStringLiteral("UnseenFavorRatio"));
    encodeBoolCustom(coder, m_chronological, QStringLiteral("Chronological"));
    encodeBoolCustom(coder, m_random, QStringLiteral("Random"));
    // Only identifiers and flags are written here, whereas the photo sets below are archived as
    // objects. The lost-entries flag is not written, since decoding works it out again.
    encodeEntries(coder, m_tags, QStringLiteral("Tags"), kTagsIncludeKey, &SlideshowTag::tag);
    encodeEntries(coder, m_groups, QStringLiteral("Groups"), kGroupsIncludeKey, &SlideshowGroup::group);
    encodeCollection(coder, platform::KeyedArchiver::toVariantList(m_photoSets), QStringLiteral("PhotoSets"));
    encodeFloatCustom(coder, m_overallNormalizedRating, QStringLiteral("OverallNormalizedRating"));
}

void SlideshowTemplate::initWithCoder(platform::KeyedUnarchiver &coder)
{
    // The layout decides how the date is read, whether the ratios are read at all, and the form of
    // the entries.
    const bool older = smartArchiveUsesOlderLayout();
    m_name = coder.decodeString(QStringLiteral("Name"));
    m_slideshow = platform::objectFromVariant(coder.decodeObject(QStringLiteral("Slideshow")));
    m_algorithm = coder.decodeObjectOfClass<SlideshowAlgorithm>(QStringLiteral("Algorithm"));
    m_lastGenerated = older ? decodeOldLayoutDateForKey(coder, QStringLiteral("LastGenerated"))
                            : decodeDateAsTimeIntervalForKey(coder, QStringLiteral("LastGenerated"));
    m_generationInterval = coder.decodeDouble(QStringLiteral("GenerationInterval"));
    m_active = coder.decodeBool(QStringLiteral("Active"));
    m_photosetSize = coder.decodeInt32(QStringLiteral("MaxPhotos"));
    m_favorUnseen = coder.decodeBool(QStringLiteral("FavorUnseen"));
    m_favorRating = coder.decodeBool(QStringLiteral("FavorRating"));
    m_favorRecency = coder.decodeBool(QStringLiteral("FavorRecency"));
    m_favorRelationships = coder.decodeBool(QStringLiteral("FavorRelationships"));
    // For the older layout the ratios are not read but set to the values of applyDefaults(); keep
    // the two places in step.
    m_unseenBaseRatio = older ? 0.2f : coder.decodeFloat(QStringLiteral("UnseenBaseRatio"));
    m_unseenFavorRatio = older ? 0.75f : coder.decodeFloat(QStringLiteral("UnseenFavorRatio"));
    m_chronological = coder.decodeBool(QStringLiteral("Chronological"));
    m_random = coder.decodeBool(QStringLiteral("Random"));
    decodeEntries(coder);
    m_photoSets = coder.decodeArrayOfObjects<SlideshowPhotoSet>(QStringLiteral("PhotoSets"));
    m_overallNormalizedRating = coder.decodeFloat(QStringLiteral("OverallNormalizedRating"));
}

void SlideshowTemplate::decodeEntries(platform::KeyedUnarchiver &coder)
{
    if (smartArchiveUsesOlderLayout()) {
        // The older layout holds whole entries, so no lookup is needed and the lost-entries flag
        // stays as it was.
        m_tags = coder.decodeArrayOfObjects<SlideshowTag>(QStringLiteral("Tags"));
        m_groups = coder.decodeArrayOfObjects<SlideshowGroup>(QStringLiteral("Groups"));
        return;
    }
    // The leading :: is needed because the member function of the same name hides the helper.
    m_tags = ::decodeEntries<Tag, SlideshowTag>(coder, QStringLiteral("Tags"), kTagsIncludeKey, [](const TagPtr &tag) {
        return SlideshowTag::slideshowTagWithTag(tag);
    });
    m_groups = ::decodeEntries<Group, SlideshowGroup>(
        coder, QStringLiteral("Groups"), kGroupsIncludeKey,
        [](const GroupPtr &group) { return std::make_shared<SlideshowGroup>(group); });
    // The stored lists are read again because the helper drops unknown records silently. This
    // tells a template that never had rules from one whose records are all gone, which matters
    // because without entries acceptsPhoto() lets every photo pass. One surviving entry is enough
    // to keep the flag false.
    const bool hadEntries = !decodeArrayForKey(coder, objectIdsKey(QStringLiteral("Tags"))).isEmpty()
        || !decodeArrayForKey(coder, objectIdsKey(QStringLiteral("Groups"))).isEmpty();
    m_lostAllEntries = hadEntries && m_tags.isEmpty() && m_groups.isEmpty();
}
