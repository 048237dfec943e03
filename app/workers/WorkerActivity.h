#pragma once

#include <Clock.h>

#include <QObject>

#include <atomic>
#include <functional>

// What the shell's workers are doing, in one place: whether an import holds the library's additions (an iPhoto
// synchronisation holds them too, for its whole run), whether a synchronisation merges, whether a face
// detection runs, which workers have a thread under way, and the detection that follows a turn of photos a
// few seconds later. The questions may be asked from any thread; changed() is sent on the thread that changed
// an answer, each time one may have changed.
class WorkerActivity : public QObject
{
    Q_OBJECT

public:
    enum class Worker { Import, Synchronisation, Detection, Names };

    ~WorkerActivity() override;

    // --- Questions
    bool importing() const { return m_importing.load(); }
    bool synchronising() const { return m_synchronising.load(); }
    bool detecting() const { return m_detecting.load(); }
    // Whether a thread of the worker is under way (the import's and the synchronisation's until the end of the
    // face detection they run).
    bool busy(Worker worker) const { return m_busy[index(worker)].load() > 0; }
    bool detectionScheduled() const { return m_scheduledDetection.load() != 0; }
    // Nothing runs, no worker's thread is under way and no detection is scheduled: the workers change neither
    // the library nor the window any more by themselves.
    bool settled() const;

    // --- What the workers tell
    // Takes the import's place unless it is taken; true when this caller took it.
    bool claimImport();
    void setImporting(bool importing);
    void setSynchronising(bool synchronising);
    void setDetecting(bool detecting);
    // A thread of the worker starts or ends its work.
    void enter(Worker worker);
    void leave(Worker worker);

    // --- The detection after a turn. Main thread.
    // Runs detect after the delay; a request still pending is forgotten.
    void scheduleDetection(double seconds, std::function<void()> detect);
    void cancelScheduledDetection();

signals:
    void changed();

private:
    static int index(Worker worker) { return int(worker); }
    void set(std::atomic<bool> &flag, bool value);

    std::atomic<bool> m_importing {false};
    std::atomic<bool> m_synchronising {false};
    std::atomic<bool> m_detecting {false};
    std::atomic<int> m_busy[4] {};
    std::atomic<platform::Clock::TimerId> m_scheduledDetection {0}; // set on the main thread
};
