/*
 * Keeps the web service's data about one library tag and builds the commands that act on it. A
 * record starts from a library tag, a reply element or an archive, and its owner is the account
 * handed to each command. The request methods share one path: newCommand opens the request,
 * newTagCommand adds the tag's identifier, and finishCommand closes it once the fields are set. A
 * record must already be held by a shared pointer when setVrkId runs, because that call may
 * register it in the lookup table.
 */
#include "VRKTag.h"

#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "Tag.h"
#include "VRKLookupTable.h"
#include "VRKMetaPerson.h"
#include "VRKRequest.h"
#include "VRKUser.h"
#include "WebMirrorContext.h"
#include "XmlElement.h"

VRKTag::VRKTag()
    : m_owner(WebMirrorContext::currentUser())
{ }

std::shared_ptr<VRKTag> VRKTag::initWithTag(const std::shared_ptr<Tag> &tag)
{
    auto record = std::make_shared<VRKTag>();
    record->m_tag = tag;
    return record;
}

std::shared_ptr<VRKTag> VRKTag::initWithXML(const XmlElement &element)
{
    auto record = std::make_shared<VRKTag>();
    Q_ASSERT_X(element.hasName(QStringLiteral("tag")), "VRKTag", "element is named tag");
    // The callback answers whether it took the attribute; false leaves the name to readAttributes.
    record->readAttributes(element, [&](const QString &name, const QString &value) {
        if (isNamed(name, "modified"))
            record->m_modified = value;
        else if (isNamed(name, "created"))
            record->m_created = value;
        else
            return false;
        return true;
    });
    TextSet places, icons, media;
    // Counts every child, known or not, so an unknown one is kept with its place among all its
    // siblings: after a place and a person it gets position 2.
    int position = 0;
    for (const auto &child : element.children()) {
        if (child->hasName(QStringLiteral("place"))) {
            places.addObject(child->attribute(QStringLiteral("id")));
        } else if (child->hasName(QStringLiteral("person"))) {
            record->m_person = VRKMetaPerson::initWithXML(*child);
        } else if (child->hasName(QStringLiteral("bounding_box"))) {
            // The box itself is not kept, only the identifiers of its children.
            for (const auto &icon : child->children())
                icons.addObject(icon->attribute(QStringLiteral("id")));
        } else if (child->hasName(QStringLiteral("media"))) {
            media.addObject(child->attribute(QStringLiteral("id")));
        } else {
            record->keepUnknownChild(*child, position);
        }
        ++position;
    }
    // The sets are assigned even when empty, which tells a tag read from a reply apart from one
    // made by initWithTag, whose sets stay unset.
    record->m_placeIds = places;
    record->m_iconIds = icons;
    record->m_mediaIds = media;
    return record;
}

void VRKTag::setVrkId(const QString &vrkId)
{
    VRKObject::setVrkId(vrkId);
    // Without a table the identifier is still stored by the base class, but the record is not
    // registered.
    if (const auto table = WebMirrorContext::lookupTable())
        table->setVrkIdForVRKTag(vrkId, std::static_pointer_cast<VRKTag>(shared_from_this()));
}

// Takes over the other tag's data, null and unset values included, but not m_tag, so this record
// stays linked to its own library tag. A source of another class passes on only what the base
// class copies.
void VRKTag::copyDataFrom(const VRKObject &other)
{
    VRKObject::copyDataFrom(other);
    if (const auto *tag = dynamic_cast<const VRKTag *>(&other)) {
        m_owner = tag->m_owner;
        m_person = tag->m_person;
        m_placeIds = tag->m_placeIds;
        m_iconIds = tag->m_iconIds;
        m_mediaIds = tag->m_mediaIds;
        m_created = tag->m_created;
        m_modified = tag->m_modified;
    }
}

// The request comes back unfinished so that callers can add their fields. All of them must be in
// place before finishCommand, since the signature is computed over the form fields.
std::shared_ptr<VRKRequest> VRKTag::newTagCommand(const QString &command)
{
    auto request = newCommand(command, m_owner);
    request->setPostValue(vrkId(), QStringLiteral("tag_id"));
    return request;
}

std::shared_ptr<VRKRequest> VRKTag::createTagRequest()
{
    // The tag is made anew for the account signed in now.
    if (const auto user = WebMirrorContext::currentUser())
        m_owner = user;
    // Unlike the commands built by newTagCommand, this one adds no tag_id. The owner chosen above
    // stays on the record, so later commands use it too; with nobody signed in, the earlier owner
    // is kept.
    return finishCommand(newCommand(QStringLiteral("tag.create"), m_owner));
}

std::shared_ptr<VRKRequest> VRKTag::getInfoRequest()
{
    return finishCommand(newTagCommand(QStringLiteral("tag.get_info")));
}

std::shared_ptr<VRKRequest> VRKTag::addPersonToTagRequest()
{
    if (m_person)
        return nullptr;
    auto request = newTagCommand(QStringLiteral("tag.add_person"));
    const QString name = m_tag ? m_tag->name() : QString();
    if (!name.isEmpty()) {
        // The last word goes into last_name and the rest into first_name: "One Two Three" sends
        // "One Two" and "Three", while "One" sends first_name alone.
        QStringList words = name.split(u' ');
        if (words.size() < 2) {
            request->setPostValue(name, QStringLiteral("first_name"));
        } else {
            const QString last = words.takeLast();
            request->setPostValue(words.join(u' '), QStringLiteral("first_name"));
            request->setPostValue(last, QStringLiteral("last_name"));
        }
    }
    // Only the first address is sent. Name and address are both optional: with neither, the
    // command still goes out with its tag_id.
    if (m_tag && !m_tag->emails().isEmpty())
        request->setPostValue(m_tag->emails().first(), QStringLiteral("email"));
    return finishCommand(request);
}

std::shared_ptr<VRKRequest> VRKTag::addPlaceToTagRequest()
{
    if (!m_tag)
        return nullptr;
    const QList<QPair<QString, QString>> place = {
        {QStringLiteral("longitude"), m_tag->longitude()}, {QStringLiteral("latitude"), m_tag->latitude()},
        {QStringLiteral("street"), m_tag->street()},       {QStringLiteral("city"), m_tag->city()},
        {QStringLiteral("state"), m_tag->state()},         {QStringLiteral("zipcode"), m_tag->zip()},
        {QStringLiteral("country"), m_tag->country()},
    };
    // One filled field is enough: with only city and country set, the request carries those two
    // beside tag_id, and the five empty fields are left out.
    if (std::all_of(place.cbegin(), place.cend(), [](const auto &field) { return field.second.isEmpty(); }))
        return nullptr;
    auto request = newTagCommand(QStringLiteral("tag.add_place"));
    for (const auto &field : place)
        if (!field.second.isEmpty())
            request->setPostValue(field.second, field.first);
    return finishCommand(request);
}

QString VRKTag::description() const
{
    // An unset set gives an invalid QVariant instead of an empty list, so "not known" and "none"
    // stay distinct.
    auto list = [](const std::optional<TextSet> &set) { return set ? QVariant(set->allObjects()) : QVariant(); };
    return descriptionOf(QStringLiteral("VRKTag"), vrkId(),
                         {{QStringLiteral("placeIds"), list(m_placeIds)},
                          {QStringLiteral("iconIds"), list(m_iconIds)},
                          {QStringLiteral("mediaIds"), list(m_mediaIds)},
                          {QStringLiteral("created"), m_created},
                          {QStringLiteral("modified"), m_modified}});
}

// The keys must match those in initWithCoder; renaming one on a single side would lose its value
// on reading.
void VRKTag::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    VRKObject::encodeWithCoder(coder);
    encodeLibraryRecord(coder, m_tag, QStringLiteral("TagId"));
    coder.encodeObject(m_owner, QStringLiteral("Owner"));
    coder.encodeObject(m_person, QStringLiteral("Person"));
    encodeTextSet(coder, m_placeIds, QStringLiteral("PlaceIds"));
    encodeTextSet(coder, m_iconIds, QStringLiteral("IconIds"));
    encodeTextSet(coder, m_mediaIds, QStringLiteral("MediaIds"));
    coder.encodeString(m_created, QStringLiteral("Created"));
    coder.encodeString(m_modified, QStringLiteral("Modified"));
}

void VRKTag::initWithCoder(platform::KeyedUnarchiver &coder)
{
    VRKObject::initWithCoder(coder);
    m_tag = decodeLibraryRecord<Tag>(coder, QStringLiteral("TagId"), QStringLiteral("Tag"));
    // Replaces the owner that the constructor took from the current user, even when the archive
    // holds none.
    m_owner = coder.decodeObjectOfClass<VRKUser>(QStringLiteral("Owner"));
    m_person = coder.decodeObjectOfClass<VRKMetaPerson>(QStringLiteral("Person"));
    m_placeIds = decodeTextSet(coder, QStringLiteral("PlaceIds"));
    m_iconIds = decodeTextSet(coder, QStringLiteral("IconIds"));
    m_mediaIds = decodeTextSet(coder, QStringLiteral("MediaIds"));
    m_created = coder.decodeString(QStringLiteral("Created"));
    m_modified = coder.decodeString(QStringLiteral("Modified"));
}
