#include "FileDropImport.h"

#include <Pasteboard.h>

#include <QFile>

#include <algorithm>

#include <sys/stat.h>

namespace {

// Asked by the system's name of the file: one whose name is not UTF-8 is still there (the import names it), and a
// path that is no file's is asked about once per drop, without warnings from the toolkit at each move of the pointer.
bool isDroppedFile(const QByteArray &name)
{
    // A file may be gone by the time it is dropped.
    struct stat st;
    return name.startsWith('/') && ::stat(name.constData(), &st) == 0;
}

QList<QByteArray> droppedEntries(const platform::Pasteboard &pasteboard)
{
    return pasteboard.localFileNames();
}

} // namespace

FileDropImport::FileDropImport(ImportRunning importRunning, Import import)
    : m_importRunning(std::move(importRunning))
    , m_import(std::move(import))
{
    registerForDraggedTypes({platform::Pasteboard::filenamesType});
}

QStringList FileDropImport::droppedPaths(const platform::Pasteboard &pasteboard)
{
    // A name that is not UTF-8 comes as the file manager shows it (U+FFFD for each stray byte): the import names
    // it with the reason, as it names such files in a folder.
    QStringList paths;
    for (const QByteArray &entry : droppedEntries(pasteboard))
        if (isDroppedFile(entry))
            paths.append(QFile::decodeName(entry));
    return paths;
}

bool FileDropImport::accepts(const platform::DraggingInfo &info) const
{
    // Asked at every move of the pointer: the first file found will do, however many the drag carries.
    const QList<QByteArray> entries = droppedEntries(info.draggingPasteboard());
    return !m_importRunning() && std::any_of(entries.begin(), entries.end(), isDroppedFile);
}

unsigned FileDropImport::draggingEntered(const platform::DraggingInfo &info)
{
    return accepts(info) ? platform::DragOperationCopy : platform::DragOperationNone;
}

unsigned FileDropImport::draggingUpdated(const platform::DraggingInfo &info)
{
    // An import may have started or ended since the drag came in.
    return draggingEntered(info);
}

bool FileDropImport::prepareForDragOperation(const platform::DraggingInfo &info)
{
    return accepts(info);
}

bool FileDropImport::performDragOperation(const platform::DraggingInfo &info)
{
    if (!accepts(info))
        return false;
    m_import(droppedPaths(info.draggingPasteboard()));
    return true;
}
