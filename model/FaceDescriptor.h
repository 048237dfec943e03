#pragma once

#include <array>
#include <cmath>

// What the face descriptor network makes of one face: 128 numbers. Two faces of one person lie closer together
// than FaceDescriptorThreshold (the Euclidean distance), faces of two people farther apart.
using FaceDescriptor = std::array<float, 128>;

inline constexpr double FaceDescriptorThreshold = 0.6;

inline double faceDistance(const FaceDescriptor &a, const FaceDescriptor &b)
{
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    return std::sqrt(sum);
}
