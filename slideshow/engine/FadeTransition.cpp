/*
 * Crossfades with alphas that add up to 1: t 0.25 gives 0.75 and 0.25.
 */
#include "FadeTransition.h"

void FadeTransition::updateTransition(float t)
{
    if (m_image1)
        m_image1->setAlpha(1.0f - t);
    if (m_image2)
        m_image2->setAlpha(t);
}

void FadeTransition::render()
{
    if (m_image1)
        m_image1->render();
    if (m_image2)
        m_image2->render();
}
