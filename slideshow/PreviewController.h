#pragma once

#include "KXSlideshowPlaylistTableViewDelegate.h"
#include "SlideshowPhotoSet.h"
#include "SmartSlideshowPreview.h"

#include <KXAnimation.h>

#include <Clock.h>
#include <Observable.h>
#include <ObserverToken.h>

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class KXButton;
class KXSlideshowPlaylistTableView;
class PreviewShell;

namespace platform {
class Button;
class ImageView;
class ScrollView;
class View;
} // namespace platform

// The preview pane of the main window: a 250-point panel that slides up under the tag list. It shows
// either the playlist of the smart slideshows made so far or a preview that steps through one set's photos
// as thumbnails (the first at once, the next a second later, then every 1.7 s, and on to the next waiting
// set at the end). From the preview the set plays full screen or goes to a movie.
class PreviewController : public QObject,
                          public platform::Observable,
                          public SmartSlideshowPreview,
                          public KXSlideshowPlaylistTableViewDelegate
{
    Q_OBJECT

public:
    static constexpr qreal kRevealHeight = 250.0;
    static constexpr double kRevealDuration = 0.3;
    static constexpr double kModeDuration = 0.25;
    static constexpr double kFirstStep = 1.0;
    static constexpr double kNextStep = 1.7;
    inline static const QString KXSlideshowStoppedNotification
        = QStringLiteral("KXChronoViewDidStopSlideshowNotification");
    inline static const QString KXSlideshowWatchedEntirePhotoSet = QStringLiteral("KXSlideshowWatchedEntirePhotoSet");

    using AnimationRunner = std::function<void(double duration, const QList<KXAnimationDictionary> &)>;

    // Builds the pane `width` points wide (hidden below its parent until revealed).
    explicit PreviewController(qreal width = 403.0, QObject *parent = nullptr);
    ~PreviewController() override;

    void setShell(PreviewShell *shell) { m_shell = shell; }
    // Runs the pane's animations (the blocking animation unless a test puts in its own).
    void setAnimationRunner(AnimationRunner runner) { m_runAnimation = std::move(runner); }

    // Observes the smart-slideshow manager and the slideshow notices.
    void awakeFromNib();

    // --- Pane and faces
    void setRevealShown(bool shown, bool animate) override;
    void setMode(int mode, bool animate);
    void showPlaylist();
    const SlideshowPhotoSetPtr &currentPhotoSet() const { return m_currentPhotoSet; }
    bool isRunning() const { return m_running; }
    void setRunning(bool running) { m_running = running; }
    bool revealShown() const { return m_revealShown; }
    int mode() const { return m_mode; }
    bool canPlay() const;

    // --- Preview stepping
    void playPhotoSet(const SlideshowPhotoSetPtr &set) override;
    void setCurrentPhotoSet(const SlideshowPhotoSetPtr &set);
    void playPauseSlideshowButton();
    void showNextPhoto();
    void previewTimerFired(platform::Clock::TimerId timer);
    void stopPreview();
    void previousPhotoButton();
    void nextPhotoButton();
    void watchedEntirePhotoSet();
    void exitedFullScreenSlideshowMode();

    // --- Full screen and movie
    void fullscreenButton();
    void exportItunesButton();
    void movieSavePanelDidEnd(bool ok, const QString &path);

    // --- Playlist
    int slideshowPlaylistTableViewNumberOfRows(KXSlideshowPlaylistTableView *table) override;
    SlideshowPhotoSetPtr photoSetForRow(int row) const;
    QVariant slideshowPlaylistTableViewValueForAttribute(KXSlideshowPlaylistTableView *table, int attribute,
                                                         int row) override;
    void slideshowPlaylistTableViewRowIndexWasSelected(KXSlideshowPlaylistTableView *table, int row) override;
    void slideshowPlaylistTableViewHeartWasClickedForRowIndex(KXSlideshowPlaylistTableView *table, int row) override;
    // "Created Wednesday, March 05, 12 PM".
    static QString creationDateText(const QDateTime &date);

    // --- Outlets
    platform::View *revealView() const { return m_revealView.data(); }
    platform::View *previewView() const { return m_previewView; }
    platform::ScrollView *playlistView() const { return m_playlistView; }
    KXSlideshowPlaylistTableView *playlistTableView() const { return m_playlistTableView; }
    platform::ImageView *previewImage() const { return m_previewImage; }
    KXButton *playButton() const { return m_playButton; }
    KXButton *ratingButton() const { return m_ratingButton; }
    platform::View *middleButtonsView() const { return m_middleButtonsView; }
    platform::Clock::TimerId previewTimer() const { return m_previewTimer; }

    QVariant valueForKey(const QString &key) const override;

private:
    void buildInterface(qreal width);
    void showPhoto(const PhotoPtr &photo);
    void schedulePreviewStep(double seconds);
    void announceCanPlay();
    void runAnimation(double duration, const QList<KXAnimationDictionary> &animations);

    SlideshowPhotoSetPtr m_currentPhotoSet;
    platform::Clock::TimerId m_previewTimer = 0;
    bool m_running = false;
    bool m_revealShown = true;
    int m_mode = 0;
    // The pane started the full-screen show now playing.
    bool m_playingFullScreen = false;

    PreviewShell *m_shell = nullptr;
    AnimationRunner m_runAnimation;
    QPointer<platform::View> m_revealView;
    platform::View *m_previewView = nullptr;
    platform::ScrollView *m_playlistView = nullptr;
    KXSlideshowPlaylistTableView *m_playlistTableView = nullptr;
    platform::ImageView *m_previewImage = nullptr;
    KXButton *m_playButton = nullptr;
    KXButton *m_ratingButton = nullptr;
    platform::View *m_middleButtonsView = nullptr;
    std::vector<platform::ObserverToken> m_observers;
    platform::ObserverToken m_ratingBinding;
};
