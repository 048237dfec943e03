#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QVariant>

#include <functional>
#include <optional>

namespace platform {
class View;
class Window;
} // namespace platform

// The fade effects and timing curves of an animation entry.
enum KXAnimationEffect { KXAnimation_EffectNone, KXAnimation_EffectFadeIn, KXAnimation_EffectFadeOut };
enum KXAnimationCurve {
    KXAnimation_CurveLinear,
    KXAnimation_CurveEaseIn,
    KXAnimation_CurveEaseOut,
    KXAnimation_CurveEaseInEaseOut,
};

// One animated object of a KXAnimation: what moves (the target), from where to where, how it fades
// and how its progress is shaped. Absent values take the defaults given here.
struct KXAnimationDictionary
{
    // Held weakly: a target that goes away during the run is skipped from then on.
    QPointer<QObject> target;
    // A start frame makes the entry a frame animation; the end frame must then be given as well.
    std::optional<QRectF> startFrame;
    std::optional<QRectF> endFrame;
    KXAnimationEffect effect = KXAnimation_EffectNone;
    KXAnimationCurve curve = KXAnimation_CurveLinear;
    double curveEasement = 7.5;
    bool curveBounceAtEnd = false;
    double curveBounceDuration = 0.6;
    double curveBounceEasement = 2.0;
    double curveBounceExtent = 0.2;
    // The view itself moves instead of a snapshot of it.
    bool dontCacheTarget = false;
    // A scroll view animates as a plain view (snapshot) instead of resizing itself.
    bool animateAsPlainView = false;
    // Sent to a scroll view's document view after each change of the scroll view's frame.
    std::function<void(platform::View *documentView)> documentViewUpdateFrame;
    std::optional<QColor> documentViewBackgroundColor;
    QVariant userInfo;
};

// The four messages by which an object takes part in an animation. Views take part without this
// (through the view hooks); other objects, and views that animate themselves differently, implement it.
// The default bodies do nothing.
class KXAnimationTarget
{
public:
    virtual ~KXAnimationTarget() = default;
    virtual void kxAnimationWillStart(const KXAnimationDictionary &) { }
    virtual void kxSetProgress(double, const KXAnimationDictionary &) { }
    virtual void kxAnimationDidEnd(const KXAnimationDictionary &) { }
    virtual void kxCleanupAfterAnimation(const KXAnimationDictionary &) { }
};

// Runs a set of animation entries together for a fixed time, on the calling (main) thread, and
// returns when done. Between frames it draws the targets' windows itself and pauses; the event loop
// does not run meanwhile.
class KXAnimation
{
public:
    static constexpr unsigned kDefaultRefreshRate = 10000;

    explicit KXAnimation(double duration, const QList<KXAnimationDictionary> &animations = {},
                         unsigned refreshRate = kDefaultRefreshRate);
    KXAnimation(double duration, const KXAnimationDictionary &animation, unsigned refreshRate = kDefaultRefreshRate);

    void addAnimation(const KXAnimationDictionary &animation);
    void addAnimations(const QList<KXAnimationDictionary> &animations);
    QList<KXAnimationDictionary> &animations() { return m_animations; }

    double duration() const { return m_duration; }
    unsigned refreshRate() const { return m_refreshRate; }
    bool animating() const { return m_animating; }

    void animate();

    // The shaping functions, also used by the view hooks.
    static double adjustProgress(double progress, const KXAnimationDictionary &animation);
    static QRectF frameForAnimation(const KXAnimationDictionary &animation, double progress);
    static QRectF frameForAnimationWithStartFrame(const QRectF &start, const QRectF &end, double progress);
    static double curveFunctionWithEasement(double easement, double progress);
    static double curveFunctionCoefficientWithEasement(double easement);
    static double bounceFunctionWithEasement(double easement, double progress);
    static QList<platform::Window *> windowsForTargetsOfAnimations(const QList<KXAnimationDictionary> &animations);

private:
    void displayWindows(const QList<QPointer<platform::Window>> &windows) const;

    QList<KXAnimationDictionary> m_animations;
    double m_duration;
    unsigned m_refreshRate;
    bool m_animating = false;
};
