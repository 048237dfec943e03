/*
 * Reads a person out of a reply's XML and moves it to and from the keyed archive. The names come
 * from the element's own attributes, the addresses from nested elements. Archiving runs the base
 * class first and then the person's own keys, and decoding has to use the same key texts as
 * encoding.
 */
#include "VRKMetaPerson.h"

#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "XmlElement.h"

std::shared_ptr<VRKMetaPerson> VRKMetaPerson::initWithXML(const XmlElement &element)
{
    auto record = std::make_shared<VRKMetaPerson>();
    Q_ASSERT_X(element.hasName(QStringLiteral("person")), "VRKMetaPerson", "element is named person");
    // Returning false hands the attribute back to the base class, which files it under the unknown
    // data instead of dropping it.
    record->readAttributes(element, [&](const QString &name, const QString &value) {
        if (isNamed(name, "first_name"))
            record->m_firstName = value;
        else if (isNamed(name, "last_name"))
            record->m_lastName = value;
        else
            return false;
        return true;
    });
    for (const auto &child : element.children())
        if (child->hasName(QStringLiteral("emails")))
            record->emailsFromXML(*child);
    return record;
}

// Appends without clearing, so a second "emails" element adds to the addresses already read, and
// repeated addresses stay in the list.
void VRKMetaPerson::emailsFromXML(const XmlElement &element)
{
    for (const auto &child : element.children())
        if (child->hasName(QStringLiteral("email")))
            m_emails.append(child->attribute(QStringLiteral("email")));
}

QString VRKMetaPerson::description() const
{
    return descriptionOf(QStringLiteral("VRKMetaPerson"), vrkId(),
                         {{QStringLiteral("firstName"), m_firstName},
                          {QStringLiteral("lastName"), m_lastName},
                          {QStringLiteral("emails"), m_emails}});
}

void VRKMetaPerson::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    VRKObject::encodeWithCoder(coder);
    coder.encodeString(m_firstName, QStringLiteral("FirstName"));
    coder.encodeString(m_lastName, QStringLiteral("LastName"));
    // An empty list leaves no "Emails" key in the archive at all.
    if (!m_emails.isEmpty())
        coder.encodeArray(m_emails, QStringLiteral("Emails"));
}

void VRKMetaPerson::initWithCoder(platform::KeyedUnarchiver &coder)
{
    VRKObject::initWithCoder(coder);
    m_firstName = coder.decodeString(QStringLiteral("FirstName"));
    m_lastName = coder.decodeString(QStringLiteral("LastName"));
    m_emails = coder.decodeArrayOfStrings(QStringLiteral("Emails"));
}
