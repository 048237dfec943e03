#pragma once

#include "GLShareGroup.h"

#include <QSize>

#include <memory>

namespace platform {

// One place that OpenGL draws into: the on-screen widget or a headless framebuffer. Whoever touches GL
// outside a host's own paint first makes the host current; GLHost::current() tells the engine which host
// (and so which share group) the calling thread draws with.
class GLHost
{
public:
    virtual ~GLHost();

    virtual bool isValid() const = 0;
    virtual bool makeCurrent() = 0;
    virtual void doneCurrent() = 0;
    // The size of the drawing area in pixels.
    virtual QSize pixelSize() const = 0;
    virtual std::shared_ptr<GLShareGroup> shareGroup() const = 0;
    // The framebuffer that frames are drawn into (0 for a window's own).
    virtual quint32 framebufferObject() const = 0;

    // The host whose context is current on this thread, or nullptr.
    static GLHost *current();

protected:
    // Hosts report here when they make their context current or release it.
    static void setCurrent(GLHost *host);
    // True when this host's context is the calling thread's current context.
    virtual bool isCurrentContext() const = 0;
};

} // namespace platform
