#pragma once

// An object driven by an Animator: it draws whatever each progress step means.
class AnimationController
{
public:
    virtual ~AnimationController() = default;
    virtual void updateAnimation(float progress) = 0;
};
