#pragma once

#include "Compressor.h"
#include "QuickTimeObject.h"

#include <Clock.h>
#include <DistributedNotificationCenter.h>
#include <MovieJobProtocol.h>

#include <QByteArray>
#include <QObject>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class OffscreenSlideshowSurface;
class PreviewWindow;
class QDBusServiceWatcher;

// The movie renderer's controller: it answers the program's notices, queues movie jobs, renders the
// current job frame by frame on its worker thread (which owns the GL context), has the frames compressed
// on the main thread, finishes and exports the movie, reports status, and stops its worker once it has
// been idle with an empty queue at a shutdown check; the program then ends the process.
//
// Every job is checked when it arrives (types, an output path in the user's folders, pictures that are
// readable picture files, known device and display types); a refused job is answered with SHJobFailed and
// never queued. The worker sleeps on a condition while there is nothing to do. A worker that stopped (idle at
// a shutdown check, or cancelled) is started again by the next job that arrives.
//
// A cancel is answered only once the job's partial files are gone. The renderer watches the bus name of every
// program that sent it a job: when one goes, its jobs go with it, and when none is left requesterGone() tells
// the process to end.
class ReelsmithController : public QObject
{
    Q_OBJECT

public:
    static constexpr int kFrameBufferCount = 2;
    static constexpr double kShutdownCheckSeconds = 5.0;
    static constexpr float kUpdateFreq = 1.0f / 30.0f;
    static constexpr float kMovieDuration = 120.0f;
    // The worker's scheduling priority (0.5 is the usual one): the encoder comes first, the drawing fills the
    // cores it leaves.
    static constexpr double kWorkerPriority = 0.3;

    // Call before any thread starts. Without a graphics card Mesa draws with a thread per core, and those fight
    // the encoder's threads for every frame: a movie is made sooner with half of them. A value the user set is
    // kept, and drivers for real hardware do not look at it.
    static void limitSoftwareRasteriserThreads();

    // Observes the centre; call start() to run the worker.
    explicit ReelsmithController(platform::DistributedNotificationCenter &center, QObject *parent = nullptr);
    ~ReelsmithController() override;

    void start();
    // Stops and joins the worker (the process is ending).
    void stopWorker();

    // With a display, a job that asks for it is watched in the render window while it is made; without
    // one (the default) no window is ever made.
    void setPreviewWindowEnabled(bool enabled) { m_previewWindowEnabled = enabled; }
    PreviewWindow *previewWindow() const { return m_previewWindow.get(); }

    // Listens only to the program with this process id (the one that started the renderer); 0: to any program
    // of the user.
    void setRequesterProcess(uint pid) { m_requesterPid = pid; }

    // Where the movie path of a job may lie: the user's home unless tests name another folder.
    void setAllowedOutputFolder(const QString &folder) { m_allowedOutputFolder = folder; }
    // Why a job would be refused (empty when it is acceptable): paths and files, on this file system.
    QString validateJob(const MovieJobProtocol::MovieJob &job) const;

    // --- State, for the status and tests
    float statusInterval() const { return m_statusInterval; }
    int encodeStatus() const { return m_encodeStatus; }
    bool threadRunning() const { return m_threadRunning; }
    bool processingComplete() const { return m_processingComplete; }
    int queuedJobs() const;
    MovieJobProtocol::MovieStatus currentStatus() const;
    void fireStatusUpdate();

    // Where the last movie's time went: drawing the frames, reading them back, the renderer waiting for a free
    // frame buffer, the colour conversion, waiting for room in the encoder's queue, the encoder thread's calls,
    // finishing and exporting the movie; and the render thread's whole processor time. Complete once the movie
    // is done.
    struct StageTimes
    {
        StageTime render;
        StageTime readBack;
        StageTime bufferWait;
        StageTime conversion;
        StageTime encoderQueueWait;
        StageTime encoding;
        StageTime finishing;
        double renderThreadProcessorSeconds = 0;
    };
    StageTimes stageTimes() const;

    // The renderer's end test of one frame step, before the frame is drawn: `framesDrawn` frames exist and
    // `cumulativeTime` seconds of movie are made.
    static bool slideshowEnded(int displayType, int imageDisplayCount, int pictureCount, float cumulativeTime,
                               quint32 framesDrawn, quint32 estimatedFrames);

signals:
    // Every program that sent a job has left the bus: nobody waits for a movie any more.
    void requesterGone();

private:
    void messageReceiver(const platform::DistributedNotification &notice);
    void processImages(const QVariantMap &userInfo, const QString &requester);
    void watchRequester(const QString &requester);
    void requesterVanished(const QString &requester);
    // Main thread, once the worker has left a job (finished, failed or abandoned with its files removed).
    void jobEnded();
    void setNotificationInterval(const QVariantMap &userInfo);
    void cancel();
    void shutdown();
    void armShutdownCheck();
    void scheduleStatusTimer();
    void stopStatusTimer();
    void postJobFailed(const QString &filename, const QString &error);
    // Joins the worker that has left its loop and starts a new one for the jobs queued since.
    void restartWorker();

    // Main thread, at the worker's request.
    bool createNewQuickTimeMovie(QuickTimeObject &job);
    void addFrame();
    void saveMovie(QuickTimeObject &job);
    void abandonMovie(QuickTimeObject &job);
    // Shows the render window for a job that asks for it, hides it otherwise.
    void showPreviewWindow(bool show);

    // The worker (ReelsmithControllerSlideshowProcessor.cpp).
    void processSlideshowQueue();
    void renderJob(const std::shared_ptr<QuickTimeObject> &job, OffscreenSlideshowSurface *surface);
    QByteArray *takeEmptyFrame();

    platform::DistributedNotificationCenter &m_center;
    platform::DistributedNotificationCenter::ObserverId m_observer = 0;
    QString m_allowedOutputFolder;
    uint m_requesterPid = 0;
    Compressor m_compressor;

    // Guarded by m_mutex.
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<QuickTimeObject>> m_unprocessed;
    std::shared_ptr<QuickTimeObject> m_currentQuickTimeObject;
    std::vector<QByteArray *> m_emptyFrames;
    std::deque<QByteArray *> m_finishedFrames;
    std::vector<float> m_renderTimes;
    StageTimes m_stageTimes;
    // The worker has left its loop (it can be joined at once).
    bool m_workerEnded = false;
    // A job came while the stopped worker was still ending a cancelled job: it goes on instead of ending.
    bool m_restartWanted = false;
    quint32 m_estimatedTotalFrames = 0;

    QByteArray m_frameStorage[kFrameBufferCount];
    std::thread m_worker;
    std::atomic<bool> m_threadRunning {true};
    std::atomic<bool> m_processingComplete {true};
    std::atomic<bool> m_userCancelled {false};
    // The compressor failed on the current job: the worker ends it as a cancelled one.
    std::atomic<bool> m_jobFailed {false};
    std::atomic<quint32> m_numFramesEncoded {0};

    // Main thread only.
    float m_statusInterval = 0;
    platform::Clock::TimerId m_notificationTimer = 0;
    platform::Clock::TimerId m_shutdownTimer = 0;
    std::atomic<int> m_encodeStatus {MovieJobProtocol::Done};
    float m_cumulativeTime = 0;
    QString m_jobError;
    bool m_previewWindowEnabled = false;
    std::unique_ptr<PreviewWindow> m_previewWindow;
    // A cancel came while a job was under way: SHProcessingDone waits for the job to be cleaned up.
    bool m_doneAfterCancel = false;
    QDBusServiceWatcher *m_requesters = nullptr;
};
