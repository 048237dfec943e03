/*
 * Turns the body of a reply into a flat list of objects and a list of error groups while the
 * response is being constructed. The body is first parsed into an element tree; readElement then
 * walks the tree and hands most known elements to the matching record class. A body that cannot be
 * read ends in fail, which empties both lists, so no partly read result is left behind.
 */
#include "VRKResponse.h"

#include "HttpReply.h"
#include "VRKBox.h"
#include "VRKIcon.h"
#include "VRKMedia.h"
#include "VRKMetaPerson.h"
#include "VRKRequest.h"
#include "VRKTag.h"
#include "VRKUser.h"
#include "XmlElement.h"

VRKResponse::VRKResponse(const std::shared_ptr<HttpReply> &reply, const std::shared_ptr<VRKRequest> &request)
    : HttpResponse(reply, request)
{
    if (!reply)
        return;
    QString error;
    const auto root = XmlElement::parse(reply->body, &error);
    if (!root) {
        fail(error);
        return;
    }
    readElement(*root);
    // readElement only notes its reason, and an outer call may go on appending after a nested one
    // has stopped, so whatever was gathered is discarded here.
    if (!m_readError.isEmpty())
        fail(m_readError);
}

// The reason may be a reference to m_readError itself, so that member must not be cleared before
// the assignment.
void VRKResponse::fail(const QString &reason)
{
    m_success = false;
    m_objects.clear();
    m_errorGroups.clear();
    m_readError = reason;
}

QVariantMap VRKResponse::params() const
{
    const auto vrkRequest = std::dynamic_pointer_cast<VRKRequest>(request());
    return vrkRequest ? vrkRequest->callbackParams() : QVariantMap();
}

bool VRKResponse::hasErrorName(const QString &name) const
{
    for (const VRKErrorGroup &group : m_errorGroups)
        if (group.errors())
            for (const VRKError &error : *group.errors())
                if (error.name().compare(name, Qt::CaseInsensitive) == 0)
                    return true;
    return false;
}

// Elements with unknown names are taken as wrappers and searched, while the children of known ones
// are left to their own class: a media element followed by a tag that holds a person gives two
// objects, not three.
void VRKResponse::readElement(const XmlElement &element)
{
    m_success = element.attribute(QStringLiteral("status")).compare(QLatin1String("success"), Qt::CaseInsensitive) == 0
        && !element.attribute(QStringLiteral("status")).isNull();
    for (const auto &child : element.children()) {
        const XmlElement &c = *child;
        std::shared_ptr<VRKObject> record;
        if (c.hasName(QStringLiteral("media"))) {
            record = VRKMedia::initWithXML(c);
        } else if (c.hasName(QStringLiteral("tag"))) {
            record = VRKTag::initWithXML(c);
        } else if (c.hasName(QStringLiteral("person"))) {
            record = VRKMetaPerson::initWithXML(c);
        } else if (c.hasName(QStringLiteral("place"))) {
            // Only the identifier is kept. The record stays null, so firstRecordOfClass passes
            // over this entry.
            m_objects.append({nullptr, c.attribute(QStringLiteral("id"))});
            continue;
        } else if (c.hasName(QStringLiteral("bounding_box"))) {
            record = VRKBox::initWithXML(c);
        } else if (c.hasName(QStringLiteral("icon"))) {
            record = VRKIcon::initWithXML(c);
        } else if (c.hasName(QStringLiteral("api_user"))) {
            record = VRKUser::initWithXML(c);
            if (!record) {
                m_readError = QStringLiteral("the reply's account element names no user");
                return;
            }
        } else if (c.hasName(QStringLiteral("api_ticket"))) {
            m_objects.append({nullptr, c.attribute(QStringLiteral("number"))});
            continue;
        } else if (c.hasName(QStringLiteral("errors"))) {
            m_errorGroups.append(VRKErrorGroup(c));
            continue;
        } else {
            readElement(c);
            continue;
        }
        m_objects.append({record, QString()});
    }
}
