#pragma once

#include <QString>

// "Show in File Manager": the desktop's file manager opens the file's folder with the file selected (the
// freedesktop.org file-manager interface on the session bus); without such a file manager, the folder opens
// in whatever the desktop opens folders with.
class FileManagerReveal
{
public:
    // False when the file is not there or nothing could show it.
    static bool reveal(const QString &path);
};
