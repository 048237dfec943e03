#pragma once

#include "MenuBarCommands.h"

#include <Photo.h>
#include <SearchCondition.h>
#include <SearchSort.h>
#include <SortDescriptor.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

class TagContactsHooks;

// What the grids' presenter asks of the shell around it: the search and the order the grids follow, the selection
// as the menu bar sees it, the workers, the alert bars, the guide and the menu bar's commands (whose validation
// answers as a program without those commands when the menu bar has none). The grids include nothing of the shell
// above them: the program hands them its host (ShellGridsHost), as it hands the workers theirs.
class GridsHost : public MenuBarCommands
{
public:
    // --- What the grids list
    virtual const std::optional<SearchCondition> &photoFilterPredicate() const = 0;
    virtual const std::vector<platform::SortDescriptor> &photoSortDescriptors() const = 0;
    virtual const std::optional<SearchSort::TagFilter> &tagFilterPredicate() const = 0;
    // Whether the main window is wired (the grids are reloaded only then), and its status line brought up to date.
    virtual bool hasMainWindow() const = 0;
    virtual void updateStatusText() = 0;

    // --- The selection, as the menu bar sees it
    virtual bool allSelectedPhotosEitherExistOrDontExist() const = 0;
    virtual bool photosAreSelected() const = 0;
    virtual bool singlePhotoIsSelected() const = 0;
    virtual QList<PhotoPtr> photosSelected() const = 0;

    // --- The workers
    virtual bool importRunning() const = 0;
    virtual bool facialDetectionRunning() const = 0;
    virtual void detectFacesInBackground() = 0;
    // Files and folders dropped on a grid, to import.
    virtual void importPaths(const QStringList &paths) = 0;

    // --- What the user sees beyond the grids
    virtual void showAlertWithType(const QString &type, const QVariantMap &extraUserInfo) = 0;
    // The guide's step of that number.
    virtual void showGuideStep(int step) = 0;
    // The contacts behind the tag grid, made for the grids while they live.
    virtual std::unique_ptr<TagContactsHooks> makeTagContacts() = 0;
};
