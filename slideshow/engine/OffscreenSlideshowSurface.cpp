/*
 * Draws the scene into a headless GL host. The one-time prepareOpenGL() waits for the first
 * successful makeContextCurrent(), since GL set-up needs a current context.
 */
#include "OffscreenSlideshowSurface.h"

#include <GL/gl.h>

OffscreenSlideshowSurface::OffscreenSlideshowSurface(const QSize &size)
    : m_host(size)
{
    setDesiredSize(float(m_host.pixelSize().width()), float(m_host.pixelSize().height()));
}

bool OffscreenSlideshowSurface::makeContextCurrent()
{
    if (!m_host.makeCurrent())
        return false;
    if (!m_prepared) {
        prepareOpenGL();
        m_prepared = true;
    }
    return true;
}

void OffscreenSlideshowSurface::renderFrame()
{
    if (!makeContextCurrent())
        return;
    drawScene();
    glFinish();
}
