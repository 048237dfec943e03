#pragma once

#include "PropertyListSize.h"

#include <QByteArray>
#include <QString>

namespace platform {

// A regular file mapped read-only into memory. Reading a large file this way takes its pages from the
// system's file cache as they are, where reading it into a buffer would copy it into as much fresh memory.
// Only regular files are mapped (a FIFO, a device or a folder is refused without blocking), and only up to
// the size limit.
//
// A small file is mapped in at once. A large one is taken in as it is read: a reader that walks it asks for
// the pages ahead (readAhead) and gives up those behind (doneWith), so that a file of gigabytes never
// counts in the process's memory as a whole. Pages given up stay the file's: reading them again is correct,
// only slower.
class MappedFile
{
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;

    // Maps the file; on failure answers false and sets error.
    bool open(const QString &path, QString *error = nullptr, qint64 maxBytes = kMaximumPropertyListBytes);
    void close();

    // The file's bytes, not copied: valid until close() or the end of this object.
    QByteArray bytes() const;
    qint64 size() const { return qint64(m_size); }

    // Both take a range of bytes() and ignore what lies outside the mapping.
    void readAhead(const char *from, const char *to) const;
    void doneWith(const char *from, const char *to) const;

private:
    void *m_data = nullptr;
    size_t m_size = 0;
};

} // namespace platform
