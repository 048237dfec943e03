#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstring>
#include <span>

// A table made at build time and read whole: its header (four magic bytes and a version first) is checked, its
// size against what the header counts, then its sections are handed out one after the other as spans over the
// bytes, without a copy. Every failure is said as "<what> "PATH" is damaged (WHY)." or cannot be read.
class TableFile
{
public:
    // `what` names the table in the messages ("The place table").
    TableFile(QString what, QString path) : m_what(std::move(what)), m_path(std::move(path)) { }

    bool read(QString *error);

    // The header, when the file holds one with this magic and version.
    template <class Header>
    bool readHeader(Header *header, const char magic[4], uint32_t version, const char *otherKind, QString *error)
    {
        if (m_data.size() < qsizetype(sizeof(Header)))
            return fail("too short", error);
        std::memcpy(header, m_data.constData(), sizeof(Header));
        if (std::memcmp(header->magic, magic, 4) != 0 || header->version != version)
            return fail(otherKind, error);
        m_at = sizeof(Header);
        return true;
    }

    // The size the header gives, and whether its counts make sense; the sections' alignment is that of `Align`.
    template <class Align>
    bool checkSize(quint64 expected, bool countsMakeSense, QString *error)
    {
        if (expected != quint64(m_data.size()) || !countsMakeSense)
            return fail("its size does not match its header", error);
        // Every field lies at a multiple of its size from the start, which QByteArray's storage aligns.
        if (reinterpret_cast<quintptr>(m_data.constData()) % alignof(Align) != 0)
            return fail("read into unaligned memory", error);
        return true;
    }

    // The next section, of `count` records.
    template <class T>
    std::span<const T> take(quint64 count)
    {
        const std::span<const T> section(reinterpret_cast<const T *>(m_data.constData() + m_at), count);
        m_at += count * sizeof(T);
        return section;
    }

    // The names, the last section: every one ends in a zero byte.
    bool takeStrings(quint64 bytes, std::span<const char> *strings, QString *error);

    bool fail(const char *why, QString *error) const;
    QByteArray takeData() { return std::move(m_data); }

private:
    QString m_what;
    QString m_path;
    QByteArray m_data;
    quint64 m_at = 0;
};
