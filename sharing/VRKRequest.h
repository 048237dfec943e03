#pragma once

#include "HttpRequest.h"

#include <QMetaType>
#include <QString>
#include <QVariantMap>

// A signed request to the web service's REST path. The builder sets every field, ends by signing, and
// returns the request unsent; the sender names the notification under which the reply is posted and adds
// the values it wants back with the reply.
class VRKRequest : public HttpRequest
{
public:
    // Posted on the next turn of the main loop, with this request as the notice's value, when the service
    // answered with a failed HTTP status or the connection closed before the reply came.
    static const QString kStateMachineFailedNotification; // "vrk_state_machine_failed"

    // A request to the REST path of the endpoint setting, carrying the API key setting as "api_key".
    static std::shared_ptr<VRKRequest> newRequest();
    explicit VRKRequest(const QString &uri);

    QString finishedNotification() const { return m_finishedNotification; }
    void setFinishedNotification(const QString &name) { m_finishedNotification = name; }
    void setCallbackParam(const QString &name, const QVariant &value) { m_callbackParams.insert(name, value); }
    const QVariantMap &callbackParams() const { return m_callbackParams; }

    // MD5 of the signing secret followed by the name and value of every form field, names in
    // case-insensitive order, "api_sig" left out.
    QString getSignature() const;
    static QString signatureOfFields(const QList<HttpFormRequest::Field> &fields, const QString &secret);

    void didGetResponse(const std::shared_ptr<HttpReply> &reply) override;
    void didLoseConnection(const QString &error) override;

    // The request URI of an endpoint: the endpoint, "/" and "api/rest/".
    static QString requestUri(const QString &endpointText);

private:
    void postFailed();

    QString m_finishedNotification;
    QVariantMap m_callbackParams;
};

Q_DECLARE_METATYPE(std::shared_ptr<VRKRequest>)
