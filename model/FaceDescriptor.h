#pragma once

#include <array>
#include <cmath>

// What the face descriptor network makes of one face: 128 numbers. Two faces of one person lie closer together
// than FaceDescriptorThreshold (the Euclidean distance), faces of two people farther apart.
using FaceDescriptor = std::array<float, 128>;

inline constexpr double FaceDescriptorThreshold = 0.6;

// The squared distance, summed in four lanes over four blocks of 32 numbers, in this one order wherever it is
// computed: the same two descriptors give the same number bit for bit, so every comparison with a threshold is
// repeatable. With a limit, the sum stops after a block once it exceeds the limit (the answer is then only known
// to be larger); below the limit it is the same number as without one.
inline double faceSquaredDistance(const FaceDescriptor &a, const FaceDescriptor &b, double limit = INFINITY)
{
    double lanes[4] = {0, 0, 0, 0};
    for (size_t block = 0; block < a.size(); block += 32) {
        for (size_t i = block; i < block + 32; i += 4)
            for (size_t k = 0; k < 4; ++k) {
                const double d = double(a[i + k]) - double(b[i + k]);
                lanes[k] += d * d;
            }
        const double sum = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
        if (sum > limit)
            return sum;
    }
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

inline double faceDistance(const FaceDescriptor &a, const FaceDescriptor &b)
{
    return std::sqrt(faceSquaredDistance(a, b));
}
