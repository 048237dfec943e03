#include "TagContactsHooks.h"

namespace {

TagContactsHooks *installedHooks = nullptr;

} // namespace

TagContactsHooks &TagContactsHooks::current()
{
    static TagContactsHooks fallback;
    return installedHooks ? *installedHooks : fallback;
}

void TagContactsHooks::install(TagContactsHooks *hooks)
{
    installedHooks = hooks;
}
