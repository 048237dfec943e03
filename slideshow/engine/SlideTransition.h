#pragma once

#include "Transition.h"

// The old photo slides 20 units out along an axis (0 x, 1 y, 2 z) while fading out; the new one slides
// in from the opposite side while fading in. The side, and the axis when random, are drawn per pair.
class SlideTransition : public Transition
{
public:
    void setImage1(const Sprite &image1, const Sprite &image2) override;
    void updateTransition(float t) override;
    void render() override;

    void setAxis(int axis);
    int axis() const { return m_slideAxis; }
    void setRandomAxis(bool on) { m_useRandomAxis = on; }
    bool randomAxis() const { return m_useRandomAxis; }

private:
    void place(const Sprite &sprite, float along) const;

    int m_slideAxis = 0;
    bool m_useRandomAxis = false;
    float m_startImage1 = 0, m_endImage1 = 0, m_startImage2 = 0, m_endImage2 = 0;
};
