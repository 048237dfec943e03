#pragma once

#include <atomic>
#include <functional>

// The threads one of the shell's workers (import, synchronisation, face detection) starts, counted so that
// the program can stop them and wait for their end before it takes away what they call. Stopping asks the
// worker to end after its current item and to start nothing new; the worker's loop reads stopping().
class WorkerThreads
{
public:
    // Runs the body on a thread of its own, counted until the body returns.
    void start(std::function<void()> body);
    // From now on the worker ends after its current item and starts no new run.
    void stop() { m_stopping = true; }
    bool stopping() const { return m_stopping.load(); }
    // Threads started here that have not ended yet.
    int running() const { return m_running.load(); }
    // Main thread: turns the event loop (the threads wait on it for their main-thread steps) until every
    // thread started here has ended.
    void join() const;

private:
    std::atomic<bool> m_stopping {false};
    std::atomic<int> m_running {0};
};
