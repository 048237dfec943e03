#pragma once

#include <QString>

// The permissions a program gives a new file of the user's (0666 less the process's umask). The movie is
// written into a private temporary file first; it gets these before it is put in place.
class UserFileMode
{
public:
    // The umask as the kernel reports it for this process (022 when it cannot be read).
    static unsigned umask();
    static unsigned mode() { return 0666 & ~umask(); }
    // Gives the file those permissions; false when it cannot.
    static bool apply(const QString &path);
};
