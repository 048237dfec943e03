#pragma once

#include "VRKObject.h"

#include <QStringList>

// The person the web service attached to a person tag: names and e-mail addresses. Only read from replies
// and archived with its tag.
class VRKMetaPerson : public VRKObject
{
public:
    VRKMetaPerson() = default;
    static std::shared_ptr<VRKMetaPerson> initWithXML(const XmlElement &element);

    QString firstName() const { return m_firstName; }
    void setFirstName(const QString &name) { m_firstName = name; }
    QString lastName() const { return m_lastName; }
    void setLastName(const QString &name) { m_lastName = name; }
    const QStringList &emails() const { return m_emails; }
    void setEmails(const QStringList &emails) { m_emails = emails; }
    // Each "email" child adds its own "email" attribute, in order.
    void emailsFromXML(const XmlElement &element);

    QString description() const override;
    QString className() const override { return QStringLiteral("VRKMetaPerson"); }
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    void initWithCoder(platform::KeyedUnarchiver &coder) override;

private:
    QString m_firstName;
    QString m_lastName;
    QStringList m_emails;
};
