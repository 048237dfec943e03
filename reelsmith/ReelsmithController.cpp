/*
 * Runs the renderer's movie jobs. Notices reach messageReceiver(); processImages() checks and
 * queues a job for the worker thread, which runs processSlideshowQueue(). On the main thread
 * createNewQuickTimeMovie() opens the movie, addFrame() feeds finished frames to the compressor
 * and hands their buffers back, and saveMovie() or abandonMovie() ends it. The queue, the frame
 * lists and the run and cancel flags are shared under m_mutex, with m_wake announcing changes. A
 * repeating shutdown check posts ProcessingDone once no job is running or waiting.
 */
#include "ReelsmithController.h"

#include "DeviceExporter.h"
#include "PreviewWindow.h"
#include "UserFileMode.h"

#include <MainThread.h>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFileInfo>
#include <QtDebug>

#include <algorithm>
#include <cstdio>
#include <optional>

using namespace MovieJobProtocol;

ReelsmithController::ReelsmithController(platform::DistributedNotificationCenter &center, QObject *parent)
    : QObject(parent)
    , m_center(center)
    , m_allowedOutputFolder(QDir::homePath())
{
    // The frame lists hold pointers into m_frameStorage, so the arrays in it must stay where they
    // are for as long as the controller lives.
    for (QByteArray &frame : m_frameStorage) {
        frame = QByteArray(Compressor::kFrameBytes, '\0');
        m_emptyFrames.push_back(&frame);
    }
    m_observer = m_center.addObserver(
        ProgramSender, [this](const platform::DistributedNotification &notice) { messageReceiver(notice); });
}

ReelsmithController::~ReelsmithController()
{
    // The observer goes first because stopWorker() runs the event loop, and a notice handled there
    // could queue a job during destruction. The timers follow, since their callbacks use this
    // object.
    m_center.removeObserver(m_observer);
    stopWorker();
    stopStatusTimer();
    if (m_shutdownTimer)
        platform::Clock::current().cancel(m_shutdownTimer);
}

void ReelsmithController::start()
{
    if (!m_worker.joinable() && m_threadRunning)
        m_worker = std::thread([this] { processSlideshowQueue(); });
}

void ReelsmithController::stopWorker()
{
    {
        // The flags change under the lock before the wake-up, so a worker about to wait cannot
        // miss them. Clearing m_restartWanted withdraws a restart that processImages() may have
        // asked for.
        std::lock_guard lock(m_mutex);
        m_threadRunning = false;
        m_userCancelled = true;
        m_restartWanted = false;
    }
    m_wake.notify_all();
    if (m_worker.joinable()) {
        // The worker may be waiting for the main thread: let it finish what it asked for.
        while (!m_processingComplete) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        m_worker.join();
    }
}

int ReelsmithController::queuedJobs() const
{
    std::lock_guard lock(m_mutex);
    return int(m_unprocessed.size());
}

// --- Notices ---------------------------------------------------------------------------------------------------

void ReelsmithController::messageReceiver(const platform::DistributedNotification &notice)
{
    // Once a requester's process is set, notices from other processes are dropped without an
    // answer; zero accepts any sender.
    if (m_requesterPid != 0 && notice.senderPid != m_requesterPid)
        return;
    if (notice.name == AreYouAlive) {
        watchRequester(notice.senderService);
        m_center.postNotification(Available, RendererSender);
    } else if (notice.name == ProcessImages)
        processImages(notice.userInfo, notice.senderService);
    else if (notice.name == NotificationInterval)
        setNotificationInterval(notice.userInfo);
    else if (notice.name == Status)
        fireStatusUpdate();
    else if (notice.name == Cancel)
        cancel();
}

void ReelsmithController::postJobFailed(const QString &filename, const QString &error)
{
    std::fprintf(stderr, "Reelsmith: %s: %s\n", qPrintable(filename), qPrintable(error));
    m_center.postNotification(JobFailed, RendererSender, {{FilenameKey, filename}, {ErrorKey, error}});
}

// Returns an empty string for an acceptable job, otherwise the reason for refusing it. The form of
// the path is checked before the folder is looked up on disk.
QString ReelsmithController::validateJob(const MovieJob &job) const
{
    if (job.photoFilenames.isEmpty())
        return QStringLiteral("there are no photos to make a movie of");
    const QFileInfo movie(job.filename);
    if (!movie.isAbsolute() || QDir::cleanPath(job.filename) != job.filename)
        return QStringLiteral("the movie path is not a clean absolute path");
    if (movie.exists() && !movie.isFile())
        return QStringLiteral("the movie path names something that is not a file");
    const QFileInfo folder(movie.absolutePath());
    if (!folder.isDir())
        return QStringLiteral("the folder %1 does not exist").arg(folder.filePath());
    // Both sides are resolved through symbolic links, so a link inside the allowed folder that
    // leads out of it is refused. The added slash stops a mere common prefix from matching: with
    // /home/user allowed, /home/user/Movies passes and /home/user2 does not. An allowed folder
    // that does not exist resolves to an empty string and refuses the job.
    const QString allowed = QFileInfo(m_allowedOutputFolder).canonicalFilePath();
    const QString canonicalFolder = folder.canonicalFilePath();
    if (allowed.isEmpty() || (canonicalFolder != allowed && !canonicalFolder.startsWith(allowed + QLatin1Char('/'))))
        return QStringLiteral("the movie path is outside the user's folders");
    if (!folder.isWritable())
        return QStringLiteral("the folder %1 cannot be written to").arg(folder.filePath());
    // The limit counts encoded bytes, not characters: 200 letters of two bytes each already make
    // 400.
    if (const qsizetype bytes = QFile::encodeName(movie.fileName()).size(); bytes > kMaximumNameBytes)
        return QStringLiteral("the movie's name is %1 bytes long, longer than the %2 a file name can hold")
            .arg(bytes)
            .arg(kMaximumNameBytes);
    // A picture that cannot be read becomes a black slide when the movie is made, through the same reader
    // that reads the others; here only the paths' form is checked.
    for (const QString &path : job.photoFilenames)
        if (!QFileInfo(path).isAbsolute())
            return QStringLiteral("the picture path %1 is not absolute").arg(path.left(kMaximumPathLength));
    return QString();
}

void ReelsmithController::processImages(const QVariantMap &userInfo, const QString &requester)
{
    QString error;
    const std::optional<MovieJob> job = jobFromUserInfo(userInfo, &error);
    if (job && error.isEmpty())
        error = validateJob(*job);
    // The name is read from the notice itself because a refused job may not have been parsed at
    // all. A value that is not a string gives an empty name in the failure notice.
    const QString filename = userInfo.value(FilenameKey).typeId() == QMetaType::QString
        ? userInfo.value(FilenameKey).toString()
        : QString();
    if (!error.isEmpty()) {
        postJobFailed(filename, error);
        // A refusal arms the check too, so a renderer that was sent nothing usable still gets to
        // shutdown().
        armShutdownCheck();
        return;
    }
    auto object = std::make_shared<QuickTimeObject>(job->slideshow, job->filename, job->photoFilenames, job->device);
    object->setShowPreviewWindow(job->showPreviewWindow);
    object->setRequester(requester);
    watchRequester(requester);
    object->setImageTurns(job->photoTurns);
    bool startAgain = false;
    {
        std::lock_guard lock(m_mutex);
        // The same movie asked for again (a repeated notice) is made once.
        const auto same = [&](const std::shared_ptr<QuickTimeObject> &other) {
            return other && other->filename() == object->filename();
        };
        // Jobs are compared by movie path alone. The current job counts only while it is being
        // processed, so a finished movie can be asked for again.
        const bool duplicate = std::any_of(m_unprocessed.begin(), m_unprocessed.end(), same)
            || (!m_processingComplete && same(m_currentQuickTimeObject));
        if (!duplicate)
            m_unprocessed.push_back(object);
        // A stopped worker renders nothing: it is started again, or, still ending a cancelled job, goes on.
        if (!m_threadRunning && !m_unprocessed.empty() && m_worker.joinable()) {
            // A worker that has ended needs a new thread; one still winding down is only told to
            // carry on. The restart waits until the lock is released, because restartWorker()
            // takes the same mutex.
            if (m_workerEnded)
                startAgain = true;
            else
                m_restartWanted = true;
        }
    }
    if (startAgain)
        restartWorker();
    m_wake.notify_all();
    armShutdownCheck();
}

void ReelsmithController::watchRequester(const QString &requester)
{
    if (requester.isEmpty())
        return;
    QDBusConnection connection = m_center.connection();
    if (!m_requesters) {
        m_requesters = new QDBusServiceWatcher(this);
        m_requesters->setConnection(connection);
        m_requesters->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
        connect(m_requesters, &QDBusServiceWatcher::serviceUnregistered, this, &ReelsmithController::requesterVanished);
    }
    if (m_requesters->watchedServices().contains(requester))
        return;
    // The watch is added before the check for a program already gone, so a departure between the
    // two is not missed. The check's call is queued because processImages() has not stored the job
    // yet: handled at once, it would find nothing to remove and the job would be left behind.
    m_requesters->addWatchedService(requester);
    // It may have gone before the watch began.
    if (connection.interface() && !connection.interface()->isServiceRegistered(requester).value())
        QMetaObject::invokeMethod(
            this, [this, requester] { requesterVanished(requester); }, Qt::QueuedConnection);
}

void ReelsmithController::requesterVanished(const QString &requester)
{
    // The watcher's signal and the queued check can both report the same departure; only the first
    // finds the service still watched, so the second does nothing.
    if (!m_requesters || !m_requesters->removeWatchedService(requester))
        return;
    bool abandoned = false;
    {
        std::lock_guard lock(m_mutex);
        abandoned = std::erase_if(m_unprocessed, [&](const auto &job) { return job->requester() == requester; }) > 0;
        // A running job cannot be erased like a waiting one; it is flagged as cancelled for the
        // worker to wind down.
        if (!m_processingComplete && m_currentQuickTimeObject && m_currentQuickTimeObject->requester() == requester) {
            m_userCancelled = true;
            abandoned = true;
        }
    }
    // A program that leaves once its movies are made (every normal quit) leaves nothing behind to speak of.
    if (abandoned)
        std::fprintf(stderr, "Reelsmith: the program that asked for movies has gone; its movies are abandoned\n");
    m_wake.notify_all();
    // Emitted when the last watched program has left, not for each departure.
    if (m_requesters->watchedServices().isEmpty())
        emit requesterGone();
}

void ReelsmithController::restartWorker()
{
    // Called only after m_workerEnded was seen, so the join is short. It cannot be left out:
    // assigning to a std::thread that is still joinable terminates the process.
    m_worker.join();
    {
        // The flags are reset before the new thread exists, or it could start by seeing the old
        // stop and cancel requests.
        std::lock_guard lock(m_mutex);
        m_workerEnded = false;
        m_restartWanted = false;
        m_userCancelled = false;
        m_threadRunning = true;
    }
    m_worker = std::thread([this] { processSlideshowQueue(); });
}

void ReelsmithController::setNotificationInterval(const QVariantMap &userInfo)
{
    const std::optional<double> interval = numberValue(userInfo, IntervalKey);
    if (!interval)
        return;
    // Intervals under half a second, and NaN, turn the reports off: 0.5 is kept, 0.2 becomes 0.
    // The answer carries the value in force, not the one asked for.
    m_statusInterval = *interval >= 0.5 ? float(*interval) : 0.0f;
    m_center.postNotification(NotificationSet, RendererSender, {{NewIntervalKey, double(m_statusInterval)}});
    stopStatusTimer();
    if (m_statusInterval > 0)
        scheduleStatusTimer();
}

void ReelsmithController::scheduleStatusTimer()
{
    // The clock's timer fires once, so the callback arms the next one. The id is zeroed first
    // because it belongs to a timer that has already fired; zero stands for no timer.
    m_notificationTimer = platform::Clock::current().schedule(m_statusInterval, [this] {
        m_notificationTimer = 0;
        scheduleStatusTimer();
        fireStatusUpdate();
    });
}

void ReelsmithController::stopStatusTimer()
{
    if (m_notificationTimer)
        platform::Clock::current().cancel(m_notificationTimer);
    m_notificationTimer = 0;
}

// Drops the waiting jobs and stops the worker, which a later job starts again through
// processImages(). The answer is ProcessingDone, sent at once when idle and otherwise by
// jobEnded().
void ReelsmithController::cancel()
{
    bool busy = false;
    {
        std::lock_guard lock(m_mutex);
        m_userCancelled = true;
        m_unprocessed.clear();
        m_threadRunning = false;
        busy = !m_processingComplete;
    }
    m_wake.notify_all();
    // A pending check would otherwise reach shutdown() and post a second ProcessingDone.
    if (m_shutdownTimer)
        platform::Clock::current().cancel(m_shutdownTimer);
    m_shutdownTimer = 0;
    // The program ends this process on the answer: a job under way first removes its partial files.
    if (busy)
        m_doneAfterCancel = true;
    else
        m_center.postNotification(ProcessingDone, RendererSender);
}

void ReelsmithController::jobEnded()
{
    {
        std::lock_guard lock(m_mutex);
        m_renderTimes.clear();
        m_processingComplete = true;
    }
    // The exchange clears the flag as it reads it, so one cancel gets one delayed answer.
    if (std::exchange(m_doneAfterCancel, false))
        m_center.postNotification(ProcessingDone, RendererSender);
}

void ReelsmithController::armShutdownCheck()
{
    // At most one check is pending; further requests while it waits do not push it back.
    if (!m_shutdownTimer)
        m_shutdownTimer = platform::Clock::current().schedule(kShutdownCheckSeconds, [this] {
            m_shutdownTimer = 0;
            shutdown();
        });
}

void ReelsmithController::shutdown()
{
    bool idle = false;
    {
        std::lock_guard lock(m_mutex);
        // The state is read under the lock but acted on after it. While a job runs or waits the
        // check is simply armed again.
        idle = m_processingComplete && m_unprocessed.empty();
        if (idle)
            m_threadRunning = false;
    }
    if (idle) {
        m_wake.notify_all();
        m_center.postNotification(ProcessingDone, RendererSender);
        return;
    }
    armShutdownCheck();
}

MovieStatus ReelsmithController::currentStatus() const
{
    MovieStatus status;
    // The lock covers the whole copy, so the file name, the photo count and the render times used
    // for the estimate belong together. Without a current job the name and photo count keep their
    // defaults.
    std::lock_guard lock(m_mutex);
    if (m_currentQuickTimeObject) {
        status.filename = m_currentQuickTimeObject->filename();
        status.numberOfPhotos = quint32(m_currentQuickTimeObject->imageFiles().size());
    }
    status.framesEncoded = m_numFramesEncoded;
    status.estimatedTotalFrames = m_estimatedTotalFrames;
    status.playTime = playTime(m_estimatedTotalFrames);
    status.estimatedEncodeTime = estimatedEncodeTime(m_renderTimes, m_estimatedTotalFrames, m_numFramesEncoded);
    status.encodeStatus = quint32(m_encodeStatus);
    return status;
}

ReelsmithController::StageTimes ReelsmithController::stageTimes() const
{
    std::lock_guard lock(m_mutex);
    return m_stageTimes;
}

void ReelsmithController::fireStatusUpdate()
{
    m_center.postNotification(StatusReport, RendererSender, statusUserInfo(currentStatus()));
}

// --- The movie, on the main thread -----------------------------------------------------------------------------

bool ReelsmithController::createNewQuickTimeMovie(QuickTimeObject &job)
{
    // State left by the previous job is cleared before anything can fail; an old m_jobFailed would
    // make addFrame() skip the new job's frames.
    m_encodeStatus = Rendering;
    m_numFramesEncoded = 0;
    m_cumulativeTime = 0;
    m_jobFailed = false;
    m_jobError.clear();
    {
        std::lock_guard lock(m_mutex);
        m_stageTimes = {};
    }
    showPreviewWindow(job.showPreviewWindow());
    QString error;
    // The order matters: createPass1File() sets the name that setUpOutputMovie() is given. If
    // either fails, the clean-up below also works when no file was made, and false tells the
    // caller that no movie was opened.
    if (!job.createPass1File(&error)
        || !m_compressor.setUpOutputMovie(job.filenamePass1(),
                                          Compressor::averageDataRateForDevice(job.saveDeviceType()), &error)) {
        job.removePass1File();
        m_encodeStatus = Done;
        showPreviewWindow(false);
        postJobFailed(job.filename(), error);
        return false;
    }
    return true;
}

void ReelsmithController::addFrame()
{
    QByteArray *frame = nullptr;
    {
        std::lock_guard lock(m_mutex);
        if (m_finishedFrames.empty())
            return;
        frame = m_finishedFrames.front();
        m_finishedFrames.pop_front();
    }
    // After a failure the remaining frames skip the compressor but still pass through here, so
    // their buffers return to the empty list and the worker does not run out of them. The first
    // error is the one kept for abandonMovie() to report.
    if (!m_jobFailed && m_compressor.isOpen()) {
        if (m_compressor.compressFrame(reinterpret_cast<const unsigned char *>(frame->constData()))) {
            ++m_numFramesEncoded;
            m_cumulativeTime += kUpdateFreq;
        } else {
            m_jobError = m_compressor.lastError();
            m_jobFailed = true;
        }
    }
    if (m_previewWindow && m_previewWindow->isVisible())
        m_previewWindow->showFrame(reinterpret_cast<const uchar *>(frame->constData()));
    {
        // The buffer is handed back only after compressFrame() and showFrame() have returned,
        // since the worker may overwrite it from then on.
        std::lock_guard lock(m_mutex);
        m_emptyFrames.push_back(frame);
    }
    m_wake.notify_all();
}

void ReelsmithController::abandonMovie(QuickTimeObject &job)
{
    // The compressor lets go of the file before it is deleted, and both happen before the failure
    // is posted. A job that was merely cancelled posts no JobFailed.
    m_compressor.abandonOutputMovie();
    job.removePass1File();
    if (m_jobFailed)
        postJobFailed(job.filename(), m_jobError);
    m_encodeStatus = Done;
    showPreviewWindow(false);
}

void ReelsmithController::showPreviewWindow(bool show)
{
    // The window is made on first use and afterwards only hidden, so later jobs reuse it.
    if (show && m_previewWindowEnabled) {
        if (!m_previewWindow)
            m_previewWindow = std::make_unique<PreviewWindow>(QSize(Compressor::kWidth, Compressor::kHeight));
        m_previewWindow->present();
    } else if (m_previewWindow) {
        m_previewWindow->hide();
    }
}

void ReelsmithController::saveMovie(QuickTimeObject &job)
{
    // Periodic reports pause while the movie is finished; this method posts a report itself at
    // each change of stage. They resume at the end only if they were running, another job waits
    // and the interval is still above zero.
    const bool timerWasRunning = m_notificationTimer != 0;
    stopStatusTimer();
    m_encodeStatus = Finishing;
    fireStatusUpdate();

    StageTime finishing;
    std::optional<StageClock> finishClock(std::in_place, finishing);
    QString error;
    bool done = m_compressor.finishOutputMovie(&error);
    showPreviewWindow(false);
    if (done && !job.useTwoPassConversion()) {
        // The movie was written beside its place: put it there in one step, with the user's permissions.
        UserFileMode::apply(job.filenamePass1());
        // The pass-1 file lies in the movie's own folder here, so the rename replaces an older
        // movie in one step. If it fails, the name is not forgotten and removePass1File() below
        // deletes the file.
        done = ::rename(QFile::encodeName(job.filenamePass1()).constData(),
                        QFile::encodeName(job.filename()).constData())
            == 0;
        if (done)
            job.forgetPass1File();
        else
            error = QStringLiteral("cannot put the movie at %1").arg(job.filename());
    }
    if (done && job.useTwoPassConversion()) {
        m_encodeStatus = Exporting;
        fireStatusUpdate();
        done = DeviceExporter::exportMovie(job.filenamePass1(), job.filenamePass2(), &error);
        if (done) {
            job.forgetPass1File();
        } else {
            // The rendered movie is kept beside the chosen path rather than lost with the export.
            const QFileInfo target(job.filename());
            QString kept
                = target.absolutePath() + QLatin1Char('/') + target.completeBaseName() + QStringLiteral(".mov");
            // Looks for a free name: for Trip.m4v it tries Trip.mov, then Trip 2.mov, and so on up
            // to Trip 999.mov. The test after the loop catches the case where all of them are
            // taken.
            for (int n = 2; QFileInfo::exists(kept) && n < 1000; ++n)
                kept = target.absolutePath() + QLatin1Char('/') + target.completeBaseName()
                    + QStringLiteral(" %1.mov").arg(n);
            if (!QFileInfo::exists(kept) && QFile::copy(job.filenamePass1(), kept))
                error += QStringLiteral("; the rendered movie was kept as %1").arg(kept);
        }
    }
    // Does nothing after a success, where the name was forgotten; after a failure it deletes the
    // temporary movie, which is why the rescue above must come first.
    job.removePass1File();
    // Ends the timing before the result is copied into m_stageTimes below.
    finishClock.reset();
    {
        std::lock_guard lock(m_mutex);
        m_stageTimes.conversion = m_compressor.conversionTime();
        m_stageTimes.encoderQueueWait = m_compressor.queueWaitTime();
        m_stageTimes.encoding = m_compressor.encodingTime();
        m_stageTimes.finishing = finishing;
    }
    // A movie with unreadable pictures still counts as done; their paths are added to the notice
    // only when there are some.
    if (done) {
        QVariantMap info;
        if (!job.unreadablePictures().isEmpty())
            info.insert(UnreadablePhotoFilenamesKey, job.unreadablePictures());
        m_center.postNotification(QuickTimeDone, RendererSender, info);
    } else
        postJobFailed(job.filename(), error);
    m_encodeStatus = Done;
    fireStatusUpdate();
    bool another = false;
    {
        std::lock_guard lock(m_mutex);
        another = !m_unprocessed.empty();
    }
    if (timerWasRunning && another && m_statusInterval > 0)
        scheduleStatusTimer();
}
