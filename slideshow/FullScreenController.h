#pragma once

#include <Photo.h>

#include <ObserverToken.h>

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class FullScreenShell;
class FullScreenView;
class SlideshowController;

// The full-screen browser: one photo at a time on a black screen over the whole display, with the button
// bar and the thumbnail strip floating above it. It opens and closes the browser's windows, chooses the
// photos from the view it was opened on, and turns the browser's notices into actions: showing the chosen
// photo, leaving, starting a show of the strip's photos, saving them as a movie. The shell forwards the
// remote's buttons to it while the browser holds the remote.
class FullScreenController
{
public:
    static constexpr double kFadeSeconds = 0.5;
    static constexpr double kFadeReservationSeconds = 1.0;
    static constexpr double kRotationSeconds = 0.5;

    FullScreenController(FullScreenShell *shell, SlideshowController *player);
    ~FullScreenController();
    FullScreenController(const FullScreenController &) = delete;
    FullScreenController &operator=(const FullScreenController &) = delete;

    // The turn in degrees of a rotation code, as the strip (flip NO) and the photo view (flip YES) use it.
    static float translatePhotoDirection(int code, bool flipVertical);

    void enableFullScreenMode();
    void closeFullScreenMode();
    FullScreenView *fullScreenView() const { return m_fullScreenView.get(); }
    bool displayed() const { return m_displayed; }

    // --- What the browser's notices do
    void setImage(const PhotoPtr &photo);
    void exitFullScreenMode();
    // Plays the strip's photos from its current one (the current view's photos when the strip holds at
    // most one) with the saved settings at the index; without an index, the first settings.
    void startSlideshow(std::optional<int> settingsIndex);
    void saveSlideIndex();
    void saveToQuickTime(int settingsIndex);
    void movieSavePanelDidEnd(bool ok, const QString &path);
    void rotateImageCW(const PhotoPtr &photo);
    void rotateImageCCW(const PhotoPtr &photo);

    // The remote's buttons (presses only): play, menu, right, left.
    void sendRemoteButtonEvent(int button, bool pressedDown);

    int savedSlideIndex() const { return m_savedSlideIndex; }
    int selectedSlideshowForQuickTime() const { return m_selectedSlideshowForQuickTime; }
    // How long each half of the display fade takes (tests make it 0).
    void setFadeSeconds(double seconds) { m_fadeSeconds = seconds; }
    double fadeSeconds() const { return m_fadeSeconds; }

private:
    void observeNotifications();
    // While the player plays a show over the browser, a key that reached the browser is the show's.
    bool passKeyToShow(unsigned short keyCode);
    void fadeOut();
    void fadeIn();
    void rotate(const PhotoPtr &photo, int newCode, float stripFrom, float stripTo, float viewAngle);

    FullScreenShell *m_shell;
    SlideshowController *m_player;
    std::unique_ptr<FullScreenView> m_fullScreenView;
    int m_savedSlideIndex = 0;
    bool m_displayed = false;
    int m_selectedSlideshowForQuickTime = -1;
    double m_fadeSeconds = kFadeSeconds;
    std::vector<platform::ObserverToken> m_observers;
    // Watches the screens while the browser is open.
    std::unique_ptr<QObject> m_screenWatch;
};
