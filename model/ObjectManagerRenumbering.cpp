// What a read of the library could not take as it was: records whose identifier is no identifier (negative,
// fractional, not a number, too large to count on) or is another record's too. They are kept under new
// identifiers, their files are renamed along, and the references to them follow them where they can.
#include "ObjectManager.h"

#include "KXDataDictionary.h"
#include "KXException.h"
#include "LibraryFolders.h"
#include "Parallel.h"
#include "PhotoSearchIndex.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <sys/stat.h>
#include <vector>

namespace {

// Whether a reference to the identifier can be told from no reference: -1 is what the archive holds for none.
bool followable(double identifier)
{
    return std::isfinite(identifier) && identifier != -1;
}

bool fileStands(const QString &path)
{
    struct stat status;
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

// Renames the file when it stands, over whatever holds the new name.
void moveFile(const QString &from, const QString &to)
{
    if (fileStands(from))
        ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData());
}

// The identifiers of the members of the collections.
template<class... Collections> QSet<double> identifiersIn(const Collections &...collections)
{
    QSet<double> identifiers;
    const auto add = [&](const auto &collection) {
        for (const auto &record : collection)
            if (record)
                identifiers.insert(record->objectId());
    };
    (add(collections), ...);
    return identifiers;
}

template<class Set> bool allMembersIdentified(const Set &set)
{
    const size_t places = set.slotCount();
    const size_t shares = places >= 4096 ? platform::parallelShares() : 1;
    std::vector<char> identified(shares, 1);
    platform::runShares(shares, [&](size_t share) {
        for (size_t i = places * share / shares; i < places * (share + 1) / shares && identified[share]; ++i)
            if (const auto *member = set.memberInSlot(i);
                member && *member && !isRecordIdentifier((*member)->objectId()))
                identified[share] = 0;
    });
    return std::all_of(identified.begin(), identified.end(), [](char all) { return all != 0; });
}

void setIdentifier(const RecordPtr &record, double identifier)
{
    if (auto photo = std::dynamic_pointer_cast<Photo>(record))
        photo->setPhotoId(identifier);
    else if (auto box = std::dynamic_pointer_cast<Box>(record))
        box->setBoxId(identifier);
    else if (auto tag = std::dynamic_pointer_cast<Tag>(record))
        tag->setTagId(identifier);
    else if (auto group = std::dynamic_pointer_cast<Group>(record))
        group->setGroupId(identifier);
    else if (auto event = std::dynamic_pointer_cast<Event>(record))
        event->setEventId(identifier);
}

} // namespace

void ObjectManager::setAsideUnidentifiedMembers(bool boxesToo)
{
    // Nearly always nothing: a library read left such records out of its collections already.
    const auto setAside = [this](auto &set, Collection collection) {
        if (allMembersIdentified(set))
            return;
        for (const auto &member : set.allObjects())
            if (member && !isRecordIdentifier(member->objectId())) {
                set.removeObject(member);
                m_readAside[collection].append(member);
            }
    };
    setAside(m_photos, PhotosCollection);
    if (boxesToo)
        setAside(m_boxes, BoxesCollection);
    m_tags.removeIf([this](const TagPtr &tag) {
        if (!tag || isRecordIdentifier(tag->objectId()))
            return false;
        m_readAside[TagsCollection].append(tag);
        return true;
    });
    setAside(m_groups, GroupsCollection);
    setAside(m_events, EventsCollection);
    setAside(m_trash, TrashCollection);
}

bool ObjectManager::anythingSetAside(bool boxesToo) const
{
    for (int collection = 0; collection < CollectionCount; ++collection)
        if ((boxesToo || collection != BoxesCollection) && !m_readAside[size_t(collection)].isEmpty())
            return true;
    return false;
}

// A photo whose own identifier is no identifier, while what names it still agrees on one: its faces name that
// number as their photo, its event lists it (or names it as key photo), and its alias file bears it. When no
// record holds that number and no other photo is named back to it, the photo takes it back, and every reference
// and file of it stays as it was. The number for each such photo.
QHash<const Record *, double>
ObjectManager::numbersNamedBack(const std::array<QList<RecordPtr>, CollectionCount> &renumbered,
                                const QSet<double> &ambiguous) const
{
    QHash<const Record *, double> named;
    QList<PhotoPtr> unnumbered;
    for (const RecordPtr &record : renumbered[PhotosCollection])
        if (auto photo = std::dynamic_pointer_cast<Photo>(record); photo && !isRecordIdentifier(photo->objectId()))
            unnumbered.append(photo);
    for (const RecordPtr &record : renumbered[TrashCollection])
        if (auto photo = std::dynamic_pointer_cast<Photo>(record); photo && !isRecordIdentifier(photo->objectId()))
            unnumbered.append(photo);
    if (unnumbered.isEmpty())
        return named;
    const QSet<double> held = identifiersIn(m_photos, m_boxes, m_tags, m_groups, m_events, m_trash);
    QHash<double, BoxPtr> boxes;
    QHash<double, EventPtr> events;
    for (const BoxPtr &box : m_boxes)
        if (box)
            boxes.insert(box->objectId(), box);
    for (const EventPtr &event : m_events)
        if (event)
            events.insert(event->objectId(), event);
    QHash<double, int> claims;
    QHash<const Photo *, double> candidate;
    for (const PhotoPtr &photo : std::as_const(unnumbered)) {
        QSet<double> numbers;
        for (const double boxId : photo->archivedBoxIdentifiers())
            if (const BoxPtr box = boxes.value(boxId))
                numbers.insert(box->archivedPhotoIdentifier());
        if (const EventPtr event = events.value(photo->archivedEventIdentifier())) {
            QSet<double> unheld;
            for (const QVariant &id : event->archivedPhotoIdentifiers())
                if (const double number = id.toDouble(); !held.contains(number))
                    unheld.insert(number);
            if (const double key = event->archivedKeyPhotoIdentifier(); key != -1 && !held.contains(key))
                unheld.insert(key);
            // An event with several photos of lost numbers tells none of them apart.
            if (unheld.size() == 1)
                numbers.unite(unheld);
        }
        if (numbers.size() != 1)
            continue;
        const double number = *numbers.cbegin();
        if (!isRecordIdentifier(number) || held.contains(number) || ambiguous.contains(number)
            || !fileStands(LibraryFolders::originalDir() + u'/' + LibraryFolders::identifierText(number)
                           + QStringLiteral(".jpg")))
            continue;
        candidate.insert(photo.get(), number);
        ++claims[number];
    }
    for (const PhotoPtr &photo : std::as_const(unnumbered))
        if (const auto number = candidate.constFind(photo.get());
            number != candidate.cend() && claims.value(*number) == 1)
            named.insert(photo.get(), *number);
    return named;
}

void ObjectManager::renumberRecords(const std::vector<double> &shared)
{
    // Which identifiers two records had: those the table found twice, those of records a collection left out
    // because a member had them, and those of two records left out.
    QSet<double> ambiguous(shared.begin(), shared.end());
    QHash<double, const Record *> asideUnder;
    for (const QList<RecordPtr> &aside : m_readAside)
        for (const RecordPtr &record : aside) {
            const double identifier = record->objectId();
            if (isRecordIdentifier(identifier)) {
                ambiguous.insert(identifier);
            } else if (followable(identifier)) {
                const auto found = asideUnder.constFind(identifier);
                if (found == asideUnder.cend())
                    asideUnder.insert(identifier, record.get());
                else if (*found != record.get())
                    ambiguous.insert(identifier);
            }
        }

    // The members under those identifiers leave their collections too; the new identifiers lie above every
    // identifier that stays.
    std::array<QList<RecordPtr>, CollectionCount> renumbered;
    double largest = -1;
    const auto sweep = [&](auto &set, Collection collection) {
        QList<RecordPtr> &leaving = renumbered[collection];
        for (const auto &member : set) {
            if (!member)
                continue;
            if (const double identifier = member->objectId(); ambiguous.contains(identifier))
                leaving.append(member);
            else
                largest = std::max(largest, identifier);
        }
        for (const RecordPtr &member : std::as_const(leaving))
            set.removeObject(
                std::dynamic_pointer_cast<typename std::decay_t<decltype(set)>::value_type::element_type>(member));
    };
    sweep(m_photos, PhotosCollection);
    sweep(m_boxes, BoxesCollection);
    m_tags.removeIf([&](const TagPtr &tag) {
        if (!tag)
            return false;
        if (const double identifier = tag->objectId(); !ambiguous.contains(identifier)) {
            largest = std::max(largest, identifier);
            return false;
        }
        renumbered[TagsCollection].append(tag);
        return true;
    });
    sweep(m_groups, GroupsCollection);
    sweep(m_events, EventsCollection);
    sweep(m_trash, TrashCollection);
    for (int collection = 0; collection < CollectionCount; ++collection)
        renumbered[size_t(collection)] += std::exchange(m_readAside[size_t(collection)], {});

    // Above the counter, unless that would reach the bound (a counter near its end, read from a damaged file):
    // then above every identifier that stays, and failing that, in the gaps between them. An identifier at or
    // past the bound would be no identifier at the next open, which would renumber the record again.
    qsizetype toRenumber = 0;
    for (const QList<RecordPtr> &records : renumbered)
        toRenumber += records.size();
    double next = std::max(objectCount(), largest + 1);
    if (next + double(toRenumber) > kRecordIdentifierBound)
        next = largest + 1;
    const bool inGaps = next + double(toRenumber) > kRecordIdentifierBound;
    QSet<double> staying;
    if (inGaps) {
        staying = identifiersIn(m_photos, m_boxes, m_tags, m_groups, m_events, m_trash);
        next = 0;
    }
    const QHash<const Record *, double> namedBack = numbersNamedBack(renumbered, ambiguous);
    QSet<double> takenBack;
    for (const double number : namedBack)
        takenBack.insert(number);
    const auto takeIdentifier = [&] {
        while ((inGaps && staying.contains(next)) || takenBack.contains(next))
            next += 1;
        const double identifier = next;
        next += 1;
        return identifier;
    };
    QSet<double> filesTaken;
    for (const QList<RecordPtr> &records : renumbered)
        for (const RecordPtr &record : records) {
            if (!record || m_renumbering.formerOf.contains(record.get()))
                continue; // one record in two collections is renumbered once
            const double former = record->objectId();
            const auto back = namedBack.constFind(record.get());
            const bool namedBackToIt = back != namedBack.cend();
            const double identifier = namedBackToIt ? *back : takeIdentifier();
            setIdentifier(record, identifier);
            m_renumbering.formerOf.insert(record.get(), former);
            m_renumbering.records.append(record);
            if (followable(former) && !ambiguous.contains(former))
                m_renumbering.formerIdentifiers.insert(former, record);
            ++m_readRepairs.renumbered;
            // A photo's alias and thumbnails are named by its identifier. Those of an identifier two photos
            // shared go with the first; a name without its files (a repair that was not saved) is left alone.
            // One that takes back the number its files bear keeps them as they are.
            if (m_readLeavesFilesAlone || namedBackToIt || !std::dynamic_pointer_cast<Photo>(record)
                || !std::isfinite(former) || filesTaken.contains(former))
                continue;
            filesTaken.insert(former);
            const QString from = LibraryFolders::identifierText(former);
            const QString to = LibraryFolders::identifierText(identifier);
            const QString original = LibraryFolders::originalDir() + u'/';
            const QString thumbs = LibraryFolders::thumbDir() + u'/';
            if (!fileStands(original + from + QStringLiteral(".jpg"))
                && !fileStands(thumbs + from + QStringLiteral(".jpg")))
                continue;
            removeFileNamedByIdentifier(identifier); // whatever an earlier holder of the name left
            moveFile(original + from + QStringLiteral(".jpg"), original + to + QStringLiteral(".jpg"));
            moveFile(thumbs + from + QStringLiteral(".jpg"), thumbs + to + QStringLiteral(".jpg"));
            moveFile(thumbs + from + QStringLiteral("-640fd.tiff"), thumbs + to + QStringLiteral("-640fd.tiff"));
        }
    // Renumbered into the gaps, the counter is at its end: from now on the identifiers no record holds are
    // handed out (see nextObjectId).
    setObjectCount(inGaps ? kRecordIdentifierBound : next);
    for (const double identifier : std::as_const(ambiguous))
        if (followable(identifier))
            m_renumbering.ambiguous.insert(identifier);

    const auto putBack = [&](auto &set, Collection collection) {
        using Member = typename std::decay_t<decltype(set)>::value_type::element_type;
        for (const RecordPtr &record : std::as_const(renumbered[collection]))
            if (auto member = std::dynamic_pointer_cast<Member>(record))
                set.addObject(member);
    };
    putBack(m_photos, PhotosCollection);
    putBack(m_boxes, BoxesCollection);
    for (const RecordPtr &record : std::as_const(renumbered[TagsCollection]))
        if (auto tag = std::dynamic_pointer_cast<Tag>(record))
            m_tags.append(tag);
    putBack(m_groups, GroupsCollection);
    putBack(m_events, EventsCollection);
    putBack(m_trash, TrashCollection);
    PhotoSearchIndex::photosChanged();
}

void ObjectManager::finishRenumbering()
{
    if (m_renumbering.records.isEmpty())
        return;
    const bool moveFiles = !m_readLeavesFilesAlone;
    const auto formerOf
        = [this](const RecordPtr &record) { return m_renumbering.formerOf.value(record.get(), record->objectId()); };
    // A face image is named by its photo's identifier and its box's.
    const auto moveFaceImage = [&](const BoxPtr &box, const PhotoPtr &photo) {
        const double formerPhoto = formerOf(photo), formerBox = formerOf(box);
        if (moveFiles && std::isfinite(formerPhoto) && std::isfinite(formerBox))
            moveFile(Box::imagePathWithId(formerBox, formerPhoto),
                     Box::imagePathWithId(box->objectId(), photo->objectId()));
    };
    std::shared_ptr<KXDataDictionary> photoStore, boxStore;
    {
        std::lock_guard<std::mutex> lock(m_storesLock);
        photoStore = m_fastPhotoGridThumbnails;
        boxStore = m_fastBoxGridThumbnails;
    }
    // The grids' small thumbnails under the former identifiers go; the grids make them again.
    const auto forget = [moveFiles](const std::shared_ptr<KXDataDictionary> &store, double key) {
        if (!moveFiles || !store || !std::isfinite(key))
            return;
        try {
            store->removeDataForKey(key);
        } catch (const KXException &) { }
    };
    for (const RecordPtr &record : std::as_const(m_renumbering.records)) {
        if (auto box = std::dynamic_pointer_cast<Box>(record)) {
            if (const PhotoPtr photo = box->photo())
                moveFaceImage(box, photo);
            forget(boxStore, formerOf(box));
        } else if (auto photo = std::dynamic_pointer_cast<Photo>(record)) {
            for (const BoxPtr &box : photo->boxes())
                if (box && !m_renumbering.formerOf.contains(box.get()))
                    moveFaceImage(box, photo);
            forget(photoStore, formerOf(photo));
        }
    }

    // The tag graph names tags and photos by identifier.
    const auto renamed = [this](double identifier) -> std::optional<double> {
        if (m_renumbering.ambiguous.contains(identifier)) {
            ++m_readRepairs.droppedReferences;
            return std::nullopt;
        }
        const RecordPtr record = m_renumbering.formerIdentifiers.value(identifier);
        return record ? record->objectId() : identifier;
    };
    TagGraph graph;
    for (auto outer = m_tagGraph.cbegin(); outer != m_tagGraph.cend(); ++outer) {
        const auto a = renamed(outer.key());
        if (!a)
            continue;
        for (auto inner = outer.value().cbegin(); inner != outer.value().cend(); ++inner) {
            const auto b = renamed(inner.key());
            if (!b)
                continue;
            auto &photos = graph[*a][*b];
            for (const double photo : inner.value())
                if (const auto p = renamed(photo))
                    photos.addObject(*p);
        }
    }
    m_tagGraph = std::move(graph);
}

// After the records are linked: a face and its photo name each other, or neither. A photo that lists a face
// naming no photo becomes its photo; a face that names a photo not listing it joins the photo's faces; a photo
// that lists a face of another photo lets it go, which is a link dropped. Checked in shares (a large library
// has millions of faces, nearly always all linked both ways), mended in order. The links dropped.
qint64 ObjectManager::linkFacesBothWays()
{
    using Pairs = std::vector<std::pair<PhotoPtr, BoxPtr>>;
    const auto inShares = [](const auto &set, const auto &check) {
        const size_t places = set.slotCount();
        const size_t shares = places >= 4096 ? platform::parallelShares() : 1;
        std::vector<Pairs> found(shares);
        platform::runShares(shares, [&](size_t share) {
            for (size_t i = places * share / shares; i < places * (share + 1) / shares; ++i)
                if (const auto *member = set.memberInSlot(i); member && *member)
                    check(*member, found[share]);
        });
        Pairs all;
        for (Pairs &share : found)
            all.insert(all.end(), share.begin(), share.end());
        return all;
    };
    const auto checkPhoto = [](const PhotoPtr &photo, Pairs &found) {
        for (const BoxPtr &box : photo->boxes())
            if (box && box->photo() != photo)
                found.emplace_back(photo, box);
    };
    const auto checkBox = [](const BoxPtr &box, Pairs &found) {
        if (PhotoPtr photo = box->photo(); photo && !photo->boxes().containsObject(box))
            found.emplace_back(std::move(photo), box);
    };
    Pairs listed = inShares(m_photos, checkPhoto);
    Pairs named = inShares(m_boxes, checkBox);
    for (const RecordPtr &record : m_trash) {
        if (auto photo = std::dynamic_pointer_cast<Photo>(record))
            checkPhoto(photo, listed);
        else if (auto box = std::dynamic_pointer_cast<Box>(record))
            checkBox(box, named);
    }
    qint64 dropped = 0;
    for (const auto &[photo, box] : listed) {
        if (!box->photo())
            box->setPhoto(photo);
        else if (box->photo() != photo) {
            photo->removeBox(box);
            ++dropped;
        }
    }
    for (const auto &[photo, box] : named)
        if (box->photo() == photo)
            photo->addBox(box);
    return dropped;
}

RecordPtr ObjectManager::recordReadFor(double identifier)
{
    if (m_renumbering.ambiguous.contains(identifier)) {
        ++m_readRepairs.droppedReferences;
        return nullptr;
    }
    return objectForId(identifier);
}
