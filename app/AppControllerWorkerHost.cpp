#include "AppController.h"

#include "AlertRecord.h"
#include "MainGrids.h"
#include "MainViewSwitch.h"
#include "MainWindow.h"
#include "WorkerHost.h"

#include <Image.h>
#include <ImageView.h>
#include <KXAlertBar.h>
#include <KXAlertBarController.h>
#include <KXAlertBarView.h>
#include <MainThread.h>
#include <NSImageViewAnimated.h>
#include <SlideshowManager.h>
#include <UserDefaults.h>
#include <View.h>

#include <QList>

using Work = WorkerHost::Work;

namespace {

std::shared_ptr<AlertExtraInfo> extraInfoOf(const std::shared_ptr<KXAlertBar> &bar)
{
    return bar ? bar->userInfo().value<AlertRecord>().extraInfo : nullptr;
}

QString alertTypeOf(Work work)
{
    switch (work) {
    case Work::Import:
        return AlertType::ImportingPhotos;
    case Work::Synchronisation:
        return AlertType::SynchingPhotos;
    case Work::Detection:
        break;
    }
    return AlertType::DetectingFaces;
}

// A bar found once: the worker moves its band and reads its Cancel; without a bar, neither.
class BarProgress : public WorkerHost::Progress
{
public:
    explicit BarProgress(std::shared_ptr<KXAlertBar> bar)
        : m_bar(std::move(bar))
        , m_extra(extraInfoOf(m_bar))
    { }
    void show(float done) override
    {
        if (!m_bar)
            return;
        m_bar->alertBarView()->setProgress(done);
        m_bar->alertBarView()->setNeedsDisplay(true);
    }
    bool cancelled() const override { return m_extra && m_extra->cancelRequested(); }

private:
    std::shared_ptr<KXAlertBar> m_bar;
    std::shared_ptr<AlertExtraInfo> m_extra;
};

// The detection's bar, looked up at each question: once the user or an import closed it, the run stops. Its
// band follows the faces the library reports (AppController::detectedFacesAdded).
class DetectionProgress : public WorkerHost::Progress
{
public:
    explicit DetectionProgress(const AppController &controller)
        : m_controller(controller)
    { }
    bool cancelled() const override
    {
        const auto extra = extraInfoOf(m_controller.queuedAlertWithSpecificType(AlertType::DetectingFaces));
        return !extra || extra->cancelRequested();
    }

private:
    const AppController &m_controller;
};

} // namespace

// The shell's answers to the workers: the alert bars, the saving mask, the grids and the window.
class AppController::ShellWorkerHost : public WorkerHost
{
public:
    explicit ShellWorkerHost(AppController &controller)
        : c(controller)
    { }

    void showProgress(Work work, qsizetype total) override
    {
        auto extra = std::make_shared<AlertExtraInfo>();
        if (work == Work::Detection) {
            extra->setValue(AlertKey::TotalNumberOfPhotosToProcess, qulonglong(total));
            extra->setValue(AlertKey::NumberOfDetectedFaces, qulonglong(0));
        }
        extra->setValue(AlertKey::CancelAction, false);
        c.showAlertWithType(alertTypeOf(work), extra);
    }
    std::shared_ptr<Progress> progress(Work work) override
    {
        switch (work) {
        case Work::Import:
            return std::make_shared<BarProgress>(c.queuedAlertWithSpecificType(AlertType::ImportingPhotos));
        case Work::Synchronisation:
            return std::make_shared<BarProgress>(
                platform::MainThread::performAndWait([this]() -> std::shared_ptr<KXAlertBar> {
                    KXAlertBarController *bars = c.alertBarController();
                    if (!bars || bars->alertBarQueue().isEmpty())
                        return nullptr;
                    const std::shared_ptr<KXAlertBar> current = bars->alertBarQueue().first();
                    return current->userInfo().value<AlertRecord>().type == AlertType::SynchingPhotos ? current
                                                                                                      : nullptr;
                }));
        case Work::Detection:
            break;
        }
        return std::make_shared<DetectionProgress>(c);
    }
    void closeProgress(Work work) override
    {
        if (work == Work::Detection)
            c.closeAlertsOfSpecificAlertType(AlertType::DetectingFaces);
        else
            c.closeActiveAlertIfOfSpecificAlertType(alertTypeOf(work));
    }
    void tellFacesFound() override
    {
        const auto extra = extraInfoOf(c.queuedAlertWithSpecificType(AlertType::DetectingFaces));
        auto found = std::make_shared<AlertExtraInfo>();
        found->setValue(AlertKey::NumberOfDetectedFaces,
                        extra ? extra->value(AlertKey::NumberOfDetectedFaces) : QVariant(qulonglong(0)));
        c.showAlertWithType(AlertType::FoundFaces, found);
        if (c.m_viewSwitch && c.m_viewSwitch->isPhotoGrid())
            redrawPhotoGrid();
    }

    void tellNotImported(const QString &text) override
    {
        auto extra = std::make_shared<AlertExtraInfo>();
        extra->setValue(AlertKey::Message, text);
        c.showAlertWithType(AlertType::FilesNotImported, extra);
    }

    void markLibraryDue() override
    {
        platform::MainThread::performAndWait(
            [this] { c.setNeedsSavingMask(c.needsSavingMask() | AppController::LibraryArchiveBit); });
    }

    void batchWillStart() override { c.sortPhotosByObjectId(); }
    void addWithoutRedraw(const std::function<void()> &add) override
    {
        c.setKvoRedrawEnabled(false);
        add();
        c.setKvoRedrawEnabled(true);
    }
    void photoCountChanged() override { c.updateStatusText(); }
    void batchEnded() override { c.sortPhotos(); }
    void photoDetected(const PhotoPtr &photo) override
    {
        // Its cell shows its faces now, and no longer that it waits for them.
        if (c.m_viewSwitch && c.m_viewSwitch->isPhotoGrid())
            c.setNeedsDisplayForPhoto(photo);
    }
    void redrawPhotoGrid() override
    {
        if (c.m_window && c.m_window->gridPlaces().photoView)
            c.m_window->gridPlaces().photoView->setNeedsDisplay(true);
    }
    void showLibrary() override { c.switchMainView(); }
    void showFirstGuideStep() override
    {
        auto &defaults = platform::UserDefaults::standardUserDefaults();
        const QString seen = QStringLiteral("SeenGettingStarted");
        if (defaults.boolForKey(seen))
            return;
        defaults.setBool(true, seen);
        c.m_services.preferences->showGuideStep(0);
    }
    void sortLikePhotoGrid(QList<PhotoPtr> &photos) const override
    {
        SearchSort::sortPhotos(photos, c.photoSortDescriptors());
    }

    bool workEnded(Work work, bool saveNow) override
    {
        if (work == Work::Detection) {
            c.updateFaceModeImage();
            return true;
        }
        if (c.m_grids)
            if (platform::View *view = c.m_grids->currentView())
                view->setNeedsDisplay(true);
        // New photos may make smart slideshows; the pane, when it is open, lists them.
        if (work == Work::Import && c.m_services.presentation->previewRevealShown())
            SlideshowManager::sharedManager().processTemplatesAndStartPlaying(false);
        // What the work brought is written before face detection starts.
        return !saveNow || c.saveWhenWorkerEnds(alertTypeOf(work));
    }
    QString lastSaveCause() const override { return c.lastSaveCause(); }

    // The face-mode image as last set, and the image view it was set in.
    enum class FaceMode { Unknown, Pulsing, FacesShown, NoFaceWaits };
    FaceMode faceMode = FaceMode::Unknown;
    const void *faceModeView = nullptr;

private:
    AppController &c;
};

void AppController::ShellWorkerHostDeleter::operator()(ShellWorkerHost *host) const
{
    delete host;
}

WorkerHost &AppController::workerHost()
{
    if (!m_workerHost)
        m_workerHost.reset(new ShellWorkerHost(*this));
    return *m_workerHost;
}

void AppController::updateFaceModeImage()
{
    if (!m_window || !m_window->faceModeImage())
        return;
    platform::ImageView *image = m_window->faceModeImage();
    using FaceMode = ShellWorkerHost::FaceMode;
    workerHost();
    const bool faceViewShows = m_viewSwitch && m_viewSwitch->isFaceMode();
    const FaceMode mode = faceViewShows ? FaceMode::FacesShown
        : untaggedFaceCount() > 0       ? FaceMode::Pulsing
                                        : FaceMode::NoFaceWaits;
    if (mode == m_workerHost->faceMode && image == m_workerHost->faceModeView)
        return;
    m_workerHost->faceMode = mode;
    m_workerHost->faceModeView = image;
    if (mode == FaceMode::Pulsing) {
        QList<QImage> frames;
        for (int i = 0; i <= 10; ++i)
            frames.append(platform::Image::imageNamed(QStringLiteral("rocker_faces_off_pulse_%1").arg(i)).toQImage());
        setFrameImages(image, frames);
        setRefreshRate(image, 0.1);
        setLoops(image, true);
        setLoopsBackAndForth(image, true);
        setAnimate(image, true);
        return;
    }
    setAnimate(image, false);
    image->setImage(platform::Image::imageNamed(faceViewShows ? QStringLiteral("rocker_faces_on")
                                                              : QStringLiteral("rocker_faces_off_pulse_0"))
                        .toQImage());
}
