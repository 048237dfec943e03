#include "ObjectManager.h"

#include "FacePictureCache.h"
#include "KXDataDictionary.h"
#include "LibraryChangeJournal.h"
#include "PhotoSearchIndex.h"
#include "RecordIdentifierTable.h"
#include "TagNameIndex.h"

#include "UserDefaults.h"

#include "ContactsHooks.h"
#include "LibraryFolders.h"
#include "PictureServices.h"
#include "SharingHooks.h"
#include "SlideshowHooks.h"

#include "NotificationCenter.h"
#include "Parallel.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <utility>

Q_DECLARE_METATYPE(QList<TagPtr>)

namespace {

std::unique_ptr<ObjectManager> &sharedInstance()
{
    static std::unique_ptr<ObjectManager> instance;
    return instance;
}

QMutex &sharedInstanceMutex()
{
    static QMutex mutex;
    return mutex;
}

// The instance once made, read without the mutex: every record read from a library asks for it, on several
// threads at once. Written under the mutex.
std::atomic<ObjectManager *> publishedInstance {nullptr};

template<class List> List snapshot(const List &list)
{
    return list;
}

// Whether every member of a list passes the test, asked in shares for a long list.
template<class List, class Test> bool allInShares(const List &list, const Test &test)
{
    const size_t count = size_t(list.size());
    const size_t shares = count >= 4096 ? platform::parallelShares() : 1;
    std::vector<char> answers(shares, 1);
    platform::runShares(shares, [&](size_t share) {
        for (size_t i = count * share / shares; i < count * (share + 1) / shares && answers[share]; ++i)
            answers[share] = test(list.at(qsizetype(i)));
    });
    return std::all_of(answers.begin(), answers.end(), [](char answer) { return answer != 0; });
}

} // namespace

// Runs the enclosed changes silently and restores the saved flag afterwards (so bulk changes nest).
class ObjectManager::SilentScope
{
public:
    explicit SilentScope(ObjectManager &manager)
        : m_manager(manager)
        , m_saved(manager.m_silentMode)
    {
        manager.m_silentMode = true;
    }
    ~SilentScope() { m_manager.m_silentMode = m_saved; }

private:
    ObjectManager &m_manager;
    bool m_saved;
};

// One undo step for the enclosed registrations (nothing happens before the undo manager exists).
class ObjectManager::UndoGroup
{
public:
    explicit UndoGroup(ObjectManager &manager)
        : m_undo(manager.m_undoManager.get())
    {
        if (m_undo)
            m_undo->beginUndoGrouping();
    }
    ~UndoGroup()
    {
        if (m_undo)
            m_undo->endUndoGrouping();
    }

private:
    platform::UndoManager *m_undo;
};

// Switches undo registration off for the enclosed changes.
class ObjectManager::RegistrationOff
{
public:
    explicit RegistrationOff(ObjectManager &manager, bool active = true)
        : m_undo(active ? manager.m_undoManager.get() : nullptr)
    {
        if (m_undo)
            m_undo->disableUndoRegistration();
    }
    ~RegistrationOff()
    {
        if (m_undo)
            m_undo->enableUndoRegistration();
    }

private:
    platform::UndoManager *m_undo;
};

ObjectManager::ObjectManager()
{
    makeStores();
    setTagOverlayImageCache(this);
}

ObjectManager::~ObjectManager()
{
    PhotoSearchIndex::photosChanged();
    {
        std::lock_guard lock(m_journalsLock);
        for (LibraryChangeJournal *journal : m_journals)
            journal->libraryGone();
        m_journals.clear();
    }
    setTagOverlayImageCache(nullptr);
    if (RecordLookup::shared() == this)
        RecordLookup::setShared(nullptr);
    endBackgroundWork();
    m_undoManager.reset();
    m_photos.forgetSnapshot();
    m_boxes.forgetSnapshot();
    breakAllRelations();
}

ObjectManager &ObjectManager::sharedManager()
{
    if (ObjectManager *manager = publishedInstance.load(std::memory_order_acquire))
        return *manager;
    QMutexLocker locker(&sharedInstanceMutex());
    auto &instance = sharedInstance();
    if (!instance) {
        static const bool registered = [] {
            Photo::registerCodableClass();
            Box::registerCodableClass();
            Tag::registerCodableClass();
            Group::registerCodableClass();
            Event::registerCodableClass();
            return true;
        }();
        (void)registered;
        instance.reset(new ObjectManager);
        RecordLookup::setShared(instance.get());
        publishedInstance.store(instance.get(), std::memory_order_release);
    }
    return *instance;
}

void ObjectManager::endBackgroundWorkWithApplication()
{
    // Main thread. A later application object (tests, tools) registers again.
    static QCoreApplication *registeredFor = nullptr;
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || application == registeredFor)
        return;
    registeredFor = application;
    qAddPostRoutine([] {
        ObjectManager *manager = nullptr;
        {
            QMutexLocker locker(&sharedInstanceMutex());
            manager = sharedInstance().get();
        }
        if (manager)
            manager->endBackgroundWork();
        registeredFor = nullptr;
    });
}

void ObjectManager::resetSharedManager()
{
    std::unique_ptr<ObjectManager> old;
    {
        QMutexLocker locker(&sharedInstanceMutex());
        publishedInstance.store(nullptr, std::memory_order_release);
        old = std::move(sharedInstance());
    }
    old.reset();
}

void ObjectManager::leaveSharedManagerToProcessExit()
{
    const auto leave = [] {
        // Kept where a leak checker finds it: the records stay reachable to the end.
        static ObjectManager *left = nullptr;
        {
            QMutexLocker locker(&sharedInstanceMutex());
            publishedInstance.store(nullptr, std::memory_order_release);
            left = sharedInstance().release();
        }
        if (!left)
            return;
        left->endBackgroundWork();
        for (const std::shared_ptr<KXDataDictionary> &store :
             {left->fastPhotoGridThumbnails(), left->fastBoxGridThumbnails()})
            if (store)
                store->persistentStoreSyncAndClose();
    };
    // Registered after the statics it uses were made, so that at exit it runs before they are torn down.
    sharedInstance();
    sharedInstanceMutex();
    static const bool registered = std::atexit(leave) == 0;
    (void)registered;
}

platform::CodablePtr ObjectManager::slideshowForIndex(int index) const
{
    if (index < 0 || index >= m_slideshows.size())
        return nullptr;
    return platform::objectFromVariant(m_slideshows.at(index));
}

void ObjectManager::appendSlideshow(const platform::CodablePtr &slideshow)
{
    if (slideshow)
        m_slideshows.append(platform::objectVariant(slideshow));
}

bool ObjectManager::replaceSlideshowAtIndex(int index, const platform::CodablePtr &slideshow)
{
    if (!slideshow || index < 0 || index >= m_slideshows.size())
        return false;
    m_slideshows[index] = platform::objectVariant(slideshow);
    return true;
}

QString ObjectManager::tagGroupFilter()
{
    return platform::UserDefaults::standardUserDefaults().stringForKey(TagGroupFilterKey);
}

void ObjectManager::setTagGroupFilter(const QString &groupName)
{
    platform::UserDefaults::standardUserDefaults().setObject(groupName, TagGroupFilterKey);
}

// Records form cycles (photo and tag count each other, groups and tags list each other); a closed library
// cuts them so that every record is freed.
void ObjectManager::breakAllRelations()
{
    for (const auto &photo : m_photos)
        photo->breakRelations();
    for (const auto &tag : m_tags)
        tag->breakRelations();
    for (const auto &group : m_groups)
        group->breakRelations();
    for (const auto &group : m_tempGroups)
        group->breakRelations();
    for (const auto &event : m_events)
        event->breakRelations();
    for (const auto &record : m_trash) {
        if (auto photo = std::dynamic_pointer_cast<Photo>(record))
            photo->breakRelations();
        else if (auto tag = std::dynamic_pointer_cast<Tag>(record))
            tag->breakRelations();
    }
    m_objectMap.forEach([](const RecordPtr &record) {
        if (auto photo = std::dynamic_pointer_cast<Photo>(record))
            photo->breakRelations();
        else if (auto tag = std::dynamic_pointer_cast<Tag>(record))
            tag->breakRelations();
        else if (auto group = std::dynamic_pointer_cast<Group>(record))
            group->breakRelations();
        else if (auto event = std::dynamic_pointer_cast<Event>(record))
            event->breakRelations();
    });
}

// --- Counters -----------------------------------------------------------------------------------------------

double ObjectManager::nextObjectId()
{
    double identifier;
    {
        QMutexLocker locker(&m_counterMutex);
        if (m_objectCount >= kRecordIdentifierBound && !m_freeIdentifiers.empty()) {
            // The counter is at its end: the identifiers no record holds are taken, the lowest first.
            auto &range = m_freeIdentifiers.back();
            identifier = range.first;
            range.first += 1.0;
            if (range.first >= range.second)
                m_freeIdentifiers.pop_back();
        } else {
            identifier = m_objectCount;
            m_objectCount = std::min(m_objectCount + 1.0, kRecordIdentifierBound);
        }
    }
    removeFileNamedByIdentifier(identifier);
    return identifier;
}

// Only a counter within reach of the bound needs them: no session makes four billion records.
void ObjectManager::noteFreeIdentifiersNearTheBound()
{
    constexpr double kReach = 4294967296.0; // 2^32
    QMutexLocker locker(&m_counterMutex);
    m_freeIdentifiers.clear();
    if (m_objectCount < kRecordIdentifierBound - kReach)
        return;
    std::vector<double> held;
    m_objectMap.forEach([&held](const RecordPtr &record) {
        if (record && isRecordIdentifier(record->objectId()))
            held.push_back(record->objectId());
    });
    std::sort(held.begin(), held.end());
    // Below the counter only: those from it up to the bound are still the counter's to hand out.
    const double end = std::min(m_objectCount, kRecordIdentifierBound);
    double from = 0;
    std::vector<std::pair<double, double>> ranges;
    for (const double identifier : held) {
        if (identifier >= end)
            break;
        if (identifier > from)
            ranges.emplace_back(from, identifier);
        from = std::max(from, identifier + 1);
    }
    if (from < end)
        ranges.emplace_back(from, end);
    m_freeIdentifiers.assign(ranges.rbegin(), ranges.rend());
}

// Files left from an earlier holder of the identifier: the alias, the thumbnail and, when either existed,
// the face images "<id>_*".
void ObjectManager::removeFileNamedByIdentifier(double identifier) const
{
    const QString text = LibraryFolders::identifierText(identifier);
    const QString alias = LibraryFolders::originalDir() + u'/' + text + QStringLiteral(".jpg");
    const QString thumb = LibraryFolders::thumbDir() + u'/' + text + QStringLiteral(".jpg");
    // One lstat a name: anything standing there, a link included, is removed. Every new record passes here,
    // and the names are nearly always free.
    bool removed = false;
    for (const QString &path : {alias, thumb}) {
        struct stat status;
        if (::lstat(QFile::encodeName(path).constData(), &status) == 0) {
            QFile::remove(path);
            removed = true;
        }
    }
    if (!removed)
        return;
    const QDir icons(LibraryFolders::iconDir());
    for (const QString &name : icons.entryList({text + QStringLiteral("_*")}, QDir::Files | QDir::System))
        QFile::remove(icons.filePath(name));
}

int ObjectManager::nextEventColor()
{
    const int color = m_eventColor;
    m_eventColor = (m_eventColor + 1) % 8;
    return color;
}

double ObjectManager::objectCount() const
{
    QMutexLocker locker(&m_counterMutex);
    return m_objectCount;
}

void ObjectManager::setObjectCount(double count)
{
    QMutexLocker locker(&m_counterMutex);
    m_objectCount = count;
}

// --- Look-ups -----------------------------------------------------------------------------------------------

RecordPtr ObjectManager::objectForId(double identifier) const
{
    RecordPtr record = m_objectMap.value(identifier);
    if (!record && !m_formerIdentifiers.isEmpty())
        record = m_formerIdentifiers.value(identifier);
    return record;
}

ObjectManager::PhotoList ObjectManager::photosForIds(const QList<double> &identifiers) const
{
    PhotoList photos;
    for (double identifier : identifiers)
        if (auto photo = std::dynamic_pointer_cast<Photo>(objectForId(identifier)))
            photos.append(photo);
    return photos;
}

ObjectManager::TagList ObjectManager::tagsForIds(const QList<double> &identifiers) const
{
    TagList tags;
    for (double identifier : identifiers)
        if (auto tag = std::dynamic_pointer_cast<Tag>(objectForId(identifier)))
            tags.append(tag);
    return tags;
}

RecordPtr ObjectManager::photoForImageParentId(std::optional<double> parentId) const
{
    return parentId ? objectForId(*parentId) : nullptr;
}

TagPtr ObjectManager::tagForName(const QString &name) const
{
    for (const auto &tag : m_tags)
        if (tag->name() == name)
            return tag;
    return nullptr;
}

ObjectManager::TagList ObjectManager::tagsWhoseNameStartWith(const QString &prefix) const
{
    if (!m_tagNameIndex)
        m_tagNameIndex = std::make_unique<TagNameIndex>();
    TagList found = m_tagNameIndex->tagsWhoseNameStartWith(m_tags, prefix);
    std::stable_sort(found.begin(), found.end(),
                     [](const auto &a, const auto &b) { return a->compareByIconCount(*b) < 0; });
    return found;
}

platform::UndoManager &ObjectManager::undoManager()
{
    if (!m_undoManager) {
        m_undoManager = std::make_unique<platform::UndoManager>();
        m_undoManager->setLevelsOfUndo(LevelsOfUndo);
    }
    return *m_undoManager;
}

// --- Announcements and undo ---------------------------------------------------------------------------------

void ObjectManager::announceWill(const QString &key)
{
    // Silent or not: a change that nobody hears now is still one that the journals' readers have not seen.
    if (key != TagsKey && key != SelectedBoxesKey)
        noteEverythingChanged();
    if (!m_silentMode)
        willChangeValueForKey(key);
}

void ObjectManager::announceDid(const QString &key)
{
    if (!m_silentMode)
        didChangeValueForKey(key);
}

void ObjectManager::attachJournal(LibraryChangeJournal *journal)
{
    std::lock_guard lock(m_journalsLock);
    m_journals.push_back(journal);
}

void ObjectManager::detachJournal(LibraryChangeJournal *journal)
{
    std::lock_guard lock(m_journalsLock);
    std::erase(m_journals, journal);
}

void ObjectManager::noteBoxTagChanged(const BoxPtr &box, const TagPtr &from, const TagPtr &to)
{
    std::lock_guard lock(m_journalsLock);
    for (LibraryChangeJournal *journal : m_journals)
        journal->noteRenamedBox(box, {from, to});
}

void ObjectManager::noteEverythingChanged()
{
    std::lock_guard lock(m_journalsLock);
    for (LibraryChangeJournal *journal : m_journals)
        journal->noteEverything();
}

void ObjectManager::registerUndo(platform::UndoManager::Action action)
{
    if (m_undoManager)
        m_undoManager->registerUndo(this, std::move(action));
}

// After a change that cannot be undone, the older steps would work on records that are gone.
void ObjectManager::clearUndoHistory()
{
    if (!m_undoManager)
        return;
    // Forgetting everything also forgets open groups and switches registration on: only at the top level.
    if (m_undoManager->groupingLevel() == 0 && m_undoManager->isUndoRegistrationEnabled())
        m_undoManager->removeAllActions();
    else
        m_undoManager->removeAllActionsWithTarget(this);
}

QVariant ObjectManager::valueForKey(const QString &key) const
{
    if (key == PhotosKey)
        return m_photos.count();
    if (key == BoxesKey)
        return m_boxes.count();
    if (key == TagsKey)
        return int(m_tags.size());
    if (key == GroupsKey)
        return m_groups.count();
    if (key == EventsKey)
        return m_events.count();
    if (key == TrashKey)
        return m_trash.count();
    if (key == SelectedBoxesKey)
        return int(m_selectedBoxes.size());
    return Observable::valueForKey(key);
}

QStringList ObjectManager::keysAffectingValueForKey(const QString &key) const
{
    if (key == PhotosKey)
        return {BoxesKey, TagsKey};
    if (key == BoxesKey)
        return {PhotosKey, TagsKey};
    if (key == TagsKey)
        return {PhotosKey, BoxesKey};
    if (key == TrashKey)
        return {PhotosKey, TagsKey};
    return Observable::keysAffectingValueForKey(key);
}

// --- Photos -------------------------------------------------------------------------------------------------

void ObjectManager::addPhotoToLibrary(const PhotoPtr &photo)
{
    if (!photo || !photo->photoId() || !photo->cachedImageExists())
        return;
    announceWill(PhotosKey);
    if (photo->iPhotoId() && !photo->guid().isEmpty())
        m_iPhotoMap.insert(photo->guid(), photo);
    m_objectMap.insert(photo->objectId(), photo);
    PictureServices::current().generateThumbForPhoto(photo);
    for (const auto &box : photo->boxes())
        m_boxes.addObject(box);
    m_photos.addObject(photo);
    PhotoSearchIndex::photoJoinedOrLeft(*photo);
    m_faceDetectQueue.append(photo);
    announceDid(PhotosKey);
}

// Deleting is for good: registration is off whatever the silent mode, and the older undo steps are dropped
// afterwards, since they would bring back records that are no longer in the library.
void ObjectManager::deletePhotoFromLibrary(const PhotoPtr &photo)
{
    if (!photo || !photo->photoId())
        return;
    announceWill(PhotosKey);
    {
        RegistrationOff off(*this);
        SilentScope silent(*this);
        ++m_deleteDepth;
        if (const EventPtr event = photo->event()) {
            event->removePhoto(photo);
            if (!event->hasPhotos())
                removeEventFromLibrary(event);
        }
        m_faceDetectQueue.removeAll(photo);
        for (const auto &box : photo->boxes().allObjects()) {
            if (const TagPtr tag = box->tag())
                removeBoxFromTag(box, tag, nullptr);
            m_boxes.removeObject(box);
            m_trash.removeObject(box);
            m_selectedBoxes.removeAll(box);
        }
        // Tags put on the whole photo leave with it, so no tag keeps counting a deleted photo.
        for (const auto &tag : photo->tags().allObjects())
            while (photo->tags().containsObject(tag))
                removeTagFromPhoto(tag, photo);
        m_objectMap.remove(photo->objectId());
        PictureServices::current().removeFastPhotoGridThumbnail(photo->objectId());
        m_photos.removeObject(photo);
        PhotoSearchIndex::photoJoinedOrLeft(*photo);
        m_trash.removeObject(photo);
        --m_deleteDepth;
    }
    if (m_deleteDepth == 0)
        clearUndoHistory();
    announceDid(PhotosKey);
}

void ObjectManager::deletePhotosFromLibrary(const PhotoList &photos)
{
    if (photos.isEmpty())
        return;
    PictureServices &services = PictureServices::current();
    services.setThumbnailCommitsAllowed(false);
    announceWill(PhotosKey);
    {
        RegistrationOff off(*this);
        SilentScope silent(*this);
        ++m_deleteDepth;
        for (const auto &photo : photos)
            deletePhotoFromLibrary(photo);
        --m_deleteDepth;
    }
    if (m_deleteDepth == 0)
        clearUndoHistory();
    announceDid(PhotosKey);
    services.setThumbnailCommitsAllowed(true);
}

void ObjectManager::trashPhoto(const PhotoPtr &photo)
{
    m_trash.addObject(photo);
    for (const auto &box : photo->boxes()) {
        m_trash.addObject(box);
        m_boxes.removeObject(box);
        box->setTrash(true);
    }
    m_photos.removeObject(photo);
    photo->setTrash(true);
}

void ObjectManager::restorePhoto(const PhotoPtr &photo)
{
    m_photos.addObject(photo);
    photo->setTrash(false);
    for (const auto &box : photo->boxes()) {
        m_boxes.addObject(box);
        box->setTrash(false);
        m_trash.removeObject(box);
    }
    m_trash.removeObject(photo);
}

void ObjectManager::movePhotoToTrash(const PhotoPtr &photo)
{
    if (!photo)
        return;
    announceWill(TrashKey);
    announceWill(PhotosKey);
    registerUndo([this, photo] { removePhotoFromTrash(photo); });
    trashPhoto(photo);
    announceDid(PhotosKey);
    announceDid(TrashKey);
}

void ObjectManager::removePhotoFromTrash(const PhotoPtr &photo)
{
    if (!photo)
        return;
    announceWill(PhotosKey);
    announceWill(TrashKey);
    registerUndo([this, photo] { movePhotoToTrash(photo); });
    restorePhoto(photo);
    announceDid(TrashKey);
    announceDid(PhotosKey);
}

void ObjectManager::movePhotosToTrash(const PhotoList &photos)
{
    announceWill(TrashKey);
    announceWill(PhotosKey);
    registerUndo([this, photos] { removePhotosFromTrash(photos); });
    for (const auto &photo : photos)
        if (photo)
            trashPhoto(photo);
    announceDid(PhotosKey);
    announceDid(TrashKey);
}

void ObjectManager::removePhotosFromTrash(const PhotoList &photos)
{
    announceWill(PhotosKey);
    announceWill(TrashKey);
    registerUndo([this, photos] { movePhotosToTrash(photos); });
    for (const auto &photo : photos)
        if (photo)
            restorePhoto(photo);
    announceDid(TrashKey);
    announceDid(PhotosKey);
}

// Every face stays on a turned photo, named or not: its rectangle turns with the picture, its picture is cut
// again, and the photo is detected again as it now stands, which only adds faces it did not have. The whole
// change is one undo step, whose inverse turns the photo back along the same path.
void ObjectManager::photoWasRotated(const PhotoPtr &photo, int previousRotation)
{
    if (!photo)
        return;
    announceWill(BoxesKey);
    {
        UndoGroup group(*this);
        SilentScope silent(*this);
        const BoxList boxes = photo->boxes().allObjects();
        for (const BoxPtr &box : boxes)
            box->turnWithPhoto(previousRotation, photo->rotation());
        createImagesForBoxes(boxes);
        registerUndo([photo, previousRotation] { photo->setRotation(previousRotation); });
        if (!m_faceDetectQueue.contains(photo)) {
            photo->setFaceDetected(false);
            m_faceDetectQueue.append(photo);
        }
    }
    announceDid(BoxesKey);
}

// --- Boxes --------------------------------------------------------------------------------------------------

void ObjectManager::addBoxToPhoto(const BoxPtr &box, const PhotoPtr &photo)
{
    if (!box || !photo)
        return;
    announceWill(PhotosKey);
    photo->addBox(box);
    box->setPhoto(photo);
    // A box of a trashed photo goes to the trash with it, never to the live boxes.
    if (photo->trash()) {
        box->setTrash(true);
        m_trash.addObject(box);
    } else {
        box->setTrash(false);
        m_boxes.addObject(box);
    }
    registerUndo([this, box] { removeBoxFromPhoto(box); });
    announceDid(PhotosKey);
}

void ObjectManager::removeBoxFromPhoto(const BoxPtr &box)
{
    if (!box)
        return;
    announceWill(PhotosKey);
    UndoGroup group(*this);
    const PhotoPtr photo = box->photo();
    if (const TagPtr tag = box->tag())
        removeBoxFromTag(box, tag, nullptr);
    // Registered after the tag's inverse, so undo puts the box back on its photo before it is tagged again.
    registerUndo([this, box, photo] { addBoxToPhoto(box, photo); });
    if (photo)
        photo->removeBox(box);
    box->setPhoto(nullptr);
    m_boxes.removeObject(box);
    m_trash.removeObject(box);
    m_selectedBoxes.removeAll(box);
    announceDid(PhotosKey);
}

void ObjectManager::removeBoxesFromPhotos(const BoxList &boxes)
{
    announceWill(PhotosKey);
    {
        UndoGroup group(*this);
        SilentScope silent(*this);
        for (const auto &box : snapshot(boxes))
            removeBoxFromPhoto(box);
    }
    announceDid(PhotosKey);
}

void ObjectManager::boxWasReshaped(const BoxPtr &box, const QRectF &previousRect)
{
    if (!box || box->faceScaleRect() == previousRect)
        return;
    announceWill(BoxesKey);
    registerUndo([this, box, previousRect] {
        const QRectF reshaped = box->faceScaleRect();
        box->setFaceScaleRect(previousRect);
        boxWasReshaped(box, reshaped);
    });
    box->recreateImage();
    announceDid(BoxesKey);
}

// --- Events -------------------------------------------------------------------------------------------------

void ObjectManager::addEventToLibrary(const EventPtr &event)
{
    if (!event)
        return;
    announceWill(EventsKey);
    m_events.addObject(event);
    announceDid(EventsKey);
}

void ObjectManager::removeEventFromLibrary(const EventPtr &event)
{
    if (!event)
        return;
    announceWill(EventsKey);
    m_events.removeObject(event);
    announceDid(EventsKey);
}

// --- Tags in the library ------------------------------------------------------------------------------------

qsizetype ObjectManager::indexOfTag(const TagPtr &tag) const
{
    if (!tag)
        return -1;
    const double identifier = tag->objectId();
    for (qsizetype i = 0; i < m_tags.size(); ++i)
        if (m_tags.at(i)->objectId() == identifier)
            return i;
    return -1;
}

void ObjectManager::insertTag(const TagPtr &tag, qsizetype index)
{
    if (index >= 0 && index < m_tags.size())
        m_tags.insert(index, tag);
    else
        m_tags.append(tag);
}

void ObjectManager::tagPhoto(const TagPtr &tag, const PhotoPtr &photo)
{
    if (!tag || !photo)
        return;
    photo->addTag(tag);
    tag->addPhoto(photo);
    updateTagGraph(photo);
}

void ObjectManager::untagPhoto(const TagPtr &tag, const PhotoPtr &photo)
{
    if (!tag || !photo)
        return;
    photo->removeTag(tag);
    tag->removePhoto(photo);
    removeTagFromGraph(tag, photo);
    SlideshowHooks::current().tagDisassociated(tag);
}

void ObjectManager::addTagToLibrary(const TagPtr &tag)
{
    addTagToLibrary(tag, -1);
}

void ObjectManager::addTagToLibrary(const TagPtr &tag, qsizetype index)
{
    if (!tag || libraryHasTag(tag))
        return;
    announceWill(TagsKey);
    {
        SilentScope silent(*this);
        UndoGroup group(*this);
        registerUndo([this, tag] { deleteTagFromLibrary(tag); });
        for (const auto &box : tag->boxList()) {
            // A box that already names this tag is counted on its photo already (an undo that gave it back).
            if (box->tag() == tag)
                continue;
            // A face of another person leaves that person first (a new person split off an old one): it is
            // never counted for two people at once.
            if (const TagPtr old = box->tag(); old && old->boxes().containsObject(box))
                removeBoxFromTag(box, old, nullptr);
            noteBoxTagChanged(box, box->tag(), tag);
            box->setTag(tag);
            tagPhoto(tag, box->photo());
        }
        for (const auto &member : tag->groups())
            member->addTag(tag);
        m_objectMap.insert(tag->objectId(), tag);
        m_trash.removeObject(tag);
        insertTag(tag, index);
        SlideshowHooks::current().tagCreated(tag);
        if (tag->autoshare())
            SharingHooks::current().autoshareTag(tag, true);
    }
    announceDid(TagsKey);
}

void ObjectManager::deleteTagFromLibrary(const TagPtr &tag)
{
    if (!tag || std::isnan(tag->objectId()))
        return;
    announceWill(TagsKey);
    {
        SilentScope silent(*this);
        const qsizetype index = indexOfTag(tag);
        // Taggings of whole photos are not reached through the boxes; undo gives them back as well.
        QList<QPair<PhotoPtr, int>> direct;
        for (const auto &photo : tag->photos()) {
            int onBoxes = 0;
            for (const auto &box : tag->boxes())
                if (box->photo() == photo && box->tag() == tag)
                    ++onBoxes;
            const int extra = tag->photos().countForObject(photo) - onBoxes;
            if (extra > 0)
                direct.append({photo, extra});
        }
        registerUndo([this, tag, index, direct] {
            addTagToLibrary(tag, index);
            for (const auto &[photo, times] : direct)
                for (int i = 0; i < times; ++i)
                    addTagToPhoto(tag, photo);
        });
        for (const auto &box : tag->boxes())
            if (box->tag() == tag) {
                box->setTag(nullptr);
                noteBoxTagChanged(box, tag, nullptr);
            }
        for (const auto &photo : tag->photos().allObjects()) {
            photo->removeAllOccurrencesOfTag(tag);
            tag->removeAllOccurrencesOfPhoto(photo);
            removeTagFromGraph(tag, photo);
        }
        for (const auto &member : tag->groups())
            member->removeTag(tag);
        SlideshowHooks::current().tagDeleted(tag);
        if (tag->autoshare())
            SharingHooks::current().cancelAutoshareTag(tag);
        removeTagFromGraph(tag->objectId());
        m_objectMap.remove(tag->objectId());
        if (index >= 0)
            m_tags.removeAt(index);
        m_trash.removeObject(tag);
    }
    announceDid(TagsKey);
}

void ObjectManager::deleteTagsFromLibrary(const TagList &tags)
{
    announceWill(TagsKey);
    {
        UndoGroup group(*this);
        SilentScope silent(*this);
        for (const auto &tag : snapshot(tags))
            deleteTagFromLibrary(tag);
    }
    announceDid(TagsKey);
}

// --- Tags on photos -----------------------------------------------------------------------------------------

void ObjectManager::addTagToPhoto(const TagPtr &tag, const PhotoPtr &photo)
{
    if (!tag || !photo)
        return;
    announceWill(PhotosKey);
    tagPhoto(tag, photo);
    registerUndo([this, tag, photo] { removeTagFromPhoto(tag, photo); });
    announceDid(PhotosKey);
}

void ObjectManager::removeTagFromPhoto(const TagPtr &tag, const PhotoPtr &photo)
{
    if (!tag || !photo)
        return;
    announceWill(PhotosKey);
    untagPhoto(tag, photo);
    registerUndo([this, tag, photo] { addTagToPhoto(tag, photo); });
    announceDid(PhotosKey);
}

void ObjectManager::addTagToPhotos(const TagPtr &tag, const PhotoList &photos)
{
    announceWill(PhotosKey);
    {
        SilentScope silent(*this);
        UndoGroup group(*this);
        for (const auto &photo : photos)
            addTagToPhoto(tag, photo);
    }
    announceDid(PhotosKey);
}

void ObjectManager::untagPhotos(const PhotoList &photos)
{
    announceWill(PhotosKey);
    {
        SilentScope silent(*this);
        UndoGroup group(*this);
        for (const auto &photo : photos) {
            if (!photo)
                continue;
            for (const auto &box : photo->boxes().allObjects())
                if (const TagPtr tag = box->tag())
                    removeBoxFromTag(box, tag, nullptr);
            for (const auto &tag : photo->tags().allObjects())
                for (int times = photo->tags().countForObject(tag); times > 0; --times)
                    removeTagFromPhoto(tag, photo);
        }
    }
    announceDid(PhotosKey);
}

// --- Boxes and tags -----------------------------------------------------------------------------------------

// The photo's count of the tag changes here without an undo registration of its own: the inverse
// registered for the box (removeBoxFromTag with the old tag) counts it back, and a second inverse would
// count it twice.
void ObjectManager::addBoxToTag(const BoxPtr &box, const TagPtr &tag)
{
    if (!box || !tag)
        return;
    announceWill(TagsKey);
    {
        UndoGroup group(*this);
        const TagPtr old = box->tag();
        if (old != tag) {
            if (old)
                removeBoxFromTag(box, old, nullptr);
            tag->addBoxes({box});
            box->setTag(tag);
            noteBoxTagChanged(box, nullptr, tag);
            tagPhoto(tag, box->photo());
            registerUndo([this, box, tag, old] { removeBoxFromTag(box, tag, old); });
            SlideshowHooks::current().tagAssociated(tag);
            if (tag->autoshare() && libraryHasTag(tag))
                if (const PhotoPtr photo = box->photo())
                    SharingHooks::current().autosharePhoto(photo, true);
        }
    }
    announceDid(TagsKey);
}

void ObjectManager::addBoxesToTag(const BoxList &boxes, const TagPtr &tag)
{
    announceWill(TagsKey);
    {
        SilentScope silent(*this);
        UndoGroup group(*this);
        for (const auto &box : boxes)
            addBoxToTag(box, tag);
    }
    announceDid(TagsKey);
}

void ObjectManager::removeBoxFromTag(const BoxPtr &box, const TagPtr &tag, const TagPtr &previousTag)
{
    if (!box || !tag)
        return;
    announceWill(TagsKey);
    {
        UndoGroup group(*this);
        const bool replaying = m_undoManager && (m_undoManager->isUndoing() || m_undoManager->isRedoing());
        if (tag->boxCount() == 1 && !replaying) {
            // A tag never stays in the library without boxes once its last box is taken away; an undo or redo
            // that takes it away gives the tag back the state it had, with no box (a merge's target).
            deleteTagFromLibrary(tag);
        } else {
            const PhotoPtr photo = box->photo();
            tag->removeBox(box);
            if (box->tag() == tag)
                box->setTag(nullptr);
            noteBoxTagChanged(box, tag, previousTag);
            untagPhoto(tag, photo);
            if (previousTag) {
                previousTag->addBoxes({box});
                box->setTag(previousTag);
                tagPhoto(previousTag, photo);
            }
            if (tag->autoshare() && libraryHasTag(tag) && photo)
                SharingHooks::current().cancelAutosharePhoto(photo);
            registerUndo([this, box, tag] { addBoxToTag(box, tag); });
        }
    }
    announceDid(TagsKey);
}

void ObjectManager::untagBoxes(const BoxList &boxes)
{
    announceWill(TagsKey);
    {
        SilentScope silent(*this);
        UndoGroup group(*this);
        for (const auto &box : boxes)
            if (const TagPtr tag = box ? box->tag() : nullptr)
                removeBoxFromTag(box, tag, nullptr);
    }
    announceDid(TagsKey);
}

TagPtr ObjectManager::splitTag(const BoxList &boxes, const QString &name)
{
    BoxList faces;
    for (const auto &box : boxes)
        if (box && !faces.contains(box))
            faces.append(box);
    if (faces.isEmpty())
        return nullptr;
    const TagPtr old = faces.first()->tag();
    TagPtr made = Tag::createWithBoxes(faces);
    made->setName(name);
    // The new person comes right after the one it was split from, or in its place when it takes all its faces.
    qsizetype index = old ? indexOfTag(old) : -1;
    if (index >= 0 && std::any_of(old->boxes().begin(), old->boxes().end(),
                                  [&](const BoxPtr &box) { return !faces.contains(box); }))
        ++index;
    addTagToLibrary(made, index);
    return made;
}

bool ObjectManager::mergeTags(const TagList &tags, const TagPtr &target)
{
    if (!target)
        return false;
    bool merged = false;
    announceWill(TagsKey);
    {
        UndoGroup group(*this);
        SilentScope silent(*this);
        for (const auto &tag : tags) {
            if (!tag || tag->objectId() == target->objectId())
                continue;
            merged = true;
            const BoxList boxes = tag->boxList();
            for (auto it = boxes.crbegin(); it != boxes.crend(); ++it)
                addBoxToTag(*it, target);
        }
    }
    announceDid(TagsKey);
    return merged;
}

// --- Order and trash of tags --------------------------------------------------------------------------------

// The index counts the gaps between the tags before the move; an undo or redo passes the final index,
// which is used as it is. A tag dropped onto a tag without boxes goes in before it: no tag leaves the
// library by being moved.
bool ObjectManager::moveTag(const TagPtr &tag, qsizetype index)
{
    const qsizetype old = indexOfTag(tag);
    if (old < 0 || index < 0 || index > m_tags.size() || index == old)
        return false;
    announceWill(TagsKey);
    registerUndo([this, tag, old] { moveTag(tag, old); });
    m_tags.removeAt(old);
    const bool replaying = m_undoManager && (m_undoManager->isUndoing() || m_undoManager->isRedoing());
    if (index > old && !replaying)
        --index;
    insertTag(tag, index);
    announceDid(TagsKey);
    return true;
}

bool ObjectManager::moveTags(const TagList &tags, qsizetype index)
{
    bool moved = false;
    announceWill(TagsKey);
    {
        UndoGroup group(*this);
        SilentScope silent(*this);
        for (const auto &tag : tags)
            moved = moveTag(tag, index) || moved;
    }
    announceDid(TagsKey);
    return moved;
}

void ObjectManager::moveTagToTrash(const TagPtr &tag)
{
    if (!tag)
        return;
    announceWill(TrashKey);
    announceWill(TagsKey);
    const int old = int(indexOfTag(tag));
    registerUndo([this, tag, old] { removeTagFromTrash(tag, old); });
    m_trash.addObject(tag);
    if (old >= 0)
        m_tags.removeAt(old);
    announceDid(TagsKey);
    announceDid(TrashKey);
    platform::Notification notice {KXTagsMovedToTrashNotification, this, {}, QVariant::fromValue(TagList {tag})};
    platform::NotificationCenter::defaultCenter().postNotification(notice);
}

void ObjectManager::removeTagFromTrash(const TagPtr &tag, int oldIndex)
{
    if (!tag)
        return;
    announceWill(TagsKey);
    announceWill(TrashKey);
    if (!libraryHasTag(tag))
        insertTag(tag, oldIndex);
    m_trash.removeObject(tag);
    registerUndo([this, tag] { moveTagToTrash(tag); });
    announceDid(TrashKey);
    announceDid(TagsKey);
}

void ObjectManager::moveTagsToTrash(const TagList &tags)
{
    announceWill(TrashKey);
    announceWill(TagsKey);
    QList<int> oldIndexes;
    for (const auto &tag : tags)
        oldIndexes.append(int(indexOfTag(tag)));
    registerUndo([this, tags, oldIndexes] { removeTagsFromTrash(tags, oldIndexes); });
    for (const auto &tag : tags) {
        if (!tag)
            continue;
        m_trash.addObject(tag);
        const qsizetype index = indexOfTag(tag);
        if (index >= 0)
            m_tags.removeAt(index);
    }
    announceDid(TagsKey);
    announceDid(TrashKey);
    platform::Notification notice {KXTagsMovedToTrashNotification, this, {}, QVariant::fromValue(tags)};
    platform::NotificationCenter::defaultCenter().postNotification(notice);
}

void ObjectManager::removeTagsFromTrash(const TagList &tags, const QList<int> &oldIndexes)
{
    announceWill(TagsKey);
    announceWill(TrashKey);
    for (qsizetype i = 0; i < tags.size(); ++i) {
        const TagPtr &tag = tags.at(i);
        if (tag && !libraryHasTag(tag))
            insertTag(tag, i < oldIndexes.size() ? oldIndexes.at(i) : -1);
    }
    for (const auto &tag : tags)
        m_trash.removeObject(tag);
    registerUndo([this, tags] { moveTagsToTrash(tags); });
    announceDid(TrashKey);
    announceDid(TagsKey);
}

// --- Tag graph ----------------------------------------------------------------------------------------------

void ObjectManager::updateTagGraph(const PhotoPtr &photo)
{
    if (!photo)
        return;
    const double photoId = photo->objectId();
    const auto tags = photo->tags().allObjects();
    for (const auto &a : tags) {
        auto &row = m_tagGraph[a->objectId()];
        for (const auto &b : tags)
            row[b->objectId()].addObject(photoId);
    }
}

// The entries (T, A) stay as they are; only a diagnostic walk and the archive see the graph.
void ObjectManager::removeTagFromGraph(const TagPtr &tag, const PhotoPtr &photo)
{
    if (!tag || !photo)
        return;
    const double tagId = tag->objectId();
    const double photoId = photo->objectId();
    auto dropFrom = [&](double a) {
        auto row = m_tagGraph.find(a);
        if (row == m_tagGraph.end())
            return;
        auto entry = row->find(tagId);
        if (entry == row->end())
            return;
        if (entry->count() < 2)
            row->erase(entry);
        else
            entry->removeObject(photoId);
    };
    for (const auto &other : photo->tags())
        dropFrom(other->objectId());
    dropFrom(tagId);
}

void ObjectManager::removeTagFromGraph(double tagId)
{
    const auto row = m_tagGraph.value(tagId);
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        auto other = m_tagGraph.find(it.key());
        if (other != m_tagGraph.end())
            other->remove(tagId);
    }
    m_tagGraph.remove(tagId);
}

QString ObjectManager::tagGraphDescription() const
{
    QString text;
    for (auto row = m_tagGraph.cbegin(); row != m_tagGraph.cend(); ++row) {
        for (auto entry = row->cbegin(); entry != row->cend(); ++entry) {
            QStringList names;
            for (double photoId : entry.value()) {
                const auto photo = std::dynamic_pointer_cast<Photo>(objectForId(photoId));
                names << (photo ? photo->lastKnownImageFileName() : LibraryFolders::identifierText(photoId));
            }
            text += QStringLiteral("%1 %2: %3 [%4]\n")
                        .arg(LibraryFolders::identifierText(row.key()), LibraryFolders::identifierText(entry.key()))
                        .arg(entry->count())
                        .arg(names.join(QStringLiteral(", ")));
        }
    }
    return text;
}

void ObjectManager::printTagGraph() const
{
#ifndef NDEBUG
    qDebug().noquote() << tagGraphDescription();
#endif
}

// --- Selection ----------------------------------------------------------------------------------------------

void ObjectManager::selectBox(const BoxPtr &box)
{
    if (!box || m_selectedBoxes.contains(box))
        return;
    announceWill(SelectedBoxesKey);
    m_selectedBoxes.append(box);
    announceDid(SelectedBoxesKey);
}

void ObjectManager::selectBoxes(const BoxList &boxes)
{
    announceWill(SelectedBoxesKey);
    {
        SilentScope silent(*this);
        for (const auto &box : boxes)
            selectBox(box);
    }
    announceDid(SelectedBoxesKey);
}

void ObjectManager::deselectBox(const BoxPtr &box)
{
    if (m_selectedBoxes.isEmpty() || !m_selectedBoxes.contains(box))
        return;
    announceWill(SelectedBoxesKey);
    m_selectedBoxes.removeAll(box);
    announceDid(SelectedBoxesKey);
}

void ObjectManager::clearSelectedBoxes()
{
    if (m_selectedBoxes.isEmpty())
        return;
    announceWill(SelectedBoxesKey);
    m_selectedBoxes.clear();
    announceDid(SelectedBoxesKey);
}

bool ObjectManager::containsSelectedBox(const BoxPtr &box) const
{
    return m_selectedBoxes.contains(box);
}

ObjectManager::BoxList ObjectManager::selectedBoxesOfExistingPhotos() const
{
    BoxList boxes;
    for (const auto &box : m_selectedBoxes) {
        const PhotoPtr photo = box->photo();
        if (!photo || !photo->cachedImageExists())
            break;
        boxes.append(box);
    }
    return boxes;
}

bool ObjectManager::allSelectedBoxesHavePhotosThatEitherExistOrDontExist() const
{
    if (m_selectedBoxes.isEmpty())
        return true;
    auto exists = [](const BoxPtr &box) {
        const PhotoPtr photo = box->photo();
        return photo && photo->cachedImageExists();
    };
    const bool first = exists(m_selectedBoxes.first());
    return std::all_of(m_selectedBoxes.begin(), m_selectedBoxes.end(),
                       [&](const BoxPtr &box) { return exists(box) == first; });
}

// --- Groups -------------------------------------------------------------------------------------------------

void ObjectManager::addGroupToLibrary(const GroupPtr &group)
{
    if (!group || m_groups.containsObject(group) || groupForName(group->name(), false))
        return;
    announceWill(GroupsKey);
    m_groups.addObject(group);
    ContactsHooks::current().addContactGroup(group->name());
    announceDid(GroupsKey);
}

bool ObjectManager::renameGroup(const GroupPtr &group, const QString &name)
{
    if (!group || !m_groups.containsObject(group) || name.isEmpty())
        return false;
    if (group->name() == name)
        return true;
    if (groupForName(name, false))
        return false;
    announceWill(GroupsKey);
    const QString old = group->name();
    group->setName(name);
    ContactsHooks::current().removeContactGroup(old);
    ContactsHooks::current().addContactGroup(name);
    if (tagGroupFilter() == old)
        setTagGroupFilter(name);
    announceDid(GroupsKey);
    return true;
}

void ObjectManager::removeGroupFromLibrary(const GroupPtr &group)
{
    if (!group || !m_groups.containsObject(group))
        return;
    announceWill(GroupsKey);
    {
        SilentScope silent(*this);
        for (const TagPtr &tag : group->tags().allObjects()) {
            Tag::GroupList groups = tag->groups();
            groups.removeAll(group);
            tag->setGroups(groups);
        }
    }
    m_groups.removeObject(group);
    ContactsHooks::current().removeContactGroup(group->name());
    if (tagGroupFilter() == group->name())
        setTagGroupFilter(QStringLiteral("All"));
    announceDid(GroupsKey);
}

GroupPtr ObjectManager::groupForName(const QString &name, bool searchTempGroup) const
{
    if (name.isEmpty())
        return nullptr;
    for (const auto &group : searchTempGroup ? m_tempGroups : m_groups)
        if (group->name() == name)
            return group;
    return nullptr;
}

void ObjectManager::addTempGroupsToLibrary(const QList<GroupPtr> &groups)
{
    announceWill(GroupsKey);
    {
        SilentScope silent(*this);
        for (const auto &group : groups)
            if (group && m_tempGroups.containsObject(group))
                addGroupToLibrary(group);
        clearTempGroups();
    }
    announceDid(GroupsKey);
}

// --- After decoding -----------------------------------------------------------------------------------------

// A read that could not take some photos (their list, or members of it) leaves their faces with nothing to show:
// they would stay in the tagger as pictures not found and be saved with no photo. They leave the library here,
// with their tags' references to them (a tag itself stays, with its person's details); the file as it was, kept
// beside the library, still holds them.
void ObjectManager::leaveOutFacesOfLostPhotos()
{
    if (m_readRepairs.unreadableLists == 0 && m_readRepairs.unreadableRecords == 0)
        return;
    BoxList lost;
    for (const BoxPtr &box : m_boxes)
        if (box && !box->photo())
            lost.append(box);
    for (const BoxPtr &box : std::as_const(lost)) {
        if (const TagPtr tag = box->tag()) {
            if (tag->keyBox() == box)
                tag->setKeyBox(nullptr);
            tag->removeBox(box);
            box->setTag(nullptr);
        }
        m_boxes.removeObject(box);
        m_objectMap.remove(box->objectId());
    }
    m_readRepairs.facesLeftOut += lost.size();
}

void ObjectManager::rebuildAfterDecoding(const BoxList *boxesBeingAdded, const std::function<void()> &boxesAdded)
{
    // The boxes' set may still be being filled: the boxes are entered and linked from their list meanwhile,
    // which holds them in the set's order, unless the list holds what the set leaves out (a box whose
    // identifier is no identifier, or two boxes of one identifier): the set is then waited for.
    bool boxesWaitedFor = false;
    const auto boxesInSet = [&] {
        if (!std::exchange(boxesWaitedFor, true) && boxesAdded)
            boxesAdded();
    };
    const BoxList *boxList = boxesBeingAdded;
    const auto valid = [](const auto &record) { return record && isRecordIdentifier(record->objectId()); };
    if (boxList && !allInShares(*boxList, valid))
        boxList = nullptr;
    if (!boxList)
        boxesInSet();
    setAsideUnidentifiedMembers(!boxList);
    // Records whose identifier is no identifier, or is shared, are renumbered before they are linked: those the
    // collections left out first, then those of an identifier that members of two collections share.
    const auto renumber = [&](const std::vector<double> &shared) {
        boxesInSet();
        boxList = nullptr;
        renumberRecords(shared);
    };
    if (anythingSetAside(!boxList))
        renumber({});

    // The records are linked through a table by identifier (millions of look-ups in a large library), from
    // which the manager's own map is then filled.
    const auto enterAll = [&](RecordIdentifierTable &table) {
        const auto enterSet = [&](const auto &set) {
            using Member = std::decay_t<decltype(*set.memberInSlot(0))>;
            const size_t places = set.slotCount();
            const size_t shares = places >= 4096 ? platform::parallelShares() : 1;
            std::vector<std::vector<std::pair<double, const Member *>>> elsewhere(shares);
            platform::runShares(shares, [&](size_t share) {
                for (size_t i = places * share / shares; i < places * (share + 1) / shares; ++i)
                    if (const Member *member = set.memberInSlot(i); member && valid(*member))
                        if (const double id = (*member)->objectId(); !table.enterInPlace(id, member))
                            elsewhere[share].emplace_back(id, member);
            });
            for (const auto &share : elsewhere)
                for (const auto &[id, member] : share)
                    table.enterElsewhere(id, member);
        };
        enterSet(m_photos);
        if (boxList) {
            const size_t count = size_t(boxList->size());
            const size_t shares = count >= 4096 ? platform::parallelShares() : 1;
            std::vector<std::vector<const BoxPtr *>> elsewhere(shares);
            platform::runShares(shares, [&](size_t share) {
                for (size_t i = count * share / shares; i < count * (share + 1) / shares; ++i)
                    if (const BoxPtr &box = boxList->at(qsizetype(i)); !table.enterInPlace(box->objectId(), &box))
                        elsewhere[share].push_back(&box);
            });
            // In the list's order, as the set would enter them.
            for (const auto &share : elsewhere)
                for (const BoxPtr *box : share)
                    table.enterElsewhere((*box)->objectId(), box);
        } else {
            enterSet(m_boxes);
        }
        for (const auto &tag : std::as_const(m_tags))
            if (valid(tag))
                table.enterElsewhere(tag->objectId(), &tag);
        enterSet(m_groups);
        enterSet(m_events);
        enterSet(m_trash);
    };
    const auto tableSize = [&] {
        const qsizetype recordCount = m_photos.count() + (boxList ? boxList->size() : m_boxes.count()) + m_tags.size()
            + m_groups.count() + m_events.count() + m_trash.count();
        return size_t(std::min(std::max(objectCount(), double(recordCount)), 2.0 * double(recordCount) + 1024));
    };
    auto table = std::make_unique<RecordIdentifierTable>(tableSize());
    enterAll(*table);
    if (const std::vector<double> shared = table->sharedIdentifiers(); !shared.empty()) {
        renumber(shared);
        table = std::make_unique<RecordIdentifierTable>(tableSize());
        enterAll(*table);
    }
    // References to an identifier a renumbered record had find it; those to a shared one find nothing.
    for (auto it = m_renumbering.formerIdentifiers.cbegin(); it != m_renumbering.formerIdentifiers.cend(); ++it)
        table->enterFormerIdentifier(it.key(), &it.value());
    for (const double identifier : std::as_const(m_renumbering.ambiguous))
        table->markAmbiguous(identifier);
    // The manager's map is filled from the table, which holds the last record entered under each identifier,
    // into a map of its own that takes the old one's place at the end: a look-up meanwhile reads the old map,
    // which nothing changes.
    RecordMap filledMap = RecordMap::filledFrom(*table);

    // The records find each other through the table on the threads that link them, and there alone: another
    // thread's look-up meanwhile goes to the process's lookup as before, never to the table, which goes when
    // the linking ends. A lookup set up in the manager's place (by a test) is used as it is.
    RecordLookup *const linker = RecordLookup::shared() == this ? table.get() : nullptr;
    struct LinkingThread
    {
        RecordLookup *const lookup;
        RecordLookup *const previous;
        explicit LinkingThread(RecordLookup *linker)
            : lookup(linker)
            , previous(linker ? RecordLookup::setForThisThread(linker) : nullptr)
        { }
        ~LinkingThread()
        {
            if (lookup)
                RecordLookup::setForThisThread(previous);
        }
    };
    auto rebuild = [](const auto &member) {
        using Class = typename std::decay_t<decltype(member)>::element_type;
        if constexpr (!std::is_same_v<Class, Record>) {
            member->rebuildObjectReferences(); // a collection of one class: no casts
            return;
        }
        const RecordPtr &record = member;
        if (auto photo = std::dynamic_pointer_cast<Photo>(record))
            photo->rebuildObjectReferences();
        else if (auto box = std::dynamic_pointer_cast<Box>(record))
            box->rebuildObjectReferences();
        else if (auto tag = std::dynamic_pointer_cast<Tag>(record))
            tag->rebuildObjectReferences();
        else if (auto group = std::dynamic_pointer_cast<Group>(record))
            group->rebuildObjectReferences();
        else if (auto event = std::dynamic_pointer_cast<Event>(record))
            event->rebuildObjectReferences();
    };
    // A record fills in only its own references, reading the identifier map: long lists are shared out over
    // several threads, one collection after the other (a record may stand in two of them). A set holds each
    // record once; the tag list is done in order should it name a tag twice.
    const auto rebuildList = [&](const auto &list) {
        const size_t shares = list.size() >= 1024 ? platform::parallelShares() : 1;
        platform::runShares(shares, [&](size_t share) {
            const LinkingThread linking(linker);
            const qsizetype last = qsizetype(size_t(list.size()) * (share + 1) / shares);
            for (qsizetype i = qsizetype(size_t(list.size()) * share / shares); i < last; ++i)
                rebuild(list[i]);
        });
    };
    const auto rebuildInShares = [&](const auto &records) {
        const size_t places = records.slotCount();
        const size_t shares = places >= 1024 ? platform::parallelShares() : 1;
        platform::runShares(shares, [&](size_t share) {
            const LinkingThread linking(linker);
            for (size_t i = places * share / shares; i < places * (share + 1) / shares; ++i)
                if (const auto *record = records.memberInSlot(i))
                    rebuild(*record);
        });
    };
    rebuildInShares(m_photos);
    if (boxList)
        rebuildList(*boxList);
    else
        rebuildInShares(m_boxes);
    if (QSet<const Tag *> distinct; std::all_of(m_tags.cbegin(), m_tags.cend(), [&](const TagPtr &tag) {
            const qsizetype before = distinct.size();
            distinct.insert(tag.get());
            return distinct.size() > before;
        })) {
        rebuildList(m_tags);
    } else {
        const LinkingThread linking(linker);
        for (const auto &r : m_tags)
            rebuild(r);
    }
    rebuildInShares(m_groups);
    rebuildInShares(m_events);
    rebuildInShares(m_trash);
    boxesInSet();
    m_readRepairs.droppedReferences += table->ambiguousLookups() + table->missedLookups() + linkFacesBothWays();
    m_objectMap.swap(filledMap);
    leaveOutFacesOfLostPhotos();
    m_formerIdentifiers = m_renumbering.formerIdentifiers;
    const double largest = m_objectMap.largestIdentifier();
    // A counter at or below an identifier in use would hand that identifier out again and delete the
    // files of a live record.
    {
        QMutexLocker locker(&m_counterMutex);
        if (m_objectCount <= largest)
            m_objectCount = largest + 1;
    }
    noteFreeIdentifiersNearTheBound();
}
