#pragma once

#include "QVTSprite.h"
#include "RenderObject.h"

#include <memory>

// How one photo gives way to the next: holds the outgoing and the incoming sprite, places and fades
// them for a progress from 0 to 1 and draws them. The base transition is a cut: it draws nothing.
class Transition : public RenderObject
{
public:
    using Sprite = std::shared_ptr<QVTSprite>;

    // Keeps the pair only when both are given; the kinds then prepare it (and draw their random choices
    // in any case).
    virtual void setImage1(const Sprite &image1, const Sprite &image2);
    virtual void updateTransition(float) { }
    void render() override { }

    const Sprite &image1() const { return m_image1; }
    const Sprite &image2() const { return m_image2; }

    void positionWithXYZ(float *x, float *y, float *z) const override;
    void setPositionWithXYZ(float, float, float) override { }
    int zCompare(const RenderObject &) const override { return 0; }

    // The object for a transition type code (0 to 8); null above 8.
    static std::shared_ptr<Transition> transitionForType(int type);

protected:
    // The sprites are owned by the display type; the transition holds them only while it is queued.
    Sprite m_image1;
    Sprite m_image2;
};
