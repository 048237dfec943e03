/*
 * Runs a pane with two faces, a list of photo sets and a small preview that steps through the
 * chosen set on a timer. Choosing a row leads to playPhotoSet, which shows the first photo and
 * starts the timer; showNextPhoto then moves through the set and on to the next one in the
 * manager's queue. The current set is shared by the preview, the rating button, full-screen play
 * and movie export. Work that needs the surrounding window goes through the shell, which may be
 * absent. m_running tells whether the preview is playing, and stopPreview brings it, the timer and
 * the play button back in step.
 */
#include "PreviewController.h"

#include "KXSlideshowPlaylistTableView.h"
#include "LibrarySlideshowRecords.h"
#include "PreviewShell.h"
#include "SlideshowManager.h"
#include "SlideshowTitlePhoto.h"
#include "SlideshowView.h"

#include <FullScreenNotifications.h>
#include <KXButton.h>

#include <Image.h>
#include <ImageView.h>
#include <NotificationCenter.h>
#include <ScrollView.h>
#include <UserDefaults.h>
#include <View.h>

#include <QDir>
#include <QLocale>

#include <climits>
#include <cmath>

namespace {

const QString kCanPlay = QStringLiteral("canPlay");

int defaultSlideshowIndex()
{
    const qint64 index
        = platform::UserDefaults::standardUserDefaults().integerForKey(FullScreenNotifications::DefaultSlideshowKey);
    // The stored number has 64 bits. Without the range test, 4294967296 would be cut down to 0 and
    // pick the first settings; instead it becomes -1.
    return index >= INT_MIN && index <= INT_MAX ? int(index) : -1;
}

} // namespace

PreviewController::PreviewController(qreal width, QObject *parent)
    : QObject(parent)
{
    // No other key is declared to affect canPlay, so its changes are announced by hand through
    // announceCanPlay.
    setKeysAffectingValueForKey(kCanPlay, {});
    buildInterface(width);
}

PreviewController::~PreviewController()
{
    // The scheduled closure holds a bare pointer to this object and must not fire after it is
    // gone.
    if (m_previewTimer)
        platform::Clock::current().cancel(m_previewTimer);
    // Another controller may have registered itself since; its registration is left alone.
    if (SlideshowManager::sharedManager().previewController() == this)
        SlideshowManager::sharedManager().setPreviewController(nullptr);
    // The pane belongs to the main window once it is put there; until then it is ours.
    if (m_revealView && !m_revealView->parentWidget())
        delete m_revealView;
}

void PreviewController::buildInterface(qreal width)
{
    // revealView (width x 250)
    //   previewView: previewImage above middleButtonsView (previous, play/pause, next, rating, full
    //   screen, movie, playlist)
    //   playlistView: the playlist table
    const QRectF paneBounds(0, 0, width, kRevealHeight);
    // Starts one pane height away from its open position, at y = -kRevealHeight. setRevealShown
    // moves it by that same amount, which brings it to y = 0.
    m_revealView = new platform::View(QRectF(0, -kRevealHeight, width, kRevealHeight));
    m_previewView = new platform::View(paneBounds);
    m_playlistView = new platform::ScrollView(paneBounds);
    m_revealView->addSubview(m_previewView);
    m_revealView->addSubview(m_playlistView);
    m_playlistTableView = new KXSlideshowPlaylistTableView(paneBounds);
    m_playlistTableView->setDelegate(this);
    m_playlistView->setDocumentView(m_playlistTableView);

    m_previewImage = new platform::ImageView(QRectF(10, 50, width - 20, kRevealHeight - 60));
    m_previewView->addSubview(m_previewImage);
    // Seven slots of 32 points make 224. Each button is 30 wide, so slot 3 covers 96 to 126 and
    // leaves a gap of 2 before the next one.
    m_middleButtonsView = new platform::View(QRectF(0, 8, 7 * 32, 32));
    m_previewView->addSubview(m_middleButtonsView);
    // The faces follow the pane's width; the buttons stay centred under the picture.
    for (platform::View *view :
         std::initializer_list<platform::View *> {m_previewView, m_playlistView, m_playlistTableView, m_previewImage})
        view->setAutoresizingMask(platform::View::ViewWidthSizable);
    m_middleButtonsView->setAutoresizingMask(platform::View::ViewMinXMargin | platform::View::ViewMaxXMargin);

    // Play and the heart show their state (stopped or playing, rated or not); the others are momentary.
    // Each button says what it does when the pointer rests on it; play and the heart say what a click does now.
    auto button = [this](int slot, const char *picture, platform::ButtonType type, std::function<QString()> toolTip,
                         std::function<void()> action) {
        auto *made = new KXButton(QRectF(slot * 32, 0, 30, 30));
        made->setImage(platform::Image::imageNamed(QLatin1String(picture)));
        made->setButtonType(type);
        made->setAction([action = std::move(action)](platform::Control *) { action(); });
        made->addToolTipRect(made->bounds(), std::move(toolTip));
        m_middleButtonsView->addSubview(made);
        return made;
    };
    const auto said = [](const char *text) { return [text] { return tr(text); }; };
    const auto momentary = platform::MomentaryChangeButton;
    const auto toggle = platform::PushOnPushOffButton;
    button(0, "button_preview_previous", momentary, said(QT_TR_NOOP("Previous photo")),
           [this] { previousPhotoButton(); });
    // The tooltip closure reads m_playButton when it is asked for its text, by which time the
    // assignment here has been made. State 1 means stopped and 0 means playing, so the text names
    // what a click would do.
    m_playButton = button(
        1, "button_preview_play", toggle,
        [this] { return m_playButton->state() ? tr("Play the preview") : tr("Pause the preview"); },
        [this] { playPauseSlideshowButton(); });
    button(2, "button_preview_next", momentary, said(QT_TR_NOOP("Next photo")), [this] { nextPhotoButton(); });
    m_ratingButton = button(
        3, "button_preview_heart", toggle,
        [this] {
            return m_ratingButton->state() ? tr("Take the heart off this slideshow")
                                           : tr("Give this slideshow a heart");
        },
        [this] {
            // Passes the button's state on to the set. The observer made in setCurrentPhotoSet
            // carries rating changes the other way, so a heart clicked in the playlist shows here
            // too.
            if (m_currentPhotoSet && !m_currentPhotoSet->photos().isEmpty())
                m_currentPhotoSet->setRating(m_ratingButton->state() != 0);
        });
    button(4, "button_preview_fullscreen", momentary, said(QT_TR_NOOP("Play this slideshow full screen")),
           [this] { fullscreenButton(); });
    button(5, "button_preview_movie", momentary, said(QT_TR_NOOP("Save this slideshow as a movie")),
           [this] { exportItunesButton(); });
    button(6, "button_preview_playlist", momentary, said(QT_TR_NOOP("Show the list of slideshows")),
           [this] { showPlaylist(); });
    m_playButton->setState(1);
    m_previewView->setHidden(true);
}

void PreviewController::awakeFromNib()
{
    SlideshowManager &manager = SlideshowManager::sharedManager();
    manager.setPreviewController(this);
    // Drops the earlier observers first, so that calling this again does not handle each change
    // twice.
    m_observers.clear();
    m_observers.push_back(
        manager.observe(QStringLiteral("photoSetQueue"), [this](const auto &) { announceCanPlay(); }));
    // The table reads its rows straight from the played list, so it must reload with it; a
    // selection past the new end is cleared then.
    m_observers.push_back(manager.observe(QStringLiteral("playedList"), [this](const auto &) {
        announceCanPlay();
        m_playlistTableView->reloadData();
    }));
    auto &centre = platform::NotificationCenter::defaultCenter();
    m_observers.push_back(
        centre.addObserver(KXSlideshowStoppedNotification, nullptr,
                           [this](const platform::Notification &) { exitedFullScreenSlideshowMode(); }));
    m_observers.push_back(centre.addObserver(KXSlideshowWatchedEntirePhotoSet, nullptr,
                                             [this](const platform::Notification &) { watchedEntirePhotoSet(); }));
}

void PreviewController::announceCanPlay()
{
    willChangeValueForKey(kCanPlay);
    didChangeValueForKey(kCanPlay);
}

bool PreviewController::canPlay() const
{
    // Computed on request from two sources. Code that changes the current set has to call
    // announceCanPlay, as setCurrentPhotoSet does; changes of the queue arrive through the
    // observer.
    return m_currentPhotoSet || !SlideshowManager::sharedManager().photoSetQueue().isEmpty();
}

QVariant PreviewController::valueForKey(const QString &key) const
{
    if (key == kCanPlay)
        return canPlay();
    return {};
}

void PreviewController::runAnimation(double duration, const QList<KXAnimationDictionary> &animations)
{
    // A runner that has been set takes over the animation completely; otherwise KXAnimation
    // performs it.
    if (m_runAnimation) {
        m_runAnimation(duration, animations);
        return;
    }
    KXAnimation(duration, animations).animate();
}

// ---- Pane and faces

void PreviewController::setRevealShown(bool shown, bool animate)
{
    if (shown == m_revealShown)
        return;
    // Stored before the shell is called below, so a nested call with the same value returns at
    // once.
    m_revealShown = shown;
    // A closed pane lies under the search tray, whose pattern would let its texts show through: it is hidden
    // while closed.
    if (shown)
        m_revealView->setHidden(false);
    if (shown) {
        if (m_shell)
            m_shell->updateResizeStripes();
        QRectF buttons = m_middleButtonsView->frame();
        // Centres the buttons for the pane's present width, on a whole point: a width of 301 gives
        // floor((301 - 224) / 2) = 38.
        buttons.moveLeft(std::floor((m_previewView->frame().width() - buttons.width()) / 2));
        m_middleButtonsView->setFrame(buttons);
    }
    if (m_shell)
        m_shell->previewShown(shown);

    // The pane and the tag list move by the same distance, and the list gives up in height what it
    // moves. With a pane height of 250, a list at y = 0 and 600 high goes to y = 250 and 350 high;
    // closing reverses this. Both start from their current frames, so opening and closing must
    // alternate, which the test at the top ensures.
    const qreal delta = shown ? kRevealHeight : -kRevealHeight;
    const QRectF paneFrom = m_revealView->frame();
    const QRectF paneTo = paneFrom.translated(0, delta);
    platform::View *tags = m_shell ? m_shell->tagScrollView() : nullptr;
    const QRectF tagsFrom = tags ? tags->frame() : QRectF();
    const QRectF tagsTo = QRectF(tagsFrom.x(), tagsFrom.y() + delta, tagsFrom.width(), tagsFrom.height() - delta);

    if (animate) {
        QList<KXAnimationDictionary> animations;
        KXAnimationDictionary pane;
        pane.target = m_revealView.data();
        pane.startFrame = paneFrom;
        pane.endFrame = paneTo;
        pane.curve = KXAnimation_CurveEaseOut;
        animations.append(pane);
        if (tags) {
            KXAnimationDictionary list;
            list.target = tags;
            list.startFrame = tagsFrom;
            list.endFrame = tagsTo;
            list.curve = KXAnimation_CurveEaseOut;
            list.documentViewBackgroundColor = QColor::fromRgbF(0.133, 0.133, 0.133, 1.0);
            // Lets the shell lay out the tag grid again as the list's frame changes, since the
            // grid depends on that frame.
            list.documentViewUpdateFrame = [this](platform::View *) {
                if (m_shell)
                    m_shell->updateTagGrid();
            };
            animations.append(list);
        }
        runAnimation(kRevealDuration, animations);
    } else {
        m_revealView->setFrame(paneTo);
        if (tags)
            tags->setFrame(tagsTo);
    }
    if (!shown) {
        m_revealView->setHidden(true);
        // A closed pane must not go on stepping through photos and marking sets as viewed.
        stopPreview();
    }
}

void PreviewController::setMode(int mode, bool animate)
{
    // Mode 1 is the preview and mode 0 the playlist. Asking for the present mode does nothing, so
    // no fade is repeated.
    if (mode == m_mode)
        return;
    m_mode = mode;
    if (animate) {
        KXAnimationDictionary preview;
        preview.target = m_previewView;
        preview.effect = mode == 1 ? KXAnimation_EffectFadeIn : KXAnimation_EffectFadeOut;
        KXAnimationDictionary playlist;
        playlist.target = m_playlistView;
        playlist.effect = mode == 0 ? KXAnimation_EffectFadeIn : KXAnimation_EffectFadeOut;
        playlist.animateAsPlainView = true;
        runAnimation(kModeDuration, {preview, playlist});
    }
    // The faces end up shown or hidden whichever way they got there.
    m_previewView->setHidden(mode != 1);
    m_playlistView->setHidden(mode != 0);
}

void PreviewController::showPlaylist()
{
    // The preview is stopped before its face fades out, so no timer step changes the photo or the
    // set behind the list.
    stopPreview();
    setMode(0, true);
}

// ---- Preview stepping

void PreviewController::playPhotoSet(const SlideshowPhotoSetPtr &set)
{
    // Stopping comes first for two reasons: nextPhotoButton does nothing while the preview runs,
    // and playPauseSlideshowButton would pause instead of start. A null set is accepted; the first
    // timer step then takes one from the queue.
    stopPreview();
    setCurrentPhotoSet(set);
    if (set && !set->photos().isEmpty())
        nextPhotoButton();
    setMode(1, false);
    playPauseSlideshowButton();
    // Playback was started from code and not by a click on the button, so the button is set to its
    // playing state by hand.
    m_playButton->setState(0);
}

void PreviewController::setCurrentPhotoSet(const SlideshowPhotoSetPtr &set)
{
    // The old observer is let go before the set changes; otherwise a later rating change of the
    // previous set would alter the button shown for this one.
    m_ratingBinding = platform::ObserverToken();
    m_currentPhotoSet = set;
    if (set && !set->photos().isEmpty()) {
        m_ratingButton->setState(set->rating() ? 1 : 0);
        m_ratingBinding = set->observe(QStringLiteral("rating"), [this](const platform::KeyValueChange &change) {
            m_ratingButton->setState(change.newValue.toBool() ? 1 : 0);
        });
    }
    announceCanPlay();
}

void PreviewController::playPauseSlideshowButton()
{
    if (m_running) {
        stopPreview();
        return;
    }
    // Set before scheduling, because showNextPhoto continues only while this is true. The set and
    // its position are untouched, so playing after a pause goes on from the same photo.
    m_running = true;
    schedulePreviewStep(kFirstStep);
}

void PreviewController::schedulePreviewStep(double seconds)
{
    // At most one step may be pending; a second timer would make the photos advance too fast.
    if (m_previewTimer)
        platform::Clock::current().cancel(m_previewTimer);
    // The id is only known once scheduled: the closure looks it up through a shared cell.
    auto id = std::make_shared<platform::Clock::TimerId>(0);
    *id = platform::Clock::current().schedule(seconds, [this, id] { previewTimerFired(*id); });
    m_previewTimer = *id;
}

void PreviewController::previewTimerFired(platform::Clock::TimerId timer)
{
    // Forgets the id only if it still names the timer that fired, so that a newer timer can still
    // be cancelled.
    if (m_previewTimer == timer)
        m_previewTimer = 0;
    showNextPhoto();
}

void PreviewController::showNextPhoto()
{
    SlideshowManager &manager = SlideshowManager::sharedManager();
    if (!m_currentPhotoSet || m_currentPhotoSet->photos().isEmpty()) {
        // With no set, or one without photos, the queue supplies the next. The result may be null,
        // which ends in the playlist at the bottom of this method.
        setCurrentPhotoSet(manager.nextPhotoSetFromQueue());
    } else if (!m_currentPhotoSet->canSelectNext()) {
        // The local pointer holds on to the finished set while it leaves the queue. It is marked
        // as viewed, its position goes back before the first photo so that it can be played again,
        // and it must be out of the queue before the next set is requested.
        const SlideshowPhotoSetPtr finished = m_currentPhotoSet;
        finished->setViewed(true);
        finished->setCurrentIndex(SlideshowPhotoSet::kBeforeFirst);
        manager.removePhotoSetFromQueue(finished);
        const SlideshowPhotoSetPtr next = manager.nextPhotoSetFromQueue();
        if (!next) {
            // The last set has ended: the preview stays on its last photo, its buttons where the user's next click
            // goes (the movie and full-screen buttons still act on the set; Play shows it again from its start).
            stopPreview();
            return;
        }
        setCurrentPhotoSet(next);
        // If the set is not in the played list, indexOf gives -1 and selectRow clears the
        // selection.
        m_playlistTableView->selectRow(int(manager.playedList().indexOf(m_currentPhotoSet)));
    }
    // Each step schedules the one after it, so the preview goes on only as long as this branch is
    // reached.
    if (m_currentPhotoSet && m_running) {
        showPhoto(m_currentPhotoSet->nextPhoto());
        schedulePreviewStep(kNextStep);
        return;
    }
    stopPreview();
    setMode(0, true);
}

void PreviewController::showPhoto(const PhotoPtr &photo)
{
    if (!photo)
        return;
    m_previewImage->setImage(photo->thumb().toQImage());
    m_previewImage->setNeedsDisplay(true);
}

void PreviewController::stopPreview()
{
    // Can be called at any time, even when nothing is running. The current set and its position
    // are kept, so the photo buttons and the play button carry on from there.
    m_playButton->setState(1);
    m_running = false;
    if (m_previewTimer)
        platform::Clock::current().cancel(m_previewTimer);
    m_previewTimer = 0;
}

void PreviewController::previousPhotoButton()
{
    // Stepping by hand works only while the preview is stopped; during play the timer moves the
    // position.
    if (!m_running && m_currentPhotoSet && !m_currentPhotoSet->photos().isEmpty()
        && m_currentPhotoSet->canSelectPrevious())
        showPhoto(m_currentPhotoSet->previousPhoto());
}

void PreviewController::nextPhotoButton()
{
    if (!m_running && m_currentPhotoSet && !m_currentPhotoSet->photos().isEmpty() && m_currentPhotoSet->canSelectNext())
        showPhoto(m_currentPhotoSet->nextPhoto());
}

void PreviewController::watchedEntirePhotoSet()
{
    if (m_currentPhotoSet)
        m_currentPhotoSet->setViewed(true);
}

void PreviewController::exitedFullScreenSlideshowMode()
{
    // Only a show that the pane started plays the current set's list; other shows say nothing about it.
    if (!m_playingFullScreen)
        return;
    // Cleared before the early return below, so a later show started elsewhere is not mistaken for
    // this one.
    m_playingFullScreen = false;
    if (!m_currentPhotoSet || !m_shell)
        return;
    // The set counts photos from 1 and the show counts slides from 0. fullscreenButton subtracts 1
    // and this adds it back: position 5 starts at slide 4, and leaving on slide 4 shows photo 5
    // again.
    const quint32 index = quint32(m_shell->currentlyDisplayedSlideIndex()) + 1;
    if (PhotoPtr photo = m_currentPhotoSet->photoAtIndex(index)) {
        showPhoto(photo);
        m_previewImage->repaint();
    }
}

// ---- Full screen and movie

void PreviewController::fullscreenButton()
{
    if (!m_currentPhotoSet)
        return;
    const int settingsIndex = defaultSlideshowIndex();
    const quint32 current = m_currentPhotoSet->currentIndex();
    // Position 0 means that no photo has been shown yet, and the show then starts at slide 0
    // instead of -1.
    const int start = current == 0 ? 0 : int(current) - 1;
    // The small preview is stopped so that it does not move the set's position while the
    // full-screen show plays.
    stopPreview();
    m_playingFullScreen = true;
    if (m_shell)
        m_shell->playSlideshow(m_currentPhotoSet->photos(), start, settingsIndex);
}

void PreviewController::exportItunesButton()
{
    if (!m_shell)
        return;
    m_shell->runMovieSavePanel(SlideshowView::movieFolder(),
                               [this](bool ok, const QString &path) { movieSavePanelDidEnd(ok, path); });
}

void PreviewController::movieSavePanelDidEnd(bool ok, const QString &path)
{
    // The panel answers through a callback, so the shell is tested again here and not just when
    // the panel is opened.
    if (!ok || !m_shell)
        return;
    // Title cards are left out by their kind: after a reload the first photo need not be one. With no photos the
    // export says so itself: a confirmed panel never ends in silence.
    QStringList paths;
    if (m_currentPhotoSet)
        for (const PhotoPtr &photo : m_currentPhotoSet->photosWithoutTitleCards())
            paths.append(photo->imagePath());
    const LibrarySlideshowRecords records;
    m_shell->encodeSlideshowToFile(path, SlideshowRecords::playable(&records, defaultSlideshowIndex()), paths);
}

// ---- Playlist

int PreviewController::slideshowPlaylistTableViewNumberOfRows(KXSlideshowPlaylistTableView *)
{
    return int(SlideshowManager::sharedManager().playedList().size());
}

SlideshowPhotoSetPtr PreviewController::photoSetForRow(int row) const
{
    // value() gives a null pointer for a row outside the list, where indexing would be an error.
    // Callers test for it or, like playPhotoSet, accept it.
    return SlideshowManager::sharedManager().playedList().value(row);
}

QString PreviewController::creationDateText(const QDateTime &date)
{
    const QDateTime local = date.toLocalTime();
    const QLocale locale;
    const int hour = local.time().hour();
    // The two names are filled in by one call, and each later arg() takes the lowest marker left.
    // The day is padded to two digits, so 7 becomes "07". The hour is on a 12-hour clock without
    // minutes: 0 and 12 both give 12, and 15 gives 3 with the afternoon text.
    return QStringLiteral("Created %1, %2 %3, %4 %5")
        .arg(locale.dayName(local.date().dayOfWeek(), QLocale::LongFormat),
             locale.monthName(local.date().month(), QLocale::LongFormat))
        .arg(local.date().day(), 2, 10, QChar(u'0'))
        .arg(hour % 12 == 0 ? 12 : hour % 12)
        .arg(hour < 12 ? locale.amText() : locale.pmText());
}

QVariant PreviewController::slideshowPlaylistTableViewValueForAttribute(KXSlideshowPlaylistTableView *, int attribute,
                                                                        int row)
{
    const SlideshowPhotoSetPtr set = photoSetForRow(row);
    if (!set)
        return {};
    switch (attribute) {
    case 0:
        // Inverted, because the row marks sets that have not been watched yet.
        return !set->viewed();
    case 1:
        return set->name();
    case 2:
        return creationDateText(set->creationDate());
    case 3:
        return set->rating();
    default:
        return {};
    }
}

void PreviewController::slideshowPlaylistTableViewRowIndexWasSelected(KXSlideshowPlaylistTableView *, int row)
{
    playPhotoSet(photoSetForRow(row));
}

void PreviewController::slideshowPlaylistTableViewHeartWasClickedForRowIndex(KXSlideshowPlaylistTableView *, int row)
{
    // Flips the rating on the set itself. If that set is also the current one, its observer
    // updates the preview's heart button; the table has no such observer and is redrawn by hand
    // below.
    if (const SlideshowPhotoSetPtr set = photoSetForRow(row))
        set->setRating(!set->rating());
    m_playlistTableView->setNeedsDisplay(true);
}
