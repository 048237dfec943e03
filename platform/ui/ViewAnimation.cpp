#include "ViewAnimation.h"

#include "View.h"
#include "Window.h"

namespace platform {

namespace {

QRectF interpolate(const QRectF &from, const QRectF &to, double t)
{
    auto mix = [t](qreal a, qreal b) { return a + (b - a) * t; };
    return QRectF(mix(from.x(), to.x()), mix(from.y(), to.y()), mix(from.width(), to.width()),
                  mix(from.height(), to.height()));
}

QRectF currentFrame(const ViewAnimation::Target &target)
{
    if (target.view)
        return target.view->frame();
    return target.window ? target.window->frame() : QRectF();
}

} // namespace

ViewAnimation::ViewAnimation(double duration, Animation::Curve curve)
    : m_duration(duration < 0 ? 0 : duration)
    , m_curve(curve)
{ }

ViewAnimation::~ViewAnimation()
{
    if (m_timer)
        Clock::current().cancel(m_timer);
}

void ViewAnimation::setProgressHandler(std::function<void(double, double)> handler)
{
    m_onProgress = std::move(handler);
}

void ViewAnimation::setCompletionHandler(std::function<void(bool)> handler)
{
    m_onCompletion = std::move(handler);
}

double ViewAnimation::currentValue() const
{
    m_shape.setAnimationCurve(m_curve);
    m_shape.setCurrentProgress(float(m_progress));
    return m_shape.currentValue();
}

void ViewAnimation::startAnimation()
{
    if (isAnimating())
        return;
    for (Target &target : m_targets) {
        if (!target.startFrame)
            target.startFrame = currentFrame(target);
        if (target.effect == FadeIn && target.view)
            target.view->setHidden(false);
        if (target.effect == FadeIn && target.window && !target.window->isVisible())
            target.window->orderFront();
    }
    m_startTime = Clock::current().monotonicSeconds();
    m_progress = 0;
    // A placeholder id while the first frame runs, so a handler that stops the run is heard.
    m_timer = Clock::TimerId(-1);
    tick();
}

void ViewAnimation::stopAnimation()
{
    if (!isAnimating())
        return;
    finish(false);
}

void ViewAnimation::tick()
{
    const double elapsed = Clock::current().monotonicSeconds() - m_startTime;
    m_progress = m_duration > 0 ? std::min(1.0, elapsed / m_duration) : 1.0;
    const double value = currentValue();
    apply(value);
    if (m_onProgress)
        m_onProgress(m_progress, value);
    if (!isAnimating())
        return; // stopped by the handler
    if (m_progress >= 1.0) {
        finish(true);
        return;
    }
    QPointer<ViewAnimation> self(this);
    m_timer = Clock::current().schedule(1.0 / m_frameRate, [self] {
        if (self)
            self->tick();
    });
}

void ViewAnimation::apply(double value)
{
    for (const Target &target : std::as_const(m_targets)) {
        if (target.endFrame) {
            const QRectF frame = interpolate(*target.startFrame, *target.endFrame, value);
            if (target.view)
                target.view->setFrame(frame);
            else if (target.window)
                target.window->setFrame(frame);
        }
        if (target.window && target.effect != NoEffect)
            target.window->setAlphaValue(target.effect == FadeIn ? value : 1.0 - value);
    }
}

void ViewAnimation::finish(bool finished)
{
    if (m_timer != Clock::TimerId(-1))
        Clock::current().cancel(m_timer);
    m_timer = 0;
    if (finished) {
        for (const Target &target : std::as_const(m_targets)) {
            if (target.effect != FadeOut)
                continue;
            if (target.view)
                target.view->setHidden(true);
            if (target.window)
                target.window->orderOut();
        }
    }
    if (m_onCompletion)
        m_onCompletion(finished);
}

} // namespace platform
