#pragma once

#include <Photo.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class Photo;

// What the shell asks of the parts of the program that other subsystems build: the contacts, the sharing
// service, the slideshows and the full-screen browser, the preferences and the getting-started guide. Each
// is an interface whose default bodies are what the program does without that part; the application
// controller makes the program's own, and tests put fakes in their place, through AppController::services().

namespace platform {
class RemoteControl;
}
class Photo;

class ContactsService
{
public:
    virtual ~ContactsService() = default;
    virtual void importFromAddressBook() { }
    // The known values of a token field's kind (0 names ... 8 countries) that begin with the text.
    virtual QStringList completionsForString(int fieldTag, const QString &text) const
    {
        (void)fieldTag, (void)text;
        return {};
    }
    virtual void addKnownValue(int fieldTag, const QString &value) { (void)fieldTag, (void)value; }
};

class SharingService
{
public:
    virtual ~SharingService() = default;
    virtual bool sharingInProgress() const { return false; }
    virtual void finishCurrentAndStop() { }
    virtual void clearManualShareQueue() { }
    // Shares the photos with the addresses, as the share tray's Share button does.
    virtual void manualSharePhotos(const QList<std::shared_ptr<Photo>> &photos, const QStringList &emails)
    {
        (void)photos, (void)emails;
    }
};

// The slideshow, full-screen and preview controllers as the shell drives them.
class PresentationService
{
public:
    virtual ~PresentationService() = default;
    virtual void sendRemoteButtonToFullScreen(int button, bool pressedDown, platform::RemoteControl *remote)
    {
        (void)button, (void)pressedDown, (void)remote;
    }
    virtual void sendRemoteButtonToSlideshow(int button, bool pressedDown, platform::RemoteControl *remote)
    {
        (void)button, (void)pressedDown, (void)remote;
    }
    virtual void setPreviewRevealShown(bool shown, bool animate) { (void)shown, (void)animate; }
    virtual bool previewRevealShown() const { return false; }
    // Starts or stops stepping through the preview's current photo set.
    virtual void setPreviewRunning(bool running) { (void)running; }

    // The slideshow: `slideshowType` indexes the saved slideshow settings ("KXDefaultSlideshow").
    virtual bool slideshowRunning() const { return false; }
    // No, after telling the user why, when a slideshow cannot be shown on this display.
    virtual bool ableToRunSlideshow() { return true; }
    virtual void startSlideshow(const QList<PhotoPtr> &photos, int startIndex, int slideshowType)
    {
        (void)photos, (void)startIndex, (void)slideshowType;
    }
    virtual void stopSlideshow() { }

    // The full-screen browser, on the current view's photos.
    virtual bool fullScreenDisplayed() const { return false; }
    virtual void enableFullScreenMode() { }
    virtual void closeFullScreenMode() { }
    // The full-screen command: opens the full-screen browser on the current view when it has photos (a
    // running show gives way to it), or closes the browser when it is open; inside the display fade.
    virtual void menuItemFullScreen() { }
    // Plays photos full screen with the saved settings at settingsIndex, from the photo at startIndex.
    virtual void playSlideshow(const QList<std::shared_ptr<Photo>> &photos, int startIndex, int settingsIndex)
    {
        (void)photos, (void)startIndex, (void)settingsIndex;
    }
};

// The preferences window and the getting-started guide.
class PreferencesService
{
public:
    virtual ~PreferencesService() = default;
    virtual void enableSharingOnStartup() { }
    virtual bool preferencesWindowVisible() const { return false; }
    virtual bool guideShown() const { return false; }
    virtual void showGuideStep(int step) { (void)step; }
    // The guide's sign-in step alone.
    virtual void showLoginStepOnly() { }
    virtual void showPreferencesWindow() { }
    // The smart-slideshow sheet of the preferences, as a window of its own.
    virtual void showSmartSlideshowWindow() { }
};

// The import worker: a running import takes more paths, otherwise a new one starts on a thread of its own.
class ImportService
{
public:
    virtual ~ImportService() = default;
    virtual void loadFromHD(const QStringList &paths) { (void)paths; }
    virtual void addPathsToLoad(const QStringList &paths) { (void)paths; }
};
