#include "ShellGridsHost.h"

#include "AlertRecord.h"
#include "AppController.h"
#include "FaceDetectionDriver.h"
#include "MainGrids.h"
#include "MenuCommands.h"
#include "PreferencesGuideService.h"
#include "TagContactsService.h"
#include "WorkerActivity.h"

#include <QHash>

namespace {

// The grids' menu commands that the menu bar validates and checks, by their actions.
const QHash<QString, MenuCommand> &validatedCommands()
{
    static const QHash<QString, MenuCommand> commands = {
        {QStringLiteral("menuItemSetRating:"), MenuCommand::SetRating},
        {QStringLiteral("menuItemRotateClockwise:"), MenuCommand::RotateClockwise},
        {QStringLiteral("menuItemRotateCounterClockwise:"), MenuCommand::RotateCounterClockwise},
        {QStringLiteral("menuItemTagInfo:"), MenuCommand::TagInfo},
        {QStringLiteral("menuItemRemoveFromTrash:"), MenuCommand::RemoveFromTrash},
        {QStringLiteral("menuItemEmptyFromTrash:"), MenuCommand::EmptyFromTrash},
        {QStringLiteral("menuItemEmptyTrash:"), MenuCommand::EmptyTrash},
    };
    return commands;
}

const QHash<QString, MenuCommand> &checkedCommands()
{
    static const QHash<QString, MenuCommand> options = {
        {QStringLiteral("menuItemTagSize:"), MenuCommand::TagSize},
        {QStringLiteral("menuItemTagDetails:"), MenuCommand::TagDetails},
        {QStringLiteral("menuItemSetRating:"), MenuCommand::SetRating},
    };
    return options;
}

// A menu bar command without arguments, when there is a menu bar.
void send(const AppController &controller, void (MenuCommands::*command)())
{
    if (MenuCommands *commands = controller.menuCommands())
        (commands->*command)();
}

} // namespace

const std::optional<SearchCondition> &ShellGridsHost::photoFilterPredicate() const
{
    return c.photoFilterPredicate();
}

const std::vector<platform::SortDescriptor> &ShellGridsHost::photoSortDescriptors() const
{
    return c.photoSortDescriptors();
}

const std::optional<SearchSort::TagFilter> &ShellGridsHost::tagFilterPredicate() const
{
    return c.tagFilterPredicate();
}

bool ShellGridsHost::hasMainWindow() const
{
    return c.mainWindow();
}

void ShellGridsHost::updateStatusText()
{
    c.updateStatusText();
}

bool ShellGridsHost::allSelectedPhotosEitherExistOrDontExist() const
{
    return c.allSelectedPhotosEitherExistOrDontExist();
}

bool ShellGridsHost::photosAreSelected() const
{
    return c.photosAreSelected();
}

bool ShellGridsHost::singlePhotoIsSelected() const
{
    return c.singlePhotoIsSelected();
}

QList<PhotoPtr> ShellGridsHost::photosSelected() const
{
    return c.photosSelected();
}

bool ShellGridsHost::importRunning() const
{
    return c.workerActivity().importing();
}

bool ShellGridsHost::facialDetectionRunning() const
{
    return c.workerActivity().detecting();
}

void ShellGridsHost::detectFacesInBackground()
{
    c.faceDetectionDriver().detectFacesInBackground();
}

void ShellGridsHost::importPaths(const QStringList &paths)
{
    c.importPaths(paths, AppController::ImportOrigin::Dropped);
}

void ShellGridsHost::showAlertWithType(const QString &type, const QVariantMap &extraUserInfo)
{
    c.showAlertWithType(type, extraUserInfo.isEmpty() ? nullptr : std::make_shared<AlertExtraInfo>(extraUserInfo));
}

void ShellGridsHost::showGuideStep(int step)
{
    c.services().preferences->showGuideStep(step);
}

std::unique_ptr<TagContactsHooks> ShellGridsHost::makeTagContacts()
{
    return std::make_unique<TagContactsService>();
}

void ShellGridsHost::menuItemTagInfo()
{
    send(c, &MenuCommands::menuItemTagInfo);
}

void ShellGridsHost::menuItemTagSize(int size)
{
    if (MenuCommands *commands = c.menuCommands())
        commands->menuItemTagSize(size);
}

void ShellGridsHost::menuItemTagDetails()
{
    send(c, &MenuCommands::menuItemTagDetails);
}

void ShellGridsHost::menuItemSetRating(int rating)
{
    if (MenuCommands *commands = c.menuCommands())
        commands->menuItemSetRating(rating);
}

void ShellGridsHost::menuItemRotateClockwise()
{
    send(c, &MenuCommands::menuItemRotateClockwise);
}

void ShellGridsHost::menuItemRotateCounterClockwise()
{
    send(c, &MenuCommands::menuItemRotateCounterClockwise);
}

void ShellGridsHost::menuItemRemoveFromTrash()
{
    send(c, &MenuCommands::menuItemRemoveFromTrash);
}

void ShellGridsHost::menuItemEmptyFromTrash()
{
    send(c, &MenuCommands::menuItemEmptyFromTrash);
}

void ShellGridsHost::menuItemEmptyTrash()
{
    send(c, &MenuCommands::menuItemEmptyTrash);
}

bool ShellGridsHost::validateMenuItem(const QString &action) const
{
    const auto it = validatedCommands().constFind(action);
    if (it == validatedCommands().constEnd() || !c.menuCommands())
        return c.grids() && c.grids()->mainWindowIsVisible();
    return c.menuCommands()->validate(it.value()).enabled;
}

int ShellGridsHost::menuItemState(const QString &action, int tag) const
{
    const auto it = checkedCommands().constFind(action);
    if (it == checkedCommands().constEnd() || !c.menuCommands())
        return 0;
    return c.menuCommands()->validate(it.value(), tag).state.value_or(0);
}

QStringList ShellGridsHost::shareQuickAddValues() const
{
    return c.shareQuickAddValues();
}

void ShellGridsHost::shareQuickAdd(int index)
{
    c.shareQuickAdd(index);
}

void ShellGridsHost::shareSelectedPhotos(platform::Button *sender)
{
    if (MenuCommands *commands = c.menuCommands())
        commands->perform(MenuCommand::ShareSelectedPhotos, MenuSender::fromButton(sender));
}

void ShellGridsHost::closeSharing()
{
    if (MenuCommands *commands = c.menuCommands())
        commands->menuItemShareSelectedPhotos(MenuSender {MenuSender::Self, nullptr, nullptr});
}

QString ShellGridsHost::shareCloseButtons(int buttonTag, bool enabled, const QStringList &typedAddresses)
{
    return c.shareCloseButtons(buttonTag, enabled, typedAddresses);
}

void ShellGridsHost::setShareTrayCloser(std::function<void()> close)
{
    c.setShareTrayCloser(std::move(close));
}

void ShellGridsHost::openHelpPage(const QString &path)
{
    if (MenuCommands *commands = c.menuCommands())
        commands->openHelpPage(path);
}

void ShellGridsHost::showLoginStepOnly()
{
    if (PreferencesService *preferences = c.services().preferences.get())
        preferences->showLoginStepOnly();
}

void ShellGridsHost::showGeneralTab()
{
    PreferencesGuideService::showPreferences(&c, QStringLiteral("general"));
}
