#pragma once

#include <AnimationController.h>
#include <Animator.h>

#include <Photo.h>

#include <QImage>
#include <QRectF>

#include <memory>
#include <vector>

class FullScreenImageMatrix;

// One thumbnail of the strip at one index: its photo, its cell, where the running slide takes it from
// and to, and its turn while a rotation animates.
struct FullScreenThumbnailRecord
{
    PhotoPtr photo;
    QRectF gridRect;
    float startPos = 0;
    float targetPos = 0;
    float rotation = 0;
    bool exclude = false;
    // The photo's thumbnail, read once when first drawn.
    QImage thumbnail;
};
using FullScreenThumbnailRecordPtr = std::shared_ptr<FullScreenThumbnailRecord>;

// Slides the strip's thumbnails from their start to their target positions in 0.25 s, linearly, at 30
// frames per second, blocking until the slide is over.
class FullScreenSlideAnimationController : public AnimationController
{
public:
    static constexpr float kAnimationTime = 0.25f;

    FullScreenSlideAnimationController();

    void setImageMatrix(FullScreenImageMatrix *matrix) { m_imageMatrix = matrix; }
    void setAnimatedObjectList(std::vector<FullScreenThumbnailRecordPtr> list)
    {
        m_animatedObjectList = std::move(list);
    }
    const std::vector<FullScreenThumbnailRecordPtr> &animatedObjectList() const { return m_animatedObjectList; }
    float animationTime() const { return m_animationTime; }

    void startAnimation();
    void updateAnimation(float progress) override;

private:
    FullScreenImageMatrix *m_imageMatrix = nullptr;
    std::vector<FullScreenThumbnailRecordPtr> m_animatedObjectList;
    float m_animationTime = kAnimationTime;
    Animator m_animation;
};
