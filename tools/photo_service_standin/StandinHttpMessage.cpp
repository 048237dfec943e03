/*
 * Turns the raw body of one request into named fields and file parts. make() stores the four given
 * values first and then picks a decoder from the content type; the decoders read `body` and append
 * to `fields` and `files`, so they must run after it is set. A body of another type leaves both
 * lists empty. field() and hasField() search the decoded list afterwards.
 */
#include "StandinHttpMessage.h"

#include <QUrl>

namespace {

QByteArray headerParameter(const QByteArray &header, const QByteArray &name)
{
    // name="value" with backslash escapes, or name=value.
    const QByteArray marker = name + '=';
    qsizetype at = 0;
    while ((at = header.indexOf(marker, at)) >= 0) {
        // A match counts only at the start or after a space or semicolon. Otherwise a search for
        // "name=" in `form-data; filename="a"; name="b"` would stop inside "filename=" and give
        // "a".
        if (at == 0 || header[at - 1] == ' ' || header[at - 1] == ';')
            break;
        at += marker.size();
    }
    if (at < 0)
        return QByteArray();
    qsizetype i = at + marker.size();
    QByteArray value;
    if (i < header.size() && header[i] == '"') {
        for (++i; i < header.size() && header[i] != '"'; ++i) {
            // The character after a backslash is taken as it stands, so an escaped quote does not
            // end the value.
            if (header[i] == '\\' && i + 1 < header.size())
                ++i;
            value += header[i];
        }
        return value;
    }
    while (i < header.size() && header[i] != ';')
        value += header[i++];
    return value.trimmed();
}

QString formDecoded(QByteArray text)
{
    // Plus signs become spaces before the percent codes are decoded, so an encoded plus survives:
    // "a+b%2Bc" gives "a b+c".
    text.replace('+', ' ');
    return QUrl::fromPercentEncoding(text);
}

} // namespace

StandinHttpMessage StandinHttpMessage::make(const QByteArray &method, const QByteArray &path,
                                            const QByteArray &contentType, const QByteArray &body)
{
    StandinHttpMessage message;
    message.method = method;
    message.path = path;
    message.contentType = contentType;
    message.body = body;
    if (contentType.toLower().startsWith("multipart/form-data"))
        message.decodeMultipart(headerParameter(contentType, "boundary"));
    else if (contentType.toLower().startsWith("application/x-www-form-urlencoded"))
        message.decodeForm();
    return message;
}

void StandinHttpMessage::decodeForm()
{
    for (const QByteArray &pair : body.split('&')) {
        if (pair.isEmpty())
            continue;
        // Only the first equals sign divides the pair: "a=b=c" is field "a" with value "b=c".
        const qsizetype equals = pair.indexOf('=');
        if (equals < 0)
            fields.append({formDecoded(pair), QString()});
        else
            fields.append({formDecoded(pair.left(equals)), formDecoded(pair.mid(equals + 1))});
    }
}

void StandinHttpMessage::decodeMultipart(const QByteArray &boundary)
{
    if (boundary.isEmpty())
        return;
    const QByteArray delimiter = "--" + boundary;
    qsizetype at = body.indexOf(delimiter);
    while (at >= 0) {
        at += delimiter.size();
        if (body.mid(at, 2) == "--")
            return;
        at += 2; // CRLF
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", at);
        // The line break before a delimiter belongs to the delimiter, not to the content. A part
        // with no blank line or no closing delimiter ends the decoding; the parts before it are
        // kept.
        const qsizetype next = body.indexOf("\r\n" + delimiter, at);
        if (headersEnd < 0 || next < 0 || headersEnd > next)
            return;
        QByteArray disposition, type;
        for (const QByteArray &line : body.mid(at, headersEnd - at).split('\n')) {
            const QByteArray trimmed = line.trimmed();
            if (trimmed.toLower().startsWith("content-disposition:"))
                disposition = trimmed;
            else if (trimmed.toLower().startsWith("content-type:"))
                type = trimmed.mid(13).trimmed();
        }
        const QByteArray content = body.mid(headersEnd + 4, next - headersEnd - 4);
        const QString name = QString::fromUtf8(headerParameter(disposition, "name"));
        if (disposition.contains("filename="))
            files.append({name, QString::fromUtf8(headerParameter(disposition, "filename")), type, content});
        else
            fields.append({name, QString::fromUtf8(content)});
        // Past the line break, `at` is on the delimiter again, where each round begins.
        at = next + 2;
    }
}

QString StandinHttpMessage::field(const QString &name) const
{
    // The first of several fields with one name wins. An absent field and an empty one both give
    // an empty string; hasField() tells them apart.
    for (const auto &field : fields)
        if (field.first == name)
            return field.second;
    return QString();
}

bool StandinHttpMessage::hasField(const QString &name) const
{
    for (const auto &field : fields)
        if (field.first == name)
            return true;
    return false;
}
