#pragma once

#include "Box.h"
#include "Event.h"
#include "Group.h"
#include "LibraryRecordSet.h"
#include "Photo.h"
#include "Record.h"
#include "RecordMap.h"
#include "Tag.h"

#include "ArchiveValues.h"
#include "Observable.h"
#include "OrderedSet.h"
#include "UndoManager.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QVariantList>

#include <array>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "BitmapImageRep.h"
#include "KXImageAdditions.h"

class FacePictureCache;
class IPhotoPhoto;
class LibraryChangeJournal;
class LibraryReadOverlay;
class TagNameIndex;
class IPhotoRoll;
class KXDataDictionary;
class KXDataDictionaryDelegate;
class LibrarySnapshot;
namespace platform {
class KeyedArchiver;
class KeyedUnarchiver;
} // namespace platform

// The one owner of the photo library in memory: every record, the trash, the order of the tags, the
// face-detection queue, the box selection, the tag graph and the library's undo manager. Every other part
// of the program reads and changes the library through it and follows it by observing the published keys
// "photos", "boxes", "tags", "groups", "events", "trash" and "selectedBoxes".
//
// Changes announce their key unless the manager is silent. A bulk change announces once around the
// whole, then runs its single changes silently; silent mode is saved and restored, so bulk changes nest.
// Changes register their inverses on the undo manager; bulk changes make one undo step.
class ObjectManager : public platform::Observable, public RecordLookup, public KXOverlayImageCache
{
public:
    // The two long lists keep their members' fields for the library's snapshots (the photos keep themselves
    // alive with a snapshot too: boxes name them weakly).
    using PhotoSet = LibraryRecordSet<Photo, true>;
    using BoxSet = LibraryRecordSet<Box, false>;
    using GroupSet = platform::OrderedSet<GroupPtr, RecordHash, RecordEqual>;
    using EventSet = platform::OrderedSet<EventPtr, RecordHash, RecordEqual>;
    using RecordSet = platform::OrderedSet<RecordPtr, RecordHash, RecordEqual>;
    using TagList = QList<TagPtr>;
    using BoxList = QList<BoxPtr>;
    using PhotoList = QList<PhotoPtr>;
    // tag A -> tag B -> the photos that carried both when last tagged (A == B: the photos that carried A).
    using TagGraph = QHash<double, QHash<double, platform::OrderedSet<double>>>;

    inline static const QString PhotosKey = QStringLiteral("photos");
    inline static const QString BoxesKey = QStringLiteral("boxes");
    inline static const QString TagsKey = QStringLiteral("tags");
    inline static const QString GroupsKey = QStringLiteral("groups");
    inline static const QString EventsKey = QStringLiteral("events");
    inline static const QString TrashKey = QStringLiteral("trash");
    inline static const QString SelectedBoxesKey = QStringLiteral("selectedBoxes");
    // Posted with the list of trashed tags as the notification's value.
    inline static const QString KXTagsMovedToTrashNotification = QStringLiteral("KXTagsMovedToTrash");
    static constexpr int LevelsOfUndo = 5;

    // The library. Made on first use; it stays until the process ends or the library is closed.
    static ObjectManager &sharedManager();
    // Closes the library: the records let go of each other and a new, empty manager takes its place
    // (opening another library, tests).
    static void resetSharedManager();
    // For a process that ends once its library is saved: at the process's exit the library's background work
    // ends, the thumbnail stores' files are synced and closed, and the records are left to the end of the
    // process instead of being freed one by one (many seconds at a million photos, after the user has quit).
    static void leaveSharedManagerToProcessExit();

    ~ObjectManager() override;

    // The tag-group filter of the tag grid (user default "KXCurrentTagGroupFilter"): "All" or the name of the
    // group new tags join.
    inline static const QString TagGroupFilterKey = QStringLiteral("KXCurrentTagGroupFilter");
    static QString tagGroupFilter();
    static void setTagGroupFilter(const QString &groupName);

    // Counters.
    double nextObjectId();
    int nextEventColor();
    double objectCount() const;
    void setObjectCount(double count);
    int eventColor() const { return m_eventColor; }
    void setEventColor(int color) { m_eventColor = color; }
    int archiveVersion() const { return m_archiveVersion; }
    void setArchiveVersion(int version) { m_archiveVersion = version; }

    // Look-ups.
    RecordPtr objectForId(double identifier) const override;
    RecordPtr photoForId(double identifier) const { return objectForId(identifier); }
    RecordPtr tagForId(double identifier) const { return objectForId(identifier); }
    PhotoList photosForIds(const QList<double> &identifiers) const;
    TagList tagsForIds(const QList<double> &identifiers) const;
    RecordPtr photoForImageParentId(std::optional<double> parentId) const;
    TagPtr tagForName(const QString &name) const;
    // The tags whose name begins with the prefix, case and diacritics ignored, most faces first.
    TagList tagsWhoseNameStartWith(const QString &prefix) const;

    // Collections (the fields themselves) and plain setters that announce nothing.
    const PhotoSet &photos() const { return m_photos; }
    const BoxSet &boxes() const { return m_boxes; }
    const TagList &tags() const { return m_tags; }
    const GroupSet &groups() const { return m_groups; }
    const EventSet &events() const { return m_events; }
    const RecordSet &trash() const { return m_trash; }
    const BoxList &selectedBoxes() const { return m_selectedBoxes; }
    GroupSet &tempGroups() { return m_tempGroups; }
    PhotoList &faceDetectQueue() { return m_faceDetectQueue; }
    const QHash<QString, PhotoPtr> &iPhotoMap() const { return m_iPhotoMap; }
    QHash<QString, PhotoPtr> &iPhotoMapRef() { return m_iPhotoMap; }
    const RecordMap &objectMap() const { return m_objectMap; }
    const TagGraph &tagGraph() const { return m_tagGraph; }
    TagGraph &tagGraphRef() { return m_tagGraph; }
    void setPhotos(const PhotoSet &photos) { m_photos = photos; }
    void setBoxes(const BoxSet &boxes) { m_boxes = boxes; }
    void setTags(const TagList &tags) { m_tags = tags; }
    void setGroups(const GroupSet &groups) { m_groups = groups; }
    void setEvents(const EventSet &events) { m_events = events; }
    void setTrash(const RecordSet &trash) { m_trash = trash; }
    void setSelectedBoxes(const BoxList &boxes) { m_selectedBoxes = boxes; }
    void setTempGroups(const GroupSet &groups) { m_tempGroups = groups; }
    bool silentMode() const { return m_silentMode; }
    void setSilentMode(bool silent) { m_silentMode = silent; }

    // The library's undo manager with five levels, made on first request. Until then, registrations are lost.
    platform::UndoManager &undoManager();

    // Photos, boxes and events.
    void addPhotoToLibrary(const PhotoPtr &photo);
    void deletePhotoFromLibrary(const PhotoPtr &photo);
    void deletePhotosFromLibrary(const PhotoList &photos);
    void movePhotoToTrash(const PhotoPtr &photo);
    void removePhotoFromTrash(const PhotoPtr &photo);
    void movePhotosToTrash(const PhotoList &photos);
    void removePhotosFromTrash(const PhotoList &photos);
    void photoWasRotated(const PhotoPtr &photo, int previousRotation);
    void addBoxToPhoto(const BoxPtr &box, const PhotoPtr &photo);
    void removeBoxFromPhoto(const BoxPtr &box);
    void removeBoxesFromPhotos(const BoxList &boxes);
    // A box moved or resized by hand, which already has its new rectangle: its face picture is cut again, and
    // one undo step gives it back the rectangle it had before.
    void boxWasReshaped(const BoxPtr &box, const QRectF &previousRect);
    void addEventToLibrary(const EventPtr &event);
    void removeEventFromLibrary(const EventPtr &event);

    // Tags.
    void addTagToLibrary(const TagPtr &tag);
    void addTagToLibrary(const TagPtr &tag, qsizetype index);
    void deleteTagFromLibrary(const TagPtr &tag);
    void deleteTagsFromLibrary(const TagList &tags);
    void addTagToPhoto(const TagPtr &tag, const PhotoPtr &photo);
    void removeTagFromPhoto(const TagPtr &tag, const PhotoPtr &photo);
    void addTagToPhotos(const TagPtr &tag, const PhotoList &photos);
    void untagPhotos(const PhotoList &photos);
    void addBoxToTag(const BoxPtr &box, const TagPtr &tag);
    void addBoxesToTag(const BoxList &boxes, const TagPtr &tag);
    void removeBoxFromTag(const BoxPtr &box, const TagPtr &tag, const TagPtr &previousTag);
    bool mergeTags(const TagList &tags, const TagPtr &target);
    // The faces leave the people they name, in one undo step; a person whose last face leaves goes with it.
    void untagBoxes(const BoxList &boxes);
    // A new person of these faces, taken out of the people they named (a person split in two), placed after the
    // first face's person, in one undo step. Null when no face is given.
    TagPtr splitTag(const BoxList &boxes, const QString &name);
    bool moveTag(const TagPtr &tag, qsizetype index);
    bool moveTags(const TagList &tags, qsizetype index);
    void moveTagToTrash(const TagPtr &tag);
    void removeTagFromTrash(const TagPtr &tag, int oldIndex);
    void moveTagsToTrash(const TagList &tags);
    void removeTagsFromTrash(const TagList &tags, const QList<int> &oldIndexes);

    // The tag graph.
    void updateTagGraph(const PhotoPtr &photo);
    void removeTagFromGraph(const TagPtr &tag, const PhotoPtr &photo);
    void removeTagFromGraph(double tagId);
    // Every pair with its photo count and its photos' file names (a diagnostic walk).
    QString tagGraphDescription() const;
    void printTagGraph() const;

    // Box selection.
    void selectBox(const BoxPtr &box);
    void selectBoxes(const BoxList &boxes);
    void deselectBox(const BoxPtr &box);
    void clearSelectedBoxes();
    bool containsSelectedBox(const BoxPtr &box) const;
    // The selection up to (not including) the first box whose photo's picture is missing; callers use only
    // its count.
    BoxList selectedBoxesOfExistingPhotos() const;
    bool allSelectedBoxesHavePhotosThatEitherExistOrDontExist() const;

    // Groups.
    void addGroupToLibrary(const GroupPtr &group);
    // Gives a library group a name no other library group has; false (nothing changed) for an empty or taken
    // name. The contacts' group names and the tag grid's group filter follow.
    bool renameGroup(const GroupPtr &group, const QString &name);
    // The group's tags leave it and it leaves the library; a tag grid filtered by it shows all tags again.
    void removeGroupFromLibrary(const GroupPtr &group);
    GroupPtr groupForName(const QString &name, bool searchTempGroup) const;
    void addTempGroupsToLibrary(const QList<GroupPtr> &groups);
    void clearTempGroups() { m_tempGroups.removeAllObjects(); }

    // What the last read of a library could not take as it was: records whose identifier was no identifier or
    // was shared by another record, which were given new ones (their files and the references to them going
    // along; a photo that what names it agrees on takes that number back), and references dropped because they
    // named an identifier two records had shared or one that no record holds, or because the other side of a
    // face's link to its photo named another.
    // Also what could not be read at all: a record list ("Photos", "Boxes", "Tags", "Groups", "Events",
    // "Trash") that was no list, and members of those lists that were no records of their kind.
    struct ReadRepairs
    {
        qsizetype renumbered = 0;
        qint64 droppedReferences = 0;
        qsizetype unreadableLists = 0;
        qsizetype unreadableRecords = 0;
        QStringList unreadableListKeys; // "Photos", "Boxes", ... as the archive names them
        // Faces whose photo could not be read: left out of the library with their tags' references to them.
        qsizetype facesLeftOut = 0;
        // The file as it was must be kept before any save writes over it.
        bool keepFileAsItWas() const { return renumbered > 0 || unreadableLists > 0 || unreadableRecords > 0; }
    };
    ReadRepairs readRepairs() const { return m_readRepairs; }

    // While set, reading a library changes none of its files: renumbered records leave their files under the
    // names they have, no face image is made and no thumbnail store rebuilt. For tools that only show a library.
    void setReadLeavesFilesAlone(bool alone) { m_readLeavesFilesAlone = alone; }
    // The changes the next read lays over the archive it reads (the change journal's, see LibraryReadOverlay);
    // the read lets go of them.
    void setReadOverlay(std::shared_ptr<LibraryReadOverlay> overlay) { m_readOverlay = std::move(overlay); }

    // After an archive is read: enters every record in the id map, resolves the records' identifiers and
    // raises the identifier counter above every identifier in use. A record whose identifier is no identifier,
    // or is another record's too, is renumbered first (see readRepairs()). While another thread still adds the boxes
    // to their set, the read passes their list (in the set's order) and the wait for that thread: the boxes
    // are then linked from the list meanwhile.
    void rebuildAfterDecoding(const BoxList *boxesBeingAdded = nullptr, const std::function<void()> &boxesAdded = {});

    // --- The library on disk (ObjectManagerArchive.cpp, ObjectManagerEvents.cpp, ObjectManagerFaces.cpp,
    // ObjectManagerThumbnails.cpp, ObjectManagerIPhoto.cpp) ---

    // The running program's build number, written as the archive's "Version".
    static int buildNumber();
    static void setBuildNumberForTesting(int build);
    static constexpr int kThumbnailStoreVersion = 1660;
    void encodeWithCoder(platform::KeyedArchiver &coder) const;
    void initWithCoder(platform::KeyedUnarchiver &coder);
    // What the library archive holds at this moment (ObjectManagerSnapshot.cpp), on the main thread: the fields
    // that photos, boxes and tags share with it until they write them (nothing is copied). With Copies the
    // groups and events are copies and the slideshows values of their own, and the snapshot may be encoded on
    // any thread; with Library it holds the library's own groups, events and slideshows.
    enum class SnapshotRecords { Library, Copies };
    std::shared_ptr<LibrarySnapshot> archiveSnapshot(SnapshotRecords records) const;
    // Takes what the next snapshot would take of the photos and boxes, so that the snapshot itself only takes
    // what changes meanwhile: the thread that read the library calls it before the main thread takes the library.
    void prepareArchiveSnapshot() const;
    // The saved slideshow settings, archived as "Slideshows" in the user's order. They are objects of a class
    // that the slideshow engine registers with the unarchiver; an archive read before that keeps them as
    // placeholders, which are written back unchanged.
    const QVariantList &slideshows() const { return m_slideshows; }
    void setSlideshows(const QVariantList &slideshows) { m_slideshows = slideshows; }
    // The slideshows as values of their own, which may be archived on any thread.
    QVariantList slideshowCopies() const;
    // The slideshow at the index; null when the index is negative or not below the count.
    platform::CodablePtr slideshowForIndex(int index) const;
    void appendSlideshow(const platform::CodablePtr &slideshow);
    // Puts the slideshow in the place of the one at the index; false (and nothing changed) when the index
    // is out of range or the slideshow is null.
    bool replaceSlideshowAtIndex(int index, const platform::CodablePtr &slideshow);

    // Event detection for photos imported from folders.
    void detectEventsForPhotos(const QList<double> &photoIds);
    inline static const QString NeedDatesEventName = QStringLiteral("Need Dates");

    // Face-detection results and the face images of new boxes.
    void detectionCompleteForPhoto(double photoId, const QVariantList &faces);
    void createImagesForBoxes(const BoxList &boxes);
    // A library read on another thread holds back the face images it found waiting: their thread reports to
    // the main thread, which keeps its hands off the library until the read has ended. Whoever started the read
    // starts them then.
    void startFaceImagesHeldByRead();
    bool boxCreationRunning() const { return m_boxCreationRunning.load(); }
    BoxList boxesToCreate() const;
    // How the face-image thread, once its queue ran empty, waits for more boxes (holding the queue's lock,
    // which the wait releases): answers true when boxes came, false when the idle time passed and the thread
    // is to end. The default waits up to 5 seconds and wakes as soon as boxes are queued; tests install a
    // wait they end by hand. An empty function restores the default.
    using FaceImageIdleWait
        = std::function<bool(std::unique_lock<std::mutex> &queueLock, std::condition_variable &boxesQueued,
                             const std::function<bool()> &boxesWaiting)>;
    static void setFaceImageIdleWaitForTesting(FaceImageIdleWait wait);

    // The fast grid stores and thumbnails. Both stores are made with the manager (a library read from disk
    // puts its own in their place), so any thread may ask for them.
    std::shared_ptr<KXDataDictionary> fastPhotoGridThumbnails() const;
    std::shared_ptr<KXDataDictionary> fastBoxGridThumbnails() const;
    static QString fastPhotoGridThumbnailsPersistentStoreFilePath();
    static QString fastBoxGridThumbnailsPersistentStoreFilePath();
    // `decoded`, when given, is a decode of the photo's picture made already (its orientation applied, at least
    // as large as a thumbnail): the thumbnail is made from it instead of decoding the file again.
    void generateThumbForPhoto(const PhotoPtr &photo, const QImage &decoded = QImage());
    bool prepareFastPhotoGridThumbnailForPhoto(const PhotoPtr &photo);
    bool prepareFastBoxGridThumbnailForBox(const BoxPtr &box);
    platform::BitmapImageRep fastPhotoGridThumbnailBitmapImageRepForPhoto(const PhotoPtr &photo);
    // The same for a photo known by its identifier and the alias path of its thumbnail, from the given store.
    // It touches no record, only the store (which locks itself) and the thumbnail file, so it may run on any
    // thread while the main thread goes on with the library.
    static platform::BitmapImageRep fastPhotoGridThumbnailBitmapImageRepFromStore(KXDataDictionary &store,
                                                                                  double photoId,
                                                                                  const QString &aliasThumbPath);
    platform::BitmapImageRep fastBoxGridThumbnailBitmapImageRepForBox(const BoxPtr &box);
    // The same bitmaps as images of their pixel size; null when there is none.
    KXImage fastPhotoGridThumbnailImageForPhoto(const PhotoPtr &photo);
    KXImage fastBoxGridThumbnailImageForBox(const BoxPtr &box);
    // A store that cannot be used (its data file cannot be opened or written) is reported once and left
    // out: the operations below then make no fast image, and the grids ask again later.
    void removeFastPhotoGridThumbnail(double photoId);
    void setFastPhotoGridThumbnailsPersistentStoreCommitAllowed(bool allowed);
    void setFastBoxGridThumbnailsPersistentStoreCommitAllowed(bool allowed);
    void recreateThumbnailCaches();
    void blockUntilThreadRecreateThumbnailCachesExits();
    bool thumbnailRebuildRunning() const { return m_rebuildRunning.load(); }
    // Called on the rebuild thread after each photo, with the number of photos done so far.
    static void setThumbnailRebuildObserverForTesting(std::function<void(int photosDone)> observer);

    // The iPhoto map and merge.
    // The map's entry for the image: a photo, or a null pointer for a photo deleted from the library (the
    // deleted-photo marker); nothing when the GUID is unknown.
    std::optional<PhotoPtr> photoForIPhotoPhoto(const IPhotoPhoto &image) const;
    PhotoList photosForIPhotoPhotos(const QList<std::shared_ptr<IPhotoPhoto>> &images) const;
    PhotoPtr mergeIPhotoPhoto(const IPhotoPhoto &image);
    void moveAppropriateIPhotoPhotosToTrash(const QSet<QString> &guids);
    void mergeIPhotoRolls(const QList<std::shared_ptr<IPhotoRoll>> &rolls);
    EventPtr eventForIPhotoRoll(const IPhotoRoll &roll) const;

    // The unselected tag frames by width, composed once by the tag drawing; never emptied, not archived.
    // The manager is the program's frame cache while it exists.
    platform::Image overlayImageForSize(int width) const override;
    void setOverlayImageForSize(const platform::Image &image, int width) override;
    // The face pictures that the grids draw, read off the main thread and kept within a bound (main thread).
    FacePictureCache &facePictures();

    QVariant valueForKey(const QString &key) const override;
    QStringList keysAffectingValueForKey(const QString &key) const override;

    // The journals that follow the library's changes (LibraryChangeJournal attaches itself).
    void attachJournal(LibraryChangeJournal *journal);
    void detachJournal(LibraryChangeJournal *journal);

private:
    ObjectManager();
    friend struct std::default_delete<ObjectManager>;

    class SilentScope;
    class UndoGroup;
    class RegistrationOff;

    void announceWill(const QString &key);
    void announceDid(const QString &key);
    // Tell the attached journals: a box whose tag changed, or a change of anything else.
    void noteBoxTagChanged(const BoxPtr &box, const TagPtr &from, const TagPtr &to);
    void noteEverythingChanged();
    void registerUndo(platform::UndoManager::Action action);
    void removeFileNamedByIdentifier(double identifier) const;
    void clearUndoHistory();
    void breakAllRelations();
    qsizetype indexOfTag(const TagPtr &tag) const;
    bool libraryHasTag(const TagPtr &tag) const { return indexOfTag(tag) >= 0; }
    void insertTag(const TagPtr &tag, qsizetype index);
    // Counts the tag on the photo and the photo on the tag, without announcement or undo.
    void tagPhoto(const TagPtr &tag, const PhotoPtr &photo);
    void untagPhoto(const TagPtr &tag, const PhotoPtr &photo);
    void trashPhoto(const PhotoPtr &photo);
    void restorePhoto(const PhotoPtr &photo);

    int m_archiveVersion = 0;
    mutable QMutex m_counterMutex;
    double m_objectCount = 0.0;
    // Identifiers no record held when the library was read, as ranges [from, to), the lowest last: handed out
    // once the counter has reached the bound of identifiers (a counter near its end, read from a damaged
    // library), so that no record is ever given an identifier the next read would have to renumber.
    std::vector<std::pair<double, double>> m_freeIdentifiers;
    void noteFreeIdentifiersNearTheBound();
    int m_eventColor = 0;
    RecordMap m_objectMap;
    QHash<QString, PhotoPtr> m_iPhotoMap;
    PhotoSet m_photos;
    BoxSet m_boxes;
    TagList m_tags;
    GroupSet m_groups;
    EventSet m_events;
    RecordSet m_trash;
    PhotoList m_faceDetectQueue;
    TagGraph m_tagGraph;
    BoxList m_selectedBoxes;
    GroupSet m_tempGroups;
    bool m_silentMode = false;
    int m_deleteDepth = 0;
    std::unique_ptr<platform::UndoManager> m_undoManager;
    mutable std::unique_ptr<TagNameIndex> m_tagNameIndex;
    std::mutex m_journalsLock;
    std::vector<LibraryChangeJournal *> m_journals;
    // The library on disk.
    // The boxes read, which another thread is still adding to their set, and the wait for it.
    struct BoxesBeingAdded
    {
        std::shared_ptr<BoxList> list;
        std::function<void()> wait;
    };
    [[nodiscard]] BoxesBeingAdded decodeRecordCollections(platform::KeyedUnarchiver &coder);
    // Renumbering what a read could not take as it was (ObjectManagerRenumbering.cpp). The six collections, in
    // the order of the archive; the records each one left out for now, because their identifier was no
    // identifier or a member of the collection had it already.
    enum Collection {
        PhotosCollection,
        BoxesCollection,
        TagsCollection,
        GroupsCollection,
        EventsCollection,
        TrashCollection,
        CollectionCount
    };
    std::array<QList<RecordPtr>, CollectionCount> m_readAside;
    template<class Set, class List> void addAllRead(Set &set, List &records, Collection collection);
    // Moves the members whose identifier is no identifier aside (records put into the collections directly).
    void setAsideUnidentifiedMembers(bool boxesToo);
    bool anythingSetAside(bool boxesToo) const;
    // Gives the records set aside, and every member of an identifier in `shared`, new identifiers above every
    // identifier in use, moves their photos' files along, and puts them back in their collections.
    void renumberRecords(const std::vector<double> &shared);
    qint64 linkFacesBothWays();
    void leaveOutFacesOfLostPhotos();
    QHash<const Record *, double> numbersNamedBack(const std::array<QList<RecordPtr>, CollectionCount> &renumbered,
                                                   const QSet<double> &ambiguous) const;
    // Once the records are linked: the face images, the thumbnail stores and the tag graph follow.
    void finishRenumbering();
    // A record by an identifier read from the archive after the records are linked (queues, bookmarks).
    RecordPtr recordReadFor(double identifier);
    struct Renumbering
    {
        QHash<double, RecordPtr> formerIdentifiers; // the renumbered records by the identifiers they had
        QSet<double> ambiguous; // identifiers two records had shared, which no reference can follow
        QHash<const Record *, double> formerOf;
        QList<RecordPtr> records; // in the order they were renumbered
    };
    Renumbering m_renumbering;
    ReadRepairs m_readRepairs;
    bool m_readLeavesFilesAlone = false;
    std::shared_ptr<LibraryReadOverlay> m_readOverlay;
    // The renumbered records by their former identifiers, for look-ups once the read has ended (archives read
    // after the library name records by identifier).
    QHash<double, RecordPtr> m_formerIdentifiers;
    void decodeCurrentLayout(platform::KeyedUnarchiver &coder);
    void decodeOldLayout(platform::KeyedUnarchiver &coder);
    void makeStores();
    void adoptDecodedStore(std::shared_ptr<KXDataDictionary> store, bool photoGrid);
    EventPtr needDatesEvent() const;
    void faceImageThread();
    std::vector<BoxList> frontPhotosToCut() const;
    // Photos whose face images are cut side by side.
    static constexpr unsigned kMostFaceImageThreads = 8;
    void announceFacesReady();
    bool m_facesReadyAnnouncementQueued = false;
    // Ends the face-image thread and any thumbnail rebuild before the manager goes away.
    void endBackgroundWork();
    // The background threads draw and post to the main thread, so they must end while the application
    // object exists: its tear-down ends them (the manager itself lives until the process exits).
    static void endBackgroundWorkWithApplication();
    void threadRecreateThumbnailCaches(const PhotoList &photos, const BoxList &boxes);
    mutable std::mutex m_boxesToCreateLock;
    BoxList m_boxesToCreate;
    BoxList m_boxesHeldByRead;
    std::condition_variable m_boxesQueued; // also signals the thread's end
    bool m_stopFaceImages = false; // under m_boxesToCreateLock
    std::atomic<bool> m_boxCreationRunning {false};
    std::shared_ptr<KXDataDictionaryDelegate> m_storeDelegate;
    mutable std::mutex m_storesLock; // guards the two pointers below, not the stores (they lock themselves)
    std::shared_ptr<KXDataDictionary> m_fastPhotoGridThumbnails;
    std::shared_ptr<KXDataDictionary> m_fastBoxGridThumbnails;
    QHash<int, platform::Image> m_overlayImageMap;
    std::unique_ptr<FacePictureCache> m_facePictures;
    std::atomic<bool> m_rebuildRunning {false};
    std::atomic<bool> m_rebuildExitRequested {false};
    std::mutex m_rebuildLock;
    std::condition_variable m_rebuildEnded;
    // Expires with the manager: work it posted to the main thread checks it before touching the manager.
    std::shared_ptr<int> m_lifeToken = std::make_shared<int>(0);
    QVariantList m_slideshows;
};
