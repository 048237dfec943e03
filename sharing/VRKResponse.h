#pragma once

#include "HttpResponse.h"
#include "VRKErrorGroup.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

#include <memory>

class VRKObject;
class VRKRequest;
class XmlElement;

// A reply of the web service read into objects: whether its status said "success", the records, place
// identifiers and ticket numbers it returned, in document order, and its error groups.
class VRKResponse : public HttpResponse
{
public:
    // One returned value: a web mirror record, or the text of a place identifier or a ticket number.
    struct Object
    {
        std::shared_ptr<VRKObject> record;
        QString text;
    };

    VRKResponse(const std::shared_ptr<HttpReply> &reply, const std::shared_ptr<VRKRequest> &request);

    bool success() const { return m_success; }
    const QList<Object> &objects() const { return m_objects; }
    const QList<VRKErrorGroup> &errorGroups() const { return m_errorGroups; }
    // The values the request was given to carry back.
    QVariantMap params() const;
    // Whether any error of any group has this name, compared without regard to case.
    bool hasErrorName(const QString &name) const;
    // Why the body could not be read; empty when it was.
    QString readError() const { return m_readError; }

    // The first returned record of class T, or null.
    template<class T> std::shared_ptr<T> firstRecordOfClass() const
    {
        for (const Object &object : m_objects)
            if (auto record = std::dynamic_pointer_cast<T>(object.record))
                return record;
        return nullptr;
    }

private:
    void readElement(const XmlElement &element);
    void fail(const QString &reason);

    bool m_success = false;
    QList<Object> m_objects;
    QList<VRKErrorGroup> m_errorGroups;
    QString m_readError;
};

Q_DECLARE_METATYPE(std::shared_ptr<VRKResponse>)
