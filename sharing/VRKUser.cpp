/*
 * Reads an account from a reply element and moves it in and out of archives without writing its
 * user key there. Encoding hands the key to the user key store, and decoding fetches it back by
 * the account's identifier, so both depend on that identifier being known.
 */
#include "VRKUser.h"

#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "UserKeyStore.h"
#include "XmlElement.h"

std::shared_ptr<VRKUser> VRKUser::initWithXML(const XmlElement &element)
{
    Q_ASSERT_X(element.hasName(QStringLiteral("api_user")), "VRKUser", "element is named api_user");
    const auto user = element.firstChildNamed(QStringLiteral("user"));
    // isEmpty() catches an absent attribute as well as an empty one. A missing e-mail address does
    // not make the record fail.
    if (!user || user->attribute(QStringLiteral("id")).isEmpty() || element.attribute(QStringLiteral("key")).isEmpty())
        return nullptr;
    auto record = std::make_shared<VRKUser>();
    record->setVrkId(user->attribute(QStringLiteral("id")));
    record->m_userKey = element.attribute(QStringLiteral("key"));
    record->m_email = user->attribute(QStringLiteral("email"));
    return record;
}

QString VRKUser::description() const
{
    // The user key is a credential: descriptions never show it.
    return descriptionOf(QStringLiteral("VRKUser"), vrkId(),
                         {{QStringLiteral("email"), m_email}, {QStringLiteral("ticket"), m_ticket}});
}

void VRKUser::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    VRKObject::encodeWithCoder(coder);
    coder.encodeString(m_email, QStringLiteral("Email"));
    // The store files keys by identifier, so a key without one is not stored. Encoding therefore
    // changes the store although the method is const.
    if (!m_userKey.isEmpty() && hasVrkId())
        UserKeyStore::current().setKeyForUser(vrkId(), m_userKey);
    coder.encodeString(m_ticket, QStringLiteral("Ticket"));
}

void VRKUser::initWithCoder(platform::KeyedUnarchiver &coder)
{
    // The base class must be decoded first, because hasVrkId() and vrkId() below rely on the
    // identifier it restores.
    VRKObject::initWithCoder(coder);
    m_email = coder.decodeString(QStringLiteral("Email"));
    m_ticket = coder.decodeString(QStringLiteral("Ticket"));
    // Archives of earlier versions held the key in the clear: it moves into the store.
    const QString archivedKey = coder.decodeString(QStringLiteral("UserKey"));
    if (!archivedKey.isEmpty() && hasVrkId())
        UserKeyStore::current().setKeyForUser(vrkId(), archivedKey);
    // This must follow the storing above, so that a key found in the archive is read back from the
    // store. Without an identifier the archived key, possibly empty, is used directly.
    m_userKey = hasVrkId() ? UserKeyStore::current().keyForUser(vrkId()) : archivedKey;
}
