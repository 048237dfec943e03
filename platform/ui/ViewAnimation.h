#pragma once

#include "Animation.h"
#include "Clock.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <optional>

namespace platform {

class View;
class Window;

// An animation that runs on the event loop instead of blocking it: frames come from the platform clock's
// timers, so input and queued work go on meanwhile, and a test drives it with a ManualClock. Each target is
// a view or a window that moves from a start frame to an end frame and may fade in or out (a window by its
// alpha; a view is shown at the start of a fade-in and hidden at the end of a fade-out). Progress handlers
// see each frame's linear progress and curved value; the completion handler hears whether the run reached
// its end (true) or was stopped (false). Stopping leaves the targets where they are.
class ViewAnimation : public QObject
{
    Q_OBJECT

public:
    enum Effect { NoEffect, FadeIn, FadeOut };
    struct Target
    {
        QPointer<View> view;
        QPointer<Window> window;
        std::optional<QRectF> startFrame; // the target's frame when the run starts, when not given
        std::optional<QRectF> endFrame; // no move, when not given
        Effect effect = NoEffect;
    };

    explicit ViewAnimation(double duration = 0.5, Animation::Curve curve = Animation::EaseInOut);
    ~ViewAnimation() override;

    double duration() const { return m_duration; }
    void setDuration(double seconds) { m_duration = seconds < 0 ? 0 : seconds; }
    Animation::Curve curve() const { return m_curve; }
    void setCurve(Animation::Curve curve) { m_curve = curve; }
    // Frames per second (60 unless set).
    double frameRate() const { return m_frameRate; }
    void setFrameRate(double rate) { m_frameRate = rate > 0 ? rate : 60; }

    void addTarget(const Target &target) { m_targets.append(target); }
    QList<Target> targets() const { return m_targets; }

    void setProgressHandler(std::function<void(double progress, double value)> handler);
    void setCompletionHandler(std::function<void(bool finished)> handler);

    // Applies the first frame at once and schedules the rest; does nothing while running.
    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return m_timer != 0; }
    double currentProgress() const { return m_progress; }
    // The progress shaped by the curve.
    double currentValue() const;

private:
    void tick();
    void apply(double value);
    void finish(bool finished);

    double m_duration;
    Animation::Curve m_curve;
    double m_frameRate = 60;
    QList<Target> m_targets;
    std::function<void(double, double)> m_onProgress;
    std::function<void(bool)> m_onCompletion;
    double m_startTime = 0;
    double m_progress = 0;
    Clock::TimerId m_timer = 0;
    // The curve of the blocking animation, so both kinds move alike.
    mutable Animation m_shape;
};

} // namespace platform
