#pragma once

#include "Animation.h"

class AnimationController;

// A blocking timed animation that does nothing itself but hands every progress step, linear (the
// curve is not applied), to its animation controller.
class Animator : public platform::Animation
{
    Q_OBJECT

public:
    Animator(double duration, Curve curve);

    AnimationController *animationController() const { return m_controller; }
    void setAnimationController(AnimationController *controller) { m_controller = controller; }

    void setCurrentProgress(float progress) override;

private:
    AnimationController *m_controller = nullptr;
};
