#include "ShellSharingHooks.h"

#include "AlertRecord.h"
#include "AppController.h"

void ShellSharingHooks::showAlertWithType(const QString &type, const QVariantMap &extraUserInfo)
{
    m_controller.showAlertWithType(type, std::make_shared<AlertExtraInfo>(extraUserInfo));
}

bool ShellSharingHooks::hasQueuedAlertWithSpecificType(const QString &type) const
{
    return m_controller.queuedAlertWithSpecificType(type) != nullptr;
}

void ShellSharingHooks::didAddPhotosToShareQueueWhileAlreadySharing(int count)
{
    if (count > 0)
        m_controller.didAddPhotosToShareQueueWhileAlreadySharing(unsigned(count));
}

void ShellSharingHooks::updateSharingAlertProgress()
{
    if (const auto bar = m_controller.queuedAlertWithSpecificType(AlertType::SharingPhotos))
        m_controller.updateSharingAlertProgressWithAlertBar(bar.get());
}

void ShellSharingHooks::saveArchives(int mask, bool showSavingHUD)
{
    m_controller.saveArchives(quint32(mask), showSavingHUD);
}

void ShellSharingHooks::showLoginStepOnly()
{
    m_controller.services().preferences->showLoginStepOnly();
}

void ShellSharingHooks::setAutosharingPhotos(bool shown)
{
    m_controller.setAutosharingPhotos(shown);
}

void ShellSharingHooks::breakEventLoop()
{
    m_controller.breakEventLoop();
}
