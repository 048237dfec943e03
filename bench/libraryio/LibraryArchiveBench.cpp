#include "BenchCommon.h"

#include <cstdio>

void benchLibraryArchive(const QString &dir, int photos, int boxes, int tags)
{
    (void)dir;
    std::printf("library archive: %d photos, %d boxes, %d tags: not built yet\n", photos, boxes, tags);
}
