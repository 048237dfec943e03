#pragma once

#include "GLTexture.h"
#include "RenderObject.h"

#include <QColor>
#include <QImage>
#include <QPointF>

#include <array>
#include <memory>

// A textured quad of the slideshow scene (a photo, a tile of one, a reflection, a button): corners with
// texture coordinates and a colour each that modulates the texture, a position, a rotation about the
// scene's origin and one about its own centre. Corner 0 is bottom left, then counter-clockwise.
class QVTSprite : public RenderObject
{
public:
    // A quad of the size on a texture made from the picture; the sprite keeps no pixels. A picture that
    // cannot be uploaded (null, or no GL host current) leaves the sprite without a texture, drawing
    // nothing visible.
    QVTSprite(float width, float height, const QImage &picture);
    // A quad on an existing texture with the given texture coordinates (corner order), exact half sizes.
    QVTSprite(float width, float height, std::shared_ptr<GLTexture> texture, const std::array<QPointF, 4> &coordinates);
    // From a picture file; null when the file cannot be read as a picture.
    static std::shared_ptr<QVTSprite> fromFile(float width, float height, const QString &path);

    // Corners at (+-trunc(w/2), +-trunc(h/2)); v 1 at the bottom so the picture's first row is on top.
    void setWidth(float width, float height);

    void positionWithXYZ(float *x, float *y, float *z) const override;
    void setPositionWithXYZ(float x, float y, float z) override;
    void rotationWithXYZ(float *x, float *y, float *z) const;
    void setRotationWithXYZ(float x, float y, float z);
    void localRotationWithXYZ(float *x, float *y, float *z) const;
    void setLocalRotationWithXYZ(float x, float y, float z);

    void setAlpha(float alpha);
    float alpha() const { return m_alpha[0]; }
    void setOverlayWithColors(const std::array<QColor, 4> &colors);
    // Raw corner colours without QColor's rounding, for the per-frame paths.
    void setCornerColors(const float red[4], const float green[4], const float blue[4], const float alpha[4]);
    std::array<QColor, 4> overlayWithColors() const;

    void imageWidth(int *width, int *height) const;
    void setImageWidth(int width, int height);
    void setTextureMap(const QImage &picture) { m_textureMap = picture; }
    // Makes the texture from the picture set with setTextureMap(); false when there is no picture.
    bool setTexture();

    const std::shared_ptr<GLTexture> &texture() const { return m_texture; }
    quint32 textureID() const { return m_texture ? m_texture->name() : 0; }

    // Corner i as (x, y, z) and (u, v).
    std::array<float, 3> corner(int i) const { return {m_x[i], m_y[i], m_z[i]}; }
    QPointF textureCoordinate(int i) const { return {m_u[i], m_v[i]}; }

    void render() override;

    // A texture straight from a picture (the picture's pixel size with it); empty without one.
    static TextureBinding bindImage(const QImage &picture);

private:
    void commonInit();

    std::array<float, 4> m_x {}, m_y {}, m_z {};
    std::array<float, 4> m_u {}, m_v {};
    std::array<float, 4> m_red {}, m_green {}, m_blue {}, m_alpha {};
    float m_xPos = 0, m_yPos = 0, m_zPos = 0;
    float m_xRot = 0, m_yRot = 0, m_zRot = 0;
    float m_xRotLoc = 0, m_yRotLoc = 0, m_zRotLoc = 0;
    QImage m_textureMap;
    std::shared_ptr<GLTexture> m_texture;
    int m_imgWidth = 0;
    int m_imgHeight = 0;
};
