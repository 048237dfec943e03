#pragma once

#include <QStringList>

#include <functional>

// Turns the paths the user chose or dropped into the picture files to import, searching folders recursively.
class DirectoryParser
{
public:
    // What one search found: the picture files, and every other file (a device, pipe or socket too) that the
    // user gave or that lies in a searched folder, so that the import can say why it did not take them.
    struct Found
    {
        QStringList pictures;
        QStringList others;
        // Files and folders in a searched folder whose names are not UTF-8, which no path of ours can open (nor a
        // folder's files be found): each shown with U+FFFD for its stray bytes, to be named with badNameReason().
        QStringList badNames;
        // The search was stopped before its end (Search::going said so); what it found so far is kept.
        bool stopped = false;
    };

    // How a folder is searched.
    struct Search
    {
        // A folder never searched, whatever path reaches it (a link to it, a bind mount of it): the library
        // package. Told by its device and inode.
        QString leftOut;
        // Asked as the search goes, with the files seen so far: false stops it. Empty: it runs to its end.
        std::function<bool(qint64 filesSeen)> going;
    };

    // Why a file in badNames was not taken.
    static QString badNameReason();

    // The picture files found under all paths, in the order of the paths.
    static QStringList parsePaths(const QStringList &paths);
    // The picture files at or under one path. A folder is walked in name order, without following symbolic
    // links to folders; unreadable folders, library packages ("*.vrklib") and items directly inside a folder
    // named "Thumbs" are left out. A path that is no folder is returned when its extension is a picture type,
    // whether or not it exists (unless it names a file whose name is not UTF-8: see Found::badNames).
    static QStringList parsePath(const QString &path);

    // As parsePaths, with the other files kept. In a folder, a file whose name has no picture extension is
    // taken as a picture when its first bytes are those of a picture type we read; a folder is never a
    // picture, whatever its name. Devices, pipes and sockets are never opened.
    static Found scanPaths(const QStringList &paths);
    static Found scanPath(const QString &path, const Search &search = {});

    // Whether the path, as a name that is not UTF-8 reads (U+FFFD for each stray byte), is that of a file in its
    // folder: the file is there, but no path of ours can open it.
    static bool namesFileNotUtf8(const QString &path);

    // Whether the path is the folder or lies inside it, told by the device and inode of the path and of each
    // folder above it (so that a link or a bind mount of the folder is seen through).
    static bool isWithin(const QString &path, const QString &folder);

    // The file-name extensions of the picture types we can read, each in lower and upper case. Names are
    // matched against them without regard to case ("IMG_0002.Jpg" is a picture).
    static const QStringList &imageFileTypes();
    static bool hasPictureExtension(const QString &name);
};
