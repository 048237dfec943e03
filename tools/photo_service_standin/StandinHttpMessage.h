#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// One HTTP request as the stand-in reads it, with its form fields and file parts decoded.
struct StandinHttpMessage
{
    struct FilePart
    {
        QString fieldName;
        QString fileName;
        QByteArray contentType;
        QByteArray data;
    };

    QByteArray method;
    QByteArray path;
    QByteArray contentType;
    QByteArray body;
    QList<QPair<QString, QString>> fields;
    QList<FilePart> files;

    // The request with these parts, its form fields and file parts decoded from the body.
    static StandinHttpMessage make(const QByteArray &method, const QByteArray &path, const QByteArray &contentType,
                                   const QByteArray &body);
    QString field(const QString &name) const;
    bool hasField(const QString &name) const;

private:
    void decodeForm();
    void decodeMultipart(const QByteArray &boundary);
};
