/*
 * Holds the drawing size and camera of a show and draws its frames with fixed-function OpenGL.
 * prepareOpenGL sets the state that lasts from frame to frame, then drawScene rebuilds both
 * matrices for each frame and renders the shared scene graph. Both act on the context that is
 * current, so the caller makes it current first.
 */
#include "SlideshowSurface.h"

#include "SceneGraph.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

void SlideshowSurface::screenWidth(float *width, float *height)
{
    // One side at 0 replaces both, so 1024 x 0 also becomes 800 x 600. The fallback is stored, so
    // a later screenRatio() uses it too.
    if (m_desiredWidth == 0 || m_desiredHeight == 0) {
        m_desiredWidth = 800;
        m_desiredHeight = 600;
    }
    *width = m_desiredWidth;
    *height = m_desiredHeight;
}

void SlideshowSurface::setDesiredSize(float width, float height)
{
    m_desiredWidth = width;
    m_desiredHeight = height;
}

void SlideshowSurface::setCameraPositionWithXYZ(float x, float y, float z)
{
    m_cameraX = x;
    m_cameraY = y;
    m_cameraZ = z;
}

void SlideshowSurface::cameraPositionWithXYZ(float *x, float *y, float *z) const
{
    *x = m_cameraX;
    *y = m_cameraY;
    *z = m_cameraZ;
}

double SlideshowSurface::screenRatio() const
{
    return m_desiredHeight > 0 ? double(m_desiredWidth) / m_desiredHeight : 4.0 / 3.0;
}

double SlideshowSurface::screenHeightInLocalUnits(double angle, double distance)
{
    // The angle is in radians here, while fieldOfViewForHeight answers in degrees, as
    // gluPerspective expects.
    return 2.0 * distance * std::tan(angle / 2.0);
}

double SlideshowSurface::fieldOfViewForHeight(double height, double depth)
{
    // atan2 gives half the angle: a height of 1250 at depth 625 gives 2 x 45 = 90 degrees.
    return 2.0 * std::atan2(height * 0.5, depth) * 180.0 / M_PI;
}

void SlideshowSurface::prepareOpenGL(bool multisample)
{
    glEnable(GL_ALPHA_TEST);
    glEnable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    if (multisample)
        glEnable(GL_MULTISAMPLE);
    glDisable(GL_CULL_FACE);
    glClearDepth(1.0);
    // With LEQUAL, a later object at the same depth still draws over an earlier one.
    glDepthFunc(GL_LEQUAL);
    glDepthRange(0.0, 1.0);
    glDepthMask(GL_TRUE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor(0, 0, 0, 0);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_DENSITY, 0.5f);
    glFogf(GL_FOG_START, 2.0f);
    glFogf(GL_FOG_END, 100.0f);
    const GLfloat fogColor[] = {0.8f, 0.8f, 0.8f, 1.0f};
    glFogfv(GL_FOG_COLOR, fogColor);
    float width = 0, height = 0;
    screenWidth(&width, &height);
    glViewport(0, 0, GLsizei(width), GLsizei(height));
}

void SlideshowSurface::drawScene()
{
    float width = 0, height = 0;
    screenWidth(&width, &height);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (m_projectionMode == 1) {
        gluPerspective(fieldOfViewForHeight(height, m_perspectiveDepth), double(width) / height, 1.0,
                       m_perspectiveDepth);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(m_cameraX, m_cameraY, m_cameraZ, 0, 0, 0, 0, 1, 0);
    } else {
        glOrtho(0, width, 0, height, 0, 500);
        // Moves the origin to the middle of the surface, so x runs from -width / 2 to width / 2.
        glTranslatef(width * 0.5f, height * 0.5f, 0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    SceneGraph::sharedManager().render();
    glBindTexture(GL_TEXTURE_2D, 0);
}
