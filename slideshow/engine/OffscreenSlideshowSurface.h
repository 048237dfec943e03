#pragma once

#include "SlideshowSurface.h"

#include <HeadlessGLHost.h>

#include <QImage>

#include <memory>

// A slideshow surface without a screen: the headless GL host of the surface's size. The movie renderer,
// the render tool, the benchmark and the tests draw with it; the caller drives the frames.
class OffscreenSlideshowSurface : public SlideshowSurface
{
public:
    explicit OffscreenSlideshowSurface(const QSize &size);

    bool isValid() const { return m_host.isValid(); }
    QString errorString() const { return m_host.errorString(); }
    platform::HeadlessGLHost &host() { return m_host; }

    bool makeContextCurrent() override;
    // Draws the scene graph into the framebuffer and waits for GL to finish.
    void renderFrame();
    QImage readFrame() { return m_host.readFrame(); }

private:
    platform::HeadlessGLHost m_host;
    bool m_prepared = false;
};
