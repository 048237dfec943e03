/*
 * Keeps one installed hooks pointer and falls back to a do-nothing instance while none is set.
 */
#include "SharingShellHooks.h"

namespace {

SharingShellHooks *s_installed = nullptr;

} // namespace

SharingShellHooks &SharingShellHooks::current()
{
    static SharingShellHooks none;
    return s_installed ? *s_installed : none;
}

void SharingShellHooks::install(SharingShellHooks *hooks)
{
    s_installed = hooks;
}
