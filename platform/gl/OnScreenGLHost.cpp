/*
 * Lets a Qt OpenGL widget act as a GLHost, with a hidden offscreen context standing in until the
 * widget has its own. Normally the widget's context shares objects with the hidden one, and
 * shareGroup() returns the process-wide group. initializeGL() checks this for each new context
 * and, if sharing failed, gives the widget a group of its own. The methods that switch contexts
 * report the result through setCurrent().
 */
#include "OnScreenGLHost.h"

#include <QCoreApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <GL/gl.h>

namespace platform {

namespace {

// A hidden context in the application's share group, for GL work before a widget has its context.
struct ResourceContext
{
    QOffscreenSurface surface;
    QOpenGLContext context;
    bool valid = false;

    ResourceContext()
    {
        context.setFormat(OnScreenGLHost::compatibilityFormat());
        context.setShareContext(QOpenGLContext::globalShareContext());
        surface.setFormat(context.format());
        surface.create();
        valid = context.create() && surface.isValid();
    }
};

ResourceContext &resourceContext()
{
    static ResourceContext *resource = new ResourceContext; // lives as long as the application's contexts
    return *resource;
}

bool makeResourceCurrent()
{
    ResourceContext &resource = resourceContext();
    return resource.valid && resource.context.makeCurrent(&resource.surface);
}

std::shared_ptr<GLShareGroup> applicationGroup()
{
    // Hosts that share get this same object, which matters because releaseTexture() compares group
    // pointers to see whether the current context will do.
    static std::shared_ptr<GLShareGroup> group = std::make_shared<GLShareGroup>(makeResourceCurrent);
    return group;
}

} // namespace

OnScreenGLHost::OnScreenGLHost(QWidget *parent, int samples)
    : QOpenGLWidget(parent)
{
    setFormat(compatibilityFormat(samples));
}

OnScreenGLHost::~OnScreenGLHost()
{
    // Only a group of the widget's own is closed here; the application's group serves other
    // widgets and must stay open when one goes.
    if (m_ownGroup && context()) {
        // The group's objects go with this context: delete what is left while it is current.
        QOpenGLWidget::makeCurrent();
        m_ownGroup->close();
    }
    if (GLHost::current() == this)
        setCurrent(nullptr);
}

void OnScreenGLHost::prepareApplication()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QSurfaceFormat::setDefaultFormat(compatibilityFormat());
}

QSurfaceFormat OnScreenGLHost::compatibilityFormat(int samples)
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(16);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setSamples(samples);
    return format;
}

// Before the widget has a context the hidden one decides, so a host can be valid without having
// been shown.
bool OnScreenGLHost::isValid() const
{
    return context() ? context()->isValid() : resourceContext().valid;
}

bool OnScreenGLHost::makeCurrent()
{
    if (context() && context()->isValid()) {
        QOpenGLWidget::makeCurrent();
    } else if (!makeResourceCurrent()) {
        return false;
    }
    setCurrent(this);
    return true;
}

void OnScreenGLHost::doneCurrent()
{
    if (context())
        QOpenGLWidget::doneCurrent();
    else if (resourceContext().valid)
        resourceContext().context.doneCurrent();
    setCurrent(nullptr);
}

QSize OnScreenGLHost::pixelSize() const
{
    // Widget sizes are in logical units: 300 x 200 at a ratio of 1.5 gives 450 x 300 pixels.
    return size() * devicePixelRatioF();
}

std::shared_ptr<GLShareGroup> OnScreenGLHost::shareGroup() const
{
    return m_ownGroup ? m_ownGroup : applicationGroup();
}

quint32 OnScreenGLHost::framebufferObject() const
{
    return context() ? defaultFramebufferObject() : 0;
}

void OnScreenGLHost::initializeGL()
{
    // Qt calls initializeGL() again when the widget gets a new context. The group is settled
    // first, so textures made in prepareContext() get names from the right one.
    adoptContextGroup();
    setCurrent(this);
    prepareContext();
}

void OnScreenGLHost::adoptContextGroup()
{
    if (m_ownGroup) // a context of an earlier window: its names went with it
        m_ownGroup->abandon();
    // With no group of its own the widget counts as sharing, and the early return below leaves it
    // so.
    m_ownGroup.reset();
    ResourceContext &resource = resourceContext();
    QOpenGLContext *own = context();
    if (!own || (resource.valid && QOpenGLContext::areSharing(own, &resource.context)))
        return;
    qWarning("OpenGL: the display gave a window a context that shares nothing with the others; "
             "its pictures are made again in it");
    // Names are handed out per share group: this context's namespace is not the application's.
    m_ownGroup = std::make_shared<GLShareGroup>([this] {
        QOpenGLWidget::makeCurrent();
        return context() != nullptr;
    });
}

void OnScreenGLHost::paintGL()
{
    // Qt makes the context current for painting without going through makeCurrent() above, so the
    // host is recorded here.
    setCurrent(this);
    paintFrame();
}

bool OnScreenGLHost::isCurrentContext() const
{
    QOpenGLContext *current = QOpenGLContext::currentContext();
    if (!current)
        return false;
    // Until the widget has a context, the hidden one counts as its own.
    return current == context() || (!context() && current == &resourceContext().context);
}

} // namespace platform
