#pragma once

#include "GLHost.h"

#include <QImage>
#include <QString>

namespace platform {

// A GL context without any window system: EGL on Mesa's surfaceless platform with a compatibility
// context, drawing into a framebuffer object of the host's size (colour RGBA8, depth 16). It needs no X
// server and can be made current on any thread (on one thread at a time). Each host is a share group of
// its own.
class HeadlessGLHost final : public GLHost
{
public:
    explicit HeadlessGLHost(const QSize &size);
    ~HeadlessGLHost() override;
    HeadlessGLHost(const HeadlessGLHost &) = delete;
    HeadlessGLHost &operator=(const HeadlessGLHost &) = delete;

    bool isValid() const override { return m_framebuffer != 0; }
    // Why the host could not be made (empty when it is valid).
    QString errorString() const { return m_error; }

    bool makeCurrent() override;
    void doneCurrent() override;
    QSize pixelSize() const override { return m_size; }
    std::shared_ptr<GLShareGroup> shareGroup() const override { return m_group; }
    quint32 framebufferObject() const override { return m_framebuffer; }

    // Reads the whole frame back (top row first), with the host current.
    QImage readFrame();
    // Reads back one pixel in GL's coordinates (origin at the bottom left) as RGBA bytes.
    QRgb readPixel(int x, int y);

protected:
    bool isCurrentContext() const override;

private:
    bool createFramebuffer();

    QSize m_size;
    QString m_error;
    void *m_context = nullptr; // EGLContext
    quint32 m_framebuffer = 0;
    quint32 m_colour = 0;
    quint32 m_depth = 0;
    std::shared_ptr<GLShareGroup> m_group;
};

} // namespace platform
