#pragma once

#include <QString>

#include <chrono>
#include <functional>

inline double timeSeconds(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Peak resident memory of this process so far, in megabytes.
double peakMegabytes();

void benchThumbnailReads(const QString &dir, int storeSize, int reads);
void benchLibraryArchive(const QString &dir, int photos, int boxes, int tags);
int benchOpenLibrary(const QString &dir);
