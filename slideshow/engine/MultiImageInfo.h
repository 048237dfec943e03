#pragma once

#include "QVTSprite.h"
#include "RenderObject.h"

#include <QImage>
#include <QRectF>
#include <QString>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

// A photo that moves through the scene in a straight line from a start to a target over movementTime
// seconds, drawn through the sprite it holds, on which it imposes its position, its own rotation and its
// corner colours at every draw. Loading states: 0 nothing, 1 being read by a loader thread, 2 picture
// at hand (sprite not made), 3 sprite made.
class MultiImageInfo : public RenderObject
{
public:
    MultiImageInfo() { clearColors(); }
    explicit MultiImageInfo(const QImage &picture);
    static std::shared_ptr<MultiImageInfo> withImageFile(const QString &path);

    int loadingStatus() const { return m_imageStatus.load(std::memory_order_acquire); }
    void setLoadingStatus(int status) { m_imageStatus.store(status, std::memory_order_release); }

    void positionWithXYZ(float *x, float *y, float *z) const override;
    void setPositionWithXYZ(float x, float y, float z) override;
    void startWithXYZ(float *x, float *y, float *z) const;
    void setStartWithXYZ(float x, float y, float z);
    void targetWithXYZ(float *x, float *y, float *z) const;
    void setTargetWithXYZ(float x, float y, float z);
    void localRotationWithXYZ(float *x, float *y, float *z) const;
    void setLocalRotationWithXYZ(float x, float y, float z);
    // Passed on to the sprite (rotation about the scene's origin); nothing without a sprite.
    void setRotationWithXYZ(float x, float y, float z);

    float alpha() const { return m_alpha[0]; }
    void setAlpha(float alpha);
    // Corner colours as (r, g, b, a) each.
    void setCornerColor(int corner, float red, float green, float blue, float alpha);
    std::array<float, 4> cornerColor(int corner) const;

    const QImage &image() const { return m_image; }
    void setImage(const QImage &picture) { m_image = picture; }
    const std::shared_ptr<QVTSprite> &sprite() const { return m_sprite; }
    void setSprite(const std::shared_ptr<QVTSprite> &sprite) { m_sprite = sprite; }
    void releaseSprite() { m_sprite.reset(); }
    const QString &imageFile() const { return m_imageFile; }
    void setImageFile(const QString &path) { m_imageFile = path; }

    float movementTime() const { return m_movementTime; }
    void setMovementTime(float seconds) { m_movementTime = seconds; }
    void clearProgress() { m_progress = 0; }
    // The fraction of the movement done, not limited to 1.
    float progress();
    void updateWithInterval(float seconds);

    void setEncompassingBox(const QRectF &box);
    QRectF encompassingBox() const { return m_eBox; }

    void render() override;
    // Faded in and showing a picture without an alpha channel.
    bool isOpaque() const override;

    // The load of a picture file on a thread of its own: marks the object 1, reads the file there, hands
    // the picture over and then marks it 2 (2 also when the file cannot be read: no picture then).
    // `maxPixelSize` bounds the decoded size (0: full size).
    static void startLoading(const std::shared_ptr<MultiImageInfo> &info, int maxPixelSize = 0);
    // The same with another reader of the picture (a photo of the show rather than a file).
    static void startLoading(const std::shared_ptr<MultiImageInfo> &info, std::function<QImage()> read);

    // The photo of the show that the object draws (-1: none).
    int photoIndex() const { return m_photoIndex; }
    void setPhotoIndex(int index) { m_photoIndex = index; }

private:
    void clearColors();

    std::atomic<int> m_imageStatus {0};
    float m_xCurrent = 0, m_yCurrent = 0, m_zCurrent = 0;
    float m_xStart = 0, m_yStart = 0, m_zStart = 0;
    float m_xTarget = 0, m_yTarget = 0, m_zTarget = 0;
    float m_xRotation = 0, m_yRotation = 0, m_zRotation = 0;
    float m_red[4], m_green[4], m_blue[4], m_alpha[4];
    float m_progress = 0;
    float m_movementTime = 0;
    QImage m_image;
    QString m_imageFile;
    std::shared_ptr<QVTSprite> m_sprite;
    QRectF m_eBox;
    bool m_renderEncompassingBox = false;
    int m_photoIndex = -1;
};
