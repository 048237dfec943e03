#include "ImportDriverService.h"

#include "ImportDriver.h"

void ImportDriverService::importPaths(const QStringList &paths)
{
    // Searched on a thread of the driver's, not here on the main thread: a large folder takes a while.
    m_driver.importPaths(paths);
}
