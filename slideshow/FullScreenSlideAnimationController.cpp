#include "FullScreenSlideAnimationController.h"

#include "FullScreenImageMatrix.h"

FullScreenSlideAnimationController::FullScreenSlideAnimationController()
    : m_animation(kAnimationTime, platform::Animation::Linear)
{
    m_animation.setFrameRate(30);
    m_animation.setAnimationController(this);
}

void FullScreenSlideAnimationController::startAnimation()
{
    m_animation.setDuration(m_animationTime);
    m_animation.startAnimation();
}

void FullScreenSlideAnimationController::updateAnimation(float progress)
{
    for (const FullScreenThumbnailRecordPtr &record : m_animatedObjectList) {
        const float x
            = progress < 1 ? record->startPos + progress * (record->targetPos - record->startPos) : record->targetPos;
        record->gridRect.moveLeft(x);
    }
    if (m_imageMatrix)
        m_imageMatrix->display();
}
