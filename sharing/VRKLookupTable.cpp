/*
 * Maps library objects to their web mirror records, and web identifiers back to those records, in
 * one text-keyed map. The vrkObjectFor methods find a mirror under its KX key or make and store it
 * on first use. When a record receives a web identifier, its setVrkId calls the matching setter
 * here, and setVrkKeyForVRKObject files the same record under a VRK key as well. The archive holds
 * the whole map, so registerCodableClasses has to run before one is read.
 */
#include "VRKLookupTable.h"

#include "Box.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "LibraryFolders.h"
#include "Photo.h"
#include "Tag.h"
#include "VRKBox.h"
#include "VRKIcon.h"
#include "VRKMedia.h"
#include "VRKMetaPerson.h"
#include "VRKTag.h"
#include "VRKUser.h"

void VRKLookupTable::registerCodableClasses()
{
    platform::registerCodableClass<VRKLookupTable>(QStringLiteral("VRKLookupTable"));
    platform::registerCodableClass<VRKObject>(QStringLiteral("VRKObject"));
    platform::registerCodableClass<VRKMedia>(QStringLiteral("VRKMedia"));
    platform::registerCodableClass<VRKTag>(QStringLiteral("VRKTag"));
    platform::registerCodableClass<VRKMetaPerson>(QStringLiteral("VRKMetaPerson"));
    platform::registerCodableClass<VRKBox>(QStringLiteral("VRKBox"));
    platform::registerCodableClass<VRKIcon>(QStringLiteral("VRKIcon"));
    platform::registerCodableClass<VRKUser>(QStringLiteral("VRKUser"));
}

QString VRKLookupTable::keyForKXId(const QString &identifier)
{
    // No kind is part of this key, so photos, tags and boxes must not share an identifier:
    // findOrCreate would replace the entry of one with that of the other.
    return QStringLiteral("KX_%1").arg(identifier);
}

QString VRKLookupTable::keyForKXIdWithSecondaryId(const QString &first, const QString &second)
{
    // Both places are filled in one pass, so a %2 inside the first text stays as it is. The texts
    // 12 and 34 give KX_12_34.
    return QStringLiteral("KX_%1_%2").arg(first, second);
}

QString VRKLookupTable::keyForVRKTypeWithId(const QString &kind, const QString &vrkId)
{
    // The kind keeps equal web identifiers apart: 7 gives VRK_media_7 for a media and VRK_tag_7
    // for a tag.
    return QStringLiteral("VRK_%1_%2").arg(kind, vrkId);
}

QString VRKLookupTable::identifierText(double identifier)
{
    return LibraryFolders::identifierText(identifier);
}

template<class T, class Make> std::shared_ptr<T> VRKLookupTable::findOrCreate(const QString &key, Make make)
{
    // The cast is null for a missing entry and for one of another class; both lead to a new record
    // under the key.
    if (auto existing = std::dynamic_pointer_cast<T>(m_lookupTable.value(key)))
        return existing;
    std::shared_ptr<T> record = make();
    Q_ASSERT_X(record, "VRKLookupTable", "record was made");
    m_lookupTable.insert(key, record);
    return record;
}

std::shared_ptr<VRKMedia> VRKLookupTable::vrkObjectForPhoto(const std::shared_ptr<Photo> &photo)
{
    return findOrCreate<VRKMedia>(keyForKXId(identifierText(photo->objectId())),
                                  [&] { return VRKMedia::initWithPhoto(photo); });
}

std::shared_ptr<VRKTag> VRKLookupTable::vrkObjectForTag(const std::shared_ptr<Tag> &tag)
{
    return findOrCreate<VRKTag>(keyForKXId(identifierText(tag->objectId())), [&] { return VRKTag::initWithTag(tag); });
}

std::shared_ptr<VRKBox> VRKLookupTable::vrkObjectForBox(const std::shared_ptr<Box> &box)
{
    return findOrCreate<VRKBox>(keyForKXId(identifierText(box->objectId())), [&] { return VRKBox::initWithBox(box); });
}

std::shared_ptr<VRKIcon> VRKLookupTable::vrkObjectForBoxAndTag(const std::shared_ptr<Box> &box,
                                                               const std::shared_ptr<Tag> &tag)
{
    const QString tagText = tag ? identifierText(tag->objectId()) : QStringLiteral("(null)");
    return findOrCreate<VRKIcon>(keyForKXIdWithSecondaryId(identifierText(box->objectId()), tagText),
                                 [&] { return VRKIcon::initWithBoxAndTag(box, tag); });
}

std::shared_ptr<VRKMedia> VRKLookupTable::vrkMediaForVRKId(const QString &vrkId) const
{
    // Unlike the vrkObjectFor methods, this makes nothing: an unknown identifier gives null.
    return std::dynamic_pointer_cast<VRKMedia>(
        m_lookupTable.value(keyForVRKTypeWithId(QStringLiteral("media"), vrkId)));
}

void VRKLookupTable::setVrkIdForVRKMedia(const QString &vrkId, const std::shared_ptr<VRKMedia> &record)
{
    setVrkKeyForVRKObject(keyForVRKTypeWithId(QStringLiteral("media"), vrkId), record);
}

void VRKLookupTable::setVrkIdForVRKTag(const QString &vrkId, const std::shared_ptr<VRKTag> &record)
{
    setVrkKeyForVRKObject(keyForVRKTypeWithId(QStringLiteral("tag"), vrkId), record);
}

void VRKLookupTable::setVrkIdForVRKBox(const QString &vrkId, const std::shared_ptr<VRKBox> &record)
{
    setVrkKeyForVRKObject(keyForVRKTypeWithId(QStringLiteral("box"), vrkId), record);
}

void VRKLookupTable::setVrkIdForVRKIcon(const QString &vrkId, const std::shared_ptr<VRKIcon> &record)
{
    setVrkKeyForVRKObject(keyForVRKTypeWithId(QStringLiteral("icon"), vrkId), record);
}

void VRKLookupTable::setVrkKeyForVRKObject(const QString &key, const std::shared_ptr<VRKObject> &record)
{
    // A cleared identifier names nothing that a look-up could find.
    if (!record || !record->hasVrkId())
        return;
    const std::shared_ptr<VRKObject> existing = m_lookupTable.value(key);
    if (!existing) {
        m_lookupTable.insert(key, record);
        return;
    }
    // The record that already holds the key keeps it as long as it has an identifier.
    if (existing == record || existing->hasVrkId())
        return;
    // The holder has no identifier any more, so it gets this one. Its own setVrkId leads here
    // again with the same key, where existing == record ends the round.
    existing->setVrkId(record->vrkId());
}

void VRKLookupTable::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    QVariantMap map;
    // A record filed under both a KX and a VRK key goes into the map twice.
    for (auto it = m_lookupTable.cbegin(); it != m_lookupTable.cend(); ++it)
        map.insert(it.key(), platform::objectVariant(it.value()));
    coder.encodeObject(map, QStringLiteral("LookupTable"));
}

void VRKLookupTable::initWithCoder(platform::KeyedUnarchiver &coder)
{
    m_lookupTable.clear();
    const QVariantMap map = coder.decodeDictionary(QStringLiteral("LookupTable"));
    // Entries that do not hold a VRKObject are dropped.
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (auto record = platform::objectFromVariant<VRKObject>(it.value()))
            m_lookupTable.insert(it.key(), record);
}
