#pragma once

#include <SharingShellHooks.h>

class AppController;

// What the sharing manager asks of the program: its alerts in the alert bar, the sharing alert's progress and
// the saving of its archive.
class ShellSharingHooks : public SharingShellHooks
{
public:
    explicit ShellSharingHooks(AppController &controller)
        : m_controller(controller)
    { }

    void showAlertWithType(const QString &type, const QVariantMap &extraUserInfo) override;
    bool hasQueuedAlertWithSpecificType(const QString &type) const override;
    void didAddPhotosToShareQueueWhileAlreadySharing(int count) override;
    void updateSharingAlertProgress() override;
    void saveArchives(int mask, bool showSavingHUD) override;
    void showLoginStepOnly() override;
    void setAutosharingPhotos(bool shown) override;
    void breakEventLoop() override;

private:
    AppController &m_controller;
};
