#include "Record.h"

#include "CoderCollections.h"

#include "Dates.h"

#include <atomic>
#include <cmath>
#include <utility>

namespace {

std::atomic<RecordLookup *> sharedLookup {nullptr};
thread_local RecordLookup *threadLookup = nullptr;

} // namespace

RecordLookup *RecordLookup::shared()
{
    if (RecordLookup *own = threadLookup)
        return own;
    return sharedLookup.load();
}

RecordLookup *RecordLookup::setForThisThread(RecordLookup *lookup)
{
    return std::exchange(threadLookup, lookup);
}

void RecordLookup::setShared(RecordLookup *lookup)
{
    sharedLookup.store(lookup);
}

bool isRecordIdentifier(double value)
{
    return value >= 0 && value < kRecordIdentifierBound && value == std::floor(value);
}

double decodeRecordIdentifierForKey(platform::KeyedUnarchiver &coder, const QString &key)
{
    return decodeNumberAsDoubleForKey(coder, key);
}

double decodeRecordReferenceForKey(platform::KeyedUnarchiver &coder, const QString &key)
{
    const double value = decodeNumberAsDoubleForKey(coder, key);
    return std::isfinite(value) ? value : -1;
}

QDateTime decodeOldLayoutDateForKey(platform::KeyedUnarchiver &coder, const QString &key)
{
    const QDateTime date = coder.decodeDate(key);
    return date.isValid() ? date : platform::distantPast();
}
