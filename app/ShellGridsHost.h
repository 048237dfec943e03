#pragma once

#include "GridsHost.h"
#include "ShareTrayHost.h"

#include <TagEditController.h>

class AppController;

// What the grids, the share tray and the tag sheets ask of the shell, answered from the application controller:
// the grids stand on a floor of their own and reach the shell through this host alone.
class ShellGridsHost : public GridsHost, public ShareTrayHost, public TagEditController::Links
{
public:
    explicit ShellGridsHost(AppController &controller)
        : c(controller)
    { }

    // --- GridsHost
    const std::optional<SearchCondition> &photoFilterPredicate() const override;
    const std::vector<platform::SortDescriptor> &photoSortDescriptors() const override;
    const std::optional<SearchSort::TagFilter> &tagFilterPredicate() const override;
    bool hasMainWindow() const override;
    void updateStatusText() override;
    bool allSelectedPhotosEitherExistOrDontExist() const override;
    bool photosAreSelected() const override;
    bool singlePhotoIsSelected() const override;
    QList<PhotoPtr> photosSelected() const override;
    bool importRunning() const override;
    bool facialDetectionRunning() const override;
    void detectFacesInBackground() override;
    void importPaths(const QStringList &paths) override;
    void showAlertWithType(const QString &type, const QVariantMap &extraUserInfo) override;
    void showGuideStep(int step) override;
    std::unique_ptr<TagContactsHooks> makeTagContacts() override;

    // --- The menu bar's commands, sent on from the grids' menus
    void menuItemTagInfo() override;
    void menuItemTagSize(int size) override;
    void menuItemTagDetails() override;
    void menuItemSetRating(int rating) override;
    void menuItemRotateClockwise() override;
    void menuItemRotateCounterClockwise() override;
    void menuItemRemoveFromTrash() override;
    void menuItemEmptyFromTrash() override;
    void menuItemEmptyTrash() override;
    // Without a main window, or for a command the menu bar does not validate, the window's visibility.
    bool validateMenuItem(const QString &action) const override;
    int menuItemState(const QString &action, int tag) const override;

    // --- ShareTrayHost
    QStringList shareQuickAddValues() const override;
    void shareQuickAdd(int index) override;
    void shareSelectedPhotos(platform::Button *sender) override;
    void closeSharing() override;
    QString shareCloseButtons(int buttonTag, bool enabled, const QStringList &typedAddresses) override;
    void setShareTrayCloser(std::function<void()> close) override;

    // --- The tag sheets' links: the auto-share help opens in the program's help, Sign In... the guide's sign-in
    // step, Preferences... the General preferences, where automatic sharing is turned on.
    void openHelpPage(const QString &path) override;
    void showLoginStepOnly() override;
    void showGeneralTab() override;

private:
    AppController &c;
};
