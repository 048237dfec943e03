#pragma once

#include <cmath>

namespace platform {

// The easing curve of the program's animations and slideshows: slow at both ends, steep in the middle,
// within a hair of start and end at progress 0 and 1. Single precision except the arctangent product.
inline float arctanCurveFromStart(float start, float end, float progress)
{
    const float x = 3.0f * (2.0f * progress - 1.0f);
    const double t = std::atan(x) * 0.4;
    const float f = t <= -0.5 ? 0.0f : (t >= 0.5 ? 1.0f : float(t + 0.5));
    return start + f * (end - start);
}

} // namespace platform
