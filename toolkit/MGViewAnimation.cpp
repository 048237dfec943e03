/*
 * Moves, resizes and fades a set of views and windows together, one progress step at a time.
 * setViewAnimations fills in each entry's missing values; setCurrentProgress then computes a frame
 * from the entry's path type and applies it with the shared fade value. With a layer, the views
 * are drawn in a transparent window laid over the main window; without one, their superviews are
 * redrawn. The two progress marks shape both the fade and, for linear and Bezier paths, the time
 * in which the movement happens.
 */
#include "MGViewAnimation.h"

#include "Application.h"
#include "MGImageView.h"
#include "View.h"
#include "Window.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <typeinfo>

const QString KXAnimationLinearType = QStringLiteral("KXAnimationLinearType");
const QString KXAnimationArcType = QStringLiteral("KXAnimationArcType");
const QString KXAnimationBezierType = QStringLiteral("KXAnimationBezierType");
const QString KXAnimationBezierReverseType = QStringLiteral("KXAnimationBezierReverseType");

namespace {

QRectF currentFrame(QObject *target)
{
    if (auto *view = qobject_cast<platform::View *>(target))
        return view->frame();
    if (auto *window = qobject_cast<platform::Window *>(target))
        return window->frame();
    return QRectF();
}

float lerp(float s, float e, float t)
{
    return s + t * (e - s);
}

// The control point divisors: the coordinate's whole part modulo 3, plus 1. Negative coordinates
// would give 0 or negative divisors; they are kept at 1 or more.
float divisor(qreal coordinate)
{
    // Examples: 250.7 gives 250 % 3 + 1 = 2. For -100 the remainder is -1 and the sum 0, which is
    // raised to 1; for -200 the sum is -1, whose absolute value is 1.
    const long whole = long(std::trunc(float(coordinate)));
    return float(std::max(1L, std::labs(whole % 3 + 1)));
}

} // namespace

MGViewAnimation::MGViewAnimation(const QList<MGViewAnimationDictionary> &viewAnimations, bool useAnimationLayer)
    : Animation(1.0, EaseInOut)
    , m_useLayer(useAnimationLayer)
{
    setFrameRate(0);
    setViewAnimations(viewAnimations);
    if (!m_useLayer)
        return;
    // The size is provisional: placeLayerOverMainWindow gives the layer the main window's frame,
    // and this one remains only if there is no main window.
    m_animationLayer
        = std::make_unique<platform::Window>(QRectF(0, 0, 800, 600), platform::Window::BorderlessWindowMask);
    m_animationLayer->setBackgroundColor(Qt::transparent);
    m_animationLayer->setOpaque(false);
    m_animationLayer->setHasShadow(false);
    m_animationLayer->setWindowKind(platform::Window::DecorationWindowKind);
    // Views become subviews of the layer, so their frames count in its coordinates; target windows
    // stay on their own.
    for (QObject *target : std::as_const(m_views)) {
        if (auto *view = qobject_cast<platform::View *>(target))
            m_animationLayer->contentView()->addSubview(view);
    }
}

MGViewAnimation::~MGViewAnimation() = default;

// Adds to the entries already present, in spite of its name, which is what addViewAnimations
// builds on. Entries whose target is null or neither a view nor a window are dropped.
void MGViewAnimation::setViewAnimations(const QList<MGViewAnimationDictionary> &viewAnimations)
{
    QList<MGViewAnimationDictionary> kept;
    for (MGViewAnimationDictionary d : viewAnimations) {
        QObject *target = d.target;
        if (!qobject_cast<platform::View *>(target) && !qobject_cast<platform::Window *>(target))
            continue;
        m_views.append(target);
        // A missing start or end is fixed to the target's frame at this moment, so an entry with
        // neither stays where it is.
        d.startFrame = d.startFrame.value_or(currentFrame(target));
        d.endFrame = d.endFrame.value_or(currentFrame(target));
        if (d.animationType.isEmpty())
            d.animationType = KXAnimationLinearType;
        kept.append(d);
    }
    m_viewAnimations.append(kept);
}

void MGViewAnimation::addViewAnimations(const QList<MGViewAnimationDictionary> &viewAnimations)
{
    // Marks where the new entries begin, so that only their views are moved into the layer.
    const qsizetype before = m_viewAnimations.size();
    setViewAnimations(viewAnimations);
    if (!m_animationLayer)
        return;
    for (qsizetype i = before; i < m_viewAnimations.size(); ++i) {
        if (auto *view = qobject_cast<platform::View *>(m_viewAnimations[i].target.data()))
            m_animationLayer->contentView()->addSubview(view);
    }
}

void MGViewAnimation::placeLayerOverMainWindow(bool redraw)
{
    if (platform::Window *main = platform::Application::shared().mainWindow())
        m_animationLayer->setFrame(main->frame(), redraw);
    // Reverses the click-through state that startAnimation leaves behind after a run.
    m_animationLayer->setIgnoresMouseEvents(false);
    m_animationLayer->makeKeyAndOrderFront();
}

void MGViewAnimation::showLayer()
{
    // Where nothing blends the clear layer with what lies below, it would show black: it shows the main window as
    // that draws itself now (without a menu just closed over it, which the held event loop could not wipe off).
    platform::Window *main = platform::Application::shared().mainWindow();
    if (main && !platform::Window::windowSystemBlends())
        m_animationLayer->setBackdrop(main->grab().toImage());
    placeLayerOverMainWindow(true);
    // The run holds the event loop, and a frame drawn before the window system shows the layer is lost: the run waits
    // until it does (the user's input waits meanwhile), for a second at most.
    QElapsedTimer waited;
    waited.start();
    const QWindow *handle = m_animationLayer->windowHandle();
    // Each round handles events for at most 10 ms; without a native window handle there is nothing
    // to wait for and the loop is skipped.
    while (handle && !handle->isExposed() && waited.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    m_animationLayer->display();
}

void MGViewAnimation::startAnimation()
{
    if (m_animationLayer)
        showLayer();
    Animation::startAnimation();
    // The layer stays in front with its last picture, but once the run is over it must not swallow
    // the clicks meant for the main window beneath it.
    if (m_animationLayer)
        m_animationLayer->setIgnoresMouseEvents(true);
}

void MGViewAnimation::display()
{
    if (!m_animationLayer)
        return;
    placeLayerOverMainWindow(false);
    m_animationLayer->display();
}

// Performs one step, in a fixed order: mark the old areas, move the targets, then redraw. Marking
// after the move would miss the places the views have just left.
void MGViewAnimation::setCurrentProgress(float progress)
{
    Animation::setCurrentProgress(progress);
    const float p = currentProgress();
    platform::View *layerContent = m_animationLayer ? m_animationLayer->contentView() : nullptr;
    // Erase the items where they were: their old frames, grown by 2 points, are drawn afresh below.
    if (layerContent) {
        for (QObject *target : std::as_const(m_views))
            layerContent->setNeedsDisplayInRect(currentFrame(target).adjusted(-2, -2, 2, 2));
    }
    QList<platform::View *> superviews;
    for (qsizetype i = 0; i < m_viewAnimations.size(); ++i) {
        QObject *target = m_viewAnimations[i].target;
        if (!target)
            continue;
        const QRectF frame = frameFor(m_viewAnimations[i], p);
        if (auto *window = qobject_cast<platform::Window *>(target)) {
            // Windows need no layer or superview: frame and opacity are set on them directly.
            window->setFrame(frame, true);
            window->setAlphaValue(currentValue());
            continue;
        }
        auto *view = qobject_cast<platform::View *>(target);
        view->setFrame(frame);
        // A view that was hidden before the run becomes visible with the first step.
        view->setHidden(false);
        // Matches the exact class, so an object of a derived class keeps its own alpha.
        if (typeid(*view) == typeid(MGImageView))
            static_cast<MGImageView *>(view)->setAlphaValue(currentValue());
        // Siblings share a superview, so each one is collected once and redrawn after all the
        // views have moved.
        if (!layerContent && view->superview() && !superviews.contains(view->superview()))
            superviews.append(view->superview());
    }
    for (platform::View *super : std::as_const(superviews))
        super->display();
    if (!m_animationLayer)
        return;
    // Clears the marked areas first; the items drawn below would otherwise be wiped by it.
    m_animationLayer->displayIfNeeded();
    for (QObject *target : std::as_const(m_views)) {
        // Tested before the general view, because only MGImageView's own display() draws with its
        // alpha.
        if (auto *image = qobject_cast<MGImageView *>(target))
            image->display();
        else if (auto *view = qobject_cast<platform::View *>(target))
            view->display();
    }
    platform::Window::sendToWindowSystem();
}

// Opacity rises from 0 to 1 up to the first mark, stays at 1, and falls back to 0 after the
// second. With marks 0.2 and 0.8, progress 0.1 and 0.9 both give 0.5. Marks of 0 and 1 skip the
// two divisions for progress within 0 to 1, so nothing fades.
float MGViewAnimation::currentValue() const
{
    const float p = currentProgress();
    const float in = m_fadeInUntilProgressMark;
    const float out = m_fadeOutAtProgressMark;
    if (p < in)
        return p / in;
    if (p <= out)
        return 1.0f;
    return 1.0f - (p - out) / (1.0f - out);
}

// The first match wins: a target listed twice takes its start and end frames from the first entry,
// even when the second is being applied.
const MGViewAnimationDictionary *MGViewAnimation::entryFor(const QObject *target) const
{
    for (const MGViewAnimationDictionary &d : m_viewAnimations) {
        if (d.target == target)
            return &d;
    }
    return nullptr;
}

QRectF MGViewAnimation::originalFrameForView(const QObject *target) const
{
    const MGViewAnimationDictionary *d = entryFor(target);
    return d ? d->startFrame.value_or(QRectF()) : QRectF();
}

QRectF MGViewAnimation::destinationFrameForView(const QObject *target) const
{
    const MGViewAnimationDictionary *d = entryFor(target);
    return d ? d->endFrame.value_or(QRectF()) : QRectF();
}

// An unknown type falls through to the linear path.
QRectF MGViewAnimation::frameFor(const MGViewAnimationDictionary &d, float progress) const
{
    if (d.animationType == KXAnimationArcType)
        return frameForArcView(d.target, progress);
    if (d.animationType == KXAnimationBezierType)
        return frameForBezierView(d.target, progress);
    if (d.animationType == KXAnimationBezierReverseType)
        return frameForBezierViewReversed(d.target, progress);
    return frameForLinearView(d.target, progress);
}

// The target rests at its start until the first mark and at its end after the second; with marks
// 0.25 and 0.75, progress 0.5 is half way.
QRectF MGViewAnimation::frameForLinearView(const QObject *target, float p) const
{
    const QRectF s = originalFrameForView(target);
    const QRectF e = destinationFrameForView(target);
    if (p < m_fadeInUntilProgressMark)
        return s;
    if (p > m_fadeOutAtProgressMark)
        return e;
    const float t = (p - m_fadeInUntilProgressMark) / (m_fadeOutAtProgressMark - m_fadeInUntilProgressMark);
    return QRectF(lerp(s.x(), e.x(), t), lerp(s.y(), e.y(), t), lerp(s.width(), e.width(), t),
                  lerp(s.height(), e.height(), t));
}

// Ignores the marks and moves during the whole run. The rise is added to y and peaks at 200 half
// way: from y = 100 to y = 100, t = 0.5 gives about 300. The rounded factor leaves about 0.01 at t
// = 0.
QRectF MGViewAnimation::frameForArcView(const QObject *target, float t) const
{
    const QRectF s = originalFrameForView(target);
    const QRectF e = destinationFrameForView(target);
    // The degree factor is the rounded one the arc was designed with, not pi / 180.
    const float rise = 200.0f * float(std::sin((180.0f - 180.0f * t) * 0.017453f));
    return QRectF(lerp(s.x(), e.x(), t), lerp(s.y(), e.y(), t) + rise, lerp(s.width(), e.width(), t),
                  lerp(s.height(), e.height(), t));
}

QRectF MGViewAnimation::frameForBezierView(const QObject *target, float progress) const
{
    return frameForBezier(target, progress, false);
}

QRectF MGViewAnimation::frameForBezierViewReversed(const QObject *target, float progress) const
{
    return frameForBezier(target, progress, true);
}

QRectF MGViewAnimation::frameForBezier(const QObject *target, float p, bool reversed) const
{
    const QRectF s = originalFrameForView(target);
    const QRectF e = destinationFrameForView(target);
    if (p < m_fadeInUntilProgressMark)
        return s;
    if (p > m_fadeOutAtProgressMark)
        return e;
    const float t = (p - m_fadeInUntilProgressMark) / (m_fadeOutAtProgressMark - m_fadeInUntilProgressMark);
    const float sx = float(s.x()), sy = float(s.y()), ex = float(e.x()), ey = float(e.y());
    const float l = std::hypot(ex - sx, ey - sy);
    // The divisors scale the distance l into offsets, so the curve's shape depends on the
    // coordinates themselves. From (0, 0) to (300, 400), l is 500 and the divisors are 1, 1, 1 and
    // 2.
    const float a = divisor(s.x()), b = divisor(s.y()), c = divisor(e.x()), d = divisor(e.y());
    float p1x, p1y, p2x, p2y;
    // Both control points are offset from the start, not the end. In the example above, the
    // forward case a >= b gives (500, 500) and (500, -250), and the reversed one (-500, -500) and
    // (-500, -250).
    if (reversed) {
        p1x = sx - l / a, p1y = sy - l / b, p2x = sx - l / c, p2y = sy - l / d;
    } else if (a >= b) {
        p1x = sx + l / a, p1y = sy + l / b, p2x = sx + l / c, p2y = sy - l / d;
    } else {
        p1x = sx + l / a, p1y = sy - l / b, p2x = sx + l / c, p2y = sy + l / d;
    }
    // The cubic Bezier curve as a polynomial in t: t = 0 leaves p0, and at t = 1 the terms add up
    // to p3. Only the origin follows it; the size changes linearly.
    auto cubic = [t](float p0, float p1, float p2, float p3) {
        const float q1 = 3.0f * (p1 - p0);
        const float q2 = 3.0f * (p2 - p1) - q1;
        const float q3 = p3 - p0 - q1 - q2;
        return q3 * t * t * t + q2 * t * t + q1 * t + p0;
    };
    return QRectF(cubic(sx, p1x, p2x, ex), cubic(sy, p1y, p2y, ey), lerp(s.width(), e.width(), t),
                  lerp(s.height(), e.height(), t));
}
