// The worker of the movie renderer: it owns the GL context, plays each job's slideshow with a frame clock
// of 1/30 s per frame, reads every frame back into one of the two frame buffers and hands it to the main
// thread, which converts it for the encoder and queues it (the encoder works on a thread of its own). While the
// main thread converts one frame the worker draws the next; it waits only when both buffers are taken. The worker
// runs below the usual priority, and so do the GL rasteriser's threads, which it starts when it opens its context.
#include "RecordingPictureSource.h"
#include "ReelsmithController.h"

#include <FilePictureSource.h>
#include <MainThread.h>
#include <OffscreenSlideshowSurface.h>
#include <SlideshowController.h>
#include <SlideshowRecords.h>
#include <ThreadPriority.h>
#include <Timer.h>

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>

#include <GL/gl.h>

using namespace MovieJobProtocol;

bool ReelsmithController::slideshowEnded(int displayType, int imageDisplayCount, int pictureCount, float cumulativeTime,
                                         quint32 framesDrawn, quint32 estimatedFrames)
{
    switch (displayType) {
    case SlideshowController::SingleImage: // with or without pan and scan: the renderer's player counts both
    case SlideshowController::Mosaic:
        // A picture that never comes on screen must not make the movie endless: twice the estimate at most.
        return imageDisplayCount >= pictureCount || framesDrawn >= 2 * quint64(estimatedFrames) + 300;
    case SlideshowController::MultipleImage:
    case SlideshowController::CoverFlow:
        return cumulativeTime >= kMovieDuration;
    default:
        return true;
    }
}

void ReelsmithController::limitSoftwareRasteriserThreads()
{
    if (!qEnvironmentVariableIsSet("LP_NUM_THREADS"))
        qputenv("LP_NUM_THREADS", QByteArray::number(std::max(1, QThread::idealThreadCount() / 2)));
}

QByteArray *ReelsmithController::takeEmptyFrame()
{
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [this] { return !m_emptyFrames.empty() || m_userCancelled || m_jobFailed; });
    if (m_userCancelled || m_jobFailed)
        return nullptr;
    QByteArray *frame = m_emptyFrames.front();
    m_emptyFrames.erase(m_emptyFrames.begin());
    return frame;
}

void ReelsmithController::processSlideshowQueue()
{
    // Before the context: the rasteriser's threads take the priority of the thread that starts them.
    platform::ThreadPriority::setForCurrentThread(kWorkerPriority);
    auto surface = std::make_shared<OffscreenSlideshowSurface>(QSize(Compressor::kWidth, Compressor::kHeight));
    surface->setPerspectiveDepth(SlideshowSurface::kMovieDepth);
    const QString glError = surface->isValid() ? QString() : surface->errorString();
    for (;;) {
        std::shared_ptr<QuickTimeObject> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return !m_threadRunning || !m_unprocessed.empty(); });
            if (!m_threadRunning) {
                if (!m_restartWanted || m_unprocessed.empty()) {
                    m_workerEnded = true;
                    break;
                }
                // A job arrived while this worker was still ending a cancelled one: it renders that job.
                m_restartWanted = false;
                m_userCancelled = false;
                m_threadRunning = true;
            }
            m_processingComplete = false;
            // A cancel that ended only the job of a program that has gone does not reach this one.
            m_userCancelled = false;
            job = m_unprocessed.front();
            m_unprocessed.pop_front();
            m_currentQuickTimeObject = job;
            // A status report between here and the movie's creation speaks of this job: it is being rendered.
            m_encodeStatus = MovieJobProtocol::Rendering;
            m_estimatedTotalFrames = estimatedTotalFrames(*job->slideshow(), int(job->imageFiles().size()));
            m_renderTimes.clear();
        }
        if (!glError.isEmpty()) {
            platform::MainThread::performAndWait(
                [&] { postJobFailed(job->filename(), QStringLiteral("no OpenGL: %1").arg(glError)); });
        } else if (platform::MainThread::performAndWait([&] { return createNewQuickTimeMovie(*job); })) {
            renderJob(job, surface.get());
        }
        // Done on the main thread, so that a cancel there sees the job either under way or cleaned up.
        platform::MainThread::performAndWait([this] { jobEnded(); });
    }
    if (surface->isValid())
        surface->makeContextCurrent();
    surface.reset();
}

void ReelsmithController::renderJob(const std::shared_ptr<QuickTimeObject> &job, OffscreenSlideshowSurface *surface)
{
    const auto records = std::make_shared<SlideshowRecordList>();
    records->append(job->slideshow());
    const int pictureCount = int(job->imageFiles().size());
    const int displayType = job->slideshow()->slideshowDisplayType();
    quint32 estimate = 0;
    {
        std::lock_guard lock(m_mutex);
        estimate = m_estimatedTotalFrames;
    }

    // The engine takes its time from the frames alone.
    double frameClock = 0;
    Timer::setTimeSource([&frameClock] { return frameClock; });
    std::shared_ptr<SlideshowSurface> view(std::shared_ptr<SlideshowSurface>(), surface);
    SlideshowController player(records, SlideshowVariant::movieRenderer());
    const auto pictures = std::make_shared<RecordingPictureSource>(
        std::make_shared<FilePictureSource>(job->imageFiles(), job->imageTurns()), job->imageFiles());
    player.setSlideshowPhotos(pictures);
    player.setSlideshowView(view);
    player.setTimeInterval(0);
    player.initSlideshowByType(0);

    float cumulativeTime = 0;
    quint32 framesDrawn = 0;
    bool cancelled = false;
    StageTimes times;
    const double processorAtStart = StageClock::threadProcessorSeconds();
    for (;;) {
        if (slideshowEnded(displayType, player.imageDisplayCount(), pictureCount, cumulativeTime, framesDrawn,
                           estimate))
            break;
        QByteArray *frame = nullptr;
        {
            const StageClock waiting(times.bufferWait);
            frame = takeEmptyFrame();
        }
        if (!frame) {
            cancelled = true;
            break;
        }
        QElapsedTimer clock;
        clock.start();
        {
            const StageClock rendering(times.render);
            frameClock += double(kUpdateFreq);
            player.updateSlideshow();
            surface->renderFrame();
        }
        {
            const StageClock reading(times.readBack);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, Compressor::kWidth, Compressor::kHeight, GL_RGBA, GL_UNSIGNED_BYTE, frame->data());
        }
        ++framesDrawn;
        cumulativeTime += kUpdateFreq;
        {
            std::lock_guard lock(m_mutex);
            m_renderTimes.push_back(float(clock.nsecsElapsed() / 1000000));
            m_finishedFrames.push_back(frame);
        }
        platform::MainThread::performAsync([this] { addFrame(); });
    }
    player.stopSlideshow();
    Timer::setTimeSource({});
    {
        std::lock_guard lock(m_mutex);
        m_stageTimes.render = times.render;
        m_stageTimes.readBack = times.readBack;
        m_stageTimes.bufferWait = times.bufferWait;
        m_stageTimes.renderThreadProcessorSeconds = StageClock::threadProcessorSeconds() - processorAtStart;
    }
    job->setUnreadablePictures(pictures->unreadablePaths());

    // The frames handed over are compressed before the movie is finished (the main thread runs them in order).
    if (cancelled || m_userCancelled || m_jobFailed)
        platform::MainThread::performAndWait([&] { abandonMovie(*job); });
    else
        platform::MainThread::performAndWait([&] {
            if (m_jobFailed)
                abandonMovie(*job);
            else
                saveMovie(*job);
        });
}
