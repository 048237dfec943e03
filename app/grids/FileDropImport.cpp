#include "FileDropImport.h"

#include <Pasteboard.h>

#include <QFileInfo>

FileDropImport::FileDropImport(ImportRunning importRunning, Import import)
    : m_importRunning(std::move(importRunning))
    , m_import(std::move(import))
{
    registerForDraggedTypes({platform::Pasteboard::filenamesType});
}

QStringList FileDropImport::droppedPaths(const platform::Pasteboard &pasteboard)
{
    QStringList paths;
    for (const QVariant &entry : pasteboard.propertyListForType(platform::Pasteboard::filenamesType).toList()) {
        const QString path = entry.toString();
        // A file may be gone by the time it is dropped.
        if (entry.typeId() == QMetaType::QString && QFileInfo(path).isAbsolute() && QFileInfo::exists(path))
            paths.append(path);
    }
    return paths;
}

bool FileDropImport::accepts(const platform::DraggingInfo &info) const
{
    return !m_importRunning() && !droppedPaths(info.draggingPasteboard()).isEmpty();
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
