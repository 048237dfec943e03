#include "PlaceTags.h"

#include "LibraryFolders.h"
#include "Metadata.h"
#include "ObjectManager.h"
#include "Photo.h"
#include "PlaceTable.h"
#include "Tag.h"
#include "UndoManager.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>

namespace {

enum Level { Town, Region, Country };

QString keyOf(Level level, const PlaceName &place)
{
    static const char *kinds[] = {"town", "region", "country"};
    QStringList parts = {QString::fromLatin1(kinds[level])};
    if (level == Town)
        parts << place.town;
    if (level <= Region)
        parts << place.region;
    parts << place.country;
    return parts.join(QChar(0x1f));
}

} // namespace

PlaceTags &PlaceTags::shared()
{
    static PlaceTags tags;
    tags.loadIfLibraryChanged();
    return tags;
}

void PlaceTags::loadIfLibraryChanged()
{
    const QString dir = LibraryFolders::libraryDir();
    if (m_loaded && dir == m_libraryDir)
        return;
    loadFromLibrary(dir);
}

void PlaceTags::loadFromLibrary(const QString &libraryDir)
{
    m_libraryDir = libraryDir;
    m_loaded = true;
    m_made.clear();
    m_madeIds.clear();
    m_existingPhotosPlaced = false;
    m_existingThrough.reset();
    m_existingPlacedThrough = -1;
    QFile file(QDir(libraryDir).filePath(QLatin1String(fileName)));
    if (!file.open(QIODevice::ReadOnly))
        return;
    // A damaged record is read as far as it goes: at worst a place the user removed comes back once.
    const QJsonObject root = QJsonDocument::fromJson(file.read(64 << 20)).object();
    m_existingPhotosPlaced = root.value(QLatin1String("existingPhotosPlaced")).toBool();
    if (const QJsonValue through = root.value(QLatin1String("existingPhotosThrough")); through.isDouble())
        m_existingThrough = through.toDouble();
    m_existingPlacedThrough = root.value(QLatin1String("existingPhotosPlacedThrough")).toDouble(-1);
    const QJsonObject made = root.value(QLatin1String("made")).toObject();
    for (auto it = made.begin(); it != made.end(); ++it) {
        const double id = it.value().toDouble(-1);
        if (id >= 0) {
            m_made.insert(it.key(), id);
            m_madeIds.insert(id);
        }
    }
}

QByteArray PlaceTags::archivedData() const
{
    QJsonObject made;
    for (auto it = m_made.cbegin(); it != m_made.cend(); ++it)
        made.insert(it.key(), it.value());
    QJsonObject root;
    root.insert(QLatin1String("version"), 1);
    root.insert(QLatin1String("existingPhotosPlaced"), m_existingPhotosPlaced);
    if (m_existingThrough && !m_existingPhotosPlaced)
        root.insert(QLatin1String("existingPhotosThrough"), *m_existingThrough);
    if (m_existingPlacedThrough >= 0)
        root.insert(QLatin1String("existingPhotosPlacedThrough"), m_existingPlacedThrough);
    root.insert(QLatin1String("made"), made);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

bool PlaceTags::writeArchivedData(const QString &libraryDir, const QByteArray &data, QString *error)
{
    const QString path = QDir(libraryDir).filePath(QLatin1String(fileName));
    QFile current(path);
    if (current.open(QIODevice::ReadOnly) && current.read(data.size() + 1) == data)
        return true;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

bool PlaceTags::isPlaceTag(double tagId) const
{
    return m_madeIds.contains(tagId);
}

void PlaceTags::setExistingPhotosPlaced()
{
    m_existingPhotosPlaced = true;
    if (m_existingThrough)
        m_existingPlacedThrough = std::max(m_existingPlacedThrough, *m_existingThrough);
}

void PlaceTags::placeNewPhotosLater()
{
    m_existingPhotosPlaced = false;
    m_existingThrough.reset();
}

QList<std::pair<std::shared_ptr<Photo>, PlaceName>> PlaceTags::placesOf(const QList<std::shared_ptr<Photo>> &photos,
                                                                        bool *tableUnreadable)
{
    QList<std::pair<std::shared_ptr<Photo>, PlaceName>> places;
    const PlaceTable &table = PlaceTable::shared();
    if (tableUnreadable)
        *tableUnreadable = false;
    for (const std::shared_ptr<Photo> &photo : photos) {
        if (!photo)
            continue;
        const std::shared_ptr<Metadata> metadata = photo->metadata();
        const std::optional<platform::GpsPosition> position = metadata ? metadata->position() : std::nullopt;
        if (!position)
            continue;
        if (!table.isLoaded()) {
            if (tableUnreadable)
                *tableUnreadable = true;
            break;
        }
        PlaceName place = table.placeAt(position->latitude, position->longitude);
        if (!place.isEmpty())
            places.append({photo, std::move(place)});
    }
    return places;
}

std::shared_ptr<Tag> PlaceTags::tagForPlace(const QString &key, const QString &name, const PlaceName &place, int level)
{
    ObjectManager &library = ObjectManager::sharedManager();
    if (const auto made = m_made.constFind(key); made != m_made.cend()) {
        // Made before: the same tag whatever the user named it since, and none once the user removed it.
        const auto tag = std::dynamic_pointer_cast<Tag>(library.objectForId(*made));
        return tag && !tag->trash() && library.tags().contains(tag) ? tag : nullptr;
    }
    // A place tag the library holds though the record does not name it (the library's journal kept it through a
    // crash the record missed) is taken again rather than made twice: it is known by its address fields.
    const QString city = level == Town ? place.town : QString();
    const QString state = level <= Region ? place.region : QString();
    for (const TagPtr &held : library.tags())
        if (!held->person() && held->name() == name && held->country() == place.country && held->state() == state
            && held->city() == city) {
            m_made.insert(key, held->objectId());
            m_madeIds.insert(held->objectId());
            return held;
        }
    TagPtr tag = Tag::create();
    // A new tag joins the group the tag grid is filtered by: a place made from a photo's position does not.
    if (!tag->groups().isEmpty())
        tag->setGroups({});
    tag->setName(name);
    tag->setPerson(false);
    tag->setCountry(place.country);
    if (level <= Region)
        tag->setState(place.region);
    if (level == Town) {
        tag->setCity(place.town);
        tag->setLatitude(QString::number(place.townLatitude, 'f', 5));
        tag->setLongitude(QString::number(place.townLongitude, 'f', 5));
    }
    library.addTagToLibrary(tag);
    m_made.insert(key, tag->objectId());
    m_madeIds.insert(tag->objectId());
    return tag;
}

int PlaceTags::tagPhotos(const QList<std::pair<std::shared_ptr<Photo>, PlaceName>> &places)
{
    if (places.isEmpty())
        return 0;
    ObjectManager &library = ObjectManager::sharedManager();
    platform::UndoManager &undo = library.undoManager();
    undo.disableUndoRegistration();
    // One call per tag: the library announces each change once.
    QHash<Tag *, std::pair<TagPtr, ObjectManager::PhotoList>> byTag;
    QList<Tag *> order;
    // Each place's tag, looked up once a call (null: removed by the user).
    QHash<QString, TagPtr> resolved;
    int placed = 0;
    for (const auto &[photo, place] : places) {
        if (!library.photos().containsObject(photo))
            continue;
        bool any = false;
        for (const Level level : {Town, Region, Country}) {
            const QString name = level == Town ? place.town : level == Region ? place.region : place.country;
            if (name.isEmpty())
                continue;
            const QString key = keyOf(level, place);
            auto found = resolved.constFind(key);
            if (found == resolved.cend())
                found = resolved.insert(key, tagForPlace(key, name, place, level));
            const TagPtr &tag = *found;
            if (!tag || photo->tags().containsObject(tag))
                continue;
            auto &entry = byTag[tag.get()];
            if (!entry.first) {
                entry.first = tag;
                order.append(tag.get());
            }
            entry.second.append(photo);
            any = true;
        }
        placed += any ? 1 : 0;
    }
    for (Tag *tag : order) {
        const auto &[kept, photos] = byTag[tag];
        library.addTagToPhotos(kept, photos);
    }
    undo.enableUndoRegistration();
    return placed;
}
