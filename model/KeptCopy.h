#pragma once

#include <QString>

// A file that could not be read as it was is kept, byte for byte, under a name of its own beside it: the first of
// NAME, NAME.2, NAME.3, ... where nothing stands (NAME being e.g. "Corvane.data.unreadable"). Whatever already
// stands at one of those names (an earlier copy, a link, a folder) is never replaced, so a second damage keeps its
// copy beside the first.
class KeptCopy
{
public:
    // The file stays where it is and is kept under the first free name as well (a hard link, or a copy with the
    // file's permission bits where the file system has no links). The name used; empty when none could be made.
    static QString keep(const QString &path, const QString &firstName);
    // The file is kept under the first free name and no longer stands at its own. The name used; empty when it
    // could not be moved (it then stays where it is, and no copy is left behind).
    static QString moveAside(const QString &path, const QString &firstName);

    static constexpr int MostCopies = 1000;
};
