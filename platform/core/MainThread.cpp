/*
 * Hands work to the main thread by posting queued calls to the application object, which its event
 * loop runs in turn. Callers either wait for the result or carry on at once; delayed work goes to
 * the current Clock instead, and detached work gets a thread of its own. Posting needs a live
 * application object, and ends the program without one.
 */
#include "MainThread.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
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

// Call from a thread other than the main one, whose loop must be free to turn: the wait ends only
// after the queued call has run.
void MainThread::runBlocking(const std::function<void()> &fn)
{
    // Our own handshake rather than a blocking queued connection, so that the hand-over of `fn` and of
    // its result is visible to the thread checkers and does not depend on the event dispatcher.
    struct Handshake
    {
        std::mutex mutex;
        std::condition_variable ran;
        bool done = false;
        std::exception_ptr failure;
    };
    // Shared, because the waiter may return while the main thread is still leaving the lambda; fn
    // can be a reference since the caller stays until it has run.
    auto handshake = std::make_shared<Handshake>();
    QMetaObject::invokeMethod(
        mainContext(),
        [&fn, handshake] {
            std::exception_ptr failure;
            try {
                fn();
            } catch (...) {
                // An exception must not escape into the event loop, so it is carried back and
                // rethrown in the waiting thread.
                failure = std::current_exception();
            }
            std::lock_guard<std::mutex> lock(handshake->mutex);
            handshake->failure = failure;
            handshake->done = true;
            handshake->ran.notify_one();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(handshake->mutex);
    // The done flag covers a call that finished before the wait began, as well as spurious
    // wake-ups.
    handshake->ran.wait(lock, [&] { return handshake->done; });
    if (handshake->failure)
        std::rethrow_exception(handshake->failure);
}

void MainThread::performAsync(std::function<void()> fn)
{
    QMetaObject::invokeMethod(mainContext(), std::move(fn), Qt::QueuedConnection);
}

void MainThread::dropPendingPerforms()
{
    // This takes out queued calls to the application object whoever posted them, including one
    // that a runBlocking() caller is still waiting for.
    if (QCoreApplication *app = QCoreApplication::instance())
        QCoreApplication::removePostedEvents(app, QEvent::MetaCall);
}

void MainThread::performOnNextTurn(std::function<void()> fn)
{
    if (isMainThread()) {
        QMetaObject::invokeMethod(mainContext(), std::move(fn), Qt::QueuedConnection);
        return;
    }
    // A worker without an event loop would never run it.
    Q_ASSERT(QAbstractEventDispatcher::instance(QThread::currentThread()));
    // The timer belongs to the calling thread, so fn runs on that worker's loop, not the main one.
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
    // Nothing can join this thread, and an exception leaving fn would terminate the process.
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
