/*
 * Keeps the pair of sprites for a transition and builds the kind that a type code stands for, set
 * up with its axis or a random one. The base class reports the origin as its position.
 */
#include "Transition.h"

#include "FadeTransition.h"
#include "RotateTransition.h"
#include "SlideTransition.h"

void Transition::setImage1(const Sprite &image1, const Sprite &image2)
{
    // With either sprite null the earlier pair stays whole, so old and new never mix.
    if (image1 && image2) {
        m_image1 = image1;
        m_image2 = image2;
    }
}

void Transition::positionWithXYZ(float *x, float *y, float *z) const
{
    *x = 0;
    *y = 0;
    *z = 0;
}

std::shared_ptr<Transition> Transition::transitionForType(int type)
{
    switch (type) {
    case 0:
        return std::make_shared<Transition>();
    case 1:
        return std::make_shared<FadeTransition>();
    case 2:
    case 3:
    case 4: {
        auto slide = std::make_shared<SlideTransition>();
        // Codes 2, 3 and 4 become axes 0, 1 and 2.
        slide->setAxis(type - 2);
        return slide;
    }
    case 5: {
        auto slide = std::make_shared<SlideTransition>();
        slide->setRandomAxis(true);
        return slide;
    }
    case 6:
    case 7: {
        auto rotate = std::make_shared<RotateTransition>();
        // Codes 6 and 7 become axes 0 and 1.
        rotate->setAxis(type - 6);
        return rotate;
    }
    case 8: {
        auto rotate = std::make_shared<RotateTransition>();
        rotate->setRandomAxis(true);
        return rotate;
    }
    default:
        // Negative codes end here too.
        return nullptr;
    }
}
