#include "DisplayFade.h"

namespace {

DisplayFade *installed = nullptr;

} // namespace

DisplayFade &DisplayFade::current()
{
    static DisplayFade none;
    return installed ? *installed : none;
}

void DisplayFade::install(DisplayFade *fade)
{
    installed = fade;
}
