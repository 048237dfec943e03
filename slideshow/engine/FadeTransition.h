#pragma once

#include "Transition.h"

// The old photo fades out while the new one fades in.
class FadeTransition : public Transition
{
public:
    void updateTransition(float t) override;
    void render() override;
};
