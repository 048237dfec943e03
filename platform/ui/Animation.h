#pragma once

#include <QObject>

namespace platform {

class Animation;

// The optional messages an animation sends its delegate.
class AnimationDelegate
{
public:
    virtual ~AnimationDelegate() = default;
    virtual bool animationShouldStart(Animation *) { return true; }
    virtual void animationDidEnd(Animation *) { }
    virtual void animationDidStop(Animation *) { }
};

// A timed animation in blocking mode: startAnimation() returns when the run has ended. Each frame
// hands the linear progress to setCurrentProgress() and then draws the windows whose views were
// marked, as the event loop's display pass would; the event loop itself never runs meanwhile, so
// user input and queued work wait until the run is over. The last frame always has progress 1.0.
class Animation : public QObject
{
    Q_OBJECT

public:
    enum Curve { EaseInOut, EaseIn, EaseOut, Linear };

    explicit Animation(double duration = 1.0, Curve curve = EaseInOut);
    ~Animation() override;

    double duration() const { return m_duration; }
    void setDuration(double seconds) { m_duration = seconds < 0 ? 0 : seconds; }
    Curve animationCurve() const { return m_curve; }
    void setAnimationCurve(Curve curve) { m_curve = curve; }
    // Frames per second; 0 draws as often as possible.
    float frameRate() const { return m_frameRate; }
    void setFrameRate(float rate) { m_frameRate = rate < 0 ? 0 : rate; }
    AnimationDelegate *delegate() const { return m_delegate; }
    void setDelegate(AnimationDelegate *delegate) { m_delegate = delegate; }

    void startAnimation();
    // Ends a running animation after the current frame (from a progress handler).
    void stopAnimation();
    bool isAnimating() const { return m_animating; }

    float currentProgress() const { return m_progress; }
    virtual void setCurrentProgress(float progress);
    // The progress shaped by the curve.
    virtual float currentValue() const;

private:
    double m_duration;
    Curve m_curve;
    float m_frameRate = 0;
    float m_progress = 0;
    bool m_animating = false;
    bool m_stopRequested = false;
    AnimationDelegate *m_delegate = nullptr;
};

} // namespace platform
