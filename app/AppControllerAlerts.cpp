// The alert policy: which bar each alert type makes, where it goes in the queue relative to the bar that
// shows, what its button does, and how the main window's views make room for the bars.
#include "AppController.h"

#include "AlertRecord.h"
#include "MainTabView.h"
#include "MainViewSwitch.h"
#include "MainWindow.h"
#include "MenuCommands.h"

#include <KXAlertBar.h>
#include <KXAlertBarController.h>
#include <KXAlertBarView.h>
#include <KXBackgroundView.h>
#include <KXBreadCrumbView.h>
#include <KXRulerView.h>
#include <KXScrollView.h>
#include <MainThread.h>
#include <NotificationCenter.h>
#include <ObjectManager.h>
#include <Photo.h>
#include <UndoManager.h>

#include <QCoreApplication>

#include <algorithm>
#include <cstring>

namespace {

// The context is fixed to "AppController", so the free functions in this namespace look their
// texts up there.
QString tr(const char *text)
{
    return QCoreApplication::translate("AppController", text);
}

// Resolved by the last switch of showAlertWithType. InsertWhenShowing, ReplaceWhenShowing and
// InFrontOfWorker fall back to adding the bar to the queue when nothing shows; the other two don't
// test for that.
enum class Placement { InsertWhenShowing, ReplaceWorkerElseInsert, Replace, ReplaceWhenShowing, InFrontOfWorker };
// Tested against the bar that shows before a new bar is made, so an ignored request leaves the
// queue as it was.
enum class Ignore { WhenCurrentIsSameType, UnlessDetectingFaces, WhenNonUndoBarShows, Never };

struct AlertRow
{
    const QString &type;
    // Goes to the view's setType and is read back through type(): Undo bars watch the undo manager
    // while open, and the WhenNonUndoBarShows rule lets only them be displaced.
    int kind;
    // Kept as source text and translated when a bar is made, not when this static table is built.
    const char *text;
    // Null gives an empty title. The row doesn't say what the button does:
    // buttonOneWasPressedForAlertBar chooses by type, so a new row with a button needs a branch
    // there too.
    const char *button;
    bool progress; // an empty band from the start; otherwise no band
    double timeout; // negative: stays until removed
    Ignore ignore;
    // Covers only the first bar of the type found in the queue, and leaves that one alone if it is
    // the bar that shows.
    bool removesQueuedSameType;
    Placement placement;
};

// Looked up by type and the first match wins, so the order of the rows carries no meaning and a
// second row for the same type would never be used.
const AlertRow AlertRows[] = {
    {AlertType::ImportingPhotos, KXAlertBarView::Status, "Importing photos...", "Cancel", true, -1,
     Ignore::WhenCurrentIsSameType, true, Placement::InsertWhenShowing},
    {AlertType::SynchingPhotos, KXAlertBarView::Status, "Synchronizing with iPhoto...", "Cancel", true, -1,
     Ignore::WhenCurrentIsSameType, true, Placement::InsertWhenShowing},
    {AlertType::DetectingFaces, KXAlertBarView::Status, "Detecting faces...", "Cancel", true, -1,
     Ignore::WhenCurrentIsSameType, true, Placement::ReplaceWorkerElseInsert},
    {AlertType::FoundFaces, KXAlertBarView::Success, nullptr, nullptr, false, 1.5, Ignore::UnlessDetectingFaces, true,
     Placement::Replace},
    {AlertType::MergeTagsUndo, KXAlertBarView::Undo, "Merged tags; you can undo this operation if you'd like.", "Undo",
     false, 3.0, Ignore::WhenNonUndoBarShows, false, Placement::ReplaceWhenShowing},
    {AlertType::UntagPhotosUndo, KXAlertBarView::Undo, "Un-tag photos; you can undo this operation if you'd like.",
     "Undo", false, 3.0, Ignore::WhenNonUndoBarShows, false, Placement::ReplaceWhenShowing},
    // Names the tags and how many faces lost their name with them: long enough to be read before it goes.
    {AlertType::TrashTagsUndo, KXAlertBarView::Undo, nullptr, "Undo", false, 6.0, Ignore::Never, true,
     Placement::InsertWhenShowing},
    {AlertType::SuggestionsUndo, KXAlertBarView::Undo, nullptr, "Undo", false, 4.0, Ignore::WhenNonUndoBarShows, false,
     Placement::ReplaceWhenShowing},
    {AlertType::FacesUndo, KXAlertBarView::Undo, nullptr, "Undo", false, 6.0, Ignore::Never, true,
     Placement::InsertWhenShowing},
    {AlertType::FinishedTagging, KXAlertBarView::Success, "All faces have been tagged!", nullptr, false, 3.0,
     Ignore::WhenNonUndoBarShows, true, Placement::ReplaceWhenShowing},
    {AlertType::SharingPhotos, KXAlertBarView::Status, "Sharing photo %d of %d...", "Cancel", true, -1,
     Ignore::WhenCurrentIsSameType, true, Placement::InFrontOfWorker},
    {AlertType::SharingPhotosSucceeded, KXAlertBarView::Success, "Shared photos!", nullptr, false, 1.5,
     Ignore::WhenCurrentIsSameType, true, Placement::InFrontOfWorker},
    {AlertType::SharingPhotosFailed, KXAlertBarView::Failure, "Oops! An error has occurred while sharing photos.",
     nullptr, false, 3.0, Ignore::Never, false, Placement::InFrontOfWorker},
    {AlertType::SharingUnableToConnect, KXAlertBarView::Failure,
     "Oops! We were unable to connect to the sharing server.", nullptr, false, 3.0, Ignore::Never, false,
     Placement::InFrontOfWorker},
    // Long enough to be read; each one waits its turn rather than replace another.
    {AlertType::SharingNotice, KXAlertBarView::Failure, nullptr, nullptr, false, 10.0, Ignore::Never, false,
     Placement::InsertWhenShowing},
    {AlertType::SaveFailed, KXAlertBarView::Failure, nullptr, nullptr, false, 10.0, Ignore::Never, true,
     Placement::InsertWhenShowing},
    {AlertType::FilesNotImported, KXAlertBarView::Failure, nullptr, nullptr, false, 10.0, Ignore::Never, true,
     Placement::InsertWhenShowing},
    {AlertType::ReadingNames, KXAlertBarView::Status, "Reading names from files...", "Cancel", true, -1,
     Ignore::WhenCurrentIsSameType, true, Placement::InsertWhenShowing},
    {AlertType::NamesFromFiles, KXAlertBarView::Success, nullptr, nullptr, false, 5.0, Ignore::Never, true,
     Placement::InsertWhenShowing},
    {AlertType::NamesFromFilesNotes, KXAlertBarView::Failure, nullptr, nullptr, false, 10.0, Ignore::Never, true,
     Placement::InsertWhenShowing},
    {AlertType::FilesInLibrary, KXAlertBarView::Success, nullptr, nullptr, false, 10.0, Ignore::Never, true,
     Placement::InsertWhenShowing},
    // Long enough to be read and answered.
    {AlertType::FilesInTrash, KXAlertBarView::Success, nullptr, "Put Back", false, 20.0, Ignore::Never, true,
     Placement::InsertWhenShowing},
    // Said once, when the library is opened: long enough to be read in full.
    {AlertType::LibraryRepaired, KXAlertBarView::Failure, nullptr, nullptr, false, 30.0, Ignore::Never, true,
     Placement::InsertWhenShowing},
    {AlertType::LibraryNotWritable, KXAlertBarView::Failure, nullptr, nullptr, false, 30.0, Ignore::Never, true,
     Placement::InsertWhenShowing},
    {AlertType::LibraryNotLocked, KXAlertBarView::Failure, nullptr, nullptr, false, 30.0, Ignore::Never, true,
     Placement::InsertWhenShowing},
    // Said once a run, when faces are first to be described: long enough to be read in full.
    {AlertType::FaceModelUnavailable, KXAlertBarView::Failure,
     "Faces can't be recognised: the face model is missing or damaged.", nullptr, false, 15.0, Ignore::Never, true,
     Placement::InsertWhenShowing},
    {AlertType::PlacesNotNamed, KXAlertBarView::Failure, nullptr, nullptr, false, 30.0, Ignore::Never, true,
     Placement::InsertWhenShowing},
};

// Null means that the type has no row; the caller then shows no bar.
const AlertRow *rowForType(const QString &type)
{
    for (const AlertRow &row : AlertRows)
        if (row.type == type)
            return &row;
    return nullptr;
}

// A null bar, or one whose user info holds no AlertRecord, gives a default record with a null
// extraInfo. Callers can therefore pass a failed lookup straight in and test extraInfo alone. The
// record is a copy, but its extraInfo points to the same object the bar holds, so values set
// through it are seen by every holder.
AlertRecord recordOf(const KXAlertBar *bar)
{
    return bar ? bar->userInfo().value<AlertRecord>() : AlertRecord();
}

// The types whose button only sets a cancel flag. SharingPhotos isn't among them although it shows
// progress: its button clears the share queue, and the sharing bars go in front of the bars named
// here.
bool isWorkerType(const QString &type)
{
    return type == AlertType::ImportingPhotos || type == AlertType::SynchingPhotos || type == AlertType::DetectingFaces
        || type == AlertType::ReadingNames;
}

qint64 countOf(const QVariant &value)
{
    // The value may be a list or a plain number: a list of three entries gives 3, and so does the
    // number 3. Strings, and whatever converts to a number, skip the list branch. A missing value
    // ends in toLongLong and counts as 0.
    if (value.canConvert<QVariantList>() && value.typeId() != QMetaType::QString && !value.canConvert<qint64>())
        return value.toList().size();
    return value.toLongLong();
}

QString foundFacesText(qint64 count)
{
    if (count == 0)
        return tr("No faces detected :(");
    if (count == 1)
        return tr("Detected 1 face!");
    return tr("Detected %1 faces!").arg(count);
}

} // namespace

// Runs in a fixed order: announce the type, find its row, test the ignore rule, build the bar,
// drop a queued one of the same type, place the new one. The rules all work from one reading of
// the current bar taken before the queue is touched.
void AppController::showAlertWithType(const QString &type, std::shared_ptr<AlertExtraInfo> extraUserInfo)
{
    // The whole call is repeated on the main thread. Capturing by reference is sound because this
    // thread waits until it has finished.
    if (!platform::MainThread::isMainThread()) {
        platform::MainThread::performAndWait([&] { showAlertWithType(type, extraUserInfo); });
        return;
    }
    // Comes before any test, so listeners also hear of requests that end without a bar. A call
    // from another thread has returned above and doesn't emit a second time.
    emit alertRaised(type);
    const AlertRow *row = rowForType(type);
    if (!row || !m_alertBarController)
        return;
    KXAlertBar *current = m_alertBarController->currentAlertBar();
    const QString currentType = recordOf(current).type;
    // Searched before the new bar is queued; later the search could find the new bar itself.
    const std::shared_ptr<KXAlertBar> queuedSame = queuedAlertWithSpecificType(type);

    switch (row->ignore) {
    // Only the bar that shows is compared. An import bar waiting behind another one doesn't block
    // a new import bar; it is removed further down instead.
    case Ignore::WhenCurrentIsSameType:
        if (current && currentType == type)
            return;
        break;
    // The result bar makes sense only over the DetectingFaces bar: it takes its count from that
    // bar's record and then replaces it.
    case Ignore::UnlessDetectingFaces:
        if (!current || currentType != AlertType::DetectingFaces)
            return;
        break;
    // An undo offer gives way to progress, success and failure bars, but may take the place of
    // another undo offer.
    case Ignore::WhenNonUndoBarShows:
        if (current && current->alertBarView()->type() != KXAlertBarView::Undo)
            return;
        break;
    case Ignore::Never:
        break;
    }

    auto bar = KXAlertBar::create();
    bar->setDelegate(this);
    // The bar shares extraUserInfo with the caller instead of copying its contents. That is how a
    // cancel flag set by the button reaches the worker, and how the worker's counts reach the bar.
    bar->setUserInfo(QVariant::fromValue(AlertRecord {type, extraUserInfo}));
    KXAlertBarView *view = bar->alertBarView();
    view->setType(row->kind);
    if (type == AlertType::FoundFaces) {
        // Read from the bar about to be replaced, so this has to happen before the placement
        // below. Without extra info the count is 0 and the text says that no faces were detected.
        const auto detecting = recordOf(current).extraInfo;
        view->setText(foundFacesText(detecting ? detecting->value(AlertKey::NumberOfDetectedFaces).toLongLong() : 0));
    } else if (type == AlertType::SharingNotice || type == AlertType::SaveFailed || type == AlertType::FilesNotImported
               || type == AlertType::FilesInLibrary || type == AlertType::FilesInTrash
               || type == AlertType::LibraryRepaired || type == AlertType::LibraryNotWritable
               || type == AlertType::LibraryNotLocked || type == AlertType::TrashTagsUndo
               || type == AlertType::SuggestionsUndo || type == AlertType::PlacesNotNamed
               || type == AlertType::FacesUndo) {
        // The caller composes these texts, as they depend on what happened, and passes them under
        // AlertKey::Message. Without extra info the bar has no text.
        view->setText(extraUserInfo ? extraUserInfo->value(AlertKey::Message).toString() : QString());
    } else if (type != AlertType::SharingPhotos) {
        view->setText(tr(row->text));
    }
    view->setButtonOneTitle(row->button ? tr(row->button) : QString());
    // 0 is an empty band that fills as work goes on; 1 stands for no band.
    view->setProgress(row->progress ? 0.0f : 1.0f);
    bar->setTimeout(row->timeout);
    // Has to follow setProgress above, which would otherwise reset the band. This call also
    // supplies the text, which the branches above leave out for this type.
    if (type == AlertType::SharingPhotos)
        updateSharingAlertProgressWithAlertBar(bar.get());

    // The bar that shows is left to the placement step, whose choices rest on its still being the
    // current one.
    if (row->removesQueuedSameType && queuedSame && queuedSame.get() != current)
        m_alertBarController->removeAlertBarFromQueue(queuedSame);

    const bool showing = current != nullptr;
    switch (row->placement) {
    case Placement::InsertWhenShowing:
        showing ? m_alertBarController->insertAlertBarAsCurrentAlertBar(bar)
                : m_alertBarController->addAlertBarToQueue(bar);
        break;
    // Detection takes over the bar of the import or synchronization it follows. A ReadingNames bar
    // is a worker's too, but is not replaced: the new bar is inserted, as it is when nothing
    // shows.
    case Placement::ReplaceWorkerElseInsert:
        if (currentType == AlertType::ImportingPhotos || currentType == AlertType::SynchingPhotos)
            m_alertBarController->replaceCurrentAlertBarWithAlertBar(bar);
        else
            m_alertBarController->insertAlertBarAsCurrentAlertBar(bar);
        break;
    // Used by the FoundFaces row alone, whose ignore rule has already made sure that a
    // DetectingFaces bar shows.
    case Placement::Replace:
        m_alertBarController->replaceCurrentAlertBarWithAlertBar(bar);
        break;
    case Placement::ReplaceWhenShowing:
        showing ? m_alertBarController->replaceCurrentAlertBarWithAlertBar(bar)
                : m_alertBarController->addAlertBarToQueue(bar);
        break;
    // A worker's bar must stay in the queue, because its worker finds it there by type to report
    // progress. Any other bar is replaced: SharingPhotosSucceeded, for instance, takes the place
    // of the SharingPhotos bar.
    case Placement::InFrontOfWorker:
        if (isWorkerType(currentType))
            m_alertBarController->insertAlertBarAsCurrentAlertBar(bar);
        else if (showing)
            m_alertBarController->replaceCurrentAlertBarWithAlertBar(bar);
        else
            m_alertBarController->addAlertBarToQueue(bar);
        break;
    }
}

// Removes every bar of the type, the one that shows as well as those waiting.
void AppController::closeAlertsOfSpecificAlertType(const QString &type)
{
    if (!platform::MainThread::isMainThread()) {
        platform::MainThread::performAndWait([&] { closeAlertsOfSpecificAlertType(type); });
        return;
    }
    if (!m_alertBarController)
        return;
    // Collect first: the queue changes while the bars are removed.
    QList<std::shared_ptr<KXAlertBar>> matching;
    for (const auto &bar : m_alertBarController->alertBarQueue())
        if (recordOf(bar.get()).type == type)
            matching.append(bar);
    for (const auto &bar : matching)
        m_alertBarController->removeAlertBarFromQueue(bar);
}

// Looks at the front of the queue only; a bar of the same type waiting further back stays.
void AppController::closeActiveAlertIfOfSpecificAlertType(const QString &type)
{
    if (!platform::MainThread::isMainThread()) {
        platform::MainThread::performAndWait([&] { closeActiveAlertIfOfSpecificAlertType(type); });
        return;
    }
    if (!m_alertBarController || m_alertBarController->alertBarQueue().isEmpty())
        return;
    // A copy of the shared pointer, which keeps the bar alive while it is taken out of the queue.
    const auto current = m_alertBarController->alertBarQueue().first();
    if (recordOf(current.get()).type == type)
        m_alertBarController->removeAlertBarFromQueue(current);
}

// Returns the first match in queue order, or null. The shared pointer keeps the bar alive for a
// worker, but the bar may have left the queue by the time the worker uses it.
std::shared_ptr<KXAlertBar> AppController::queuedAlertWithSpecificType(const QString &type) const
{
    // Workers look their bar up from their own threads: the queue is read on the main thread.
    if (!platform::MainThread::isMainThread())
        return platform::MainThread::performAndWait([&] { return queuedAlertWithSpecificType(type); });
    if (!m_alertBarController)
        return nullptr;
    for (const auto &bar : m_alertBarController->alertBarQueue())
        if (recordOf(bar.get()).type == type)
            return bar;
    return nullptr;
}

void AppController::didAddPhotosToShareQueueWhileAlreadySharing(unsigned count)
{
    const auto bar = queuedAlertWithSpecificType(AlertType::SharingPhotos);
    const auto extra = recordOf(bar.get()).extraInfo;
    if (!extra)
        return;
    // Only the total grows here: 5 photos with 3 more become 8. The text and the band follow at
    // the next updateSharingAlertProgressWithAlertBar. With no sharing bar in the queue the call
    // has returned above.
    extra->setValue(AlertKey::TotalNumberOfPhotosToShare,
                    extra->value(AlertKey::TotalNumberOfPhotosToShare).toULongLong() + count);
}

void AppController::updateSharingAlertProgressWithAlertBar(KXAlertBar *bar)
{
    if (!bar)
        return;
    const auto extra = recordOf(bar).extraInfo;
    const qint64 total = extra ? extra->value(AlertKey::TotalNumberOfPhotosToShare).toLongLong() : 0;
    const qint64 remaining = extra ? countOf(extra->value(AlertKey::PhotosToBeShared)) : 0;
    // The photo in progress still counts as remaining, hence the 1. Of 5 photos, 5 remaining gives
    // number 1 and an empty band, 2 remaining gives 4 and 0.6. With 0 remaining the sum would be
    // 6, and min holds it at 5.
    const qint64 number = std::min(total - remaining + 1, total);
    KXAlertBarView *view = bar->alertBarView();
    view->setText(tr("Sharing photo %1 of %2...").arg(number).arg(total));
    // The test avoids dividing by zero when the bar has no extra info or no total yet.
    view->setProgress(total > 0 ? 1.0f - float(remaining) / float(total) : 0.0f);
    view->setNeedsDisplay(true);
}

void AppController::buttonOneWasPressedForAlertBar(KXAlertBar *bar)
{
    const AlertRecord record = recordOf(bar);
    if (isWorkerType(record.type)) {
        // The bar stays; its worker sees the flag, stops and closes or replaces the bar itself.
        if (record.extraInfo)
            record.extraInfo->setValue(AlertKey::CancelAction, true);
    } else if (record.type == AlertType::MergeTagsUndo || record.type == AlertType::UntagPhotosUndo
               || record.type == AlertType::TrashTagsUndo || record.type == AlertType::SuggestionsUndo
               || record.type == AlertType::FacesUndo) {
        // The bar isn't closed here. The undo manager's notification, observed since
        // alertBarWillOpen, leads to userUndidLastAction, which removes it. An undo made elsewhere
        // in the program thus closes the bar in the same way.
        ObjectManager::sharedManager().undoManager().undo();
    } else if (record.type == AlertType::SharingPhotos) {
        // The queue is searched again because removal takes the shared pointer, and only a raw one
        // is passed in. A bar found also proves that the controller exists.
        if (const auto sharing = queuedAlertWithSpecificType(AlertType::SharingPhotos))
            m_alertBarController->removeAlertBarFromQueue(sharing);
        m_services.sharing->clearManualShareQueue();
    } else if (record.type == AlertType::FilesInTrash) {
        if (const auto shown = queuedAlertWithSpecificType(AlertType::FilesInTrash))
            m_alertBarController->removeAlertBarFromQueue(shown);
        // The record is a copy made before the bar was removed, so the ids are still at hand.
        // Without extra info the list is empty and putBackPhotos does nothing.
        putBackPhotos(record.extraInfo ? record.extraInfo->value(AlertKey::PhotoIds).toList() : QVariantList());
    }
}

void AppController::putBackPhotos(const QVariantList &photoIds)
{
    // Those still in the trash: one may have been put back or deleted meanwhile.
    ObjectManager &library = ObjectManager::sharedManager();
    ObjectManager::PhotoList photos;
    // Matches are gathered in a list of their own, since removing photos changes the trash being
    // walked. Records that aren't photos are skipped by the cast.
    for (const RecordPtr &record : library.trash())
        if (const auto photo = std::dynamic_pointer_cast<Photo>(record);
            photo && photoIds.contains(QVariant(photo->objectId())))
            photos.append(photo);
    if (photos.isEmpty())
        return;
    library.removePhotosFromTrash(photos);
    // Reached only if something was put back, so a trash that was already empty doesn't trigger
    // the menu action.
    if (library.trash().isEmpty() && viewSwitch().isTrash() && m_menuCommands)
        m_menuCommands->menuItemTrash({});
}

void AppController::alertBarWillOpen(KXAlertBar *bar)
{
    if (bar->alertBarView()->type() != KXAlertBarView::Undo)
        return;
    platform::UndoManager *undo = &ObjectManager::sharedManager().undoManager();
    // Kept in a member so that it lasts while the bar is open; alertBarWillClose resets it. The
    // library's undo manager is given as the sender to observe.
    m_undoObservation = platform::NotificationCenter::defaultCenter().addObserver(
        platform::UndoManager::DidUndoChangeNotification, undo, [this](const platform::Notification &) {
            // Leave the notice's delivery before the bar animates away.
            platform::MainThread::performOnNextTurn([self = QPointer<AppController>(this)] {
                // The controller may be destroyed before the next turn; the QPointer is null then.
                if (self)
                    self->userUndidLastAction();
            });
        });
}

void AppController::alertBarWillClose(KXAlertBar *bar)
{
    if (bar->alertBarView()->type() == KXAlertBarView::Undo)
        m_undoObservation.reset();
}

// Runs a turn after the undo, when another bar may show or none at all, so the current bar is
// checked again. Without that check a progress or failure bar could be removed by mistake.
void AppController::userUndidLastAction()
{
    KXAlertBar *current = m_alertBarController ? m_alertBarController->currentAlertBar() : nullptr;
    if (!current || current->alertBarView()->type() != KXAlertBarView::Undo)
        return;
    m_alertBarController->removeAlertBarFromQueue(m_alertBarController->alertBarQueue().first());
}

// Puts the bar's origin one header height short of the window's full height and makes it as wide
// as the window. Without a window both outputs keep the caller's values.
void AppController::positionAlertBar(KXAlertBar *, QPointF *origin, float *width)
{
    if (!m_window)
        return;
    *origin = QPointF(0, m_window->frame().height() - MainWindow::KXHeaderSize);
    *width = float(m_window->frame().width());
}

void AppController::alertBarWillShiftOpen(KXAlertBar *bar, KXAnimation *animation)
{
    setupAnimation(animation, bar, true);
}

void AppController::alertBarWillShiftClose(KXAlertBar *bar, KXAnimation *animation)
{
    setupAnimation(animation, bar, false);
}

// The views under the header make room for the first bar and take it back after the last one.
void AppController::setupAnimation(KXAnimation *animation, KXAlertBar *bar, bool opening)
{
    if (!m_window || !animation)
        return;
    // Opening and closing shift by opposite amounts: a bar 30 high gives -30, then 30. They cancel
    // out only if the bar has the same height both times.
    const double height = bar->alertBarView()->frame().height();
    m_window->addAlertBarShift(animation, opening ? -height : height);
}

void AppController::detectedFacesAdded(const std::shared_ptr<Photo> &photo, qint64 added, qint64 queued)
{
    // Redraws the photo only when the stored view is one of these three.
    const MainViewSwitch &views = viewSwitch();
    if (views.storedView() == MainViewSwitch::View::PhotoGrid || views.storedView() == MainViewSwitch::View::PhotoSingle
        || views.storedView() == MainViewSwitch::View::FaceSingle)
        setNeedsDisplayForPhoto(photo);
    qint64 total = 0;
    qint64 found = 0;
    // False when no detection bar is queued, and then there is nothing to update. The test of
    // total keeps the division below from a zero divisor.
    if (detectingFacesAlertCounts(&total, &found) && total > 0) {
        // In doubles and clamped: the queue may have grown past the total during the run.
        const float progress = float(std::clamp((double(total) - double(queued) + 1.0) / double(total), 0.0, 1.0));
        updateDetectingFacesAlert(found + added, progress);
    }
}

// Either pointer may be null when that count isn't wanted. On false neither output is written, so
// callers set their own starting values.
bool AppController::detectingFacesAlertCounts(qint64 *total, qint64 *found) const
{
    const auto extra = recordOf(queuedAlertWithSpecificType(AlertType::DetectingFaces).get()).extraInfo;
    if (!extra)
        return false;
    if (total)
        *total = extra->value(AlertKey::TotalNumberOfPhotosToProcess).toLongLong();
    if (found)
        *found = extra->value(AlertKey::NumberOfDetectedFaces).toLongLong();
    return true;
}

void AppController::updateDetectingFacesAlert(qint64 found, float progress)
{
    const auto bar = queuedAlertWithSpecificType(AlertType::DetectingFaces);
    const auto extra = recordOf(bar.get()).extraInfo;
    if (!extra)
        return;
    // Stored for the next call, which adds to it, and for the FoundFaces bar, which reads its
    // count from here. The detection bar's own text doesn't change.
    extra->setValue(AlertKey::NumberOfDetectedFaces, found);
    // Workers may call this from their own threads, but the view is touched on the main thread
    // only. The bar can't be null here, since a null one has no extra info and has returned above.
    platform::MainThread::performAndWait([&] {
        bar->alertBarView()->setProgress(progress);
        bar->alertBarView()->setNeedsDisplay(true);
    });
}
