/*
 * Mirrors a face box that serves as the icon of a tag, and builds the command that uploads its
 * face image. The command names the tag and the box by the web identifiers of their own mirror
 * records, which it gets from the lookup table. Once the icon has an identifier, it registers in
 * that table and no further upload command is made. Of the fields declared here, a reply fills
 * only the size, url and creation texts; the tag and box come from initWithBoxAndTag, the setters
 * or the archive.
 */
#include "VRKIcon.h"

#include "Box.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "Tag.h"
#include "VRKBox.h"
#include "VRKLookupTable.h"
#include "VRKRequest.h"
#include "VRKTag.h"
#include "VRKUser.h"
#include "WebMirrorContext.h"
#include "XmlElement.h"

VRKIcon::VRKIcon()
    : m_owner(WebMirrorContext::currentUser())
{ }

std::shared_ptr<VRKIcon> VRKIcon::initWithBoxAndTag(const std::shared_ptr<Box> &box, const std::shared_ptr<Tag> &tag)
{
    auto record = std::make_shared<VRKIcon>();
    record->m_box = box;
    // Fixed at creation: a later change of the box's path does not reach m_path.
    record->m_path = box ? box->imagePath() : QString();
    record->m_tag = tag;
    return record;
}

std::shared_ptr<VRKIcon> VRKIcon::initWithXML(const XmlElement &element)
{
    auto record = std::make_shared<VRKIcon>();
    Q_ASSERT_X(element.hasName(QStringLiteral("icon")), "VRKIcon", "element is named icon");
    record->readAttributes(element, [&](const QString &name, const QString &value) {
        if (isNamed(name, "width"))
            record->m_width = value;
        else if (isNamed(name, "height"))
            record->m_height = value;
        else if (isNamed(name, "url"))
            record->m_url = value;
        else if (isNamed(name, "created"))
            record->m_created = value;
        else
            return false;
        return true;
    });
    return record;
}

void VRKIcon::setVrkId(const QString &vrkId)
{
    // Stored first, because the table passes over a record that has no identifier yet.
    VRKObject::setVrkId(vrkId);
    if (const auto table = WebMirrorContext::lookupTable())
        table->setVrkIdForVRKIcon(vrkId, std::static_pointer_cast<VRKIcon>(shared_from_this()));
}

std::shared_ptr<VRKRequest> VRKIcon::addIconForTagRequest()
{
    if (hasVrkId())
        return nullptr;
    // The owner can be null after setOwner or decoding; the current user then steps in and stays
    // the owner for later calls.
    if (!m_owner)
        m_owner = WebMirrorContext::currentUser();
    auto request = newCommand(QStringLiteral("tag.add_icon"), m_owner);
    const auto table = WebMirrorContext::lookupTable();
    if (table && m_tag) {
        // Finds the tag's mirror or makes one, so the result is not null; a mirror without an
        // identifier leaves tag_id out of the command.
        const auto tagMirror = table->vrkObjectForTag(m_tag);
        if (tagMirror->hasVrkId())
            request->setPostValue(tagMirror->vrkId(), QStringLiteral("tag_id"));
    }
    if (table && m_box)
        request->setPostValue(table->vrkObjectForBox(m_box)->vrkId(), QStringLiteral("bounding_box_id"));
    request->setPostValue(QStringLiteral("xml-short"), QStringLiteral("response_type"));
    // The face image at the box's current path, not the one recorded when the icon was made.
    if (!m_box || !request->uploadFile(m_box->imagePath(), QStringLiteral("Filedata")))
        return nullptr;
    // Comes last, since values posted after signing are not covered by the signature.
    return signRequest(request);
}

QString VRKIcon::description() const
{
    return descriptionOf(QStringLiteral("VRKIcon"), vrkId(),
                         {{QStringLiteral("path"), m_path},
                          {QStringLiteral("width"), m_width},
                          {QStringLiteral("height"), m_height},
                          {QStringLiteral("url"), m_url},
                          {QStringLiteral("created"), m_created}});
}

void VRKIcon::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    VRKObject::encodeWithCoder(coder);
    encodeLibraryRecord(coder, m_tag, QStringLiteral("TagId"));
    encodeLibraryRecord(coder, m_box, QStringLiteral("BoxId"));
    coder.encodeObject(m_owner, QStringLiteral("Owner"));
    coder.encodeString(m_path, QStringLiteral("Path"));
    coder.encodeString(m_width, QStringLiteral("Width"));
    coder.encodeString(m_height, QStringLiteral("Height"));
    coder.encodeString(m_url, QStringLiteral("Url"));
    coder.encodeString(m_created, QStringLiteral("Created"));
}

void VRKIcon::initWithCoder(platform::KeyedUnarchiver &coder)
{
    VRKObject::initWithCoder(coder);
    m_tag = decodeLibraryRecord<Tag>(coder, QStringLiteral("TagId"), QStringLiteral("Tag"));
    m_box = decodeLibraryRecord<Box>(coder, QStringLiteral("BoxId"), QStringLiteral("Box"));
    // Replaces the current user that the constructor put in, so the icon keeps the owner it was
    // archived with.
    m_owner = coder.decodeObjectOfClass<VRKUser>(QStringLiteral("Owner"));
    m_path = coder.decodeString(QStringLiteral("Path"));
    m_width = coder.decodeString(QStringLiteral("Width"));
    m_height = coder.decodeString(QStringLiteral("Height"));
    m_url = coder.decodeString(QStringLiteral("Url"));
    m_created = coder.decodeString(QStringLiteral("Created"));
}
