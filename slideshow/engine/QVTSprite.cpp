/*
 * Draws a textured quad with immediate-mode GL. The setters only store corners, colours, position
 * and rotations, and render() reads them afresh at each draw, so changes between frames need no
 * upload. Pixels become a texture in setTexture() or bindImage(), while the second constructor
 * shares a texture that exists already.
 */
#include "QVTSprite.h"

#include <ImageSource.h>

#include <GL/gl.h>

#include <cmath>

QVTSprite::QVTSprite(float width, float height, const QImage &picture)
{
    setWidth(width, height);
    commonInit();
    m_textureMap = picture;
    setTexture();
}

// Half sizes stay fractional here, unlike in setWidth(): a width of 5 spans -2.5 to 2.5, not -2 to
// 2, so neighbouring quads cut from one picture can meet exactly.
QVTSprite::QVTSprite(float width, float height, std::shared_ptr<GLTexture> texture,
                     const std::array<QPointF, 4> &coordinates)
    : m_texture(std::move(texture))
{
    const float halfW = width * 0.5f;
    const float halfH = height * 0.5f;
    m_x = {-halfW, halfW, halfW, -halfW};
    m_y = {-halfH, -halfH, halfH, halfH};
    m_z = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        m_u[i] = float(coordinates[i].x());
        m_v[i] = float(coordinates[i].y());
    }
    commonInit();
}

std::shared_ptr<QVTSprite> QVTSprite::fromFile(float width, float height, const QString &path)
{
    const platform::ImageSource source = platform::ImageSource::createWithPath(path);
    const QImage picture = source ? source.createThumbnail(0) : QImage();
    if (picture.isNull())
        return nullptr;
    auto sprite = std::make_shared<QVTSprite>(width, height, picture);
    // The constructor has already made the texture, so the pixels can go. A later setTexture()
    // returns false until setTextureMap() supplies a picture again.
    sprite->m_textureMap = QImage();
    return sprite;
}

// White at full alpha leaves the texture's own colours unchanged when they are multiplied by the
// corner colours.
void QVTSprite::commonInit()
{
    m_red.fill(1.0f);
    m_green.fill(1.0f);
    m_blue.fill(1.0f);
    m_alpha.fill(1.0f);
}

// Resets the texture coordinates to the whole picture as well, so a sprite that showed a part of
// its texture loses that part. An odd size shrinks by one: 101 gives corners at -50 and 50.
void QVTSprite::setWidth(float width, float height)
{
    const float halfW = std::trunc(width * 0.5f);
    const float halfH = std::trunc(height * 0.5f);
    m_x = {-halfW, halfW, halfW, -halfW};
    m_y = {-halfH, -halfH, halfH, halfH};
    m_z = {0, 0, 0, 0};
    m_u = {0, 1, 1, 0};
    m_v = {1, 1, 0, 0};
}

void QVTSprite::positionWithXYZ(float *x, float *y, float *z) const
{
    *x = m_xPos;
    *y = m_yPos;
    *z = m_zPos;
}

void QVTSprite::setPositionWithXYZ(float x, float y, float z)
{
    m_xPos = x;
    m_yPos = y;
    m_zPos = z;
}

void QVTSprite::rotationWithXYZ(float *x, float *y, float *z) const
{
    *x = m_xRot;
    *y = m_yRot;
    *z = m_zRot;
}

void QVTSprite::setRotationWithXYZ(float x, float y, float z)
{
    m_xRot = x;
    m_yRot = y;
    m_zRot = z;
}

void QVTSprite::localRotationWithXYZ(float *x, float *y, float *z) const
{
    *x = m_xRotLoc;
    *y = m_yRotLoc;
    *z = m_zRotLoc;
}

void QVTSprite::setLocalRotationWithXYZ(float x, float y, float z)
{
    m_xRotLoc = x;
    m_yRotLoc = y;
    m_zRotLoc = z;
}

void QVTSprite::setAlpha(float alpha)
{
    m_alpha.fill(alpha);
}

void QVTSprite::setOverlayWithColors(const std::array<QColor, 4> &colors)
{
    for (int i = 0; i < 4; ++i) {
        m_red[i] = float(colors[i].redF());
        m_green[i] = float(colors[i].greenF());
        m_blue[i] = float(colors[i].blueF());
        m_alpha[i] = float(colors[i].alphaF());
    }
}

void QVTSprite::setCornerColors(const float red[4], const float green[4], const float blue[4], const float alpha[4])
{
    for (int i = 0; i < 4; ++i) {
        m_red[i] = red[i];
        m_green[i] = green[i];
        m_blue[i] = blue[i];
        m_alpha[i] = alpha[i];
    }
}

std::array<QColor, 4> QVTSprite::overlayWithColors() const
{
    std::array<QColor, 4> colors;
    for (int i = 0; i < 4; ++i)
        colors[i] = QColor::fromRgbF(m_red[i], m_green[i], m_blue[i], m_alpha[i]);
    return colors;
}

void QVTSprite::imageWidth(int *width, int *height) const
{
    *width = m_imgWidth;
    *height = m_imgHeight;
}

void QVTSprite::setImageWidth(int width, int height)
{
    m_imgWidth = width;
    m_imgHeight = height;
}

bool QVTSprite::setTexture()
{
    // Without a picture the earlier texture and image size stay as they are.
    if (m_textureMap.isNull())
        return false;
    m_imgWidth = std::max(1, m_textureMap.width());
    m_imgHeight = std::max(1, m_textureMap.height());
    m_texture = GLTexture::upload(m_textureMap);
    // True says that there was a picture; the result of the upload is not looked at, and render()
    // checks the texture itself.
    return true;
}

// Touches no sprite: the caller gets the texture, its size and the picture together, and a null
// picture gives a default binding.
TextureBinding QVTSprite::bindImage(const QImage &picture)
{
    TextureBinding binding;
    if (picture.isNull())
        return binding;
    binding.texture = GLTexture::upload(picture);
    binding.width = picture.width();
    binding.height = picture.height();
    binding.image = picture;
    return binding;
}

void QVTSprite::render()
{
    // A picture that could not be read shows nothing (rather than a blank white card).
    if (!m_texture || !m_texture->drawableHere())
        return;
    // GL applies the last transform to the vertices first: the quad turns about its own centre,
    // moves to its position, then swings about the scene's origin. At position (10, 0, 0), a z
    // rotation of 90 puts the centre at (0, 10, 0), while a local one leaves it in place. Swapping
    // the calls would change both.
    glPushMatrix();
    glRotatef(m_xRot, 1, 0, 0);
    glRotatef(m_yRot, 0, 1, 0);
    glRotatef(m_zRot, 0, 0, 1);
    glTranslatef(m_xPos, m_yPos, m_zPos);
    glRotatef(m_xRotLoc, 1, 0, 0);
    glRotatef(m_yRotLoc, 0, 1, 0);
    glRotatef(m_zRotLoc, 0, 0, 1);
    // Smooth shading blends the four corner colours across the quad; flat shading would give it
    // the colour of a single corner.
    glShadeModel(GL_SMOOTH);
    glBindTexture(GL_TEXTURE_2D, textureID());
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; ++i) {
        // glVertex3f() takes the colour and texture coordinate current at that moment, so both
        // must be set before it.
        glColor4f(m_red[i], m_green[i], m_blue[i], m_alpha[i]);
        glTexCoord2f(m_u[i], m_v[i]);
        glVertex3f(m_x[i], m_y[i], m_z[i]);
    }
    glEnd();
    glShadeModel(GL_FLAT);
    glPopMatrix();
}
