#include "GLTexture.h"

#include <GLHost.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <atomic>
#include <cstring>

namespace {

std::atomic<int> g_testLimit {0};

#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif

struct PixelLayout
{
    QImage pixels;
    GLint internalFormat;
    GLenum format;
};

// The picture as tightly packed 8-bit samples, top row first, and the GL formats for them.
PixelLayout packedPixels(const QImage &picture)
{
    // One-bit pictures (a PNG of a two-colour palette among them) are grey only when their colours are.
    if (picture.format() == QImage::Format_Grayscale8 || (picture.isGrayscale() && !picture.hasAlphaChannel()))
        return {picture.convertToFormat(QImage::Format_Grayscale8), GL_LUMINANCE, GL_LUMINANCE};
    if (picture.hasAlphaChannel())
        return {picture.convertToFormat(QImage::Format_RGBA8888), GL_RGBA8, GL_RGBA};
    return {picture.convertToFormat(QImage::Format_RGB888), GL_RGB8, GL_RGB};
}

} // namespace

GLTexture::GLTexture(quint32 name, std::weak_ptr<platform::GLShareGroup> group)
    : m_name(name)
    , m_group(std::move(group))
{ }

GLTexture::~GLTexture()
{
    if (auto group = m_group.lock())
        group->releaseTexture(m_name);
}

bool GLTexture::drawableHere() const
{
    const platform::GLHost *host = platform::GLHost::current();
    return !host || host->shareGroup() == m_group.lock();
}

int GLTexture::maxTextureSize()
{
    if (const int limit = g_testLimit.load())
        return limit;
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size > 0 ? size : 2048;
}

void GLTexture::setMaxTextureSizeForTesting(int size)
{
    g_testLimit = size;
}

std::shared_ptr<GLTexture> GLTexture::upload(const QImage &picture)
{
    platform::GLHost *host = platform::GLHost::current();
    if (!host || picture.isNull())
        return nullptr;
    const PixelLayout layout = packedPixels(picture);
    if (layout.pixels.isNull())
        return nullptr;
    auto group = host->shareGroup();
    const std::vector<quint32> names = group->genTextures(1);
    if (names.empty() || names.front() == 0)
        return nullptr;
    auto texture = std::make_shared<GLTexture>(names.front(), group);
    texture->m_opaque = layout.format != GL_RGBA;

    const int width = layout.pixels.width();
    const int height = layout.pixels.height();
    const int samples = layout.format == GL_LUMINANCE ? 1 : (layout.format == GL_RGB ? 3 : 4);
    // QImage pads rows to 4 bytes: the row length in pixels only works when the padding is whole pixels,
    // so repack rows that are longer than their pixels.
    QByteArray packed;
    const uchar *data = layout.pixels.constBits();
    if (layout.pixels.bytesPerLine() != width * samples) {
        packed.resize(qsizetype(width) * height * samples);
        for (int row = 0; row < height; ++row)
            memcpy(packed.data() + qsizetype(row) * width * samples, layout.pixels.constScanLine(row),
                   size_t(width) * samples);
        data = reinterpret_cast<const uchar *>(packed.constData());
    }

    glBindTexture(GL_TEXTURE_2D, texture->name());
    // Clamped to the edge texels, not to GL's black border: a picture of one pixel (or a narrow one) would
    // otherwise fade into black towards its edges.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, width);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glShadeModel(GL_FLAT);
    // The limit is checked before anything is uploaded: an oversize level 0 would only raise an error.
    const int limit = maxTextureSize();
    if (width > limit || height > limit) {
        gluBuild2DMipmaps(GL_TEXTURE_2D, layout.internalFormat, width, height, layout.format, GL_UNSIGNED_BYTE, data);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, layout.internalFormat, width, height, 0, layout.format, GL_UNSIGNED_BYTE, data);
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    return texture;
}
