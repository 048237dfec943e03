#include "FileManagerReveal.h"

#include <Workspace.h>

bool FileManagerReveal::reveal(const QString &path)
{
    return platform::Workspace::shared().selectFile(path);
}
