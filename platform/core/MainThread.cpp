#include "MainThread.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <exception>
#include <thread>

namespace platform {

namespace {

QObject *mainContext()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        qFatal("MainThread: no application object, so there is no main event loop");
    return app;
}

} // namespace

bool MainThread::isMainThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void MainThread::runBlocking(const std::function<void()> &fn)
{
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        mainContext(),
        [&fn, &failure] {
            try {
                fn();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
}

void MainThread::performAsync(std::function<void()> fn)
{
    QMetaObject::invokeMethod(mainContext(), std::move(fn), Qt::QueuedConnection);
}

void MainThread::performOnNextTurn(std::function<void()> fn)
{
    if (isMainThread()) {
        QMetaObject::invokeMethod(mainContext(), std::move(fn), Qt::QueuedConnection);
        return;
    }
    // A worker without an event loop would never run it.
    Q_ASSERT(QAbstractEventDispatcher::instance(QThread::currentThread()));
    QTimer::singleShot(0, std::move(fn));
}

Clock::TimerId MainThread::performAfterDelay(double seconds, std::function<void()> fn)
{
    return Clock::current().schedule(seconds, std::move(fn));
}

void MainThread::cancelDelayedPerform(Clock::TimerId id)
{
    Clock::current().cancel(id);
}

void MainThread::startDetachedThread(std::function<void()> fn)
{
    std::thread([fn = std::move(fn)]() mutable {
        fn();
        fn = nullptr; // release the captures here, inside the thread's own scope
    }).detach();
}

void MainThread::wakeUp()
{
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(mainContext()->thread()))
        dispatcher->wakeUp();
}

} // namespace platform
