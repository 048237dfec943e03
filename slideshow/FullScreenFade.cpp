/*
 * Holds the process-wide current fade, falling back to a shared do-nothing one.
 */
#include "FullScreenFade.h"

namespace {

FullScreenFade *installed = nullptr;

} // namespace

FullScreenFade &FullScreenFade::current()
{
    static FullScreenFade none;
    return installed ? *installed : none;
}

void FullScreenFade::install(FullScreenFade *fade)
{
    installed = fade;
}
