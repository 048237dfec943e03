/*
 * Keeps the state of smart slideshows and turns library events into new photo sets. Tag, group and
 * search events add to or take from time series, and most also pass through countEvent, which now
 * and then posts a run of the templates to the main loop. Sets reach the queue and the played list
 * through addPhotoSetToQueue, and the preview plays from the queue's far end. Changes to the lists
 * are wrapped in change notifications under the key constants below. Saving numbers the templates
 * first and then encodes; loading decodes into a separate manager and merges it into this one,
 * linking sets to templates again by those numbers.
 */
#include "SlideshowManager.h"

#include "SlideshowTitlePhoto.h"
#include "SmartArchiveLayout.h"
#include "SmartSlideshowPreview.h"

#include <KXCoderAdditions.h>
#include <Slideshow.h>

#include <Dates.h>
#include <KeyedArchiver.h>
#include <KeyedUnarchiver.h>
#include <MainThread.h>
#include <PropertyList.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <mutex>
#include <optional>

namespace {

const QString kTemplates = QStringLiteral("templates");
const QString kPlayedList = QStringLiteral("playedList");
const QString kPhotoSetQueue = QStringLiteral("photoSetQueue");
const QString kTagTimeSeries = QStringLiteral("tagTimeSeries");
const QString kGroupTimeSeries = QStringLiteral("groupTimeSeries");
const QString kSearchTimeSeries = QStringLiteral("searchTimeSeries");
// The keys mergeFrom announces together. The list copies the constants above, which must stay
// defined before it because objects in one source file are initialised in the order they appear.
const QStringList kArchivedKeys = {QStringLiteral("seenPhotos"),
                                   kTemplates,
                                   kPlayedList,
                                   kPhotoSetQueue,
                                   kTagTimeSeries,
                                   kGroupTimeSeries,
                                   kSearchTimeSeries,
                                   QStringLiteral("randomGenericTemplate")};

// Holds the owning pointer in a function-local static, so it exists from the first call on. Both
// sharedManager and resetSharedManager reach it here; replacing the pointer is what swaps the
// manager.
std::shared_ptr<SlideshowManager> &sharedInstance()
{
    static std::shared_ptr<SlideshowManager> instance;
    return instance;
}

// Built without tags or groups, so its choice is not narrowed to particular people. The manager
// falls back on it when a run of the ordinary templates leaves an empty queue empty.
SlideshowTemplatePtr makeGenericTemplate()
{
    auto generic = SlideshowTemplate::createWithName(QStringLiteral("Smart Slideshow"), {}, {});
    generic->setRandom(true);
    generic->setUnseenBaseRatio(0.0f);
    generic->setUnseenFavorRatio(0.0f);
    return generic;
}

// Looks messages up under one fixed context. Translations are stored by that context, so changing
// the string would detach the existing ones.
QString tr(const char *text)
{
    return QCoreApplication::translate("SlideshowManager", text);
}

} // namespace

SlideshowManager::SlideshowManager()
    : m_randomGenericTemplate(makeGenericTemplate())
{ }

SlideshowManager &SlideshowManager::sharedManager()
{
    // Made on the main thread when the main window loads; every later use is on that thread too.
    static std::once_flag once;
    std::call_once(once, [] {
        if (!sharedInstance())
            sharedInstance() = std::make_shared<SlideshowManager>();
    });
    return *sharedInstance();
}

// References obtained from sharedManager() before this call must not be used after it, because the
// old manager is destroyed when the pointer is replaced.
void SlideshowManager::resetSharedManager()
{
    SlideshowManager &old = sharedManager();
    // Compared before the replacement, while the old address still belongs to a live object. If
    // the library's events went to the old manager, they must be pointed at the new one, or the
    // hook would keep a dangling pointer; if something else was installed, it stays.
    const bool hooked = &SlideshowHooks::current() == &old;
    sharedInstance() = std::make_shared<SlideshowManager>();
    if (hooked)
        SlideshowHooks::install(sharedInstance().get());
}

// Needs to run before an archive is read, since the unarchiver creates objects by these class
// names. The manager's own class is not among them: loadFromData supplies it to its decoder, so
// that decoding fills the one object it prepared.
void SlideshowManager::registerCodableClasses()
{
    Slideshow::registerCodableClass();
    Photo::registerCodableClass();
    Tag::registerCodableClass();
    Group::registerCodableClass();
    DataPoint::registerCodableClass();
    TimeSeries::registerCodableClass();
    SlideshowTag::registerCodableClass();
    SlideshowGroup::registerCodableClass();
    SlideshowAlgorithm::registerCodableClass();
    SlideshowTemplate::registerCodableClass();
    SlideshowPhotoSet::registerCodableClass();
    platform::CodableRegistry::registerClass(QStringLiteral("SlideshowTitlePhoto"),
                                             [] { return SlideshowTitlePhoto::createWithName(QString()); });
}

// Converts to the record type the time series take and drops null tags, so the result may be
// shorter than the input or empty.
QList<RecordPtr> SlideshowManager::asRecords(const QList<TagPtr> &tags)
{
    QList<RecordPtr> records;
    for (const TagPtr &tag : tags)
        if (tag)
            records.append(tag);
    return records;
}

void SlideshowManager::recordTag(const TagPtr &tag, bool add)
{
    changeValueForKey(kTagTimeSeries, [&] {
        if (add)
            m_tagTimeSeries->addSamplePointsFromArray(asRecords({tag}));
        else
            m_tagTimeSeries->removeSamplePointsFromArray(asRecords({tag}));
    });
}

// Gives the new tag a template of its own, named after it. Creation adds a sample but does not
// count towards the next run, unlike association and removal.
void SlideshowManager::tagCreated(const std::shared_ptr<Tag> &tag)
{
    if (!tag)
        return;
    recordTag(tag, true);
    auto made = SlideshowTemplate::createWithName(tag->name(), {tag}, {});
    changeValueForKey(kTemplates, [&] { m_templates.append(made); });
}

void SlideshowManager::tagAssociated(const std::shared_ptr<Tag> &tag)
{
    if (!tag)
        return;
    recordTag(tag, true);
    countEvent();
}

void SlideshowManager::tagDisassociated(const std::shared_ptr<Tag> &tag)
{
    if (!tag)
        return;
    recordTag(tag, false);
    countEvent();
}

// Goes through tagDisassociated first, so a deletion also takes the tag's sample out and counts as
// an event. Templates are then stripped of the tag, and those left with neither tags nor groups
// are collected and removed after the walk, so the list is not changed while it is iterated. A
// template for tags A and B survives the loss of A. Observers of the template list hear of it only
// when something is removed.
void SlideshowManager::tagDeleted(const std::shared_ptr<Tag> &tag)
{
    if (!tag)
        return;
    tagDisassociated(tag);
    QList<SlideshowTemplatePtr> emptied;
    for (const SlideshowTemplatePtr &t : std::as_const(m_templates)) {
        t->removeTag(tag);
        if (t->tags().isEmpty() && t->groups().isEmpty())
            emptied.append(t);
    }
    if (emptied.isEmpty())
        return;
    changeValueForKey(
        kTemplates, [&] { m_templates.removeIf([&](const SlideshowTemplatePtr &t) { return emptied.contains(t); }); });
}

void SlideshowManager::searchPerformed(const QList<TagPtr> &tags)
{
    changeValueForKey(kSearchTimeSeries, [&] { m_searchTimeSeries->addSamplePointsFromArray(asRecords(tags)); });
    countEvent();
}

// Ignores a null group. Like tag creation it does not count an event; groupAssociated adds that
// after calling this, and counts even when the group is null.
void SlideshowManager::groupCreated(const std::shared_ptr<Group> &group)
{
    if (group)
        changeValueForKey(kGroupTimeSeries, [&] { m_groupTimeSeries->addSamplePointsFromArray({group}); });
}

void SlideshowManager::groupAssociated(const std::shared_ptr<Group> &group)
{
    groupCreated(group);
    countEvent();
}

void SlideshowManager::groupDisassociated(const std::shared_ptr<Group> &group)
{
    if (group)
        changeValueForKey(kGroupTimeSeries, [&] { m_groupTimeSeries->removeSamplePointsFromArray({group}); });
    countEvent();
}

// Compares groups by object id, not by pointer, so an entry holding another instance of the same
// record is removed too. The entries are edited in a copy and written back only if one was
// dropped. Templates with no tags and no groups left then go, as in tagDeleted.
void SlideshowManager::groupDeleted(const std::shared_ptr<Group> &group)
{
    groupDisassociated(group);
    QList<SlideshowTemplatePtr> emptied;
    for (const SlideshowTemplatePtr &t : std::as_const(m_templates)) {
        QList<SlideshowGroupPtr> entries = t->groups();
        const auto removed = entries.removeIf([&](const SlideshowGroupPtr &entry) {
            return entry->group() && group && entry->group()->objectId() == group->objectId();
        });
        if (removed)
            t->setGroups(entries);
        if (t->tags().isEmpty() && t->groups().isEmpty())
            emptied.append(t);
    }
    if (!emptied.isEmpty())
        changeValueForKey(kTemplates, [&] {
            m_templates.removeIf([&](const SlideshowTemplatePtr &t) { return emptied.contains(t); });
        });
}

// The test comes before the increment, so the event that starts a run is not counted itself: with
// an empty queue ten events bring the count to 10, and the eleventh starts the run and puts it
// back to 0. Each waiting set raises the threshold by two; with two queued it is 14, and the
// fifteenth event starts the run.
void SlideshowManager::countEvent()
{
    const int threshold = kEventThreshold + 2 * int(m_photoSetQueue.size());
    if (m_statChangeCount != 0 && m_statChangeCount % threshold == 0) {
        // Deferred so that the event handler can finish first: tagDeleted counts its event before
        // it has cleaned the templates. The manager is looked up when the call runs rather than
        // captured, so a reset in between hands the work to the new manager, not to a destroyed
        // one.
        platform::MainThread::performOnNextTurn([] { sharedManager().processTemplatesAndStartPlaying(true); });
        m_statChangeCount = 0;
    } else {
        ++m_statChangeCount;
    }
}

// Prepends to both lists, which keeps them newest first and makes the queue first in, first out
// with nextPhotoSetFromQueue taking the last. The photos count as seen from the moment the set is
// queued, not when it is shown. A null set is ignored.
void SlideshowManager::addPhotoSetToQueue(const SlideshowPhotoSetPtr &set)
{
    if (!set)
        return;
    changeValueForKey(kPlayedList, [&] { m_playedList.prepend(set); });
    changeValueForKey(kPhotoSetQueue, [&] {
        m_photoSetQueue.prepend(set);
        for (const PhotoPtr &photo : set->photos())
            m_seenPhotos.addObject(photo);
    });
}

// Only looks: the set stays in the queue until removePhotoSetFromQueue is called. Null when the
// queue is empty.
SlideshowPhotoSetPtr SlideshowManager::nextPhotoSetFromQueue() const
{
    return m_photoSetQueue.isEmpty() ? nullptr : m_photoSetQueue.last();
}

// Takes out every occurrence of the set but leaves it in the played list and its photos in the
// seen set. An absent set returns early, so observers are not told of a change that did not
// happen.
void SlideshowManager::removePhotoSetFromQueue(const SlideshowPhotoSetPtr &set)
{
    if (!m_photoSetQueue.contains(set))
        return;
    changeValueForKey(kPhotoSetQueue, [&] { m_photoSetQueue.removeAll(set); });
}

SlideshowPhotoSetPtr SlideshowManager::newSmartSlideshow(const QList<TagPtr> &tags, const QList<GroupPtr> &groups)
{
    if (tags.isEmpty() && groups.isEmpty())
        return nullptr;
    // Serves two purposes even when an older template is found: its object id is what the search
    // compares, and its photo set size is the untouched default used below.
    const SlideshowTemplatePtr made = SlideshowTemplate::createWithName(QString(), tags, groups);
    // The same choice again is the template made for it before, which knows what it has shown; the templates of
    // the tags themselves carry the tag's name and stay as they are.
    SlideshowTemplatePtr chosen;
    for (const SlideshowTemplatePtr &t : std::as_const(m_templates))
        if (t->name().isEmpty() && t->objectId() == made->objectId()) {
            chosen = t;
            break;
        }
    const bool isNew = !chosen;
    if (isNew)
        chosen = made;
    // Counted anew on each request. The size starts from the fresh template's default and not from
    // the chosen one's own, which an earlier call may have lowered: a template once cut to 3
    // photos can grow again when 8 pass, up to the default.
    const qsizetype passing = chosen->candidates().size();
    if (passing == 0)
        return nullptr;
    // A few photos of the people make a short slideshow rather than none.
    chosen->setPhotosetSize(int(std::min<qsizetype>(passing, made->photosetSize())));
    // Kept only after the check for candidates, so a choice that no photo satisfies leaves no
    // template behind.
    if (isNew)
        changeValueForKey(kTemplates, [&] { m_templates.append(chosen); });
    const SlideshowPhotoSetPtr set = chosen->runNow();
    if (set && m_previewController) {
        m_previewController->playPhotoSet(set);
        m_previewController->setRevealShown(true, true);
    }
    return set;
}

// Runs the templates whatever the queue holds, but falls back on the random template and starts
// the preview only if the queue was empty on entry, so a slideshow already under way is not
// interrupted. With start false the queue is still filled and nothing plays.
void SlideshowManager::processTemplatesAndStartPlaying(bool start)
{
    const bool wasEmpty = m_photoSetQueue.isEmpty();
    // A template may be removed while the list is walked (never today, but a copy costs nothing).
    const QList<SlideshowTemplatePtr> templates = m_templates;
    for (const SlideshowTemplatePtr &t : templates)
        t->run();
    if (!wasEmpty)
        return;
    // Moving the last generation to the distant past makes the random template count as long
    // overdue, so its previous run does not hold this one back.
    if (m_photoSetQueue.isEmpty() && m_randomGenericTemplate) {
        m_randomGenericTemplate->setLastGenerated(platform::distantPast());
        m_randomGenericTemplate->run();
    }
    if (!m_photoSetQueue.isEmpty() && start && m_previewController) {
        m_previewController->playPhotoSet(nextPhotoSetFromQueue());
        m_previewController->setRevealShown(true, true);
    }
}

namespace {

// A set's photos as what makes two sets equal: their identifiers, sorted.
QList<double> sortedIds(const QList<PhotoPtr> &photos)
{
    QList<double> ids;
    ids.reserve(photos.size());
    for (const PhotoPtr &photo : photos)
        if (photo)
            ids.append(photo->objectId());
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

// Compares names first and builds the sorted ids only for sets that share the name. Photos 7, 3, 5
// and 5, 7, 3 both sort to 3, 5, 7 and are equal, while a photo present twice differs from the
// same photo present once. Null photos are left out on both sides.
bool SlideshowManager::holdsEqualSet(const QString &name, const QList<PhotoPtr> &photos) const
{
    std::optional<QList<double>> wanted; // made once a set of that name turns up
    for (const QList<SlideshowPhotoSetPtr> *sets : {&m_photoSetQueue, &m_playedList})
        for (const SlideshowPhotoSetPtr &set : *sets) {
            if (!set || set->name() != name)
                continue;
            if (!wanted)
                wanted = sortedIds(photos);
            if (sortedIds(set->photosWithoutTitleCards()) == *wanted)
                return true;
        }
    return false;
}

SlideshowTemplatePtr SlideshowManager::templateForId(double number) const
{
    // The range is tested first because converting a double outside int's range is undefined;
    // written as a negation, the test also turns NaN away. So 2.0 finds template 2, while 2.5 and
    // the -1 that stands for no template give null.
    if (!(number >= 0 && number <= double(INT_MAX)) || number != double(int(number)))
        return nullptr;
    return m_templateMap.value(int(number));
}

// Searches the numbering, not the template list, so a template added since the map was last built
// yields -1. That is why archivedData renumbers before it encodes.
double SlideshowManager::templateIdForTemplate(const SlideshowTemplatePtr &slideshowTemplate) const
{
    if (!slideshowTemplate)
        return -1;
    for (auto it = m_templateMap.cbegin(); it != m_templateMap.cend(); ++it)
        if (it.value() == slideshowTemplate)
            return it.key();
    return -1;
}

void SlideshowManager::setSeenPhotos(const PhotoCountedSet &seen)
{
    changeValueForKey(QStringLiteral("seenPhotos"), [&] { m_seenPhotos = seen; });
}

// Leaves the numbering alone: templateForId keeps answering from the old map until the next
// archivedData or load.
void SlideshowManager::setTemplates(const QList<SlideshowTemplatePtr> &templates)
{
    changeValueForKey(kTemplates, [&] { m_templates = templates; });
}

void SlideshowManager::setPlayedList(const QList<SlideshowPhotoSetPtr> &list)
{
    changeValueForKey(kPlayedList, [&] { m_playedList = list; });
}

void SlideshowManager::setPhotoSetQueue(const QList<SlideshowPhotoSetPtr> &queue)
{
    changeValueForKey(kPhotoSetQueue, [&] { m_photoSetQueue = queue; });
}

void SlideshowManager::setRandomGenericTemplate(const SlideshowTemplatePtr &generic)
{
    changeValueForKey(QStringLiteral("randomGenericTemplate"), [&] { m_randomGenericTemplate = generic; });
}

// Answers with the number of entries, not the lists themselves, for the three list keys; other
// keys give an invalid QVariant.
QVariant SlideshowManager::valueForKey(const QString &key) const
{
    if (key == kPhotoSetQueue)
        return qint64(m_photoSetQueue.size());
    if (key == kPlayedList)
        return qint64(m_playedList.size());
    if (key == kTemplates)
        return qint64(m_templates.size());
    return {};
}

// ---- Archive

void SlideshowManager::rebuildTemplateMap()
{
    // Templates made or removed while the program ran are numbered afresh in list order, so the archive
    // holds exactly the current list and the sets name their templates by these numbers.
    m_templateMap.clear();
    for (qsizetype i = 0; i < m_templates.size(); ++i)
        m_templateMap.insert(int(i), m_templates[i]);
}

// Writes the templates from the numbered map, so rebuildTemplateMap must have run since the list
// last changed. The photo sets encoded here ask the shared manager for their template's number,
// which ties the result to that manager's map too.
void SlideshowManager::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    encodeCountedSetAsObjectIds(coder, m_seenPhotos, QStringLiteral("SeenPhotos"));
    platform::ArchivedDictionary map;
    for (auto it = m_templateMap.cbegin(); it != m_templateMap.cend(); ++it) {
        map.keys.append(qint64(it.key()));
        map.values.append(platform::objectVariant(it.value()));
    }
    if (!map.keys.isEmpty())
        coder.encodeObject(QVariant::fromValue(map), QStringLiteral("TemplateMap"));
    encodeCollection(coder, platform::KeyedArchiver::toVariantList(m_playedList), QStringLiteral("PlayedList"));
    encodeCollection(coder, platform::KeyedArchiver::toVariantList(m_photoSetQueue), QStringLiteral("PhotoSetQueue"));
    coder.encodeObject(m_tagTimeSeries, QStringLiteral("TagTimeSeries"));
    coder.encodeObject(m_groupTimeSeries, QStringLiteral("GroupTimeSeries"));
    coder.encodeObject(m_searchTimeSeries, QStringLiteral("SearchTimeSeries"));
    coder.encodeObject(m_randomGenericTemplate, QStringLiteral("RandomGenericTemplate"));
}

// Expects a freshly constructed manager, as loadFromData provides. A time series missing from the
// archive leaves the empty one made with the object, so the pointers stay non-null for mergeFrom.
void SlideshowManager::initWithCoder(platform::KeyedUnarchiver &coder)
{
    if (smartArchiveUsesOlderLayout()) {
        m_seenPhotos = platform::KeyedUnarchiver::toCountedSet<PhotoPtr, RecordHash, RecordEqual>(
            decodeCountedSetForKey(coder, QStringLiteral("SeenPhotos")));
        m_templates = coder.decodeArrayOfObjects<SlideshowTemplate>(QStringLiteral("Templates"));
        rebuildTemplateMap();
    } else {
        populateCountedSetOfClass<Photo>(m_seenPhotos,
                                         decodeArrayForKey(coder, objectIdsKey(QStringLiteral("SeenPhotos"))),
                                         decodeArrayForKey(coder, objectCountsKey(QStringLiteral("SeenPhotos"))));
        // The dictionary may arrive in either of two forms. A QVariantMap sorts its keys as text,
        // "10" before "2", but inserting them into a map keyed by int restores the order 2, 10. A
        // value of another type leaves both lists empty and so gives no templates.
        const QVariant stored = coder.decodeObject(QStringLiteral("TemplateMap"));
        QVariantList keys, values;
        if (stored.metaType() == QMetaType::fromType<platform::ArchivedDictionary>()) {
            keys = stored.value<platform::ArchivedDictionary>().keys;
            values = stored.value<platform::ArchivedDictionary>().values;
        } else if (stored.typeId() == QMetaType::QVariantMap) {
            const QVariantMap map = stored.toMap();
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                keys.append(it.key());
                values.append(it.value());
            }
        }
        m_templateMap.clear();
        for (qsizetype i = 0; i < keys.size() && i < values.size(); ++i) {
            bool isNumber = false;
            const double number = keys[i].toDouble(&isNumber);
            auto t = platform::objectFromVariant<SlideshowTemplate>(values[i]);
            // Skips a single bad entry rather than the whole archive. The range test has to
            // precede the cast to int, as in templateForId.
            if (isNumber && t && number >= 0 && number <= double(INT_MAX) && number == double(int(number)))
                m_templateMap.insert(int(number), t);
        }
        // The numbers give the order: a dictionary has none of its own.
        m_templates = m_templateMap.values();
    }
    m_playedList = coder.decodeArrayOfObjects<SlideshowPhotoSet>(QStringLiteral("PlayedList"));
    m_photoSetQueue = coder.decodeArrayOfObjects<SlideshowPhotoSet>(QStringLiteral("PhotoSetQueue"));
    if (auto series = coder.decodeObjectOfClass<TimeSeries>(QStringLiteral("TagTimeSeries")))
        m_tagTimeSeries = series;
    if (auto series = coder.decodeObjectOfClass<TimeSeries>(QStringLiteral("GroupTimeSeries")))
        m_groupTimeSeries = series;
    if (auto series = coder.decodeObjectOfClass<TimeSeries>(QStringLiteral("SearchTimeSeries")))
        m_searchTimeSeries = series;
    // The constructor has already made a default random template. Clearing it when the archive has
    // none lets mergeFrom tell the difference and keep the receiving manager's own.
    if (auto generic = coder.decodeObjectOfClass<SlideshowTemplate>(QStringLiteral("RandomGenericTemplate")))
        m_randomGenericTemplate = generic;
    else
        m_randomGenericTemplate = nullptr;
}

// Announces all keys before the first change and closes them in reverse order at the end, so the
// notifications nest and observers are told only once the sets are linked again. Lists and data
// points from the archive go after the present ones.
void SlideshowManager::mergeFrom(const SlideshowManager &read)
{
    for (const QString &key : kArchivedKeys)
        willChangeValueForKey(key);

    if (smartArchiveUsesOlderLayout()) {
        for (const PhotoPtr &photo : read.m_seenPhotos)
            m_seenPhotos.addObject(photo);
    } else {
        m_seenPhotos = read.m_seenPhotos;
    }
    // Taken over before the sets are resolved, since templateForId reads it and the archived
    // numbers mean something only in the archive's own numbering.
    m_templateMap = read.m_templateMap;
    // A template whose every tag left the library while the archive was not looking goes, as it would
    // have gone with its last tag; left in, it would draw from the whole library under the tag's name.
    for (const SlideshowTemplatePtr &t : read.m_templates)
        if (!t->lostAllEntries())
            m_templates.append(t);
    m_playedList.append(read.m_playedList);
    m_photoSetQueue.append(read.m_photoSetQueue);
    m_tagTimeSeries->setDataPoints(m_tagTimeSeries->dataPoints() + read.m_tagTimeSeries->dataPoints());
    m_groupTimeSeries->setDataPoints(m_groupTimeSeries->dataPoints() + read.m_groupTimeSeries->dataPoints());
    m_searchTimeSeries->setDataPoints(m_searchTimeSeries->dataPoints() + read.m_searchTimeSeries->dataPoints());
    if (read.m_randomGenericTemplate)
        m_randomGenericTemplate = read.m_randomGenericTemplate;

    // Sets name their template by number; a template's own sets are its own whatever the number says.
    auto resolve = [this](const SlideshowPhotoSetPtr &set) {
        if (!set->slideshowTemplate())
            set->setSlideshowTemplate(templateForId(set->archivedTemplateId()));
    };
    // Includes the random template, which the archive stores apart from the numbered ones: its
    // sets may carry -1, and going through the owner is then the way they find it. This has to
    // come before the lists are resolved by number, because resolve leaves a set that already has
    // a template alone.
    QList<SlideshowTemplatePtr> owners = m_templates;
    if (m_randomGenericTemplate)
        owners.append(m_randomGenericTemplate);
    for (const SlideshowTemplatePtr &t : owners) {
        for (const SlideshowPhotoSetPtr &set : t->photoSets())
            if (!set->slideshowTemplate())
                set->setSlideshowTemplate(t);
        if (t->algorithm() && !t->algorithm()->slideshowTemplate())
            t->algorithm()->setSlideshowTemplate(t);
    }
    for (const SlideshowPhotoSetPtr &set : std::as_const(m_playedList))
        resolve(set);
    for (const SlideshowPhotoSetPtr &set : std::as_const(m_photoSetQueue))
        resolve(set);

    // Events counted before the load no longer bring the next run closer.
    m_statChangeCount = 0;
    for (auto it = kArchivedKeys.crbegin(); it != kArchivedKeys.crend(); ++it)
        didChangeValueForKey(*it);
}

QByteArray SlideshowManager::archivedData(QString *error)
{
    rebuildTemplateMap();
    // Shares no ownership: built from an empty pointer, it only carries the address, so the
    // archiver can take this manager as its root without deleting it afterwards.
    auto self = std::shared_ptr<SlideshowManager>(std::shared_ptr<SlideshowManager>(), this);
    return platform::KeyedArchiver::archivedDataWithRootObject(platform::objectVariant(self), error);
}

bool SlideshowManager::saveToFile(const QString &path, QString *error)
{
    // Refuses only the path whose reading failed; saving elsewhere still works. Nothing clears the
    // mark, so it holds for this manager's lifetime, even after a later load succeeds.
    if (!m_unreadableArchive.isEmpty() && m_unreadableArchive == path) {
        if (error)
            *error = tr("The smart slideshows could not be read from \"%1\"; the file is kept as it is.").arg(path);
        return false;
    }
    QString archiveError;
    const QByteArray data = archivedData(&archiveError);
    if (data.isEmpty()) {
        if (error)
            *error = archiveError;
        return false;
    }
    // Written beside the file and renamed into place, so a crash never leaves half an archive.
    const QString temporary = path + QStringLiteral(".new");
    QFile file(temporary);
    // The flush matters because write may only fill a buffer; a full disk can show up here first.
    // The error text is taken before remove, which could replace it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size() || !file.flush()) {
        if (error)
            *error = file.errorString();
        file.remove();
        return false;
    }
    file.close();
    // QFile::rename does not overwrite an existing file, so the old archive has to go first. By
    // now the new data has been written out in full and closed.
    QFile::remove(path);
    if (!QFile::rename(temporary, path)) {
        if (error)
            *error = tr("Could not move the smart slideshows into \"%1\".").arg(path);
        return false;
    }
    return true;
}

// Either kind of failure, in reading the bytes or in decoding them, records the path so that
// saveToFile will not replace the file. Calling loadFromData directly records nothing.
bool SlideshowManager::loadFromFile(const QString &path, QString *error)
{
    if (!QFileInfo::exists(path))
        return true;
    // Never waiting for a FIFO or a device in the file's place: such a file is refused with its reason.
    QByteArray bytes;
    if (!platform::readWholeFile(path, bytes, error)) {
        m_unreadableArchive = path;
        return false;
    }
    if (!loadFromData(bytes, error)) {
        m_unreadableArchive = path;
        return false;
    }
    return true;
}

bool SlideshowManager::loadFromData(const QByteArray &data, QString *error)
{
    // Read into a manager of its own and taken over only when the whole archive made sense: a damaged
    // archive leaves the program's smart slideshows as they were.
    auto read = std::make_shared<SlideshowManager>();
    platform::KeyedUnarchiver coder(data);
    coder.setClass(QStringLiteral("SlideshowManager"), [read] { return read; });
    coder.setAllowsPlaceholders(false);
    const QVariant root = coder.decodeObject(QString::fromLatin1(platform::KeyedArchiver::kRootKey));
    // The decoder's factory hands out this very object, so finding it as the root shows that the
    // archive's top object is a SlideshowManager. A null root or one of another class fails the
    // comparison even when the decoder reports no error.
    if (coder.hasError() || platform::objectFromVariant<SlideshowManager>(root) != read) {
        if (error)
            *error = coder.hasError() ? tr("The smart slideshows could not be read: %1").arg(coder.errorString())
                                      : tr("The smart slideshows could not be read: the file holds something else.");
        return false;
    }
    mergeFrom(*read);
    return true;
}
