#include "EventGaps.h"

#include <algorithm>

QList<bool> EventGaps::eventStarts(const QList<double> &sortedSeconds)
{
    QList<double> clamped;
    clamped.reserve(sortedSeconds.size());
    double sum = kMinimumGap;
    int count = 0;
    for (qsizetype i = 0; i < sortedSeconds.size(); ++i) {
        const double gap = i == 0 ? 0.0 : sortedSeconds[i] - sortedSeconds[i - 1];
        clamped.append(std::clamp(gap, kMinimumGap, kMaximumGap));
        if (gap >= kMinimumGap && gap <= kMaximumGap) {
            sum += gap;
            ++count;
        }
    }
    // With no ordinary gap there is no mean and nothing splits.
    const double mean = count > 0 ? sum / count : 0.0;
    QList<bool> starts;
    starts.reserve(sortedSeconds.size());
    for (qsizetype i = 0; i < sortedSeconds.size(); ++i)
        starts.append(count > 0 && i > 0 && clamped[i] > mean);
    return starts;
}
