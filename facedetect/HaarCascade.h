#pragma once

#include <QSize>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// A trained Haar cascade in the form the evaluation reads: loaded once, never changed afterwards, so any
// number of scans may read it at the same time. What depends on the image and the scale (corner offsets,
// normalised weights) lives in a HaarCascadeBinding that each scan owns.

// One weighted rectangle of a feature, in pixels of the cascade's base window.
struct HaarFeatureRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    float weight = 0.0f;

    bool operator==(const HaarFeatureRect &) const = default;
};

// Two or three rectangles; a trained third rectangle too small to matter is stored as absent.
struct HaarFeature
{
    bool tilted = false;
    int rectCount = 0;
    std::array<HaarFeatureRect, 3> rect {};

    bool hasThirdRect() const { return rectCount == 3; }
    bool operator==(const HaarFeature &) const = default;
};

// A node of a classifier tree. left and right are either the index of the next node (greater than 0) or
// zero or a negative number whose negation indexes the classifier's leaf values.
struct HaarNode
{
    HaarFeature feature;
    float threshold = 0.0f;
    int left = 0;
    int right = 0;

    bool operator==(const HaarNode &) const = default;
};

struct HaarClassifier
{
    std::vector<HaarNode> nodes;
    std::vector<float> leaves; // nodes.size() + 1 values

    bool operator==(const HaarClassifier &) const = default;
};

struct HaarStage
{
    float threshold = 0.0f; // the trained threshold lowered by a small bias
    bool twoRects = true; // no node of the stage uses a third rectangle
    int parent = -1; // stage links, used when the stages form a tree; -1 for none
    int next = -1;
    int child = -1;
    std::vector<HaarClassifier> classifiers;

    bool operator==(const HaarStage &) const = default;
};

// A cascade as a file describes it, before preparation: the stage thresholds as trained, the stage links as
// given (-1 for none; a file without links describes a plain chain of stages) and every trained rectangle.
struct TrainedHaarCascade
{
    struct Stage
    {
        float threshold = 0.0f;
        int parent = -1;
        int next = -1;
        std::vector<HaarClassifier> classifiers;
    };
    QSize windowSize;
    std::vector<Stage> stages;
};

class HaarCascade
{
public:
    // The upper 16 bits of the flags word of every Haar cascade.
    static constexpr uint32_t Signature = 0x42500000u;
    static constexpr uint32_t SignatureMask = 0xFFFF0000u;
    // The bias subtracted from every trained stage threshold.
    static constexpr double StageThresholdBias = 0.0001;

    uint32_t flags = Signature;
    QSize windowSize;
    std::vector<HaarStage> stages;
    bool stumpBased = true; // every classifier of every stage has exactly one node
    bool isTree = false; // some stage has a sibling
    bool hasTiltedFeatures = false;

    bool hasSignature() const { return (flags & SignatureMask) == Signature; }
    int stageCount() const { return int(stages.size()); }

    // Checks a trained cascade (sizes, counts, rectangles inside the window, links in range, finite numbers)
    // and makes its prepared form; on refusal answers false and says why in *error.
    static bool prepare(const TrainedHaarCascade &trained, HaarCascade *prepared, QString *error);

    bool operator==(const HaarCascade &) const = default;
};
