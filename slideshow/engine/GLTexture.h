#pragma once

#include <GLShareGroup.h>

#include <QImage>

#include <memory>

// One texture of a share group, shared by the sprites that draw it (a photo and its reflection, the
// twelve tiles of a mosaic photo) and deleted when the last of them lets go, with a context of its group
// current, wherever that happens.
class GLTexture
{
public:
    GLTexture(quint32 name, std::weak_ptr<platform::GLShareGroup> group);
    ~GLTexture();
    GLTexture(const GLTexture &) = delete;
    GLTexture &operator=(const GLTexture &) = delete;

    quint32 name() const { return m_name; }
    // True when every texel is fully opaque (the picture had no alpha channel).
    bool isOpaque() const { return m_opaque; }
    // False when the host drawing now belongs to another share group than the texture (a display that
    // refused a shared context): the name means another object, or none, there.
    bool drawableHere() const;

    // Uploads a picture into a new texture of the current host's group: RGB, RGBA or luminance by the
    // picture's samples (grey with alpha goes as RGBA), rows packed, clamped, linear, modulated. Pictures
    // beyond the GL limit are scaled down through mipmap building. Null without a current host or picture.
    static std::shared_ptr<GLTexture> upload(const QImage &picture);

    // The texture limit, or the limit that a test set.
    static int maxTextureSize();
    static void setMaxTextureSizeForTesting(int size);

private:
    quint32 m_name;
    std::weak_ptr<platform::GLShareGroup> m_group;
    bool m_opaque = false;
};

// A texture made straight from a picture, with its pixel size.
struct TextureBinding
{
    std::shared_ptr<GLTexture> texture;
    int width = 0;
    int height = 0;
    QImage image;
};
