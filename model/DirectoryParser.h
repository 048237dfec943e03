#pragma once

#include <QStringList>

// Turns the paths the user chose or dropped into the picture files to import, searching folders recursively.
class DirectoryParser
{
public:
    // The picture files found under all paths, in the order of the paths.
    static QStringList parsePaths(const QStringList &paths);
    // The picture files at or under one path. A folder is walked in name order, without following symbolic
    // links to folders; unreadable folders, library packages ("*.vrklib") and items directly inside a folder
    // named "Thumbs" are left out. A path that is no folder is returned when its extension is a picture type,
    // whether or not it exists.
    static QStringList parsePath(const QString &path);

    // The file-name extensions of the picture types we can read, each in lower and upper case.
    static const QStringList &imageFileTypes();
};
