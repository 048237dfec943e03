/*
 * Runs the base class's progress step first and then hands the same value to the controller, if
 * one is set.
 */
#include "Animator.h"

#include "AnimationController.h"

Animator::Animator(double duration, Curve curve)
    : Animation(duration, curve)
{ }

void Animator::setCurrentProgress(float progress)
{
    Animation::setCurrentProgress(progress);
    if (m_controller)
        m_controller->updateAnimation(progress);
}
