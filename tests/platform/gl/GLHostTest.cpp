/*
 * Draws into off-screen and on-screen OpenGL hosts and reads the results back to check which
 * context is current and which textures belong to whom. OpenGL calls act on the context current on
 * the calling thread, so a host is made current before drawing and has to be released before
 * another thread can take it. The on-screen test is skipped when no display is set.
 */
#include "OnScreenPlatform.h"

#include <HeadlessGLHost.h>
#include <OnScreenGLHost.h>

#include <gtest/gtest.h>

#include <QOpenGLContext>

#include <GL/gl.h>

#include <cstdlib>
#include <thread>

using platform::GLHost;
using platform::HeadlessGLHost;

namespace {

// Needs a current context. glFinish waits until the clear is complete, so a later read finds the
// colour even from another thread.
void clearTo(float r, float g, float b, float a)
{
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
}

} // namespace

TEST(HeadlessGLHost, DrawsIntoItsFramebufferWithACompatibilityContext)
{
    HeadlessGLHost host(QSize(8, 6));
    ASSERT_TRUE(host.isValid()) << qPrintable(host.errorString());
    ASSERT_TRUE(host.makeCurrent());
    EXPECT_EQ(GLHost::current(), &host);
    // The engine draws with the fixed pipeline: immediate mode must exist in this context.
    clearTo(0, 0, 0, 1);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel here, so the quad from 0 to 4 covers the left half of the 8 columns:
    // column 1 is red and column 6 keeps the black ground. It spans the full height, so the checks
    // don't depend on which row comes first.
    glOrtho(0, 8, 0, 6, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glBegin(GL_QUADS);
    glColor4f(1, 0, 0, 1);
    glVertex2f(0, 0);
    glVertex2f(4, 0);
    glVertex2f(4, 6);
    glVertex2f(0, 6);
    glEnd();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const QImage frame = host.readFrame();
    ASSERT_EQ(frame.size(), QSize(8, 6));
    EXPECT_EQ(frame.pixel(1, 1), qRgba(255, 0, 0, 255));
    EXPECT_EQ(frame.pixel(6, 1), qRgba(0, 0, 0, 255));
    EXPECT_EQ(host.readPixel(1, 0), qRgba(255, 0, 0, 255));
}

TEST(HeadlessGLHost, HostsKeepTheirOwnFramebuffersAndWorkOnAnyThread)
{
    HeadlessGLHost first(QSize(4, 4));
    HeadlessGLHost second(QSize(4, 4));
    ASSERT_TRUE(first.isValid() && second.isValid());
    first.makeCurrent();
    clearTo(0, 1, 0, 1);
    second.makeCurrent();
    clearTo(0, 0, 1, 1);
    EXPECT_NE(first.shareGroup(), second.shareGroup());
    second.doneCurrent();
    EXPECT_EQ(GLHost::current(), nullptr);

    // Another thread takes the first host over (after this one let go of it).
    first.doneCurrent();
    QRgb seen = 0;
    std::thread worker([&] {
        if (first.makeCurrent()) {
            seen = first.readPixel(2, 2);
            first.doneCurrent();
        }
    });
    // Joining comes before the check because the worker writes seen through a reference.
    worker.join();
    EXPECT_EQ(seen, qRgba(0, 255, 0, 255));
    // Neither host is current on this thread now, so readPixel has to bring in the host's own
    // context. The blue also shows that the work on the first host left this framebuffer alone.
    EXPECT_EQ(second.readPixel(2, 2), qRgba(0, 0, 255, 255));
}

TEST(HeadlessGLHost, TexturesOfAGroupAreDeletedWithTheirOwnContextCurrent)
{
    HeadlessGLHost owner(QSize(2, 2));
    HeadlessGLHost other(QSize(2, 2));
    owner.makeCurrent();
    const auto names = owner.shareGroup()->genTextures(2);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_NE(names[0], names[1]);
    // Generating only reserves a name; it becomes a texture for glIsTexture once it has been
    // bound.
    glBindTexture(GL_TEXTURE_2D, names[0]);
    EXPECT_TRUE(glIsTexture(names[0]));

    // Released while another host is current: the owner's context deletes it, the caller's comes back.
    other.makeCurrent();
    owner.shareGroup()->releaseTexture(names[0]);
    EXPECT_EQ(GLHost::current(), &other);
    EXPECT_FALSE(owner.shareGroup()->doesTextureExist(names[0]));
    EXPECT_TRUE(owner.shareGroup()->doesTextureExist(names[1]));
    // glIsTexture asks the current context, and the name belongs to the owner's, so the owner must
    // be current for the answer to mean anything.
    owner.makeCurrent();
    EXPECT_FALSE(glIsTexture(names[0]));
}

TEST(OnScreenGLHost, HasAContextOfTheSharedGroupBeforeItIsShownAndDrawsOnceShown)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "the on-screen host needs an X display (the test runner starts Xvfb)";
    platform::OnScreenGLHost host;
    host.resize(32, 24);
    ASSERT_TRUE(host.makeCurrent());
    EXPECT_EQ(GLHost::current(), &host);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const unsigned char red[] = {255, 0, 0};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, red);

    host.show();
    const QImage frame = host.grabFramebuffer(); // initialises the widget's own context and paints
    ASSERT_FALSE(frame.isNull());
    ASSERT_TRUE(host.context() && host.context()->isValid());
    // Without this the following calls could go to another context, and the lookup wouldn't prove
    // that the widget's own one shares the texture.
    ASSERT_TRUE(host.makeCurrent());
    // The widget's context sees the texture made before it existed.
    EXPECT_TRUE(glIsTexture(texture));
    const QSurfaceFormat format = QOpenGLContext::currentContext()->format();
    // A core profile lacks the fixed pipeline. Any other answer passes, including no profile at
    // all.
    EXPECT_NE(format.profile(), QSurfaceFormat::CoreProfile);
    glDeleteTextures(1, &texture);
}
