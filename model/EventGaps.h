#pragma once

#include <QList>

// Where a run of photos, sorted by creation date, splits into events: wherever the time to the previous
// photo is larger than the mean of this run's ordinary gaps. A gap counts at least a minute and at most a
// day; only gaps within those bounds (inclusive) enter the mean, whose sum starts at 60 s.
class EventGaps
{
public:
    static constexpr double kMinimumGap = 60.0;
    static constexpr double kMaximumGap = 86400.0;

    // For each date (seconds, ascending), whether its photo opens a new event. The first never does (it
    // opens the first event); with no ordinary gap at all nothing splits.
    static QList<bool> eventStarts(const QList<double> &sortedSeconds);
};
