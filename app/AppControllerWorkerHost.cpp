/*
 * Carries out the background workers' requests on the running application: alert bars, the saving
 * mask, grid redraws and saves. A worker's progress object is tied to a bar that showProgress has
 * to put up first, and cancelling reaches the worker through the AlertExtraInfo that the bar's
 * record shares with it. Requests that touch the bar queue directly or change the saving mask go
 * through the main thread while the caller waits. The host is made on the first call of workerHost
 * and works through a reference to the controller that holds it.
 */
#include "AppController.h"

#include "AlertRecord.h"
#include "LaunchSteps.h"
#include "FaceSuggestionController.h"
#include "MainGrids.h"
#include "MainViewSwitch.h"
#include "WorkerHost.h"

#include <AlertPanel.h>
#include <KXAlertBar.h>
#include <KXAlertBarController.h>
#include <KXAlertBarView.h>
#include <MainThread.h>
#include <PlaceTable.h>
#include <SlideshowManager.h>
#include <UserDefaults.h>
#include <View.h>

#include <QFileInfo>
#include <QList>
#include <QLocale>
#include <QRegularExpression>

#include <utility>

using Work = WorkerHost::Work;

namespace {

// A null bar gives null, so callers test the result instead of the bar. The info is shared, not
// copied, so a cancel request recorded in it later is seen through this pointer.
std::shared_ptr<AlertExtraInfo> extraInfoOf(const std::shared_ptr<KXAlertBar> &bar)
{
    return bar ? bar->userInfo().value<AlertRecord>().extraInfo : nullptr;
}

// Detection leaves the switch and takes the final return, which gives the function a value on
// every path. With no default label, a compiler can warn when a new Work value is not handled.
QString alertTypeOf(Work work)
{
    switch (work) {
    case Work::Import:
        return AlertType::ImportingPhotos;
    case Work::Synchronisation:
        return AlertType::SynchingPhotos;
    case Work::Names:
        return AlertType::ReadingNames;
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
    // Without extra info the answer is false, the opposite of DetectionProgress: work whose bar
    // was not found runs on to its end.
    bool cancelled() const override { return m_extra && m_extra->cancelRequested(); }

private:
    // Must stay declared before m_extra, whose initialiser reads m_bar; members are initialised in
    // declaration order, not in the order of the constructor's list.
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
        // Nothing is kept between calls: a shared pointer held here would keep the info alive
        // after the bar had closed, and the closing would go unnoticed.
        const auto extra = extraInfoOf(m_controller.queuedAlertWithSpecificType(AlertType::DetectingFaces));
        // A missing bar counts as cancelled, so the detection bar has to be queued before the
        // worker first asks, or the run stops at once.
        return !extra || extra->cancelRequested();
    }

private:
    const AppController &m_controller;
};

// "1 file", "12,345 files".
QString filesText(qint64 files)
{
    const QString number = QLocale(QLocale::English).toString(files);
    // Only exactly 1 takes the singular, so 0 reads "0 files".
    return files == 1 ? AppController::tr("1 file") : AppController::tr("%1 files").arg(number);
}

} // namespace

// The shell's answers to the workers: the alert bars, the saving mask, the grids and the window.
class AppController::ShellWorkerHost : public WorkerHost
{
public:
    explicit ShellWorkerHost(AppController &controller)
        : c(controller)
    { }

    // The total is used for detection only; the other kinds ignore it, which is why
    // showSearchProgress can pass 0. It is cast to an unsigned type, so it must not be negative.
    void showProgress(Work work, qsizetype total) override
    {
        auto extra = std::make_shared<AlertExtraInfo>();
        if (work == Work::Detection) {
            extra->setValue(AlertKey::TotalNumberOfPhotosToProcess, qulonglong(total));
            // The count starts at zero here, and tellFacesFound reads the same key when the run is
            // over.
            extra->setValue(AlertKey::NumberOfDetectedFaces, qulonglong(0));
        }
        extra->setValue(AlertKey::CancelAction, false);
        c.showAlertWithType(alertTypeOf(work), extra);
    }
    // For the three kinds that use BarProgress the bar is looked up once, in this call; a bar
    // queued afterwards is not picked up by the object returned.
    std::shared_ptr<Progress> progress(Work work) override
    {
        switch (work) {
        case Work::Import:
            return std::make_shared<BarProgress>(c.queuedAlertWithSpecificType(AlertType::ImportingPhotos));
        case Work::Synchronisation:
            return std::make_shared<BarProgress>(
                platform::MainThread::performAndWait([this]() -> std::shared_ptr<KXAlertBar> {
                    KXAlertBarController *bars = c.alertBarController();
                    // The empty check has to come before first(), which requires a list with at
                    // least one element.
                    if (!bars || bars->alertBarQueue().isEmpty())
                        return nullptr;
                    const std::shared_ptr<KXAlertBar> current = bars->alertBarQueue().first();
                    // Only the bar at the head of the queue is considered. If it is of another
                    // type the result is null, and BarProgress then does nothing and reports no
                    // cancel.
                    return current->userInfo().value<AlertRecord>().type == AlertType::SynchingPhotos ? current
                                                                                                      : nullptr;
                }));
        case Work::Names:
            return std::make_shared<BarProgress>(c.queuedAlertWithSpecificType(AlertType::ReadingNames));
        case Work::Detection:
            break;
        }
        return std::make_shared<DetectionProgress>(c);
    }
    void showSearchProgress(const QString &folder, qint64 files) override
    {
        // The folder can be captured by reference because performAndWait returns only after the
        // lambda has run.
        platform::MainThread::performAndWait([this, &folder, files] {
            // A named folder opens the import bar if none is queued. An empty folder opens none;
            // it only puts the plain importing text back on a bar that is already there.
            if (!folder.isEmpty() && !c.queuedAlertWithSpecificType(AlertType::ImportingPhotos))
                showProgress(Work::Import, 0);
            const std::shared_ptr<KXAlertBar> bar = c.queuedAlertWithSpecificType(AlertType::ImportingPhotos);
            if (!bar)
                return;
            // fileName() is empty when the path ends in a slash, as with "/", and the whole path
            // is shown instead. "/pictures/Trip" is shown as "Trip".
            const QString name = QFileInfo(folder).fileName().isEmpty() ? folder : QFileInfo(folder).fileName();
            // Both values go into one arg call, which replaces them in a single pass. With chained
            // calls, a folder whose name contains "%2" would have the file count put into its
            // name.
            bar->alertBarView()->setText(
                folder.isEmpty() ? AppController::tr("Importing photos...")
                                 : AppController::tr("Looking through %1\u2026 %2").arg(name, filesText(files)));
            bar->alertBarView()->setNeedsDisplay(true);
        });
    }
    // Once the detection bar is gone, a DetectionProgress still in use answers that it is
    // cancelled.
    void closeProgress(Work work) override
    {
        if (work == Work::Detection || work == Work::Names)
            c.closeAlertsOfSpecificAlertType(alertTypeOf(work));
        else
            c.closeActiveAlertIfOfSpecificAlertType(alertTypeOf(work));
    }
    // The number of faces lives in the detection bar's own info, so this must run before
    // closeProgress removes that bar; without the bar the count given is 0.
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

    // The mask is read and written within one main-thread call, so another change made on that
    // thread cannot fall between the two and be lost. The OR keeps the bits already set.
    void markLibraryDue() override
    {
        platform::MainThread::performAndWait(
            [this] { c.setNeedsSavingMask(c.needsSavingMask() | AppController::LibraryArchiveBit); });
    }

    void facesDescribed(int) override
    {
        // Written now rather than at the next autosave: describing a large library takes minutes.
        c.saveArchives(0, false);
        // The faces described are offered the people they look like.
        if (MainGrids *grids = c.grids(); grids && grids->faceSuggestions())
            grids->faceSuggestions()->reloadSoon();
    }

    void descriptorsOpened() override
    {
        if (MainGrids *grids = c.grids(); grids && grids->faceSuggestions())
            grids->faceSuggestions()->reload();
    }

    void recognitionUnavailable() override { c.showAlertWithType(AlertType::FaceModelUnavailable, nullptr); }

    // Pairs with batchEnded: the order by object id is meant for the length of the batch, and the
    // sortPhotos call there replaces it.
    void batchWillStart() override { c.sortPhotosByObjectId(); }
    // The switch is set to true afterwards, not put back to its earlier value, so calls must not
    // be nested: the inner one would turn redrawing on while the outer one is still adding.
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
        if (c.m_grids)
            c.m_grids->redrawPhotoGrid();
    }
    void showLibrary() override { c.switchMainView(); }
    void showFirstGuideStep() override
    {
        auto &defaults = platform::UserDefaults::standardUserDefaults();
        const QString seen = QStringLiteral("SeenGettingStarted");
        if (defaults.boolForKey(seen))
            return;
        // Stored before the step opens, so the guide counts as seen even if the program ends while
        // it is showing.
        defaults.setBool(true, seen);
        c.m_services.preferences->showGuideStep(0);
    }
    void sortLikePhotoGrid(QList<PhotoPtr> &photos) const override
    {
        SearchSort::sortPhotos(photos, c.photoSortDescriptors());
    }

    // The result is false only when a save was asked for and saveWhenWorkerEnds returned false.
    // Detection returns true before reaching the save, and with saveNow false the last line
    // short-circuits to true without saving.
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
    // One report can raise up to three bars: files left out, photos in the trash, and notes on
    // names. The notes are tested apart from complete(), so an import that brought in everything
    // can still show them. Quitting suppresses the bars but not the call to the launch steps.
    void importEnded(const ImportReport &report, bool quitting) override
    {
        // The files that did not come in, and why, in a bar; the whole account to the steps that launched the
        // import (--import prints it).
        if (!report.complete() && !quitting) {
            if (report.leftOutBesidesTrash()) {
                auto extra = std::make_shared<AlertExtraInfo>();
                extra->setValue(AlertKey::Message, report.alertText());
                c.showAlertWithType(
                    report.onlyAlreadyInLibrary() ? AlertType::FilesInLibrary : AlertType::FilesNotImported, extra);
            }
            // A file whose photo is in the trash: the photo can be put back.
            if (const QList<double> trashed = report.photosInTrash(); !trashed.isEmpty()) {
                auto extra = std::make_shared<AlertExtraInfo>();
                extra->setValue(AlertKey::Message, report.trashText());
                QVariantList ids;
                for (const double id : trashed)
                    ids.append(id);
                extra->setValue(AlertKey::PhotoIds, ids);
                c.showAlertWithType(AlertType::FilesInTrash, extra);
            }
        }
        if (!report.nameNotes.isEmpty() && !quitting) {
            auto extra = std::make_shared<AlertExtraInfo>();
            extra->setValue(AlertKey::Message, report.namesAlertText());
            c.showAlertWithType(AlertType::NamesFromFilesNotes, extra);
        }
        if (c.m_launchSteps)
            c.m_launchSteps->importEnded(report);
    }
    void refuseSynchronisation(const QString &iPhotoVersion) override
    {
        (void)iPhotoVersion; // every version before 6 is refused alike
        platform::AlertPanel panel;
        panel.setMessageText(AppController::tr("iPhoto Version Incompatible"));
        panel.setInformativeText(AppController::tr("Corvane can only synchronize with iPhoto version 6 or greater."));
        panel.addButtonWithTitle(AppController::tr("OK"));
        panel.runModal();
    }

    void placesNotNamed() override
    {
        // exchange sets the flag and returns its old value, so the first call goes on and later
        // ones for the same controller return here.
        if (std::exchange(c.m_placesNotNamedSaid, true))
            return;
        // The log names the file; the bar says what it means, short enough to be read whole.
        const QString why = PlaceTable::shared().loadError();
        qWarning("Corvane: places are not named: %s", qPrintable(why));
        QString said = why;
        // Removes each quoted part with the space before it, and then the closing full stop, as
        // the sentence below adds its own. 'Cannot open "places.db".' becomes 'Cannot open'.
        said.remove(QRegularExpression(QStringLiteral(" \"[^\"]*\"")));
        if (said.endsWith(u'.'))
            said.chop(1);
        auto extra = std::make_shared<AlertExtraInfo>();
        extra->setValue(AlertKey::Message,
                        AppController::tr("Places are not named: %1. The photos keep their positions.").arg(said));
        c.showAlertWithType(AlertType::PlacesNotNamed, extra);
    }

private:
    AppController &c;
};

// Defined here because ShellWorkerHost is a complete type only in this file; deleting it where it
// is merely declared would not run its destructor properly.
void AppController::ShellWorkerHostDeleter::operator()(ShellWorkerHost *host) const
{
    delete host;
}

// The host is created without a lock, so the first call has to finish before other threads make
// theirs. The reference returned is good only while the controller keeps the host.
WorkerHost &AppController::workerHost()
{
    if (!m_workerHost)
        m_workerHost.reset(new ShellWorkerHost(*this));
    return *m_workerHost;
}
