#pragma once

#include "ShellServices.h"

#include <FullScreenController.h>
#include <FullScreenShell.h>
#include <LibrarySlideshowRecords.h>
#include <SlideshowController.h>
#include <SlideshowPlayerDelegate.h>

#include <memory>

class AppController;
class PreviewController;

// The program's slideshow player and full-screen browser as the shell drives them: the remote's buttons,
// the full-screen command, playing photos full screen. It answers what the browser and the player ask of
// the shell (the photos of the main window's views, the remote's routing, the display fades).
class FullScreenPresentationService : public PresentationService, public FullScreenShell, public SlideshowPlayerDelegate
{
public:
    explicit FullScreenPresentationService(AppController *controller);
    ~FullScreenPresentationService() override;

    // --- PresentationService
    void sendRemoteButtonToFullScreen(int button, bool pressedDown, platform::RemoteControl *remote) override;
    void sendRemoteButtonToSlideshow(int button, bool pressedDown, platform::RemoteControl *remote) override;
    void menuItemFullScreen() override;
    bool fullScreenDisplayed() const override { return m_fullScreen.displayed(); }
    void playSlideshow(const QList<PhotoPtr> &photos, int startIndex, int settingsIndex) override;
    // What the menu bar's full-screen and play commands ask.
    bool slideshowRunning() const override { return m_player.running(); }
    bool ableToRunSlideshow() override;
    void startSlideshow(const QList<PhotoPtr> &photos, int startIndex, int slideshowType) override
    {
        playSlideshow(photos, startIndex, slideshowType);
    }
    void stopSlideshow() override;
    void enableFullScreenMode() override { m_fullScreen.enableFullScreenMode(); }
    void closeFullScreenMode() override;
    // The main window's preview pane, once it is made (null before and after).
    void setPreviewPane(PreviewController *pane) { m_previewPane = pane; }
    PreviewController *previewPane() const { return m_previewPane; }
    void setPreviewRevealShown(bool shown, bool animate) override;
    bool previewRevealShown() const override;
    void setPreviewRunning(bool running) override;

    // --- FullScreenShell
    ShownView shownView() const override;
    QList<PhotoPtr> gridPhotos() const override;
    QList<qsizetype> gridSelectionIndexes() const override;
    PhotoPtr singleViewPhoto() const override;
    QList<PhotoPtr> filmstripPhotos() const override;
    int filmstripIndex() const override;
    void setCurrentRemoteView(int view) override;
    void exitFullScreen(FullScreenController *sender) override;
    QRectF displayBounds() const override;

    // --- SlideshowPlayerDelegate
    void menuItemPlay(SlideshowController &player) override;
    std::shared_ptr<SlideshowSurface> createFullScreenView() override;

    FullScreenController &fullScreenCtrl() { return m_fullScreen; }
    SlideshowController &slideshowCtrl() { return m_player; }

    // `--show fullscreen:INDEX`: once the library is open and the photo grid lists the photo at INDEX,
    // selects it and opens the browser on it. False (with nothing done) for another WHAT.
    static bool showWhenReady(AppController *controller, const QString &what);
    // Whether such a request still waits to be carried out (a screenshot shows the browser, not the grid).
    static bool showPending();

private:
    void fadeOut();
    void fadeIn();

    AppController *m_controller;
    SlideshowController m_player;
    FullScreenController m_fullScreen;
    PreviewController *m_previewPane = nullptr;
};
