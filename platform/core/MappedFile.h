#pragma once

#include "PropertyListSize.h"

#include <QByteArray>
#include <QString>

#include <ctime>

namespace platform {

// A regular file mapped read-only into memory. Reading a file this way takes its pages from the system's file
// cache as they are, where reading it into a buffer would copy it into as much fresh memory. Only regular files
// are mapped (a FIFO, a device or a folder is refused without blocking), and only up to the size limit.
//
// A small file is mapped in at once; the pages of a large one as they are first read. A reader that walks a
// large file through once may copy it, range by range, into a buffer of its own instead (copy()), so that the
// file's pages are never mapped in and a file of gigabytes never counts in the process's memory as a whole.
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

    // Gives up the pages of a range of bytes() that are mapped in (whole pages inside the range only), as a
    // reader that is done with them would; reading them again is correct, only slower.
    void doneWith(const char *from, const char *to) const;

    // Copies a range of bytes() into a buffer of the caller's through the file itself, without mapping its
    // pages in: on a machine where every page mapped in costs much more than copying it (a virtual machine's
    // page tables), a reader that walks a large file in a buffer of its own reads it faster this way. Answers
    // false when the range lies outside the file or the file cannot be read.
    bool copy(const char *from, const char *to, char *into) const;

    // Whether the file was written to or cut short since it was mapped. Pages that another program cut away
    // read as zeros instead of ending the process, so a reader that is done asks this before it trusts what it
    // read.
    bool changedWhileRead() const;

private:
    void *m_data = nullptr;
    size_t m_size = 0;
    int m_descriptor = -1;
    timespec m_modified {};
    int m_guardSlot = -1;
};

} // namespace platform
