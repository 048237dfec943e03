#pragma once

#include "Transition.h"

// The two photos stand back to back like the faces of a card and turn half a turn about the x (axis 0)
// or y (axis 1) axis; back-face culling hides the face turned away. The direction (and the axis when
// random) is drawn per pair.
class RotateTransition : public Transition
{
public:
    void setImage1(const Sprite &image1, const Sprite &image2) override;
    void updateTransition(float t) override;
    void render() override;

    void setAxis(int axis);
    int axis() const { return m_rotateAxis; }
    int direction() const { return m_rotateDirection; }
    void setRandomAxis(bool on) { m_useRandomAxis = on; }
    bool randomAxis() const { return m_useRandomAxis; }

private:
    int m_rotateAxis = 0;
    int m_rotateDirection = 0;
    bool m_useRandomAxis = false;
};
