#include "LibraryChangeSet.h"

#include "CoderCollections.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"

#include <mutex>

namespace {

const QString kChangesVersion = QStringLiteral("Version");
const QString kChangesObjectCount = QStringLiteral("ObjectCount");
const QString kChangesEventColor = QStringLiteral("EventColor");
const QString kChangesRecords = QStringLiteral("Records");
const QString kChangesPhotos = QStringLiteral("Photos");
const QString kChangesBoxes = QStringLiteral("Boxes");
const QString kChangesPhotosRemoved = QStringLiteral("PhotosRemoved");
const QString kChangesBoxesRemoved = QStringLiteral("BoxesRemoved");
const QString kChangesTagOrder = QStringLiteral("TagOrder");
const QString kChangesGroupOrder = QStringLiteral("GroupOrder");
const QString kChangesEventOrder = QStringLiteral("EventOrder");
const QString kChangesTrashOrder = QStringLiteral("TrashOrder");
const QString kChangesSlideshows = QStringLiteral("Slideshows");

QVariantList idVariants(const QList<double> &ids)
{
    QVariantList list;
    list.reserve(ids.size());
    for (double id : ids)
        list.append(id);
    return list;
}

void encodeChangedIds(platform::KeyedArchiver &coder, const QList<double> &ids, const QString &key)
{
    if (!ids.isEmpty())
        coder.encodeObject(QVariant(idVariants(ids)), key);
}

void encodeChangedOrder(platform::KeyedArchiver &coder, const std::optional<QList<double>> &ids, const QString &key)
{
    // An empty order is written too: it says the list became empty.
    if (ids)
        coder.encodeObject(QVariant(idVariants(*ids)), key);
}

QList<double> changedIdsOf(const QVariantList &values)
{
    QList<double> ids;
    ids.reserve(values.size());
    for (const QVariant &value : values) {
        bool ok = false;
        const double id = value.toDouble(&ok);
        if (ok && isRecordIdentifier(id))
            ids.append(id);
    }
    return ids;
}

std::optional<QList<double>> decodeChangedOrder(platform::KeyedUnarchiver &coder, const QString &key)
{
    bool present = false;
    const QVariantList values = coder.decodeArray(key, &present);
    if (!present)
        return std::nullopt;
    return changedIdsOf(values);
}

} // namespace

void LibraryChangeSet::registerCodableClass()
{
    static std::once_flag once;
    std::call_once(once, [] { platform::registerCodableClass<LibraryChangeSet>(QStringLiteral("LibraryChanges")); });
}

bool LibraryChangeSet::isEmpty() const
{
    return records.isEmpty() && readRecords.isEmpty() && photos.isEmpty() && boxes.isEmpty()
        && photosRemoved.isEmpty() && boxesRemoved.isEmpty() && !tagOrder && !groupOrder && !eventOrder
        && !trashOrder && !slideshows;
}

void LibraryChangeSet::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    coder.encodeInt32(version, kChangesVersion);
    coder.encodeDouble(objectCount, kChangesObjectCount);
    coder.encodeInt32(eventColor, kChangesEventColor);
    if (!records.isEmpty()) {
        QVariantList list;
        list.reserve(records.size());
        for (const Encodable &record : records)
            list.append(platform::objectVariant(std::const_pointer_cast<platform::Codable>(record)));
        coder.encodeObject(QVariant(list), kChangesRecords);
    }
    encodeChangedIds(coder, photos, kChangesPhotos);
    encodeChangedIds(coder, boxes, kChangesBoxes);
    encodeChangedIds(coder, photosRemoved, kChangesPhotosRemoved);
    encodeChangedIds(coder, boxesRemoved, kChangesBoxesRemoved);
    encodeChangedOrder(coder, tagOrder, kChangesTagOrder);
    encodeChangedOrder(coder, groupOrder, kChangesGroupOrder);
    encodeChangedOrder(coder, eventOrder, kChangesEventOrder);
    encodeChangedOrder(coder, trashOrder, kChangesTrashOrder);
    if (slideshows)
        coder.encodeObject(QVariant(*slideshows), kChangesSlideshows);
}

void LibraryChangeSet::initWithCoder(platform::KeyedUnarchiver &coder)
{
    version = coder.decodeInt32(kChangesVersion);
    objectCount = coder.decodeDouble(kChangesObjectCount);
    eventColor = coder.decodeInt32(kChangesEventColor);
    for (RecordPtr &record : coder.decodeArrayOfObjects<Record>(kChangesRecords))
        if (record && isRecordIdentifier(record->objectId()))
            readRecords.append(std::move(record));
    photos = changedIdsOf(coder.decodeArray(kChangesPhotos));
    boxes = changedIdsOf(coder.decodeArray(kChangesBoxes));
    photosRemoved = changedIdsOf(coder.decodeArray(kChangesPhotosRemoved));
    boxesRemoved = changedIdsOf(coder.decodeArray(kChangesBoxesRemoved));
    tagOrder = decodeChangedOrder(coder, kChangesTagOrder);
    groupOrder = decodeChangedOrder(coder, kChangesGroupOrder);
    eventOrder = decodeChangedOrder(coder, kChangesEventOrder);
    trashOrder = decodeChangedOrder(coder, kChangesTrashOrder);
    bool present = false;
    const QVariantList shows = coder.decodeArray(kChangesSlideshows, &present);
    if (present)
        slideshows = shows;
}

QByteArray LibraryChangeSet::archived(QString *error) const
{
    // The archiver takes a shared pointer; this entry outlives the call.
    const std::shared_ptr<const LibraryChangeSet> self(std::shared_ptr<const LibraryChangeSet> {}, this);
    return platform::KeyedArchiver::archivedDataWithRootObject(
        platform::objectVariant(std::const_pointer_cast<LibraryChangeSet>(self)), error);
}

std::shared_ptr<LibraryChangeSet> LibraryChangeSet::fromArchived(const QByteArray &bytes, QString *error)
{
    registerCodableClass();
    platform::KeyedUnarchiver coder(bytes);
    const QVariant root = coder.decodeObject(QLatin1String(platform::KeyedArchiver::kRootKey));
    auto changes = platform::objectFromVariant<LibraryChangeSet>(root);
    if (coder.hasError() || !changes) {
        if (error)
            *error = coder.hasError() ? coder.errorString() : QStringLiteral("no change set");
        return nullptr;
    }
    return changes;
}
