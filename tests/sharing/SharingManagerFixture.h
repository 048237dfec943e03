#pragma once

#include "SharingTestSupport.h"

#include "ConnectionManager.h"
#include "CorvaneManager.h"
#include "PhotoServiceStandin.h"
#include "SecretStore.h"
#include "SharingShellHooks.h"

#include <QStringList>

#include <functional>
#include <memory>

class Box;
class Photo;
class Tag;

namespace sharingtest {

// Records what the sharing manager asks of the shell, and saves the sharing archive when asked, as the
// shell does.
struct RecordingShell : SharingShellHooks
{
    void showAlertWithType(const QString &type, const QVariantMap &extraUserInfo) override;
    bool hasQueuedAlertWithSpecificType(const QString &type) const override;
    void didAddPhotosToShareQueueWhileAlreadySharing(int count) override { added += count; }
    void updateSharingAlertProgress() override { ++progressUpdates; }
    void setAutosharingPhotos(bool shown) override { indicator.append(shown); }
    void saveArchives(int mask, bool showSavingHUD) override;
    void showLoginStepOnly() override { ++loginSteps; }

    QStringList alerts;
    // The texts of the alerts that bring their own.
    QStringList messages;
    int sharingAlertTotal = 0;
    ShareQueueHandle sharingAlertQueue;
    bool sharingAlertQueued = false;
    int added = 0;
    int progressUpdates = 0;
    QList<bool> indicator;
    int saves = 0;
    int loginSteps = 0;
};

// Runs the event loop until `done` holds; loopback answers in milliseconds, the limit only keeps a broken
// test from hanging.
bool waitUntil(const std::function<bool()> &done, int limitMs = 8000);

// The sharing manager against the loopback stand-in, with a library of its own, secrets in memory and the
// shell's hooks recorded.
class SharingManagerTest : public LibraryWebClientTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the manager as the program does at start-up (from "CorvaneManager.data" when there is one).
    CorvaneManager &startManager();
    // Drops the manager and its connections without saving anything, as a crash would.
    void crashManager();
    // Stores an account the stand-in knows as the user's account.
    void useAccount(const QString &email = QStringLiteral("ann@example.org"),
                    const QString &password = QStringLiteral("secret1"));
    bool signIn();

    struct TwoFacePhoto
    {
        std::shared_ptr<Photo> photo;
        std::shared_ptr<Box> personBox;
        std::shared_ptr<Box> placeBox;
    };
    // A photo in the library with two faces: one on a person tag with an address, one on a place tag with
    // a city (with onePerson, both on the person tag); the face images exist. The tags are made once and shared
    // by every photo made after.
    TwoFacePhoto makeTwoFacePhoto(const QString &name, bool onePerson = false);
    std::shared_ptr<Tag> personTag;
    std::shared_ptr<Tag> placeTag;

    // The commands the stand-in received, without the account commands.
    QStringList machineCommands() const;

    PhotoServiceStandin standin {kApiKey, kSecret};
    std::unique_ptr<ConnectionManager> pool;
    platform::MemorySecretStore secrets;
    RecordingShell shell;
    QString picturesDir;
};

} // namespace sharingtest
