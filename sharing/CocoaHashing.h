#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Digests as lower-case hexadecimal text, two digits per byte in byte order. A text is digested as its
// UTF-8 bytes. KXHash is SHA-256, the digest of image checksums; the request signature uses MD5.
class CocoaHashing
{
public:
    static QString md4Hash(const QByteArray &bytes);
    static QString md5Hash(const QByteArray &bytes);
    static QString sha1Hash(const QByteArray &bytes);
    static QString sha2Hash(const QByteArray &bytes);
    static QString KXHash(const QByteArray &bytes) { return sha2Hash(bytes); }

    static QString md4Hash(const QString &text) { return md4Hash(text.toUtf8()); }
    static QString md5Hash(const QString &text) { return md5Hash(text.toUtf8()); }
    static QString sha1Hash(const QString &text) { return sha1Hash(text.toUtf8()); }
    static QString sha2Hash(const QString &text) { return sha2Hash(text.toUtf8()); }
    static QString KXHash(const QString &text) { return sha2Hash(text.toUtf8()); }

    // Digests of a file's bytes; nothing when the file cannot be read.
    static std::optional<QString> md4HashFromFile(const QString &path);
    static std::optional<QString> md5HashFromFile(const QString &path);
    static std::optional<QString> sha1HashFromFile(const QString &path);
    static std::optional<QString> sha2HashFromFile(const QString &path);
    static std::optional<QString> KXHashFromFile(const QString &path) { return sha2HashFromFile(path); }
};
