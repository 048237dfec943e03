#pragma once

#include "DataFreePointer.h"

#include <BitmapImageRep.h>

#include <QByteArray>

#include <stdexcept>

// The fast-archive form of a bitmap, in which the small grid thumbnails are stored: an 88-byte header
// repeating the geometry (32-bit big-endian integers: pixels wide and high, bits per sample, samples
// per pixel, bits per pixel, bytes per row, bytes per plane, planes, format flags; the alpha and planar
// bytes; the colour space name, NUL-terminated in 48 bytes; 2 bytes of padding), then the pixels.

// An inconsistency found while writing; carries the message and the source of the check.
class FastArchiveAssertion : public std::logic_error
{
public:
    explicit FastArchiveAssertion(const char *message)
        : std::logic_error(message)
    { }
    static constexpr const char *SourceFile = "NSBitmapImageRep+FastArchive";
};

constexpr int FastArchiveHeaderSize = 88;

// The bitmap in the fast-archive form. Rows are written unpadded (the bytes per row in the header
// match). Throws FastArchiveAssertion for 0 bits per sample ("fastArchiveData failed (1)") or 0
// samples per pixel ("(2)").
QByteArray fastArchiveData(const platform::BitmapImageRep &bitmap);

// A bitmap read back from the form. Without copying, its planes point into the data, which it keeps
// alive. Nil for data that is not a valid fast archive: too short for the pixels its header announces,
// a geometry we cannot hold, rows that do not match the width, or a colour space name without its NUL.
platform::BitmapImageRep initWithFastArchiveData(const NSData_FreePointer &data, bool copyData = true);
platform::BitmapImageRep initWithFastArchiveData(const QByteArray &data, bool copyData = true);
