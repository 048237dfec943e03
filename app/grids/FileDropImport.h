#pragma once

#include <DraggingDestination.h>

#include <QStringList>

#include <functional>

namespace platform {
class Pasteboard;
}

// Files and folders dragged in from a file manager: taken as a copy while no import runs, and handed to the
// import as the import panel's choice is. While an import runs a drag is refused (the pointer shows it), so that
// a drop is never taken and then quietly dropped. Drags that carry no file of this computer are refused too.
class FileDropImport : public platform::DraggingDestination
{
public:
    using ImportRunning = std::function<bool()>;
    using Import = std::function<void(const QStringList &paths)>;

    // Registers the file names type: the view that hands its drags to it registers the same types.
    FileDropImport(ImportRunning importRunning, Import import);

    unsigned draggingEntered(const platform::DraggingInfo &info) override;
    unsigned draggingUpdated(const platform::DraggingInfo &info) override;
    bool prepareForDragOperation(const platform::DraggingInfo &info) override;
    // Answers whether the import was given the files.
    bool performDragOperation(const platform::DraggingInfo &info) override;

    // The dropped files and folders that exist on this computer, as absolute paths in the drag's order.
    static QStringList droppedPaths(const platform::Pasteboard &pasteboard);

private:
    bool accepts(const platform::DraggingInfo &info) const;

    ImportRunning m_importRunning;
    Import m_import;
};
