#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

// One HTTP POST as it goes on the wire: ordered form fields and file parts. Without file parts the body
// is "application/x-www-form-urlencoded"; with them "multipart/form-data". Setting a field that is
// already there replaces its value in place.
class HttpFormRequest
{
public:
    struct FilePart
    {
        QString fieldName;
        QString fileName;
        QByteArray contentType;
        QByteArray data;
    };
    using Field = QPair<QString, QString>;

    HttpFormRequest(const QString &method, const QString &uri);

    QString method() const { return m_method; }
    QString uri() const { return m_uri; }
    QUrl url() const { return QUrl(m_uri); }

    void setPostValue(const QString &value, const QString &key);
    void uploadData(const QByteArray &data, const QString &fileName, const QString &key,
                    const QByteArray &contentType = QByteArrayLiteral("image/jpeg"));

    // The form fields, name and value, in the order they were first set.
    const QList<Field> &myPost() const { return m_fields; }
    QString postValue(const QString &key) const;
    const QList<FilePart> &fileParts() const { return m_files; }

    QByteArray contentType() const;
    QByteArray body() const;
    // The request line, headers and body, ready to write to a connection to `hostHeader`.
    QByteArray serialized(const QByteArray &hostHeader) const;

    // A file name as it may stand quoted in a header: quotes and backslashes escaped, line breaks dropped.
    static QByteArray quotedHeaderValue(const QString &value);

private:
    QByteArray boundary() const;

    QString m_method;
    QString m_uri;
    QList<Field> m_fields;
    QList<FilePart> m_files;
    mutable QByteArray m_boundary;
};
