#pragma once

#include <QtGlobal>

// The time one stage of the movie pipeline took over a movie: wall time and the processor time of the thread
// that ran it, in seconds, and how often it ran.
struct StageTime
{
    double wallSeconds = 0;
    double processorSeconds = 0;
    qint64 passes = 0;
};

// Times one pass through a stage on the calling thread and adds it to its StageTime when it goes.
class StageClock
{
public:
    explicit StageClock(StageTime &into);
    ~StageClock();
    StageClock(const StageClock &) = delete;
    StageClock &operator=(const StageClock &) = delete;

    // The calling thread's processor time so far, in seconds.
    static double threadProcessorSeconds();

private:
    StageTime &m_into;
    qint64 m_wallStart;
    double m_processorStart;
};
