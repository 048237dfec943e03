#include "KXShellHooks.h"

namespace {

KXShellHooks *&installed()
{
    static KXShellHooks *hooks = nullptr;
    return hooks;
}

} // namespace

KXShellHooks &KXShellHooks::shared()
{
    static KXShellHooks none;
    return installed() ? *installed() : none;
}

void KXShellHooks::setShared(KXShellHooks *hooks)
{
    installed() = hooks;
}
