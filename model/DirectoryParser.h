#pragma once

#include <QStringList>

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
    };

    // Why a file in badNames was not taken.
    static QString badNameReason();

    // The picture files found under all paths, in the order of the paths.
    static QStringList parsePaths(const QStringList &paths);
    // The picture files at or under one path. A folder is walked in name order, without following symbolic
    // links to folders; unreadable folders, library packages ("*.vrklib") and items directly inside a folder
    // named "Thumbs" are left out. A path that is no folder is returned when its extension is a picture type,
    // whether or not it exists.
    static QStringList parsePath(const QString &path);

    // As parsePaths, with the other files kept. In a folder, a file whose name has no picture extension is
    // taken as a picture when its first bytes are those of a picture type we read; a folder is never a
    // picture, whatever its name. Devices, pipes and sockets are never opened.
    static Found scanPaths(const QStringList &paths);
    static Found scanPath(const QString &path);

    // The file-name extensions of the picture types we can read, each in lower and upper case. Names are
    // matched against them without regard to case ("IMG_0002.Jpg" is a picture).
    static const QStringList &imageFileTypes();
    static bool hasPictureExtension(const QString &name);
};
