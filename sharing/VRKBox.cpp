/*
 * Keeps the web side of one face box: made from a library box or read from a bounding_box element,
 * with the rectangle held as texts that are not parsed here. A record read from a reply also
 * points to the media that the element names, if the lookup table already knows that media.
 * Setting the web identifier registers the record in the same table, which needs the record to be
 * owned by a shared_ptr. The two archive methods use the same keys and leave the media out.
 */
#include "VRKBox.h"

#include "Box.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "VRKLookupTable.h"
#include "VRKMedia.h"
#include "VRKUser.h"
#include "WebMirrorContext.h"
#include "XmlElement.h"

std::shared_ptr<VRKBox> VRKBox::initWithBox(const std::shared_ptr<Box> &box)
{
    auto record = std::make_shared<VRKBox>();
    record->m_box = box;
    record->m_owner = WebMirrorContext::currentUser();
    return record;
}

std::shared_ptr<VRKBox> VRKBox::initWithXML(const XmlElement &element)
{
    auto record = std::make_shared<VRKBox>();
    Q_ASSERT_X(element.hasName(QStringLiteral("bounding_box")), "VRKBox", "element is named bounding_box");
    record->readAttributes(element, [&](const QString &name, const QString &value) {
        if (isNamed(name, "x"))
            record->m_x = value;
        else if (isNamed(name, "y"))
            record->m_y = value;
        else if (isNamed(name, "width"))
            record->m_width = value;
        else if (isNamed(name, "height"))
            record->m_height = value;
        else
            return false;
        // True marks the attribute as taken by this class; the false above leaves it to
        // readAttributes.
        return true;
    });
    for (const auto &child : element.children())
        if (child->hasName(QStringLiteral("media")))
            record->processMediaIdFromXML(*child);
    return record;
}

void VRKBox::processMediaIdFromXML(const XmlElement &element)
{
    for (const auto &attribute : element.attributes()) {
        // The first media found stays, so later id attributes and later media children change
        // nothing.
        if (m_media || attribute.first != QLatin1String("id"))
            continue;
        // This only looks up: an identifier that is not yet registered leaves m_media null.
        if (const auto table = WebMirrorContext::lookupTable())
            m_media = table->vrkMediaForVRKId(attribute.second);
    }
}

void VRKBox::setVrkId(const QString &vrkId)
{
    // The base stores the identifier first, as the table ignores a record whose hasVrkId() is
    // still false.
    VRKObject::setVrkId(vrkId);
    if (const auto table = WebMirrorContext::lookupTable())
        table->setVrkIdForVRKBox(vrkId, std::static_pointer_cast<VRKBox>(shared_from_this()));
}

void VRKBox::copyDataFrom(const VRKObject &other)
{
    VRKObject::copyDataFrom(other);
    // Beyond the base data only the rectangle is taken over; this record keeps its library box,
    // owner and media.
    if (const auto *box = dynamic_cast<const VRKBox *>(&other)) {
        m_x = box->m_x;
        m_y = box->m_y;
        m_width = box->m_width;
        m_height = box->m_height;
    }
}

QString VRKBox::description() const
{
    return descriptionOf(QStringLiteral("VRKBox"), vrkId(),
                         {{QStringLiteral("x"), m_x},
                          {QStringLiteral("y"), m_y},
                          {QStringLiteral("width"), m_width},
                          {QStringLiteral("height"), m_height}});
}

void VRKBox::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    VRKObject::encodeWithCoder(coder);
    encodeLibraryRecord(coder, m_box, QStringLiteral("BoxId"));
    coder.encodeObject(m_owner, QStringLiteral("Owner"));
    coder.encodeString(m_x, QStringLiteral("X"));
    coder.encodeString(m_y, QStringLiteral("Y"));
    coder.encodeString(m_width, QStringLiteral("Width"));
    coder.encodeString(m_height, QStringLiteral("Height"));
}

void VRKBox::initWithCoder(platform::KeyedUnarchiver &coder)
{
    VRKObject::initWithCoder(coder);
    m_box = decodeLibraryRecord<Box>(coder, QStringLiteral("BoxId"), QStringLiteral("Box"));
    m_owner = coder.decodeObjectOfClass<VRKUser>(QStringLiteral("Owner"));
    m_x = coder.decodeString(QStringLiteral("X"));
    m_y = coder.decodeString(QStringLiteral("Y"));
    m_width = coder.decodeString(QStringLiteral("Width"));
    m_height = coder.decodeString(QStringLiteral("Height"));
}
