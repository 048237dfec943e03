#include "Record.h"

#include <atomic>

namespace {

std::atomic<RecordLookup *> sharedLookup {nullptr};

} // namespace

RecordLookup *RecordLookup::shared()
{
    return sharedLookup.load();
}

void RecordLookup::setShared(RecordLookup *lookup)
{
    sharedLookup.store(lookup);
}
