#pragma once

#include "ArchivePlaceholder.h"

#include <QByteArray>
#include <QVariant>

#include <cstdio>
#include <unordered_map>

// Writes a decoded archive as indented JSON straight to a file, without building the document in memory:
// an archive whose entries share one another many times over unfolds to far more text than the archive
// holds. Each object is shown in full where it first appears ("$id") and as a reference ("$ref") after
// that; values are shown in full at every reference.
//
// With no file the writer only counts, and stops as soon as the count passes the budget, so that a dump
// can be measured before a byte of it is written: measuring and writing go the same way, byte for byte.
class ArchiveJsonWriter
{
public:
    ArchiveJsonWriter(std::FILE *out, qint64 budget);

    // Writes (or counts) the top object's fields. Returns false if the budget ran out.
    bool writeTop(const platform::ArchivePlaceholder &top);

    qint64 bytes() const { return m_bytes; }
    bool exhausted() const { return m_bytes > m_budget; }

private:
    void put(const char *data, qsizetype size);
    void put(const QByteArray &bytes) { put(bytes.constData(), bytes.size()); }
    void newline();
    void open(char bracket);
    void close(char bracket, bool empty);
    void separator(bool &first);
    void key(const QString &name);
    void string(const QString &text);

    void value(const QVariant &v);
    void list(const QVariantList &values);
    void fields(const platform::ArchivePlaceholder &placeholder);
    void fieldValue(const platform::ArchivePlaceholder::Value &v);
    void object(const platform::CodablePtr &codable);

    std::FILE *m_out;
    qint64 m_budget;
    qint64 m_bytes = 0;
    int m_depth = 0;
    std::unordered_map<const platform::Codable *, int> m_ids;
};
