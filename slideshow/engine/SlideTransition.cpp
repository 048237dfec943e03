/*
 * Moves two sprites along one axis while cross-fading them. setImage1() fixes the axis and the end
 * points for the pair, and updateTransition() derives positions and alphas from t.
 */
#include "SlideTransition.h"

#include "EngineRandom.h"

#include <EasingCurve.h>

#include <algorithm>

void SlideTransition::setAxis(int axis)
{
    m_slideAxis = axis;
    // Otherwise the next setImage1() could replace the chosen axis.
    m_useRandomAxis = false;
}

void SlideTransition::setImage1(const Sprite &image1, const Sprite &image2)
{
    Transition::setImage1(image1, image2);
    if (m_useRandomAxis) {
        const int r = EngineRandom::next() % 100;
        // Remainders 0 to 32 give x, 33 to 65 y and 66 to 99 z.
        m_slideAxis = r <= 32 ? 0 : (r <= 65 ? 1 : 2);
    }
    const int s = EngineRandom::next() % 100;
    m_startImage1 = 0;
    m_endImage1 = s <= 49 ? 20.0f : -20.0f;
    m_startImage2 = s <= 49 ? -20.0f : 20.0f;
    m_endImage2 = 0;
    // Placed at once, so that a frame drawn before the first update already shows the starting
    // positions.
    place(m_image1, m_startImage1);
    place(m_image2, m_startImage2);
}

void SlideTransition::place(const Sprite &sprite, float along) const
{
    if (!sprite)
        return;
    // The other two coordinates become 0, which also clears any offset left from another axis.
    sprite->setPositionWithXYZ(m_slideAxis == 0 ? along : 0, m_slideAxis == 1 ? along : 0,
                               m_slideAxis == 2 ? along : 0);
}

void SlideTransition::updateTransition(float t)
{
    const float p = std::clamp(t, 0.0f, 1.0f);
    place(m_image1, platform::arctanCurveFromStart(m_startImage1, m_endImage1, p));
    place(m_image2, platform::arctanCurveFromStart(m_startImage2, m_endImage2, p));
    if (m_image1)
        m_image1->setAlpha(1.0f - t);
    if (m_image2)
        m_image2->setAlpha(t);
}

void SlideTransition::render()
{
    if (m_image1)
        m_image1->render();
    if (m_image2)
        m_image2->render();
}
