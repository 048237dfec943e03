/*
 * Creates an OpenGL context through EGL without a window and gives it a framebuffer object made of
 * two renderbuffers. The constructor goes through display, context, share group, makeCurrent() and
 * createFramebuffer(), and stops at the first failure with the framebuffer name still 0, which is
 * what isValid() tests. Readback goes through makeCurrent(), which also tells GLHost which host
 * the thread uses. The destructor frees the GL objects while the context is current and destroys
 * the context last.
 */
#include "HeadlessGLHost.h"

// Must come before the GL headers: glext.h declares functions such as glGenFramebuffers only when
// this is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <mutex>

namespace platform {

namespace {

// One EGL display for the process, initialised on first use and kept.
EGLDisplay surfacelessDisplay(QString *error)
{
    static std::once_flag once;
    static EGLDisplay display = EGL_NO_DISPLAY;
    static QString failure;
    // Runs once even when several threads make their first host together. A failure is kept too:
    // later hosts get the same message and no new attempt.
    std::call_once(once, [] {
        auto getPlatformDisplay
            = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay) {
            failure = QStringLiteral("EGL has no platform displays");
            return;
        }
        EGLDisplay candidate = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (candidate == EGL_NO_DISPLAY || !eglInitialize(candidate, nullptr, nullptr)) {
            failure = QStringLiteral("the surfaceless EGL display cannot be initialised");
            return;
        }
        display = candidate;
    });
    if (error)
        *error = failure;
    return display;
}

} // namespace

// A width or height below 1 becomes 1, so 0 x 5 gives a 1 x 5 framebuffer.
HeadlessGLHost::HeadlessGLHost(const QSize &size)
    : m_size(size.expandedTo(QSize(1, 1)))
{
    EGLDisplay display = surfacelessDisplay(&m_error);
    if (display == EGL_NO_DISPLAY)
        return;
    if (!eglBindAPI(EGL_OPENGL_API)) {
        m_error = QStringLiteral("EGL offers no desktop OpenGL");
        return;
    }
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint found = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &found) || found < 1)
        config = nullptr; // surfaceless contexts may do without a configuration
    // No attributes: Mesa then gives the compatibility profile, which the fixed-function engine needs.
    const EGLint contextAttributes[] = {EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        m_error = QStringLiteral("no OpenGL context (EGL error 0x%1)").arg(eglGetError(), 0, 16);
        return;
    }
    // Set before the first makeCurrent(), which refuses to run without it. The group's callback
    // below holds a bare this, so it works only while the host lives.
    m_context = context;
    m_group = std::make_shared<GLShareGroup>([this] { return makeCurrent(); });
    if (!makeCurrent() || !createFramebuffer())
        return;
    glViewport(0, 0, m_size.width(), m_size.height());
}

HeadlessGLHost::~HeadlessGLHost()
{
    if (!m_context)
        return;
    EGLDisplay display = surfacelessDisplay(nullptr);
    if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(m_context))) {
        m_group->close();
        if (m_framebuffer)
            glDeleteFramebuffers(1, &m_framebuffer);
        if (m_colour)
            glDeleteRenderbuffers(1, &m_colour);
        if (m_depth)
            glDeleteRenderbuffers(1, &m_depth);
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    // Once the context is unbound, current() drops this host by itself; the test still matters
    // when eglMakeCurrent failed and the context stayed current.
    if (GLHost::current() == this)
        setCurrent(nullptr);
    eglDestroyContext(display, static_cast<EGLContext>(m_context));
}

bool HeadlessGLHost::createFramebuffer()
{
    glGenRenderbuffers(1, &m_colour);
    glBindRenderbuffer(GL_RENDERBUFFER, m_colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, m_size.width(), m_size.height());
    glGenRenderbuffers(1, &m_depth);
    glBindRenderbuffer(GL_RENDERBUFFER, m_depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, m_size.width(), m_size.height());
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glDeleteFramebuffers(1, &framebuffer);
        m_error = QStringLiteral("the framebuffer of %1 x %2 is incomplete").arg(m_size.width()).arg(m_size.height());
        return false;
    }
    // Stored only once the framebuffer is complete, so isValid() cannot turn true early. The
    // renderbuffer names are already in members, where the destructor finds them after a failure
    // too.
    m_framebuffer = framebuffer;
    return true;
}

bool HeadlessGLHost::makeCurrent()
{
    if (!m_context)
        return false;
    if (!eglMakeCurrent(surfacelessDisplay(nullptr), EGL_NO_SURFACE, EGL_NO_SURFACE,
                        static_cast<EGLContext>(m_context)))
        return false;
    // A surfaceless context has no default framebuffer to draw into, so the host's own is bound
    // again at each switch. The name is still 0 during construction.
    if (m_framebuffer)
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    setCurrent(this);
    return true;
}

void HeadlessGLHost::doneCurrent()
{
    if (!m_context)
        return;
    eglMakeCurrent(surfacelessDisplay(nullptr), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    setCurrent(nullptr);
}

bool HeadlessGLHost::isCurrentContext() const
{
    return m_context && eglGetCurrentContext() == static_cast<EGLContext>(m_context);
}

QImage HeadlessGLHost::readFrame()
{
    if (!isValid() || !makeCurrent())
        return {};
    QImage frame(m_size, QImage::Format_RGBA8888);
    // RGBA rows are 4 * width bytes, so they need no padding at alignment 4. GL delivers the
    // bottom row first, hence the vertical flip on return.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(0, 0, m_size.width(), m_size.height(), GL_RGBA, GL_UNSIGNED_BYTE, frame.bits());
    return frame.mirrored(false, true);
}

// Returns 0, transparent black, when the host cannot be used. In a frame 10 pixels high the top
// row is y = 9.
QRgb HeadlessGLHost::readPixel(int x, int y)
{
    if (!isValid() || !makeCurrent())
        return 0;
    unsigned char rgba[4] = {0, 0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return qRgba(rgba[0], rgba[1], rgba[2], rgba[3]);
}

} // namespace platform
