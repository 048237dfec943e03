#pragma once

#include "HaarCascade.h"
#include "HaarError.h"

#include <opencv2/core/mat.hpp>

#include <optional>
#include <span>
#include <vector>

// The verified multi-cascade scan: every window that the detection cascades accept is a hit; overlapping
// hits are merged into one rectangle whose weight is the number of hits; each merged rectangle then gets
// one vote for every verification cascade that accepts it at a position of a 3 x 3 grid around it.

struct WeightedRect
{
    int x = 0; // pixels of the scanned image, origin at the top-left corner
    int y = 0;
    int width = 0;
    int height = 0;
    double weight = 0.0; // 1 for a hit; hits in the group after merging; plus the votes after verification

    bool operator==(const WeightedRect &) const = default;
};

// Bit 0 of the scan's flags: skip windows whose central 70 % holds no Canny edge.
constexpr int KX_HAAR_DO_CANNY_PRUNING = 1;

// Scans an 8-bit image of one or three (blue, green, red) channels. Answers the merged and verified
// rectangles, or nothing after a failure, which is then described in *error.
std::optional<std::vector<WeightedRect>>
kxHaarDetectObjectsVerified(const cv::Mat &image, std::span<const HaarCascade *const> detectionCascades,
                            std::span<const HaarCascade *const> verificationCascades, double scaleFactor, int flags,
                            cv::Size minSize, double minStdDev, HaarError *error = nullptr);

// Groups similar rectangles into one averaged rectangle each, weighted by the size of the group; groups
// smaller than minNeighbours are dropped, then rectangles lying within a stronger one. Works in place.
bool kxMergeRects(std::vector<WeightedRect> &sequence, int minNeighbours, HaarError *error = nullptr);

// The similarity of two hits used for grouping: b lies within a fifth of a's width of a's corner and their
// widths differ by at most a fifth. Not symmetric; grouping applies it to every ordered pair.
int is_equal_detection_simple(const WeightedRect &a, const WeightedRect &b, void *userData = nullptr);

// Of two rectangles of which one contains the other, keeps the heavier (of equal weights the wider, then
// the earlier).
void kxScreenDetectionContained(std::vector<WeightedRect> &sequence);

// Removes rectangles whose weight is below the threshold.
void kxScreenDetectionConfidences(std::vector<WeightedRect> &sequence, double threshold);

// The integral images of one scanned image.
struct HaarIntegralImages
{
    cv::Mat sum; // 32-bit signed, (rows + 1) x (cols + 1)
    cv::Mat sqsum; // 64-bit float
    cv::Mat tilted; // 32-bit signed, empty unless a cascade has tilted features
    int rows = 0;
    int cols = 0;
};

// The verification step of the scan: adds each verification cascade's votes to the rectangles' weights.
void kxVerifyDetections(std::vector<WeightedRect> &rects, std::span<const HaarCascade *const> verificationCascades,
                        const HaarIntegralImages &images);
