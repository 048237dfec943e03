/*
 * Creates requests to the web service, signs their fields and turns the outcome into
 * notifications. A new request takes its address and key from the current settings, and the
 * signature is computed from the fields present when it is asked for. A good reply is posted at
 * once under the request's own finished name, while a bad status or a lost connection posts the
 * shared failure name on a later main-thread turn.
 */
#include "VRKRequest.h"

#include "CocoaHashing.h"
#include "HttpReply.h"
#include "MainThread.h"
#include "NotificationCenter.h"
#include "ServiceSettings.h"
#include "VRKResponse.h"

#include <algorithm>

const QString VRKRequest::kStateMachineFailedNotification = QStringLiteral("vrk_state_machine_failed");

QString VRKRequest::requestUri(const QString &endpointText)
{
    return QStringLiteral("%1/%2").arg(endpointText, QStringLiteral("api/rest/"));
}

std::shared_ptr<VRKRequest> VRKRequest::newRequest()
{
    const ServiceSettings settings = ServiceSettings::current();
    auto request = std::make_shared<VRKRequest>(requestUri(settings.endpointText()));
    request->setPostValue(settings.apiKey, QStringLiteral("api_key"));
    return request;
}

VRKRequest::VRKRequest(const QString &uri)
    : HttpRequest(uri)
{ }

QString VRKRequest::signatureOfFields(const QList<HttpFormRequest::Field> &fields, const QString &secret)
{
    QList<HttpFormRequest::Field> sorted = fields;
    // Ignores case, and being stable keeps fields with equal names in their posted order. With
    // secret "s" and fields b=2, A=1, the hashed text is "sA1b2".
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto &a, const auto &b) { return a.first.compare(b.first, Qt::CaseInsensitive) < 0; });
    QString text = secret;
    for (const auto &field : std::as_const(sorted)) {
        // The signature cannot cover itself, so a value already set is left out.
        if (field.first.compare(QLatin1String("api_sig"), Qt::CaseInsensitive) == 0)
            continue;
        text += field.first;
        text += field.second;
    }
    return CocoaHashing::md5Hash(text);
}

QString VRKRequest::getSignature() const
{
    return signatureOfFields(ckRequest()->myPost(), ServiceSettings::current().signingSecret);
}

void VRKRequest::postFailed()
{
    // The closure owns the request, which keeps it alive until the notification has gone out.
    std::shared_ptr<VRKRequest> self = std::static_pointer_cast<VRKRequest>(shared_from_this());
    platform::MainThread::performOnNextTurn([self] {
        platform::Notification notice;
        notice.name = kStateMachineFailedNotification;
        notice.objectValue = QVariant::fromValue(self);
        platform::NotificationCenter::defaultCenter().postNotification(notice);
    });
}

void VRKRequest::didGetResponse(const std::shared_ptr<HttpReply> &reply)
{
    if (!reply)
        return;
    if (!isHttpStatusCodeSuccess(reply->code)) {
        didGetError(QStringLiteral("the service answered with HTTP status %1").arg(reply->code));
        postFailed();
        return;
    }
    // Without a finished name a good reply is dropped silently; failures above are still
    // announced.
    if (m_finishedNotification.isEmpty())
        return;
    auto response = std::make_shared<VRKResponse>(reply, std::static_pointer_cast<VRKRequest>(shared_from_this()));
    platform::Notification notice;
    notice.name = m_finishedNotification;
    // This is a bare pointer; an observer that keeps the response has to take the shared one from
    // objectValue.
    notice.object = response.get();
    notice.objectValue = QVariant::fromValue(response);
    platform::NotificationCenter::defaultCenter().postNotification(notice);
}

void VRKRequest::didLoseConnection(const QString &error)
{
    didGetError(error);
    postFailed();
}
