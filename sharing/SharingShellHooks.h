#pragma once

#include <Seam.h>

#include <QString>
#include <QVariantMap>

// What the sharing manager asks of the application shell: the alert bars of a share, the auto-sharing
// indicator, waking a shutdown that waits, saving the archives and the getting-started guide. The shell
// installs its controller at start-up; tests install recording fakes. Main thread only.
class SharingShellHooks : public platform::Seam<SharingShellHooks>
{
public:
    // Alert types and extra-information keys of the shell's alert table.
    inline static const QString SharingPhotos = QStringLiteral("KXAlertSpecificTypeSharingPhotos");
    inline static const QString SharingPhotosSucceeded = QStringLiteral("KXAlertSpecificTypeSharingPhotosSucceeded");
    inline static const QString SharingPhotosFailed = QStringLiteral("KXAlertSpecificTypeSharingPhotosFailed");
    inline static const QString SharingUnableToConnect = QStringLiteral("KXAlertSpecificTypeSharingUnableToConnect");
    // A message of its own (MessageKey, plain text): an automatic share dropped, a damaged archive kept aside.
    inline static const QString SharingNotice = QStringLiteral("KXAlertSpecificTypeSharingNotice");
    inline static const QString MessageKey = QStringLiteral("KXAlertMessageKey");
    inline static const QString TotalNumberOfPhotosToShareKey = QStringLiteral("KXAlertTotalNumberOfPhotosToShareKey");
    // The live manual share queue (a ShareQueueHandle), so that the alert's progress follows it.
    inline static const QString PhotosToBeSharedKey = QStringLiteral("KXAlertPhotosToBeShared");

    // The archive bits of saveArchives.
    static constexpr int ContactsArchiveMask = 4;
    static constexpr int SharingArchiveMask = 16;

    virtual ~SharingShellHooks() = default;

    virtual void showAlertWithType(const QString &type, const QVariantMap &extraUserInfo)
    {
        (void)type, (void)extraUserInfo;
    }
    virtual bool hasQueuedAlertWithSpecificType(const QString &type) const
    {
        (void)type;
        return false;
    }
    virtual void didAddPhotosToShareQueueWhileAlreadySharing(int count) { (void)count; }
    // Sets the queued sharing alert's text and progress from its total and the entries left in its queue.
    virtual void updateSharingAlertProgress() { }
    virtual void setAutosharingPhotos(bool shown) { (void)shown; }
    virtual void breakEventLoop() { }
    virtual void saveArchives(int mask, bool showSavingHUD) { (void)mask, (void)showSavingHUD; }
    // Opens the getting-started guide at its sign-in step.
    virtual void showLoginStepOnly() { }

    // The installed hooks (not owned), or hooks that do nothing.
    static constexpr const char *SeamName = "the sharing alerts' shell hooks (SharingShellHooks)";
};
