#pragma once

#include "GLHost.h"

#include <QOpenGLWidget>

namespace platform {

// The on-screen GL host: Qt's OpenGL widget with a compatibility context (depth 16, double buffered).
// All on-screen hosts share their GL objects, so textures made before a widget is shown (or by another
// view) are seen by every widget: the program and the tests call prepareApplication() before the
// application object is made. Until the widget has a context of its own, makeCurrent() makes a hidden
// context of the same share group current, so a view can upload textures from the moment it is made.
// A display that refuses a shared context gives the widget a context of its own: its texture names then
// come from a share group of its own, and sharesWithApplication() tells the view to make again what it
// made before.
class OnScreenGLHost : public QOpenGLWidget, public GLHost
{
public:
    explicit OnScreenGLHost(QWidget *parent = nullptr, int samples = 0);
    ~OnScreenGLHost() override;

    // The program's OpenGL set-up: shared contexts with the compatibility format. Called by main and by
    // the test main, before the application object is made.
    static void prepareApplication();
    // The compatibility format every on-screen context asks for.
    static QSurfaceFormat compatibilityFormat(int samples = 0);

    bool isValid() const override;
    bool makeCurrent() override;
    void doneCurrent() override;
    QSize pixelSize() const override;
    std::shared_ptr<GLShareGroup> shareGroup() const override;
    quint32 framebufferObject() const override;
    // False once the widget's own context turned out not to share the application's objects.
    bool sharesWithApplication() const { return !m_ownGroup; }

protected:
    // One frame, with the context current and the framebuffer bound.
    virtual void paintFrame() { }
    // The context is new (made current): set the GL state the frames expect.
    virtual void prepareContext() { }

    void initializeGL() override;
    void paintGL() override;
    bool isCurrentContext() const override;

private:
    void adoptContextGroup();

    std::shared_ptr<GLShareGroup> m_ownGroup;
};

} // namespace platform
