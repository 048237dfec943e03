#include "GLHost.h"

namespace platform {

namespace {
thread_local GLHost *t_current = nullptr;
}

GLHost::~GLHost()
{
    if (t_current == this)
        t_current = nullptr;
}

GLHost *GLHost::current()
{
    // Another context (Qt painting some other widget) may have been made current meanwhile.
    if (t_current && !t_current->isCurrentContext())
        t_current = nullptr;
    return t_current;
}

void GLHost::setCurrent(GLHost *host)
{
    t_current = host;
}

} // namespace platform
