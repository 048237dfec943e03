#include "KXAnimation.h"

#include "AnimationPacing.h"
#include "NSScrollViewAnimatedResize.h"
#include "NSViewAnimated.h"
#include "ScrollView.h"
#include "View.h"
#include "Window.h"

#include <cmath>

namespace {

enum class Message { WillStart, SetProgress, DidEnd, Cleanup };

// Sends one protocol message to an entry's target: an object that implements the protocol itself
// gets it directly, scroll views and other views through their animation hooks.
void send(Message message, const KXAnimationDictionary &d, double progress = 0)
{
    QObject *object = d.target;
    if (!object)
        return;
    if (auto *target = dynamic_cast<KXAnimationTarget *>(object)) {
        switch (message) {
        case Message::WillStart:
            return target->kxAnimationWillStart(d);
        case Message::SetProgress:
            return target->kxSetProgress(progress, d);
        case Message::DidEnd:
            return target->kxAnimationDidEnd(d);
        case Message::Cleanup:
            return target->kxCleanupAfterAnimation(d);
        }
        return;
    }
    if (auto *scrollView = qobject_cast<platform::ScrollView *>(object)) {
        switch (message) {
        case Message::WillStart:
            return kxAnimationWillStart(scrollView, d);
        case Message::SetProgress:
            return kxSetProgress(scrollView, progress, d);
        case Message::DidEnd:
            return kxAnimationDidEnd(scrollView, d);
        case Message::Cleanup:
            return kxCleanupAfterAnimation(scrollView, d);
        }
        return;
    }
    if (auto *view = qobject_cast<platform::View *>(object)) {
        switch (message) {
        case Message::WillStart:
            return kxAnimationWillStart(view, d);
        case Message::SetProgress:
            return kxSetProgress(view, progress, d);
        case Message::DidEnd:
            return kxAnimationDidEnd(view, d);
        case Message::Cleanup:
            return kxCleanupAfterAnimation(view, d);
        }
    }
}

} // namespace

KXAnimation::KXAnimation(double duration, const QList<KXAnimationDictionary> &animations, unsigned refreshRate)
    : m_duration(duration < 0 ? 0 : duration)
    , m_refreshRate(refreshRate)
{
    addAnimations(animations);
}

KXAnimation::KXAnimation(double duration, const KXAnimationDictionary &animation, unsigned refreshRate)
    : KXAnimation(duration, QList<KXAnimationDictionary> {animation}, refreshRate)
{ }

void KXAnimation::addAnimation(const KXAnimationDictionary &animation)
{
    m_animations.append(animation);
}

void KXAnimation::addAnimations(const QList<KXAnimationDictionary> &animations)
{
    m_animations.append(animations);
}

void KXAnimation::displayWindows(const QList<QPointer<platform::Window>> &windows) const
{
    for (platform::Window *window : windows) {
        if (window)
            window->displayIfNeeded();
    }
}

void KXAnimation::animate()
{
    if (m_animating)
        return;
    QList<QPointer<platform::Window>> windows;
    for (platform::Window *window : windowsForTargetsOfAnimations(m_animations))
        windows.append(window);
    m_animating = true;
    {
        platform::AnimationPacing::PriorityBoost boost;
        // Indexes, not iterators: a target may add entries to the list while it handles a message.
        for (qsizetype i = 0; i < m_animations.size(); ++i)
            send(Message::WillStart, m_animations[i]);
        displayWindows(windows);
        const double start = platform::AnimationPacing::now();
        for (;;) {
            const double p = (platform::AnimationPacing::now() - start) / m_duration;
            // Also leaves at once for a duration of 0, where p is not a number.
            if (!(p < 1.0))
                break;
            for (qsizetype i = 0; i < m_animations.size(); ++i)
                send(Message::SetProgress, m_animations[i], adjustProgress(p, m_animations[i]));
            displayWindows(windows);
            platform::AnimationPacing::sleep(m_refreshRate / 1e6);
        }
        for (qsizetype i = 0; i < m_animations.size(); ++i)
            send(Message::DidEnd, m_animations[i]);
        displayWindows(windows);
        for (qsizetype i = 0; i < m_animations.size(); ++i)
            send(Message::Cleanup, m_animations[i]);
    }
    m_animating = false;
}

double KXAnimation::adjustProgress(double progress, const KXAnimationDictionary &d)
{
    double p = progress;
    if (d.curveBounceAtEnd) {
        const double duration = d.curveBounceDuration;
        if (p >= 1.0 - duration) {
            const double r = (p - (1.0 - duration)) / duration;
            return (1.0 - d.curveBounceExtent)
                + d.curveBounceExtent * bounceFunctionWithEasement(d.curveBounceEasement, r);
        }
        p = p / (1.0 - duration);
    }
    const double e = d.curveEasement;
    switch (d.curve) {
    case KXAnimation_CurveLinear:
        return p;
    case KXAnimation_CurveEaseIn:
        return 2.0 * curveFunctionWithEasement(e, p / 2.0);
    case KXAnimation_CurveEaseOut:
        return 2.0 * (curveFunctionWithEasement(e, 0.5 + p / 2.0) - 0.5);
    case KXAnimation_CurveEaseInEaseOut:
        return curveFunctionWithEasement(e, p);
    }
    return p;
}

QRectF KXAnimation::frameForAnimation(const KXAnimationDictionary &d, double progress)
{
    const QRectF start = d.startFrame.value_or(QRectF());
    return frameForAnimationWithStartFrame(start, d.endFrame.value_or(start), progress);
}

QRectF KXAnimation::frameForAnimationWithStartFrame(const QRectF &start, const QRectF &end, double progress)
{
    // Single precision throughout, each component rounded half away from zero: whole points at every frame.
    const float t = float(progress);
    auto mix = [t](qreal a, qreal b) {
        const float s = float(a);
        const float e = float(b);
        return qreal(std::round(s + (e - s) * t));
    };
    return QRectF(mix(start.x(), end.x()), mix(start.y(), end.y()), mix(start.width(), end.width()),
                  mix(start.height(), end.height()));
}

double KXAnimation::curveFunctionWithEasement(double easement, double progress)
{
    const double u = (progress - 0.5) * easement;
    return 0.5 + curveFunctionCoefficientWithEasement(easement) * u / (2.0 * std::sqrt(u * u + 1.0));
}

double KXAnimation::curveFunctionCoefficientWithEasement(double easement)
{
    return std::sqrt(easement * easement + 4.0) / easement;
}

double KXAnimation::bounceFunctionWithEasement(double easement, double progress)
{
    return std::pow(std::fabs(2.0 * progress - 1.0), easement);
}

QList<platform::Window *> KXAnimation::windowsForTargetsOfAnimations(const QList<KXAnimationDictionary> &animations)
{
    QList<platform::Window *> windows;
    for (const KXAnimationDictionary &d : animations) {
        auto *view = qobject_cast<platform::View *>(d.target.data());
        platform::Window *window = view ? view->window() : nullptr;
        if (window && !windows.contains(window))
            windows.append(window);
    }
    return windows;
}
