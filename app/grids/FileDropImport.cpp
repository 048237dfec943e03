#include "FileDropImport.h"

#include <Pasteboard.h>

#include <QFileInfo>

#include <algorithm>

namespace {

bool isDroppedFile(const QVariant &entry)
{
    // A file may be gone by the time it is dropped.
    const QString path = entry.toString();
    return entry.typeId() == QMetaType::QString && QFileInfo(path).isAbsolute() && QFileInfo::exists(path);
}

QVariantList droppedEntries(const platform::Pasteboard &pasteboard)
{
    return pasteboard.propertyListForType(platform::Pasteboard::filenamesType).toList();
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
    QStringList paths;
    for (const QVariant &entry : droppedEntries(pasteboard))
        if (isDroppedFile(entry))
            paths.append(entry.toString());
    return paths;
}

bool FileDropImport::accepts(const platform::DraggingInfo &info) const
{
    // Asked at every move of the pointer: the first file found will do, however many the drag carries.
    const QVariantList entries = droppedEntries(info.draggingPasteboard());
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
