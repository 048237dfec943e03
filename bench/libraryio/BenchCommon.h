#pragma once

#include <QString>

#include <chrono>
#include <ctime>
#include <functional>

inline double timeSeconds(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Wall-clock and processor seconds of the work. On a machine shared with other work the processor time is
// the steadier figure: it does not count the time the process waited for a processor.
struct Timing
{
    double wall = 0;
    double cpu = 0;
};

inline double processCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

inline Timing timeWork(const std::function<void()> &work)
{
    const double cpu = processCpuSeconds();
    Timing timing;
    timing.wall = timeSeconds(work);
    timing.cpu = processCpuSeconds() - cpu;
    return timing;
}

// Peak resident memory of this process so far, in megabytes.
double peakMegabytes();

void benchThumbnailReads(const QString &dir, int storeSize, int reads);
int benchLibraryArchive(const QString &dir, int photos, int boxes, int tags);
int benchSaveLibrary(const QString &dir, int photos, int boxes, int tags);
int benchOpenLibrary(const QString &dir);
int benchJournalEdits(const QString &dir, int edits);
