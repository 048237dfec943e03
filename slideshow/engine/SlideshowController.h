#pragma once

#include "GradientPanel.h"
#include "MosaicLoc.h"
#include "MultiImageInfo.h"
#include "PicturePrefetcher.h"
#include "PictureSource.h"
#include "QVTSprite.h"
#include "SlideshowPlayerDelegate.h"
#include "SlideshowRecords.h"
#include "SlideshowSurface.h"
#include "SlideshowVariant.h"
#include "Transition.h"

#include <Clock.h>
#include <ObserverToken.h>

#include <memory>
#include <vector>

// Notification names of the show (posted on the default centre).
namespace SlideshowNotifications {
inline const QString Prev = QStringLiteral("KXSlideshowPrevNotification");
inline const QString Next = QStringLiteral("KXSlideshowNextNotification");
inline const QString Pause = QStringLiteral("KXSlideshowPauseNotification");
inline const QString DidStop = QStringLiteral("KXChronoViewDidStopSlideshowNotification");
inline const QString SaveToQuickTime = QStringLiteral("KXFSSaveToQuickTimeNotification");
inline const QString ViewDidInitialize = QStringLiteral("KXSlideshowViewDidInitializeNotification");
inline const QString WatchedEntirePhotoSet = QStringLiteral("KXSlideshowWatchedEntirePhotoSet");
} // namespace SlideshowNotifications

// Plays a list of photos with one saved settings record on a surface: the frame timer, the clock,
// pause, previous and next, the remote, and the four display types (single image with transitions and
// pan-and-scan, multiple image, cover flow, mosaic), each in a source file of its own.
class SlideshowController
{
public:
    // Display types and the moving-photo cap of the multiple-image type.
    enum DisplayType { SingleImage = 0, MultipleImage = 1, CoverFlow = 2, Mosaic = 3 };
    static constexpr int kMaximumMovingPhotos = 40;
    // Remote button codes.
    enum RemoteButton { RemoteMenu = 8, RemotePlay = 16, RemoteRight = 32, RemoteLeft = 64 };

    explicit SlideshowController(std::shared_ptr<const SlideshowRecords> records);
    // A player that runs the given variant (the movie renderer's).
    SlideshowController(std::shared_ptr<const SlideshowRecords> records, const SlideshowVariant &variant);
    ~SlideshowController();
    SlideshowController(const SlideshowController &) = delete;
    SlideshowController &operator=(const SlideshowController &) = delete;

    void setDelegate(SlideshowPlayerDelegate *delegate) { m_delegate = delegate; }
    void setRecords(std::shared_ptr<const SlideshowRecords> records) { m_records = std::move(records); }
    const SlideshowVariant &variant() const { return m_variant; }

    // --- Set-up and accessors
    void setSlideshowPhotos(std::shared_ptr<const PictureSource> photos);
    const std::shared_ptr<const PictureSource> &slideshowPhotos() const { return m_photos; }
    int photoCount() const { return m_photos ? m_photos->count() : 0; }
    void setSlideshowIndex(int index);
    void resetSlideshowIndex() { m_slideIndex = 0; }
    void resetMultiImageIndex() { m_multiImageIndex = 0; }
    void setTimeInterval(float seconds) { m_timeInterval = seconds; }
    void setSlideshowView(std::shared_ptr<SlideshowSurface> view);
    void setPaused(bool paused) { m_paused = paused; }
    void setOverrideParameters(bool on) { m_overrideParameters = on; }

    int slideIndex() const { return m_slideIndex; }
    unsigned currentlyDisplayedSlideIndex() const { return m_currentlyDisplayedSlideIndex; }
    int multiImageIndex() const { return m_multiImageIndex; }
    float timeInterval() const { return float(m_timeInterval); }
    bool overrideParameters() const { return m_overrideParameters; }
    bool running() const { return m_running; }
    bool paused() const { return m_paused; }
    int imageDisplayCount() const { return m_imageDisplayCount; }
    int preferencesIndex() const { return m_preferencesIndex; }
    int slideshowState() const { return m_slideshowState; }
    const std::shared_ptr<SlideshowSurface> &slideshowView() const { return m_slideshowView; }

    // The record in force: the one at preferencesIndex, else record 0, else the defaults.
    std::shared_ptr<Slideshow> currentRecord() const;
    // Pan-and-scan applies only to fades.
    bool usingPanAndScan() const;
    // rand() % 1000 <= 10 p for p in 1 ... 100; NO otherwise.
    static bool chance(int percentage);

    // --- Playing
    void createSlideshow();
    void initSlideshowByType(int settingsIndex);
    void startSlideshow();
    void startTimer();
    void updateSlideshow();
    void stopSlideshow();

    // --- Controls
    void togglePause();
    void prevButton();
    void nextButton();
    void closeSlideshow();
    void sendRemoteButtonEvent(int button, bool pressedDown);

    // --- What the display types hold (read by tests and the movie renderer)
    const std::shared_ptr<QVTSprite> &currentImage() const { return m_currentImage; }
    const std::shared_ptr<QVTSprite> &nextImage() const { return m_nextImage; }
    const std::shared_ptr<Transition> &transition() const { return m_transition; }
    const std::vector<std::shared_ptr<MultiImageInfo>> &panAndScanImages() const { return m_panAndScanImages; }
    const std::vector<std::shared_ptr<MultiImageInfo>> &multiImageInfo() const { return m_multiImageInfo; }
    const std::vector<std::shared_ptr<MultiImageInfo>> &mirrorImageInfo() const { return m_mirrorImageInfo; }
    const std::vector<std::shared_ptr<MosaicLoc>> &mosaicA() const { return m_mosaicA; }
    const std::vector<std::shared_ptr<MosaicLoc>> &mosaicB() const { return m_mosaicB; }
    int mosaicIndex() const { return m_mosaicIndex; }
    float miSavedZLoc() const { return m_miSavedZLoc; }
    const std::shared_ptr<GradientPanel> &backgroundGradient() const { return m_backgroundGradient; }

    // --- Single image (with transitions and pan-and-scan)
    void initializeImageAtATime();
    void initializeTransition();
    void updateImageAtATime();
    void updatePanAndScan();
    std::shared_ptr<MultiImageInfo> createNewMultiImageInfo(int photoIndex);
    // The sprite of a photo in the plain mode's layout for the record's transition.
    std::shared_ptr<QVTSprite> spriteForPhoto(int photoIndex);

    // --- Multiple image
    void initializeMultiImage();
    void addMultiImageObject(int photoIndex, bool addOffscreen);
    void resetMultiImageObject(const std::shared_ptr<MultiImageInfo> &info);
    void updateMultiImage();

    // --- Cover flow
    void initializeCoverFlow();
    void addCoverFlowPhoto(int photoIndex, float x);
    void updateCoverFlow();
    // The picture quad's size for this surface and picture shape.
    QSizeF coverFlowQuadSize(bool portrait) const;

    // --- Mosaic
    void initializeMosaic();
    void cleanUpMosaic(std::vector<std::shared_ptr<MosaicLoc>> &tiles);
    void initializeTextureForPhoto(int photoIndex, std::vector<std::shared_ptr<MosaicLoc>> &tiles);
    void updateMosaic();

    // A photo's clockwise turn as GL's counter-clockwise angle in a y-up view (90 and 270 swap). The
    // perspective layouts see their sprites from behind (turned 180 about y), which mirrors the turn again,
    // so every layout shows a photo turned as the grids and the browser show it.
    static int mirroredDirection(int degrees);

private:
    int wrapIndex(int index) const;
    double now() const;
    void scheduleTick();
    void observeView();
    // The largest picture side that the single-image layout draws on this surface.
    int singleImageDecodeSize(double scale) const;
    // The size the single-image type reads the photo at: what its slide shows of it.
    int slideDecodeSize(int photoIndex);
    float surfaceHeightInLocalUnits();
    void preparePanAndScanObject(const std::shared_ptr<MultiImageInfo> &info, bool hasOld);
    // Pictures of the list that the types need: prefetched when the worker is set.
    QImage takePicture(int index, int maxPixelSize);
    void prefetchPicture(int index, int maxPixelSize);
    int multiImageDirectionSign(const Slideshow &record) const;

    SlideshowVariant m_variant;
    std::shared_ptr<const SlideshowRecords> m_records;
    std::shared_ptr<const PictureSource> m_photos;
    std::unique_ptr<PicturePrefetcher> m_prefetcher;
    SlideshowPlayerDelegate *m_delegate = nullptr;
    std::shared_ptr<SlideshowSurface> m_slideshowView;
    std::vector<platform::ObserverToken> m_observers;
    platform::Clock::TimerId m_animationTimer = 0;

    int m_slideshowState = 2;
    int m_slideIndex = 0;
    std::shared_ptr<Transition> m_transition;
    int m_multiImageIndex = 0;
    double m_timeInterval = 0;
    double m_startTime = 0;
    double m_elapsedTime = 0;
    double m_multiImageAddTime = 0;
    bool m_running = false;
    bool m_paused = false;
    bool m_overrideParameters = false;
    int m_preferencesIndex = 0;
    int m_imageDisplayCount = 0;
    std::vector<std::shared_ptr<MultiImageInfo>> m_panAndScanImages;
    std::shared_ptr<QVTSprite> m_currentImage;
    std::shared_ptr<QVTSprite> m_nextImage;
    std::shared_ptr<GradientPanel> m_backgroundGradient;
    std::vector<std::shared_ptr<MultiImageInfo>> m_multiImageInfo;
    std::vector<std::shared_ptr<MultiImageInfo>> m_mirrorImageInfo;
    float m_miSavedZLoc = 40;
    float m_cfXAddLoc = 0;
    float m_cfMoveCount = 0;
    std::vector<std::shared_ptr<MosaicLoc>> m_mosaicA;
    std::vector<std::shared_ptr<MosaicLoc>> m_mosaicB;
    int m_mosaicIndex = 0;
    unsigned m_currentlyDisplayedSlideIndex = 0;
    // The display type the show was started with, so that stopping frees what that type made even when
    // the record changed meanwhile.
    int m_startedType = -1;
};
