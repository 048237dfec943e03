#pragma once

#include "HttpFormRequest.h"

#include <QString>

#include <memory>

class HttpResponse;
struct HttpReply;

// A POST of form fields and file parts to the web service, as the connection pool sends it. The pool
// finds the request again by its wire request when the reply comes.
class HttpRequest : public std::enable_shared_from_this<HttpRequest>
{
public:
    explicit HttpRequest(const QString &uri);
    virtual ~HttpRequest() = default;

    std::shared_ptr<HttpFormRequest> ckRequest() const { return m_ckRequest; }
    // Every form field set through setPostValue, in the order first set.
    const QList<HttpFormRequest::Field> &postParameters() const { return m_postParameters; }
    quint64 requestSizeInBytes() const { return m_requestSizeInBytes; }

    QString host() const;
    // Scheme, host and port of the URI: the request's connection in the pool.
    QString hostKey() const;

    void setPostValue(const QString &value, const QString &key);
    void uploadData(const QByteArray &data, const QString &fileName, const QString &key);
    // The picture at the path scaled to at most the upload size and sent as a JPEG. The part is named by
    // the file's base name: the full path would tell the service the user's folders. Returns false when
    // the file cannot be read as a picture; nothing is added then.
    bool uploadFile(const QString &path, const QString &key);

    static bool isHttpStatusCodeSuccess(int code) { return code <= 299; }

    // The reply, delivered by the pool.
    virtual void didGetResponse(const std::shared_ptr<HttpReply> &reply);
    // The connection failed before the reply came (the pool's component hears of it as well).
    virtual void didGetError(const QString &error);
    // The connection closed with this request still waiting for its reply.
    virtual void didLoseConnection(const QString &error);

    // The reply paired with this request, once it has come.
    std::shared_ptr<HttpResponse> response();
    QString lastError() const { return m_lastError; }

private:
    std::shared_ptr<HttpFormRequest> m_ckRequest;
    QList<HttpFormRequest::Field> m_postParameters;
    quint64 m_requestSizeInBytes = 0;
    std::shared_ptr<HttpReply> m_reply;
    QString m_lastError;
};
