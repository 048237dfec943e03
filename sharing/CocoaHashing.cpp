/*
 * Computes MD4, MD5, SHA-1 and SHA-256 digests with mbedTLS and returns them as hexadecimal text.
 * The file variants read the whole file into memory and pass its bytes to the matching in-memory
 * function, so both give the same text for the same content.
 */
#include "CocoaHashing.h"

#include <QFile>

#include <mbedtls/md4.h>
#include <mbedtls/md5.h>
#include <mbedtls/sha1.h>
#include <mbedtls/sha256.h>

namespace {

const unsigned char *bytesOf(const QByteArray &bytes)
{
    return reinterpret_cast<const unsigned char *>(bytes.constData());
}

// N is deduced from the array, so the text has two digits per digest byte, such as 32 for MD5. A
// non-zero mbedTLS status gives a null string instead of the buffer's contents.
template<size_t N> QString hexOf(const unsigned char (&digest)[N], int status)
{
    if (status != 0)
        return QString();
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), N).toHex());
}

std::optional<QByteArray> fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // readAll() cannot report a failure itself, so the error is checked afterwards; otherwise a
    // partly read file would be digested as if complete. An empty file passes and gives the digest
    // of no bytes.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// An empty optional means that the file could not be read.
template<class Digest> std::optional<QString> digestOfFile(const QString &path, Digest digest)
{
    const std::optional<QByteArray> bytes = fileBytes(path);
    if (!bytes)
        return std::nullopt;
    return digest(*bytes);
}

} // namespace

QString CocoaHashing::md4Hash(const QByteArray &bytes)
{
    unsigned char digest[16];
    return hexOf(digest, mbedtls_md4_ret(bytesOf(bytes), size_t(bytes.size()), digest));
}

QString CocoaHashing::md5Hash(const QByteArray &bytes)
{
    unsigned char digest[16];
    return hexOf(digest, mbedtls_md5_ret(bytesOf(bytes), size_t(bytes.size()), digest));
}

QString CocoaHashing::sha1Hash(const QByteArray &bytes)
{
    unsigned char digest[20];
    return hexOf(digest, mbedtls_sha1_ret(bytesOf(bytes), size_t(bytes.size()), digest));
}

QString CocoaHashing::sha2Hash(const QByteArray &bytes)
{
    unsigned char digest[32];
    // The last argument 0 selects SHA-256; 1 would select SHA-224.
    return hexOf(digest, mbedtls_sha256_ret(bytesOf(bytes), size_t(bytes.size()), digest, 0));
}

std::optional<QString> CocoaHashing::md4HashFromFile(const QString &path)
{
    // The lambda picks the byte-array overload, because the overloaded name alone could not be
    // deduced as a template argument.
    return digestOfFile(path, [](const QByteArray &b) { return md4Hash(b); });
}

std::optional<QString> CocoaHashing::md5HashFromFile(const QString &path)
{
    return digestOfFile(path, [](const QByteArray &b) { return md5Hash(b); });
}

std::optional<QString> CocoaHashing::sha1HashFromFile(const QString &path)
{
    return digestOfFile(path, [](const QByteArray &b) { return sha1Hash(b); });
}

std::optional<QString> CocoaHashing::sha2HashFromFile(const QString &path)
{
    return digestOfFile(path, [](const QByteArray &b) { return sha2Hash(b); });
}
