/*
 * Counts detached threads from before their start until their body has returned, so that join()
 * can wait for zero while its short event loops keep serving their main-thread steps.
 */
#include "WorkerThreads.h"

#include <MainThread.h>

#include <QEventLoop>
#include <QTimer>

void WorkerThreads::start(std::function<void()> body)
{
    ++m_running;
    platform::MainThread::startDetachedThread([this, body = std::move(body)] {
        body();
        --m_running;
        platform::MainThread::wakeUp();
    });
}

void WorkerThreads::join() const
{
    Q_ASSERT(platform::MainThread::isMainThread());
    while (m_running.load() > 0) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
}
