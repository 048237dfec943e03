/*
 * Drives a show from a self-renewing timer: a tick measures the time passed, adds it to
 * m_timeInterval and hands control to the update method of the current record's display type,
 * which works from m_slideshowState. Photos, records and a view are set first; initSlideshowByType
 * then resets the state and builds the first pictures, and startSlideshow begins the ticks. The
 * buttons work between ticks by changing the state, the photo index and the time that the next
 * tick reads. The settings record is looked up afresh on use, so edits to it reach a running show.
 * stopSlideshow cancels the timer and releases what the display types made.
 */
#include "SlideshowController.h"

#include "EngineRandom.h"
#include "SceneGraph.h"
#include "Timer.h"

#include <NotificationCenter.h>

#include <QDateTime>

#include <algorithm>

SlideshowController::SlideshowController(std::shared_ptr<const SlideshowRecords> records)
    : SlideshowController(std::move(records), SlideshowVariant())
{ }

// The variant decides whether this player listens for notifications at all; with them off, the
// posted stop, previous, next and pause have no effect on it. The random generator is seeded from
// the clock in milliseconds, so it gets a different seed from one moment to the next.
SlideshowController::SlideshowController(std::shared_ptr<const SlideshowRecords> records,
                                         const SlideshowVariant &variant)
    : m_variant(variant)
    , m_records(std::move(records))
{
    EngineRandom::seed(unsigned(QDateTime::currentMSecsSinceEpoch()));
    m_startTime = now();
    if (m_variant.notifications)
        observeView();
}

SlideshowController::~SlideshowController()
{
    // The pending callback holds a bare this pointer, so it must not outlive the object.
    if (m_animationTimer)
        platform::Clock::current().cancel(m_animationTimer);
}

void SlideshowController::observeView()
{
    // Every view posts on the one centre: a player follows only the view it draws on, so that the end of
    // a full-screen show leaves the preferences' preview playing, and its keys do not step the preview.
    auto &center = platform::NotificationCenter::defaultCenter();
    // Builds a handler around a member function. The inner lambda copies action because it
    // outlives this call. The view is compared when a notification arrives, so replacing the view
    // needs no new registration. A null sender is refused explicitly; otherwise it would match a
    // player that has no view.
    const auto fromOwnView = [this](void (SlideshowController::*action)()) {
        return [this, action](const platform::Notification &notification) {
            if (notification.object && notification.object == m_slideshowView.get())
                (this->*action)();
        };
    };
    m_observers.push_back(center.addObserver(SlideshowNotifications::DidStop, nullptr,
                                             fromOwnView(&SlideshowController::closeSlideshow)));
    m_observers.push_back(
        center.addObserver(SlideshowNotifications::Prev, nullptr, fromOwnView(&SlideshowController::prevButton)));
    m_observers.push_back(
        center.addObserver(SlideshowNotifications::Next, nullptr, fromOwnView(&SlideshowController::nextButton)));
    m_observers.push_back(
        center.addObserver(SlideshowNotifications::Pause, nullptr, fromOwnView(&SlideshowController::togglePause)));
}

double SlideshowController::now() const
{
    return Timer::getCurrentTime();
}

// The remainder of a negative number is negative in C++, hence the added count: with 10 photos, -1
// becomes 9 and 12 becomes 2. An empty list gives 0, which also avoids dividing by zero.
int SlideshowController::wrapIndex(int index) const
{
    const int count = photoCount();
    if (count <= 0)
        return 0;
    index %= count;
    return index < 0 ? index + count : index;
}

// The prefetcher is bound to one source, so a new list gets a new one, and no list gets none.
void SlideshowController::setSlideshowPhotos(std::shared_ptr<const PictureSource> photos)
{
    m_photos = std::move(photos);
    m_prefetcher = m_photos ? std::make_unique<PicturePrefetcher>(m_photos) : nullptr;
}

// Set the photos before the index: the check uses the current list, and without one every index
// becomes 0.
void SlideshowController::setSlideshowIndex(int index)
{
    if (index < 0 || index >= photoCount())
        index = 0;
    m_slideIndex = index;
    m_currentlyDisplayedSlideIndex = unsigned(index);
}

void SlideshowController::setSlideshowView(std::shared_ptr<SlideshowSurface> view)
{
    m_slideshowView = std::move(view);
}

// Callers in this class use the result without a null check, so playable() has to return a record
// even when the list or the index is unusable.
std::shared_ptr<Slideshow> SlideshowController::currentRecord() const
{
    return SlideshowRecords::playable(m_records.get(), m_preferencesIndex);
}

bool SlideshowController::usingPanAndScan() const
{
    const auto record = currentRecord();
    return record->panAndScan() && record->transitionType() == 1;
}

bool SlideshowController::chance(int percentage)
{
    if (percentage < 1 || percentage > 100)
        return false;
    // The comparison includes its upper end, so the odds are slightly above the percentage: 50
    // accepts 0 to 500, which is 501 of 1000 values, and 1 accepts 11 of them. 100 accepts all.
    return EngineRandom::next() % 1000 <= 10 * percentage;
}

QImage SlideshowController::takePicture(int index, int maxPixelSize)
{
    if (!m_photos)
        return {};
    return m_prefetcher ? m_prefetcher->take(index, maxPixelSize) : m_photos->picture(index, maxPixelSize);
}

// An index outside the list is dropped, not wrapped; prefetching is only a head start, and
// takePicture remains the way to get the picture.
void SlideshowController::prefetchPicture(int index, int maxPixelSize)
{
    if (m_prefetcher && index >= 0 && index < photoCount())
        m_prefetcher->prefetch(index, maxPixelSize);
}

// --- Playing ---------------------------------------------------------------------------------------------------

void SlideshowController::createSlideshow()
{
    // The old view is let go before a new one is requested. Without a delegate no view remains,
    // and initSlideshowByType then leaves the show in state 0.
    m_slideshowView.reset();
    if (m_delegate)
        m_slideshowView = m_delegate->createFullScreenView();
}

// Must run before startSlideshow: m_running is set here, and ticks do nothing without it. The
// view's context is made current first because the initialize methods create sprites.
void SlideshowController::initSlideshowByType(int settingsIndex)
{
    if (m_slideshowView)
        m_slideshowView->makeContextCurrent();
    m_running = true;
    m_paused = false;
    m_preferencesIndex = settingsIndex;
    m_timeInterval = 0;
    m_startTime = now();
    m_slideshowState = 0;
    m_multiImageIndex = 0;
    m_startedType = -1;
    // Drops pictures requested for an earlier show.
    if (m_prefetcher)
        m_prefetcher->clear();
    // Nothing to show: the show stays in state 0 (nothing done, nothing drawn) until it is stopped.
    if (photoCount() <= 0 || !m_slideshowView)
        return;
    const int count = m_records ? m_records->count() : 0;
    // The unsigned comparison catches negative indexes too: with 3 records, -1 becomes a huge
    // number and exceeds 2. An empty library needs its own test, because count - 1 then becomes
    // the largest unsigned value and nothing could exceed it.
    if (unsigned(settingsIndex) > unsigned(count - 1) || count == 0) {
        m_preferencesIndex = 0;
        m_startedType = SingleImage;
        initializeImageAtATime();
        return;
    }
    m_startedType = currentRecord()->slideshowDisplayType();
    switch (m_startedType) {
    case SingleImage:
        initializeImageAtATime();
        break;
    case MultipleImage:
        initializeMultiImage();
        break;
    case CoverFlow:
        initializeCoverFlow();
        break;
    case Mosaic:
        initializeMosaic();
        break;
    default:
        break;
    }
}

void SlideshowController::startSlideshow()
{
    m_imageDisplayCount = 0;
    startTimer();
}

void SlideshowController::startTimer()
{
    if (m_delegate)
        m_delegate->setCurrentRemoteView(1);
    // The view is told the record's interval with the same lower limit that scheduleTick applies
    // to the timer.
    if (m_slideshowView)
        m_slideshowView->setUpdateInterval(
            std::max(currentRecord()->updateInterval(), Slideshow::kMinimumUpdateInterval));
    scheduleTick();
}

void SlideshowController::scheduleTick()
{
    // Cancelling a pending timer first keeps this to one chain of ticks, even if startTimer is
    // called twice.
    auto &clock = platform::Clock::current();
    if (m_animationTimer)
        clock.cancel(m_animationTimer);
    // A record decoded with an interval of 0 (or NaN) must not make the timer spin.
    const float interval = currentRecord()->updateInterval();
    const double seconds = interval >= Slideshow::kMinimumUpdateInterval ? interval : Slideshow::kMinimumUpdateInterval;
    // The next tick is booked before the update on purpose. The update may end the show, and
    // stopSlideshow then finds the new timer and cancels it; booked afterwards, the ticks would go
    // on after the stop. The id is cleared first because that timer has already fired. The
    // interval is read again on each round, so a changed setting takes effect from the next
    // booking.
    m_animationTimer = clock.schedule(seconds, [this] {
        m_animationTimer = 0;
        scheduleTick();
        updateSlideshow();
    });
}

void SlideshowController::updateSlideshow()
{
    if (!m_running)
        return;
    if (m_paused) {
        // Moving the start time along keeps the pause out of the count: after ten paused seconds
        // the first active tick adds about one interval, not ten seconds.
        m_startTime = now();
        return;
    }
    // One clock reading serves as the end of this step and the start of the next, so no time is
    // lost between the two.
    const double current = now();
    m_elapsedTime = Timer::computeElapsedTimeFrom(m_startTime, current);
    m_startTime = current;
    m_timeInterval += m_elapsedTime;
    // Rounding on every tick makes the sum build up as a float would, while the member stays a
    // double.
    if (m_variant.singlePrecisionTimes)
        m_timeInterval = float(m_timeInterval);
    if (photoCount() <= 0 || !m_slideshowView)
        return;
    // A record deleted while playing: the show ends cleanly rather than play on with another record.
    if (m_records && m_records->count() > 0 && m_preferencesIndex != 0
        && !m_records->slideshowForIndex(m_preferencesIndex)) {
        // Index 0 and an empty library do not end the show here, since currentRecord has a
        // fallback for them. The return matters: closing may already have released the view and
        // the pictures.
        closeSlideshow();
        return;
    }
    // The type comes from the record as it is now, not from m_startedType, so a record edited
    // during the show changes which update runs.
    switch (currentRecord()->slideshowDisplayType()) {
    case SingleImage:
        if (usingPanAndScan())
            updatePanAndScan();
        else
            updateImageAtATime();
        break;
    case MultipleImage:
        updateMultiImage();
        break;
    case CoverFlow:
        updateCoverFlow();
        break;
    case Mosaic:
        updateMosaic();
        break;
    default:
        break;
    }
    if (m_slideshowState != 0 && m_slideshowView)
        m_slideshowView->setNeedsDisplay();
}

// The context is made current before the sprites and tiles are released, so that their drawing
// resources are freed on the right one. Calling this again finds no timer and no view, and just
// clears what is already empty.
void SlideshowController::stopSlideshow()
{
    m_running = false;
    if (m_animationTimer) {
        platform::Clock::current().cancel(m_animationTimer);
        m_animationTimer = 0;
    }
    if (m_slideshowView)
        m_slideshowView->makeContextCurrent();
    SceneGraph::sharedManager().clearRenderingQueue();
    // Everything any type made goes: the record may have changed since the show started.
    m_currentImage.reset();
    m_nextImage.reset();
    m_transition.reset();
    m_panAndScanImages.clear();
    m_multiImageInfo.clear();
    m_mirrorImageInfo.clear();
    cleanUpMosaic(m_mosaicA);
    cleanUpMosaic(m_mosaicB);
    m_backgroundGradient.reset();
    if (m_prefetcher)
        m_prefetcher->clear();
    m_startedType = -1;
    // The view is moved into a local first, which leaves the member null. If closing it posts a
    // stop notification, the handler no longer recognises the view as its own and does not come
    // back here.
    if (auto view = std::move(m_slideshowView))
        view->closeSlideshow();
}

// --- Controls --------------------------------------------------------------------------------------------------

void SlideshowController::togglePause()
{
    m_paused = !m_paused;
    // A redraw is requested here because updateSlideshow returns early while paused and does not
    // reach its own request.
    if (m_slideshowView)
        m_slideshowView->setNeedsDisplay();
}

// Does not draw the next photo itself: it sets the state and the clock, and the following ticks
// carry on from there. For multiple image and cover flow it changes nothing.
void SlideshowController::nextButton()
{
    const auto record = currentRecord();
    const int type = record->slideshowDisplayType();
    const bool panAndScan = usingPanAndScan();
    // State 3 is a transition under way; further presses are ignored until it ends, so that it is
    // not restarted halfway.
    if (m_slideshowState == 3 && type != 1 && !panAndScan)
        return;
    if (photoCount() <= 0 || !m_running)
        return;
    // A key or a button asks between frames: the sprite of the wanted photo is made on the view's context.
    if (m_slideshowView)
        m_slideshowView->makeContextCurrent();
    if (type == SingleImage) {
        if (record->transitionType() == 0 && !panAndScan) {
            m_slideshowState = 1;
        } else if (panAndScan) {
            m_timeInterval = 0;
            m_startTime = now();
            m_slideIndex = wrapIndex(m_slideIndex - 1);
            m_slideshowState = 2;
            m_panAndScanImages.clear();
        } else {
            m_timeInterval = 0;
            m_startTime = now();
            m_slideshowState = 3;
            // m_slideIndex already names the photo to come, so it is used without stepping. A
            // sprite that is already there is kept.
            if (!m_nextImage)
                m_nextImage = spriteForPhoto(m_slideIndex);
            initializeTransition();
            if (m_transition)
                m_transition->setImage1(m_currentImage, m_nextImage);
        }
    } else if (type == Mosaic) {
        m_timeInterval = 0;
        m_startTime = now();
        m_slideshowState = 3;
    }
}

// Like nextButton, but it has to step the index back and load the earlier photo itself.
void SlideshowController::prevButton()
{
    const auto record = currentRecord();
    const int type = record->slideshowDisplayType();
    const bool panAndScan = usingPanAndScan();
    if (m_slideshowState == 3 && type != 1 && !panAndScan)
        return;
    if (photoCount() <= 0 || !m_running)
        return;
    if (m_slideshowView)
        m_slideshowView->makeContextCurrent();
    if (type == SingleImage) {
        if (panAndScan) {
            // With 10 photos, index 5 goes to 2 and index 1 goes to 8. The list is emptied and
            // restarted with that one photo.
            m_slideIndex = wrapIndex(m_slideIndex - 3);
            m_panAndScanImages.clear();
            m_panAndScanImages.push_back(createNewMultiImageInfo(m_slideIndex));
            m_slideshowState = 2;
        } else {
            // The index runs one ahead of the photo on screen, so the previous one is two back:
            // with photo 4 showing, the index is 5 and becomes 3. With photo 0 of 10 showing, it
            // goes from 1 to 9.
            m_slideIndex = wrapIndex(m_slideIndex - 2);
            m_nextImage = spriteForPhoto(m_slideIndex);
            if (record->transitionType() == 0) {
                m_slideshowState = 1;
            } else {
                m_slideshowState = 3;
                initializeTransition();
                if (m_transition)
                    m_transition->setImage1(m_currentImage, m_nextImage);
            }
            m_timeInterval = 0;
            m_startTime = now();
        }
    } else if (type == Mosaic) {
        // With index 5, photo 2 is loaded and the index ends at 3, one past the loaded photo. The
        // tiles filled are m_mosaicB when m_mosaicIndex is 0, otherwise m_mosaicA.
        m_slideIndex = wrapIndex(m_slideIndex - 3);
        initializeTextureForPhoto(m_slideIndex, m_mosaicIndex == 0 ? m_mosaicB : m_mosaicA);
        m_slideIndex = wrapIndex(m_slideIndex + 1);
        m_timeInterval = 0;
        m_startTime = now();
        m_slideshowState = 3;
    }
}

// With a delegate, stopping is left to it, so its own play state can follow; without one the
// player stops itself.
void SlideshowController::closeSlideshow()
{
    if (m_delegate)
        m_delegate->menuItemPlay(*this);
    else
        stopSlideshow();
}

void SlideshowController::sendRemoteButtonEvent(int button, bool pressedDown)
{
    // Acting on the press alone makes one push of a button count once.
    if (!pressedDown)
        return;
    switch (button) {
    case RemoteLeft:
        prevButton();
        break;
    case RemoteRight:
        nextButton();
        break;
    case RemoteMenu:
    case RemotePlay:
        // The notification carries this player's view as its sender, which is what the handlers
        // from observeView compare. A player without a view posts a null sender, and they ignore
        // it.
        platform::NotificationCenter::defaultCenter().postNotificationName(SlideshowNotifications::DidStop,
                                                                           m_slideshowView.get());
        // Undoes the value 1 that startTimer gave the delegate.
        if (m_delegate)
            m_delegate->setCurrentRemoteView(0);
        break;
    default:
        break;
    }
}
