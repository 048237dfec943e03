/*
 * Keeps the placement, motion and corner colours of one picture and hands them to its sprite at
 * drawing time. Each interval moves the current position along the straight line from start to
 * target, and rendering copies that position to the sprite. The picture can be read on a separate
 * thread, with the loading status at 1 during the read and 2 once the image is stored. Without a
 * sprite, drawing does nothing.
 */
#include "MultiImageInfo.h"

#include <ImageSource.h>

#include <algorithm>
#include <thread>

MultiImageInfo::MultiImageInfo(const QImage &picture)
    : m_image(picture)
{
    clearColors();
}

// Only notes the path; nothing is read until startLoading.
std::shared_ptr<MultiImageInfo> MultiImageInfo::withImageFile(const QString &path)
{
    auto info = std::make_shared<MultiImageInfo>();
    info->m_imageFile = path;
    return info;
}

void MultiImageInfo::clearColors()
{
    std::fill(std::begin(m_red), std::end(m_red), 1.0f);
    std::fill(std::begin(m_green), std::end(m_green), 1.0f);
    std::fill(std::begin(m_blue), std::end(m_blue), 1.0f);
    std::fill(std::begin(m_alpha), std::end(m_alpha), 1.0f);
}

void MultiImageInfo::positionWithXYZ(float *x, float *y, float *z) const
{
    *x = m_xCurrent;
    *y = m_yCurrent;
    *z = m_zCurrent;
}

void MultiImageInfo::setPositionWithXYZ(float x, float y, float z)
{
    m_xCurrent = x;
    m_yCurrent = y;
    m_zCurrent = z;
}

void MultiImageInfo::startWithXYZ(float *x, float *y, float *z) const
{
    *x = m_xStart;
    *y = m_yStart;
    *z = m_zStart;
}

void MultiImageInfo::setStartWithXYZ(float x, float y, float z)
{
    m_xStart = x;
    m_yStart = y;
    m_zStart = z;
}

void MultiImageInfo::targetWithXYZ(float *x, float *y, float *z) const
{
    *x = m_xTarget;
    *y = m_yTarget;
    *z = m_zTarget;
}

void MultiImageInfo::setTargetWithXYZ(float x, float y, float z)
{
    m_xTarget = x;
    m_yTarget = y;
    m_zTarget = z;
}

void MultiImageInfo::localRotationWithXYZ(float *x, float *y, float *z) const
{
    *x = m_xRotation;
    *y = m_yRotation;
    *z = m_zRotation;
}

void MultiImageInfo::setLocalRotationWithXYZ(float x, float y, float z)
{
    m_xRotation = x;
    m_yRotation = y;
    m_zRotation = z;
}

void MultiImageInfo::setRotationWithXYZ(float x, float y, float z)
{
    // Goes straight to the sprite and is not kept here: without a sprite the values are lost. The
    // local rotation, in contrast, is stored and applied by render.
    if (m_sprite)
        m_sprite->setRotationWithXYZ(x, y, z);
}

void MultiImageInfo::setAlpha(float alpha)
{
    // Overwrites the alphas set for single corners but leaves their colours.
    std::fill(std::begin(m_alpha), std::end(m_alpha), alpha);
}

void MultiImageInfo::setCornerColor(int corner, float red, float green, float blue, float alpha)
{
    // A corner out of range falls on the nearest one: -1 sets corner 0, 7 sets corner 3.
    const int i = std::clamp(corner, 0, 3);
    m_red[i] = red;
    m_green[i] = green;
    m_blue[i] = blue;
    m_alpha[i] = alpha;
}

std::array<float, 4> MultiImageInfo::cornerColor(int corner) const
{
    const int i = std::clamp(corner, 0, 3);
    return {m_red[i], m_green[i], m_blue[i], m_alpha[i]};
}

float MultiImageInfo::progress()
{
    // Avoids a division by zero; the 0.1 is stored, so it stays the movement time from here on.
    if (m_movementTime == 0)
        m_movementTime = 0.1f;
    // Not clamped: 3 s into a movement of 2 s this gives 1.5, although the position stays at the
    // target.
    return m_progress / m_movementTime;
}

void MultiImageInfo::updateWithInterval(float seconds)
{
    if (m_movementTime == 0)
        m_movementTime = 0.1f;
    m_progress += seconds;
    // From x 0 to 10 in 2 s, a total of 0.5 s gives t 0.25 and x 2.5. The clamp stops the picture
    // at its target.
    const float t = std::clamp(m_progress / m_movementTime, 0.0f, 1.0f);
    setPositionWithXYZ(m_xStart + t * (m_xTarget - m_xStart), m_yStart + t * (m_yTarget - m_yStart),
                       m_zStart + t * (m_zTarget - m_zStart));
}

void MultiImageInfo::setEncompassingBox(const QRectF &box)
{
    m_eBox = box;
    m_renderEncompassingBox = true;
}

void MultiImageInfo::render()
{
    if (!m_sprite)
        return;
    // Copied at each drawing, so values set directly on the sprite for these properties are
    // overwritten.
    m_sprite->setPositionWithXYZ(m_xCurrent, m_yCurrent, m_zCurrent);
    m_sprite->setLocalRotationWithXYZ(m_xRotation, m_yRotation, m_zRotation);
    m_sprite->setCornerColors(m_red, m_green, m_blue, m_alpha);
    m_sprite->render();
}

bool MultiImageInfo::isOpaque() const
{
    // A texture with an alpha channel counts as not opaque, whatever its texels hold.
    if (!m_sprite || !m_sprite->texture() || !m_sprite->texture()->isOpaque())
        return false;
    return std::all_of(std::begin(m_alpha), std::end(m_alpha), [](float alpha) { return alpha >= 1.0f; });
}

void MultiImageInfo::startLoading(const std::shared_ptr<MultiImageInfo> &info, int maxPixelSize)
{
    if (!info)
        return;
    // The path is copied here, so the read itself works without touching the shared object.
    const QString path = info->imageFile();
    startLoading(info, [path, maxPixelSize] {
        const platform::ImageSource source = platform::ImageSource::createWithPath(path);
        return source ? source.createThumbnail(maxPixelSize) : QImage();
    });
}

void MultiImageInfo::startLoading(const std::shared_ptr<MultiImageInfo> &info, std::function<QImage()> read)
{
    if (!info)
        return;
    // 1 before the thread starts, so that the thread's 2 can never be overwritten by it.
    info->setLoadingStatus(1);
    // The captured pointer keeps the object alive until the read ends, even if the caller lets go.
    // The thread is detached and cannot be joined, so the status is what tells the end.
    std::thread([info, read = std::move(read)] {
        // A failed read or an empty function stores a null image and still ends in 2, so 2 means
        // finished, not readable.
        info->setImage(read ? read() : QImage());
        info->setLoadingStatus(2); // release: the picture is visible to whoever reads the 2
    }).detach();
}
