#pragma once

#include <QString>

namespace platform {
class ImageSource;
}

// Whether a file is a picture the program reads, and if not, why, in words a user understands. Devices,
// pipes and sockets are told apart by their type alone: they are never opened, so nothing here can hang.
class PictureFileCheck
{
public:
    // Empty when the file is a picture that decodes, as the import and the thumbnails read it; otherwise the
    // reason, a few words for a list ("JPEG cut short", "not a regular file", ...). Reads the whole file.
    static QString problem(const QString &path);
    // The same short of the decoding: the opened picture goes to *opened for the caller to decode once for all
    // it needs, and a picture that then does not decode has undecodableReason().
    static QString problem(const QString &path, platform::ImageSource *opened);
    static QString undecodableReason();
    static bool isReadablePicture(const QString &path) { return problem(path).isEmpty(); }

    // Whether the first bytes of a regular file are those of a picture type we read, whatever its name says.
    static bool looksLikePicture(const QString &path);

    // Why nothing at the path can be a picture, from its type alone (gone, a folder, a device, a pipe, a socket,
    // empty); empty for a regular file that holds something.
    static QString problemOfType(const QString &path);

    // Why a file whose name is not a picture's is not imported, from its type and first bytes only.
    static QString problemOfOtherFile(const QString &path);
};
