#include "Animation.h"

#include "AnimationPacing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

namespace {

// With no frame rate the animation still pauses a little so the rest of the system keeps breathing.
constexpr double kShortestFrame = 0.005;

} // namespace

Animation::Animation(double duration, Curve curve)
    : m_duration(duration < 0 ? 0 : duration)
    , m_curve(curve)
{ }

Animation::~Animation() = default;

void Animation::startAnimation()
{
    if (m_animating)
        return;
    if (m_delegate && !m_delegate->animationShouldStart(this))
        return;
    m_animating = true;
    m_stopRequested = false;
    const double frame = m_frameRate > 0 ? 1.0 / m_frameRate : kShortestFrame;
    const double start = AnimationPacing::now();
    double progress = 0;
    while (!m_stopRequested) {
        const double elapsed = AnimationPacing::now() - start;
        progress = m_duration > 0 ? std::min(1.0, elapsed / m_duration) : 1.0;
        const double frameStart = AnimationPacing::now();
        setCurrentProgress(float(progress));
        AnimationPacing::displayAllWindows();
        if (progress >= 1.0)
            break;
        AnimationPacing::sleep(frame - (AnimationPacing::now() - frameStart));
    }
    m_animating = false;
    if (!m_delegate)
        return;
    if (progress >= 1.0)
        m_delegate->animationDidEnd(this);
    else
        m_delegate->animationDidStop(this);
}

void Animation::stopAnimation()
{
    m_stopRequested = true;
}

void Animation::setCurrentProgress(float progress)
{
    m_progress = std::clamp(progress, 0.0f, 1.0f);
}

float Animation::currentValue() const
{
    const double p = m_progress;
    switch (m_curve) {
    case Linear:
        return float(p);
    case EaseIn:
        return float(1.0 - std::cos(p * std::numbers::pi / 2));
    case EaseOut:
        return float(std::sin(p * std::numbers::pi / 2));
    case EaseInOut:
        break;
    }
    return float((1.0 - std::cos(p * std::numbers::pi)) / 2);
}

} // namespace platform
