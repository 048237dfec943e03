#pragma once

#include <Photo.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class Photo;

// What the shell asks of the parts of the program that other subsystems build: the contacts, the sharing
// service, the slideshows and the full-screen browser, the preferences and the getting-started guide, and the
// import. Every operation is the part's to answer, so a part that leaves one out does not compile; the
// application controller makes the program's own, and tests put fakes in their place, through
// AppController::services().

namespace platform {
class RemoteControl;
}
class Photo;

class ContactsService
{
public:
    virtual ~ContactsService() = default;
    virtual void importFromAddressBook() = 0;
    // The known values of a token field's kind (0 names ... 8 countries) that begin with the text.
    virtual QStringList completionsForString(int fieldTag, const QString &text) const = 0;
    virtual void addKnownValue(int fieldTag, const QString &value) = 0;
};

class SharingService
{
public:
    virtual ~SharingService() = default;
    virtual bool sharingInProgress() const = 0;
    virtual void finishCurrentAndStop() = 0;
    virtual void clearManualShareQueue() = 0;
    // Shares the photos with the addresses, as the share tray's Share button does.
    virtual void manualSharePhotos(const QList<std::shared_ptr<Photo>> &photos, const QStringList &emails) = 0;
};

// The slideshow, full-screen and preview controllers as the shell drives them.
class PresentationService
{
public:
    virtual ~PresentationService() = default;
    virtual void sendRemoteButtonToFullScreen(int button, bool pressedDown, platform::RemoteControl *remote) = 0;
    virtual void sendRemoteButtonToSlideshow(int button, bool pressedDown, platform::RemoteControl *remote) = 0;
    virtual void setPreviewRevealShown(bool shown, bool animate) = 0;
    virtual bool previewRevealShown() const = 0;
    // Starts or stops stepping through the preview's current photo set.
    virtual void setPreviewRunning(bool running) = 0;

    // The slideshow: `slideshowType` indexes the saved slideshow settings ("KXDefaultSlideshow").
    virtual bool slideshowRunning() const = 0;
    // No, after telling the user why, when a slideshow cannot be shown on this display.
    virtual bool ableToRunSlideshow() = 0;
    virtual void startSlideshow(const QList<PhotoPtr> &photos, int startIndex, int slideshowType) = 0;
    virtual void stopSlideshow() = 0;

    // The full-screen browser, on the current view's photos.
    virtual bool fullScreenDisplayed() const = 0;
    virtual void enableFullScreenMode() = 0;
    virtual void closeFullScreenMode() = 0;
    // The full-screen command: opens the full-screen browser on the current view when it has photos (a
    // running show gives way to it), or closes the browser when it is open; inside the display fade.
    virtual void menuItemFullScreen() = 0;
    // Plays photos full screen with the saved settings at settingsIndex, from the photo at startIndex.
    virtual void playSlideshow(const QList<std::shared_ptr<Photo>> &photos, int startIndex, int settingsIndex) = 0;
};

// The preferences window and the getting-started guide.
class PreferencesService
{
public:
    virtual ~PreferencesService() = default;
    virtual void enableSharingOnStartup() = 0;
    virtual bool preferencesWindowVisible() const = 0;
    virtual bool guideShown() const = 0;
    virtual void showGuideStep(int step) = 0;
    // The guide's sign-in step alone.
    virtual void showLoginStepOnly() = 0;
    virtual void showPreferencesWindow() = 0;
    // The smart-slideshow sheet of the preferences, as a window of its own.
    virtual void showSmartSlideshowWindow() = 0;
    // The Slideshow pane with the settings sheet open on its transition.
    virtual void showTransitionSettings() = 0;
};

// The import worker.
class ImportService
{
public:
    virtual ~ImportService() = default;
    // Imports the paths: they join the import under way, otherwise a new one starts on a thread of its own.
    virtual void importPaths(const QStringList &paths) = 0;
};
