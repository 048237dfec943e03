/*
 * Turns the collected form fields and file parts into the bytes of an HTTP/1.1 request. The
 * setters fill two lists, and whether the file list is empty decides both the content type and the
 * layout of the body. serialized() builds the body first and then writes the headers around its
 * length. contentType() and body() share one boundary, made on first use and then kept, so the
 * header names the boundary that separates the parts.
 */
#include "HttpFormRequest.h"

#include <QRandomGenerator>

namespace {

QByteArray formEncoded(const QString &text)
{
    return QUrl::toPercentEncoding(text);
}

} // namespace

HttpFormRequest::HttpFormRequest(const QString &method, const QString &uri)
    : m_method(method)
    , m_uri(uri)
{ }

void HttpFormRequest::setPostValue(const QString &value, const QString &key)
{
    for (Field &field : m_fields) {
        if (field.first == key) {
            field.second = value;
            return;
        }
    }
    m_fields.append({key, value});
}

void HttpFormRequest::uploadData(const QByteArray &data, const QString &fileName, const QString &key,
                                 const QByteArray &contentType)
{
    m_files.append({key, fileName, contentType, data});
}

QString HttpFormRequest::postValue(const QString &key) const
{
    for (const Field &field : m_fields)
        if (field.first == key)
            return field.second;
    return QString();
}

QByteArray HttpFormRequest::boundary() const
{
    // Cached because a second random value would no longer match a header or body already built
    // from the first. Two 64-bit numbers in base 36 make a clash with file bytes very unlikely.
    if (m_boundary.isEmpty()) {
        QRandomGenerator *random = QRandomGenerator::global();
        m_boundary = "----CorvaneFormBoundary" + QByteArray::number(random->generate64(), 36)
            + QByteArray::number(random->generate64(), 36);
    }
    return m_boundary;
}

QByteArray HttpFormRequest::contentType() const
{
    if (m_files.isEmpty())
        return QByteArrayLiteral("application/x-www-form-urlencoded");
    return "multipart/form-data; boundary=" + boundary();
}

QByteArray HttpFormRequest::quotedHeaderValue(const QString &value)
{
    QByteArray quoted;
    for (char c : value.toUtf8()) {
        // A line break would end the header line early. As an example of the whole result, a"b
        // becomes "a\"b" with the outer quotes.
        if (c == '\r' || c == '\n')
            continue;
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return '"' + quoted + '"';
}

QByteArray HttpFormRequest::body() const
{
    QByteArray body;
    if (m_files.isEmpty()) {
        for (const Field &field : m_fields) {
            // Even an empty name and value append "=", so the body is non-empty after the first
            // field. Fields a = "x y" and b = "1&2" give a=x%20y&b=1%262.
            if (!body.isEmpty())
                body += '&';
            body += formEncoded(field.first) + '=' + formEncoded(field.second);
        }
        return body;
    }
    // Just a hint for reserve(): 256 and 128 bytes allow for the part headers, and the body still
    // grows if they fall short.
    qsizetype size = 0;
    for (const FilePart &file : m_files)
        size += file.data.size() + 256;
    for (const Field &field : m_fields)
        size += field.first.size() + field.second.size() + 128;
    body.reserve(size);
    const QByteArray dashBoundary = "--" + boundary();
    for (const Field &field : m_fields) {
        body += dashBoundary + "\r\nContent-Disposition: form-data; name=" + quotedHeaderValue(field.first) + "\r\n\r\n"
            + field.second.toUtf8() + "\r\n";
    }
    for (const FilePart &file : m_files) {
        body += dashBoundary + "\r\nContent-Disposition: form-data; name=" + quotedHeaderValue(file.fieldName)
            + "; filename=" + quotedHeaderValue(file.fileName) + "\r\nContent-Type: " + file.contentType + "\r\n\r\n";
        body += file.data;
        body += "\r\n";
    }
    body += dashBoundary + "--\r\n";
    return body;
}

QByteArray HttpFormRequest::serialized(const QByteArray &hostHeader) const
{
    // Built before the headers because Content-Length must give its size in bytes.
    const QByteArray payload = body();
    QByteArray path = url().path(QUrl::FullyEncoded).toUtf8();
    if (path.isEmpty())
        path = "/";
    QByteArray message;
    message.reserve(payload.size() + 512);
    message += m_method.toLatin1() + ' ' + path + " HTTP/1.1\r\nHost: " + hostHeader
        + "\r\nUser-Agent: Corvane\r\nAccept: text/xml\r\nConnection: keep-alive\r\nContent-Type: " + contentType()
        + "\r\nContent-Length: " + QByteArray::number(payload.size()) + "\r\n\r\n";
    message += payload;
    return message;
}
