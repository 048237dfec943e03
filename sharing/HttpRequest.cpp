/*
 * Collects a POST and later holds its outcome. Fields go to the wire request and to a list kept
 * here, file bytes go to the wire request and are counted, and the reply or error passed to the
 * didGet methods is kept for response() and lastError().
 */
#include "HttpRequest.h"

#include "HttpReply.h"
#include "HttpResponse.h"
#include "KXImageAdditions.h"
#include "ServiceSettings.h"
#include "Utilities.h"

#include <QFileInfo>

HttpRequest::HttpRequest(const QString &uri)
    : m_ckRequest(std::make_shared<HttpFormRequest>(QStringLiteral("POST"), uri))
{ }

QString HttpRequest::host() const
{
    return m_ckRequest->url().host();
}

QString HttpRequest::hostKey() const
{
    return ServiceSettings::hostKeyForUrl(m_ckRequest->url());
}

void HttpRequest::setPostValue(const QString &value, const QString &key)
{
    m_ckRequest->setPostValue(value, key);
    for (HttpFormRequest::Field &field : m_postParameters) {
        if (field.first == key) {
            field.second = value;
            return;
        }
    }
    m_postParameters.append({key, value});
}

void HttpRequest::uploadData(const QByteArray &data, const QString &fileName, const QString &key)
{
    // With no content type given, the part takes the default image/jpeg, which fits the bytes
    // uploadFile makes.
    m_ckRequest->uploadData(data, fileName, key);
    m_requestSizeInBytes += quint64(data.size());
}

bool HttpRequest::uploadFile(const QString &path, const QString &key)
{
    const KXImage image = Utilities::thumbnailFromPath(path, int(Utilities::KXUploadMaxSize));
    if (image.isNull())
        return false;
    const QByteArray jpeg = JPEGRepresentationWithQuality(image, 1.0f);
    if (jpeg.isEmpty())
        return false;
    uploadData(jpeg, QFileInfo(path).fileName(), key);
    return true;
}

void HttpRequest::didGetResponse(const std::shared_ptr<HttpReply> &reply)
{
    m_reply = reply;
}

void HttpRequest::didGetError(const QString &error)
{
    m_lastError = error;
}

void HttpRequest::didLoseConnection(const QString &error)
{
    // Goes through the virtual didGetError, so an override of that method hears of lost
    // connections too.
    didGetError(error);
}

std::shared_ptr<HttpResponse> HttpRequest::response()
{
    if (!m_reply)
        return nullptr;
    // The request must be owned by a shared_ptr, or shared_from_this() throws. The response is not
    // stored here, since it holds this request and the two would keep each other alive.
    return std::make_shared<HttpResponse>(m_reply, shared_from_this());
}
