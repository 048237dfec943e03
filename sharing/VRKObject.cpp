/*
 * Holds what the mirror records share: identity and sync date, attribute parsing, archiving, and
 * the two ends of a signed command. A command starts in newCommand, receives its own fields from
 * the caller and ends in finishCommand, which signs last because the signature covers the fields
 * posted so far. Library records are archived as identifiers and looked up again on decoding,
 * unless the archive has the older layout.
 */
#include "VRKObject.h"

#include "Dates.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "ObjectManager.h"
#include "Record.h"
#include "VRKRequest.h"
#include "VRKUser.h"
#include "WebMirrorContext.h"
#include "XmlElement.h"

#include <QDebug>

VRKObject::VRKObject()
    : m_syncDate(platform::distantPast())
{ }

void VRKObject::setVrkId(const QString &vrkId)
{
    m_vrkId = vrkId;
}

void VRKObject::copyDataFrom(const VRKObject &other)
{
    setVrkId(other.vrkId());
}

std::shared_ptr<VRKRequest> VRKObject::signRequest(const std::shared_ptr<VRKRequest> &request)
{
    if (request)
        request->setPostValue(request->getSignature(), QStringLiteral("api_sig"));
    return request;
}

QString VRKObject::descriptionOf(const QString &kind, const QString &vrkId, const QVariantMap &fields)
{
    QString text;
    QDebug(&text).nospace().noquote() << fields;
    return QStringLiteral("%1 with ID %2: %3").arg(kind, vrkId, text);
}

QString VRKObject::description() const
{
    QString text;
    // Only the keys of the unknown data are printed, since a value may be a whole XML element.
    QDebug(&text).nospace().noquote() << QVariantMap {{QStringLiteral("vrkId"), m_vrkId},
                                                      {QStringLiteral("syncDate"), m_syncDate},
                                                      {QStringLiteral("unknownData"), m_unknownData.keys()}};
    return QStringLiteral("VRKObject: %1").arg(text);
}

// Names the class itself, then its bases up to the root. VRKMetaPerson, for example, gives
// VRKMetaPerson, VRKObject, NSObject. A class derived from another kind of record would need its
// own override to list the class in between.
QStringList VRKObject::classChain() const
{
    if (className() == QLatin1String("VRKObject"))
        return {className(), QStringLiteral("NSObject")};
    return {className(), QStringLiteral("VRKObject"), QStringLiteral("NSObject")};
}

void VRKObject::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    coder.encodeString(m_vrkId, QStringLiteral("VrkId"));
    coder.encodeDate(m_syncDate, QStringLiteral("SyncDate"));
}

void VRKObject::initWithCoder(platform::KeyedUnarchiver &coder)
{
    // Straight into the field: a record read from the archive is already where the table keeps it.
    m_vrkId = coder.decodeString(QStringLiteral("VrkId"));
    const QDateTime date = coder.decodeDate(QStringLiteral("SyncDate"));
    // Falls back to the date a new record starts with, so an unreadable date counts as never
    // synced.
    m_syncDate = date.isValid() ? date : platform::distantPast();
    // Unknown data is not archived, so anything held before decoding must not survive it.
    m_unknownData.clear();
}

void VRKObject::readAttributes(const XmlElement &element,
                               const std::function<bool(const QString &, const QString &)> &recognise)
{
    // Goes through the virtual setter, so a subclass override runs before the other attributes
    // have been read and must not rely on them.
    setVrkId(element.attribute(QStringLiteral("id")));
    for (const auto &attribute : element.attributes())
        if (!recognise(attribute.first, attribute.second))
            m_unknownData.insert(attribute.first, attribute.second);
}

void VRKObject::keepUnknownChild(const XmlElement &child, int position)
{
    auto copy = std::make_shared<XmlElement>(child);
    // The position keeps siblings of the same name apart: "tag" children at 0 and 3 are stored as
    // "tag_0" and "tag_3".
    m_unknownData.insert(QStringLiteral("%1_%2").arg(child.name()).arg(position), QVariant::fromValue(copy));
}

void VRKObject::encodeLibraryRecord(platform::KeyedArchiver &coder, const std::shared_ptr<Record> &record,
                                    const QString &idKey)
{
    // A null record writes no key.
    if (record)
        coder.encodeDouble(record->objectId(), idKey);
}

std::shared_ptr<Record> VRKObject::decodeLibraryRecordOfKeys(platform::KeyedUnarchiver &coder, const QString &idKey,
                                                             const QString &recordKey)
{
    // The older layout holds the record itself, so neither the identifier key nor the lookup table
    // is used here.
    if (ObjectManager::sharedManager().archiveVersion() < ARCHIVE_VERSION_2)
        return coder.decodeObjectOfClass<Record>(recordKey);
    const double identifier = decodeRecordReferenceForKey(coder, idKey);
    RecordLookup *lookup = RecordLookup::shared();
    // A negative identifier or a missing lookup table means no record; callers must expect null.
    if (identifier < 0 || !lookup)
        return nullptr;
    return lookup->objectForId(identifier);
}

void VRKObject::encodeTextSet(platform::KeyedArchiver &coder, const std::optional<TextSet> &set, const QString &key,
                              bool skipEmpty)
{
    // With skipEmpty an empty set is not written and so reads back as absent; without it, an empty
    // set stays distinct from an absent one.
    if (!set || (skipEmpty && set->count() == 0))
        return;
    coder.encodeSet(*set, key);
}

std::optional<TextSet> VRKObject::decodeTextSet(platform::KeyedUnarchiver &coder, const QString &key)
{
    bool present = false;
    const platform::ArchivedSet archived = coder.decodeSet(key, &present);
    if (!present)
        return std::nullopt;
    TextSet set;
    // Members that are not strings are dropped, so a stored set can come back smaller, or even
    // empty, yet still present.
    for (const QVariant &value : archived.objects)
        if (value.typeId() == QMetaType::QString)
            set.addObject(value.toString());
    return set;
}

std::shared_ptr<VRKRequest> VRKObject::newCommand(const QString &command, const std::shared_ptr<VRKUser> &owner)
{
    // A command acts for the account signed in now. The owner kept with a record from an earlier run holds
    // that run's key, or none when it could not be read back, and a command sent with it is refused.
    const std::shared_ptr<VRKUser> session = WebMirrorContext::currentUser();
    const std::shared_ptr<VRKUser> user = session ? session : owner;
    auto request = VRKRequest::newRequest();
    request->setPostValue(command, QStringLiteral("command"));
    // With neither a session nor an owner, both fields are still set, from null texts.
    request->setPostValue(user ? user->vrkId() : QString(), QStringLiteral("requester_id"));
    request->setPostValue(user ? user->userKey() : QString(), QStringLiteral("user_key"));
    return request;
}

// Call this after the command's own fields are set: a field added later is not covered by the
// signature. The request must not be null, as it is used before signRequest checks it.
std::shared_ptr<VRKRequest> VRKObject::finishCommand(const std::shared_ptr<VRKRequest> &request)
{
    request->setPostValue(QStringLiteral("xml-short"), QStringLiteral("response_type"));
    return signRequest(request);
}
