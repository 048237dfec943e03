#pragma once

#include "VRKObject.h"

// The account on the web service: its identifier, e-mail address and user key. The key authorises every
// command; archives leave it out and the user key store keeps it instead.
class VRKUser : public VRKObject
{
public:
    VRKUser() = default;
    // Reads an "api_user" element: the key from it, identifier and address from its first "user" child.
    // Null when there is no "user" child, or it names no identifier, or the key is missing.
    static std::shared_ptr<VRKUser> initWithXML(const XmlElement &element);

    QString email() const { return m_email; }
    void setEmail(const QString &email) { m_email = email; }
    QString userKey() const { return m_userKey; }
    void setUserKey(const QString &key) { m_userKey = key; }
    QString ticket() const { return m_ticket; }
    void setTicket(const QString &ticket) { m_ticket = ticket; }

    QString description() const override;
    QString className() const override { return QStringLiteral("VRKUser"); }
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    void initWithCoder(platform::KeyedUnarchiver &coder) override;

private:
    QString m_email;
    QString m_userKey;
    QString m_ticket;
};
