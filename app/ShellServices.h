#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

// What the shell asks of the parts of the program that other subsystems build: the contacts, the sharing
// service, the slideshows and the full-screen browser, the preferences and the getting-started guide. Each
// is an interface whose default bodies stand for a component that is not there yet; the subsystems put
// their own in place through AppController::services().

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
    // The full-screen command: opens the full-screen browser on the current view when it has photos (a
    // running show gives way to it), or closes the browser when it is open; inside the display fade.
    virtual void menuItemFullScreen() { }
    virtual bool fullScreenDisplayed() const { return false; }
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
};
