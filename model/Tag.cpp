#include "Tag.h"

#include "Box.h"
#include "Group.h"
#include "ImageFlip.h"
#include "KXCoderAdditions.h"
#include "KXImageAdditions.h"
#include "ObjectManager.h"
#include "Photo.h"
#include "PhotoSearchIndex.h"
#include "SharingHooks.h"
#include "Utilities.h"

#include "Dates.h"

namespace {

const QString BoxesKey = QStringLiteral("boxes");
const QString PhotosKey = QStringLiteral("photos");
const QString GroupsKey = QStringLiteral("groups");
const QString AllGroups = QStringLiteral("All");

// Membership by identifier, as the records compare.
bool containsGroup(const Tag::GroupList &groups, const std::shared_ptr<Group> &group)
{
    for (const auto &member : groups)
        if (member->objectId() == group->objectId())
            return true;
    return false;
}

template<class T> int compareValues(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

Tag::Tag() = default;

TagPtr Tag::create()
{
    TagPtr tag = std::make_shared<Tag>(Made {});
    tag->storeTagId(ObjectManager::sharedManager().nextObjectId());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    Fields &fields = tag->m_fields.write();
    fields.m_date = now;
    fields.m_modDate = now;
    fields.m_dateUploaded = platform::distantPast();
    // A new tag joins the group the tag grid is filtered by.
    const QString filter = ObjectManager::tagGroupFilter();
    if (!filter.isEmpty() && filter != AllGroups) {
        if (auto group = ObjectManager::sharedManager().groupForName(filter, false))
            tag->setGroups({group});
    }
    return tag;
}

TagPtr Tag::createWithBoxes(const QList<std::shared_ptr<Box>> &boxes)
{
    TagPtr tag = create();
    tag->addBoxes(boxes);
    return tag;
}

TagPtr Tag::mutableCopy() const
{
    TagPtr copy = std::make_shared<Tag>(Made {});
    // The copy shares the fields until either side writes them.
    copy->m_fields = m_fields;
    copy->m_tagId = m_tagId;
    copy->m_defaultImage = m_defaultImage;
    copy->m_contactCard = m_contactCard;
    if (m_fields.read().m_autoshare || m_fields.read().m_addressBook) {
        Fields &fields = copy->m_fields.write();
        fields.m_autoshare = false;
        fields.m_addressBook = false;
    }
    return copy;
}

void Tag::stamp()
{
    m_fields.write().m_modDate = QDateTime::currentDateTimeUtc();
}

#define TAG_STAMPING_SETTER(Setter, member, Type)                                                                      \
    void Tag::Setter(const Type &value)                                                                                \
    {                                                                                                                  \
        member = value;                                                                                                \
        stamp();                                                                                                       \
    }

TAG_STAMPING_SETTER(setName, m_fields.write().m_name, QString)
TAG_STAMPING_SETTER(setNote, m_fields.write().m_note, QString)
TAG_STAMPING_SETTER(setCity, m_fields.write().m_city, QString)
TAG_STAMPING_SETTER(setCountry, m_fields.write().m_country, QString)
TAG_STAMPING_SETTER(setState, m_fields.write().m_state, QString)
TAG_STAMPING_SETTER(setStreet, m_fields.write().m_street, QString)
TAG_STAMPING_SETTER(setZip, m_fields.write().m_zip, QString)
TAG_STAMPING_SETTER(setLatitude, m_fields.write().m_latitude, QString)
TAG_STAMPING_SETTER(setLongitude, m_fields.write().m_longitude, QString)
TAG_STAMPING_SETTER(setMobiles, m_fields.write().m_mobiles, QStringList)
TAG_STAMPING_SETTER(setKeyBox, m_fields.write().m_keyBox, std::shared_ptr<Box>)
TAG_STAMPING_SETTER(setBoxes, m_fields.write().m_boxes, BoxList)
TAG_STAMPING_SETTER(setPhotos, m_fields.write().m_photos, PhotoCounts)

#undef TAG_STAMPING_SETTER

void Tag::setEmails(const QStringList &emails)
{
    m_fields.write().m_emails = emails;
    if (emails.isEmpty())
        setAutoshare(false);
    stamp();
}

void Tag::setPerson(bool person)
{
    m_fields.write().m_person = person;
    if (!person)
        setAutoshare(false);
    stamp();
}

void Tag::setAutoshare(bool autoshare)
{
    m_fields.write().m_autoshare = autoshare;
    stamp();
    const TagPtr self = shared_from_this();
    if (!ObjectManager::sharedManager().tags().contains(self))
        return;
    if (autoshare)
        SharingHooks::current().autoshareTag(self, true);
    else
        SharingHooks::current().cancelAutoshareTag(self);
}

void Tag::setGroups(const GroupList &groups)
{
    ObjectManager &manager = ObjectManager::sharedManager();
    const TagPtr self = shared_from_this();
    manager.willChangeValueForKey(GroupsKey);
    for (const auto &old : m_fields.read().m_groups)
        if (!containsGroup(groups, old))
            old->removeTag(self);
    for (const auto &group : groups)
        if (!containsGroup(m_fields.read().m_groups, group))
            group->addTag(self);
    m_fields.write().m_groups = groups;
    stamp();
    manager.didChangeValueForKey(GroupsKey);
}

void Tag::addBoxes(const QList<std::shared_ptr<Box>> &boxes)
{
    if (boxes.isEmpty())
        return;
    changeValueForKey(BoxesKey, [&] {
        for (const auto &box : boxes)
            if (box)
                m_fields.write().m_boxes.addObject(box);
    });
    stamp();
}

void Tag::removeBox(const std::shared_ptr<Box> &box)
{
    if (!box || !m_fields.read().m_boxes.containsObject(box))
        return;
    changeValueForKey(BoxesKey, [&] { m_fields.write().m_boxes.removeObject(box); });
    stamp();
}

void Tag::moveBoxFromIndex(int from, int to)
{
    QList<std::shared_ptr<Box>> list = m_fields.read().m_boxes.allObjects();
    if (from < 0 || from >= list.size() || to < 0 || to > list.size() || from == to)
        return;
    changeValueForKey(BoxesKey, [&] {
        const auto box = list.takeAt(from);
        list.insert(from > to ? to : to - 1, box);
        m_fields.write().m_boxes = BoxList::fromRange(list);
    });
}

void Tag::addPhoto(const std::shared_ptr<Photo> &photo)
{
    if (!photo)
        return;
    changeValueForKey(PhotosKey, [&] { m_fields.write().m_photos.addObject(photo); });
    stamp();
}

void Tag::removePhoto(const std::shared_ptr<Photo> &photo)
{
    if (!photo)
        return;
    changeValueForKey(PhotosKey, [&] { m_fields.write().m_photos.removeObject(photo); });
    stamp();
}

void Tag::removeAllOccurrencesOfPhoto(const std::shared_ptr<Photo> &photo)
{
    if (!photo || !m_fields.read().m_photos.containsObject(photo))
        return;
    changeValueForKey(PhotosKey, [&] { m_fields.write().m_photos.removeAllOccurrences(photo); });
    stamp();
}

QString Tag::groupNames() const
{
    QString names;
    for (const auto &group : m_fields.read().m_groups)
        names += group->name();
    return names;
}

bool Tag::trash() const
{
    return ObjectManager::sharedManager().trash().containsObject(std::const_pointer_cast<Tag>(shared_from_this()));
}

std::shared_ptr<Box> Tag::pictureBox() const
{
    if (m_fields.read().m_keyBox)
        return m_fields.read().m_keyBox;
    return m_fields.read().m_boxes.isEmpty() ? nullptr : *m_fields.read().m_boxes.begin();
}

platform::Image Tag::placeholderImage() const
{
    if (!m_defaultImage.isNull())
        return platform::Image::fromQImage(m_defaultImage);
    return imageWithName(QStringLiteral("tag_empty"));
}

// A box whose face image cannot be read (its photo is gone and no fast thumbnail is left) does not leave
// the tag without a picture: the choice goes on to the default image and the empty-tag picture.
platform::Image Tag::image() const
{
    if (const auto box = pictureBox())
        if (const KXImage face = box->image())
            return face;
    return placeholderImage();
}

platform::Image Tag::flippedImage() const
{
    if (const auto box = pictureBox())
        if (const platform::Image face = box->flippedImage())
            return face;
    const platform::Image plain = image();
    return plain ? ::flippedImage(plain) : plain;
}

QSet<QString> Tag::validEmails() const
{
    QSet<QString> valid;
    for (const QString &address : m_fields.read().m_emails)
        if (!address.isEmpty() && Utilities::validEmail(address))
            valid.insert(address);
    return valid;
}

QStringList Tag::shareableEmails() const
{
    const QSet<QString> valid = validEmails();
    QStringList shareable;
    for (const QString &email : m_fields.read().m_emails)
        if (valid.contains(email) && !shareable.contains(email))
            shareable.append(email);
    return shareable;
}

int Tag::compareByObjectId(const Tag &other) const
{
    return compareValues(m_tagId, other.m_tagId);
}

int Tag::compareByName(const Tag &other) const
{
    return compareValues(m_fields.read().m_name, other.m_fields.read().m_name);
}

int Tag::compareByIconCount(const Tag &other) const
{
    return compareValues(unsigned(other.boxCount()), unsigned(boxCount()));
}

QVariant Tag::valueForKey(const QString &key) const
{
    if (key == BoxesKey)
        return m_fields.read().m_boxes.count();
    if (key == PhotosKey)
        return m_fields.read().m_photos.count();
    return Observable::valueForKey(key);
}

void Tag::breakRelations()
{
    m_fields.write().m_photos.removeAllObjects();
    m_fields.write().m_groups.clear();
}

// --- Archive ------------------------------------------------------------------------------------------------

void Tag::registerCodableClass()
{
    platform::CodableRegistry::registerClass(QStringLiteral("Tag"), [] { return std::make_shared<Tag>(Made {}); });
}

void Tag::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    m_fields.read().encodeWithCoder(coder);
}

void Tag::Fields::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    encodeNumberAsDouble(coder, m_tagId, QStringLiteral("TagId"));
    encodeStringCustom(coder, m_city, QStringLiteral("City"));
    encodeStringCustom(coder, m_country, QStringLiteral("Country"));
    encodeDateAsTimeInterval(coder, m_date, QStringLiteral("Date"));
    encodeStringCustom(coder, m_latitude, QStringLiteral("Latitude"));
    encodeStringCustom(coder, m_longitude, QStringLiteral("Longitude"));
    encodeDateAsTimeInterval(coder, m_modDate, QStringLiteral("ModDate"));
    encodeStringCustom(coder, m_name, QStringLiteral("Name"));
    encodeStringCustom(coder, m_note, QStringLiteral("Note"));
    encodeBoolCustom(coder, m_person, QStringLiteral("Person"));
    encodeStringCustom(coder, m_state, QStringLiteral("State"));
    encodeStringCustom(coder, m_street, QStringLiteral("Street"));
    encodeStringCustom(coder, m_zip, QStringLiteral("Zip"));
    encodeBoolCustom(coder, m_autoshare, QStringLiteral("AutoShare"));
    encodeBoolCustom(coder, m_addressBook, QStringLiteral("AddressBook"));
    encodeDateAsTimeInterval(coder, m_dateUploaded, QStringLiteral("UploadDate"));
    encodeCollection(coder, m_emails, QStringLiteral("Emails"));
    encodeCollection(coder, m_mobiles, QStringLiteral("Mobiles"));
    if (m_keyBox)
        encodeNumberAsDouble(coder, m_keyBox->objectId(), QStringLiteral("KeyBoxId"));
    encodeCountedSetAsObjectIds(coder, m_photos, QStringLiteral("Photos"));
    encodeCollection(coder, objectIdsOf(m_boxes), QStringLiteral("BoxIds"));
    encodeCollection(coder, objectIdsOf(m_groups), QStringLiteral("GroupIds"));
}

void Tag::initWithCoder(platform::KeyedUnarchiver &coder)
{
    storeTagId(decodeRecordIdentifierForKey(coder, QStringLiteral("TagId")));
    if (ObjectManager::sharedManager().archiveVersion() >= ARCHIVE_VERSION_2) {
        m_fields.write().m_date = decodeDateAsTimeIntervalForKey(coder, QStringLiteral("Date"));
        m_fields.write().m_modDate = decodeDateAsTimeIntervalForKey(coder, QStringLiteral("ModDate"));
        m_fields.write().m_dateUploaded = decodeDateAsTimeIntervalForKey(coder, QStringLiteral("UploadDate"));
        m_archived = std::make_unique<ArchivedRelations>();
        m_archived->keyBoxId = decodeRecordReferenceForKey(coder, QStringLiteral("KeyBoxId"));
        m_archived->photos
            = countedIdentifiersFromArchive(decodeArrayForKey(coder, objectIdsKey(QStringLiteral("Photos"))),
                                            decodeArrayForKey(coder, objectCountsKey(QStringLiteral("Photos"))));
        m_archived->boxIds = identifiersFromArchive(decodeMutableArrayForKey(coder, QStringLiteral("BoxIds")));
        m_archived->groupIds = identifiersFromArchive(decodeArrayForKey(coder, QStringLiteral("GroupIds")));
    } else {
        m_fields.write().m_date = decodeOldLayoutDateForKey(coder, QStringLiteral("Date"));
        m_fields.write().m_modDate = decodeOldLayoutDateForKey(coder, QStringLiteral("ModDate"));
        m_fields.write().m_dateUploaded = decodeOldLayoutDateForKey(coder, QStringLiteral("UploadDate"));
        m_fields.write().m_keyBox = coder.decodeObjectOfClass<Box>(QStringLiteral("KeyBox"));
        m_fields.write().m_photos
            = platform::KeyedUnarchiver::toCountedSet<std::shared_ptr<Photo>, RecordHash, RecordEqual>(
                coder.decodeCountedSet(QStringLiteral("Photos")));
        m_fields.write().m_boxes = BoxList::fromRange(coder.decodeArrayOfObjects<Box>(QStringLiteral("Boxes")));
        m_fields.write().m_groups = coder.decodeArrayOfObjects<Group>(QStringLiteral("Groups"));
    }
    m_fields.write().m_city = coder.decodeString(QStringLiteral("City"));
    m_fields.write().m_country = coder.decodeString(QStringLiteral("Country"));
    m_fields.write().m_latitude = coder.decodeString(QStringLiteral("Latitude"));
    m_fields.write().m_longitude = coder.decodeString(QStringLiteral("Longitude"));
    m_fields.write().m_name = coder.decodeString(QStringLiteral("Name"));
    m_fields.write().m_note = coder.decodeString(QStringLiteral("Note"));
    m_fields.write().m_state = coder.decodeString(QStringLiteral("State"));
    m_fields.write().m_street = coder.decodeString(QStringLiteral("Street"));
    m_fields.write().m_zip = coder.decodeString(QStringLiteral("Zip"));
    m_fields.write().m_person = coder.decodeBool(QStringLiteral("Person"));
    m_fields.write().m_autoshare = coder.decodeBool(QStringLiteral("AutoShare"));
    m_fields.write().m_addressBook = coder.decodeBool(QStringLiteral("AddressBook"));
    m_fields.write().m_emails = coder.decodeArrayOfStrings(QStringLiteral("Emails"));
    m_fields.write().m_mobiles = coder.decodeArrayOfStrings(QStringLiteral("Mobiles"));
}

// The key box is set without stamping: loading the library is no modification, and the stamp would restart
// the tag's auto-share embargo at every launch.
void Tag::rebuildObjectReferences()
{
    const std::unique_ptr<ArchivedRelations> archived = std::move(m_archived);
    if (!archived)
        return;
    Fields &fields = m_fields.write();
    populateCountedSetOfClass<Photo>(fields.m_photos, archived->photos);
    const QList<std::shared_ptr<Box>> boxes = recordsOfClassForIdentifiers<Box>(archived->boxIds);
    fields.m_boxes.reserve(fields.m_boxes.count() + boxes.size());
    for (const auto &box : boxes)
        fields.m_boxes.addObject(box);
    fields.m_groups += recordsOfClassForIdentifiers<Group>(archived->groupIds);
    if (archived->keyBoxId != -1)
        if (const RecordLookup *lookup = RecordLookup::shared())
            fields.m_keyBox = std::dynamic_pointer_cast<Box>(lookup->objectForId(archived->keyBoxId));
}

void Tag::storeTagId(double tagId)
{
    m_tagId = tagId;
    m_fields.write().m_tagId = tagId;
}

void Tag::setTagId(double tagId)
{
    storeTagId(tagId);
    // The search finds a tag's photos by its identifier.
    PhotoSearchIndex::tagsChanged();
}
