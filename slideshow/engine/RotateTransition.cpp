/*
 * Turns two sprites about a shared axis. setImage1() settles axis and direction for the pair,
 * updateTransition() converts t into one angle per sprite, and render() draws both with culling
 * on.
 */
#include "RotateTransition.h"

#include "EngineRandom.h"

#include <EasingCurve.h>

#include <GL/gl.h>

#include <algorithm>

namespace {

struct Turn
{
    float from1, to1, from2, to2;
};

// Indexed by direction: rows 0 and 2 serve the x axis, 1 and 3 the y axis. In each row the two
// photos start, and end, 180 degrees apart.
const Turn kTurns[4] = {
    {0, 180, 180, 360},
    {180, 360, 0, 180},
    {360, 180, 180, 0},
    {180, 0, 360, 180},
};

float easedWithin(float from, float to, float t)
{
    const float angle = platform::arctanCurveFromStart(from, to, t);
    // Half of the turns run downwards, such as 180 to 0, and std::clamp needs its lower bound
    // first.
    return std::clamp(angle, std::min(from, to), std::max(from, to));
}

} // namespace

void RotateTransition::setAxis(int axis)
{
    m_rotateAxis = axis;
    m_useRandomAxis = false;
}

void RotateTransition::setImage1(const Sprite &image1, const Sprite &image2)
{
    Transition::setImage1(image1, image2);
    // The axis must be settled first, because the direction is chosen from that axis's two rows.
    if (m_useRandomAxis)
        m_rotateAxis = EngineRandom::next() % 100 >= 50 ? 1 : 0;
    const int s = EngineRandom::next() % 100;
    if (m_rotateAxis == 0)
        m_rotateDirection = s >= 50 ? 2 : 0;
    else
        m_rotateDirection = s >= 50 ? 3 : 1;
}

void RotateTransition::updateTransition(float t)
{
    const Turn &turn = kTurns[std::clamp(m_rotateDirection, 0, 3)];
    const float angle1 = easedWithin(turn.from1, turn.to1, t);
    const float angle2 = easedWithin(turn.from2, turn.to2, t);
    auto turnSprite = [this](const Sprite &sprite, float angle) {
        if (!sprite)
            return;
        float x = 0, y = 0, z = 0;
        sprite->rotationWithXYZ(&x, &y, &z);
        if (m_rotateAxis == 0)
            sprite->setRotationWithXYZ(angle, 180, z);
        else
            sprite->setRotationWithXYZ(0, angle, z);
    };
    turnSprite(m_image1, angle1);
    turnSprite(m_image2, angle2);
}

void RotateTransition::render()
{
    glEnable(GL_CULL_FACE);
    if (m_image2)
        m_image2->render();
    if (m_image1)
        m_image1->render();
    glDisable(GL_CULL_FACE);
}
