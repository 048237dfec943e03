/*
 * Implements four service interfaces with inline classes whose actions have empty bodies and whose
 * queries return constants. No class holds state, so an action never changes a later answer: a
 * test that needs the two to agree must override both in its own subclass. Because each method is
 * marked override, a signature changed in an interface stops the build here.
 */
#pragma once

// Stand-ins for the parts the shell asks of other subsystems (ShellServices.h), answering as if the part did
// nothing, for the tests that record a few of their calls: each fake overrides what it records.
#include <ShellServices.h>

namespace standin {

class Contacts : public ContactsService
{
public:
    void importFromAddressBook() override { }
    // Stays empty even for a value just passed to addKnownValue, which keeps nothing.
    QStringList completionsForString(int, const QString &) const override { return {}; }
    void addKnownValue(int, const QString &) override { }
};

class Sharing : public SharingService
{
public:
    // Remains false after manualSharePhotos, so code that waits for sharing to end has nothing to
    // wait for.
    bool sharingInProgress() const override { return false; }
    void finishCurrentAndStop() override { }
    void clearManualShareQueue() override { }
    void manualSharePhotos(const QList<PhotoPtr> &, const QStringList &) override { }
};

class Presentation : public PresentationService
{
public:
    void sendRemoteButtonToFullScreen(int, bool, platform::RemoteControl *) override { }
    void sendRemoteButtonToSlideshow(int, bool, platform::RemoteControl *) override { }
    void setPreviewRevealShown(bool, bool) override { }
    bool previewRevealShown() const override { return false; }
    void setPreviewRunning(bool) override { }
    bool slideshowRunning() const override { return false; }
    // The one query that answers true: a caller that asks first can go on to startSlideshow, where
    // a subclass can record the call.
    bool ableToRunSlideshow() override { return true; }
    void startSlideshow(const QList<PhotoPtr> &, int, int) override { }
    void stopSlideshow() override { }
    bool fullScreenDisplayed() const override { return false; }
    void enableFullScreenMode() override { }
    void closeFullScreenMode() override { }
    void menuItemFullScreen() override { }
    void playSlideshow(const QList<PhotoPtr> &, int, int) override { }
};

class Preferences : public PreferencesService
{
public:
    void enableSharingOnStartup() override { }
    // Still false after showPreferencesWindow.
    bool preferencesWindowVisible() const override { return false; }
    bool guideShown() const override { return false; }
    void showGuideStep(int) override { }
    void showLoginStepOnly() override { }
    void showPreferencesWindow() override { }
    void showSmartSlideshowWindow() override { }
    void showTransitionSettings() override { }
};

} // namespace standin
