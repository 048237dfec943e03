#pragma once

#include <QSize>

// What a display type needs of the surface that a show is drawn on: its size, the camera and projection,
// the previous/next buttons, the GL context, and a frame drawn when asked. The on-screen slideshow view
// and the movie renderer's headless surface are the two kinds; the frame itself (clear, projection,
// scene graph) is drawn here the same way for both.
class SlideshowSurface
{
public:
    virtual ~SlideshowSurface() = default;

    // The drawing size in pixels; a size of 0 becomes 800 x 600 first.
    void screenWidth(float *width, float *height);
    void setDesiredSize(float width, float height);
    // The width of the surface's frame, which tells the small previews (under 200) apart.
    virtual float frameWidth() const { return m_desiredWidth; }

    void setCameraPositionWithXYZ(float x, float y, float z);
    void cameraPositionWithXYZ(float *x, float *y, float *z) const;
    int projectionMode() const { return m_projectionMode; }
    void setProjectionMode(int mode) { m_projectionMode = mode; }
    void setUpdateInterval(float seconds) { m_updateInterval = seconds; }
    float updateInterval() const { return m_updateInterval; }

    virtual void setNavButtonsEnabled(bool enabled) { m_navButtonsEnabled = enabled; }
    bool navButtonsEnabled() const { return m_navButtonsEnabled; }

    // Width over height of the display that shows the slideshow.
    virtual double screenRatio() const;
    // 2 x distance x tan(angle / 2): the height that a view covers at that distance.
    static double screenHeightInLocalUnits(double angle, double distance);
    // The field of view (degrees) of the perspective projection for a height in pixels, seen from the
    // distance at which one scene unit is one pixel.
    static double fieldOfViewForHeight(double height, double depth = kScreenDepth);
    // That distance, which is also the far plane: the on-screen view's 625, or the movie renderer's 500.
    void setPerspectiveDepth(float depth) { m_perspectiveDepth = depth; }
    float perspectiveDepth() const { return m_perspectiveDepth; }
    static constexpr float kScreenDepth = 625.0f;
    static constexpr float kMovieDepth = 500.0f;

    virtual bool makeContextCurrent() = 0;
    // The player asks for a frame after each tick.
    virtual void setNeedsDisplay() { }
    // The show has ended: let go of the context's objects and close whatever shows the surface.
    virtual void closeSlideshow() { }
    // A key released for the show (platform key code) that reached another window first; a surface that shows
    // on the screen answers it as one of its own keys, the others take no keys.
    virtual void keyUp(unsigned short keyCode) { (void)keyCode; }

    // The GL state the engine's frames expect (blending, depth test, alpha test, texturing), on the
    // current context.
    void prepareOpenGL(bool multisample = false);
    // Clears and draws the scene graph with the surface's projection, on the current context.
    void drawScene();

protected:
    float m_desiredWidth = 0;
    float m_desiredHeight = 0;
    float m_cameraX = 0, m_cameraY = 0, m_cameraZ = -15;
    int m_projectionMode = 1;
    bool m_navButtonsEnabled = true;
    float m_updateInterval = 1.0f / 60.0f;
    float m_perspectiveDepth = kScreenDepth;
};
