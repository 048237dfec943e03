/*
 * Decides whether a bound cascade accepts the window at one position. The position becomes a
 * single offset added to the precomputed corners, and the standard deviation of the window's grey
 * levels scales the node thresholds, so contrast matters less to the outcome. A chain of stages
 * runs until one sum falls below its threshold, with a shorter path when every classifier is a
 * single node; stages that form a tree are walked by their links instead. The binding is only
 * read, and it must have been bound by setImages beforehand.
 */
#include "HaarCascadeEvaluation.h"

#include <opencv2/core/base.hpp>

#include <cmath>

namespace {

using Binding = HaarCascadeBinding;

inline int rectSum(const Binding::Rect &r, int offset)
{
    // The corners were worked out for a window at (0, 0), so one offset moves all four. It serves
    // the plain and the tilted image alike, as both have the same row step.
    const int *p = r.base + offset;
    return p[r.p0] - p[r.p1] - p[r.p2] + p[r.p3];
}

// Each product in single precision, their sum in double.
inline double featureValue(const Binding::Node &node, int offset, bool withThird)
{
    double f = double(float(rectSum(node.rect[0], offset)) * node.rect[0].weight)
        + double(float(rectSum(node.rect[1], offset)) * node.rect[1].weight);
    if (withThird && node.hasThirdRect)
        f += double(float(rectSum(node.rect[2], offset)) * node.rect[2].weight);
    return f;
}

// A classifier whose nodes form a tree: walk from node 0 until a leaf.
inline float treeValue(const Binding &b, const Binding::Classifier &c, int offset, double sd)
{
    const Binding::Node *nodes = b.nodes().data() + c.firstNode;
    int idx = 0;
    // The test comes last because 0 means node 0 on entry but leaf 0 as a link. If node 0 links
    // right to 1 and node 1 links left to -1, the walk ends at leaves[1]. Links only lead forward,
    // so it must end.
    do {
        const Binding::Node &node = nodes[idx];
        // Scales the threshold rather than dividing the feature by the deviation, which may be
        // zero.
        const double t = node.threshold * sd;
        idx = featureValue(node, offset, true) < t ? node.left : node.right;
    } while (idx > 0);
    return c.leaves[-idx];
}

double stageSum(const Binding &b, int stageIndex, int offset, double sd)
{
    const Binding::Stage &stage = b.stages()[size_t(stageIndex)];
    const Binding::Classifier *classifiers = b.classifiers().data() + stage.firstClassifier;
    double sum = 0.0;
    for (int j = 0; j < stage.classifierCount; ++j)
        sum += treeValue(b, classifiers[j], offset, sd);
    return sum;
}

double stumpStageSum(const Binding &b, int stageIndex, int offset, double sd)
{
    const Binding::Stage &stage = b.stages()[size_t(stageIndex)];
    // Known for the whole stage, so a stage without third rectangles skips the test of each node.
    const bool withThird = !b.cascade()->stages[size_t(stageIndex)].twoRects;
    const Binding::Classifier *classifiers = b.classifiers().data() + stage.firstClassifier;
    const Binding::Node *nodes = b.nodes().data();
    double sum = 0.0;
    for (int j = 0; j < stage.classifierCount; ++j) {
        const Binding::Classifier &c = classifiers[j];
        const Binding::Node &node = nodes[c.firstNode];
        const double f = featureValue(node, offset, withThird);
        // Below the threshold takes leaf 0, otherwise leaf 1; the node's own links are not
        // consulted.
        sum += c.leaves[f - node.threshold * sd >= 0 ? 1 : 0];
    }
    return sum;
}

// Stages that form a tree: go down to the child after a pass, to the next sibling (climbing as far as
// needed) after a rejection. Running out of siblings rejects the window.
int runTree(const Binding &b, int offset, double sd)
{
    const std::vector<HaarStage> &stages = b.cascade()->stages;
    int depth = 0;
    int stage = 0;
    // depth counts the stages passed on the current path. The window is accepted when it reaches
    // the active count or when the last stage passed has no child.
    while (depth < b.activeStageCount() && stage >= 0) {
        if (stageSum(b, stage, offset, sd) >= stages[size_t(stage)].threshold) {
            stage = stages[size_t(stage)].child;
            ++depth;
            continue;
        }
        // Say stage 0 has child 1, whose sibling is 2. If 1 rejects, 2 is tried; if 2 rejects too,
        // the walk climbs to 0, finds no sibling there, reaches -1 and answers 0.
        while (stages[size_t(stage)].next == -1) {
            stage = stages[size_t(stage)].parent;
            --depth;
            if (stage < 0)
                return 0;
        }
        stage = stages[size_t(stage)].next;
    }
    return 1;
}

bool checkBinding(const Binding *b, HaarError *error)
{
    static const char *const function = "kxRunHaarClassifierCascade";
    // The order matters: each test reads through what the one before has established.
    if (!b || !b->cascade()) {
        KX_HAAR_ERROR(error, cv::Error::StsNullPtr, function, QStringLiteral("Invalid cascade pointer"));
        return false;
    }
    if (!b->cascade()->hasSignature()) {
        KX_HAAR_ERROR(error, cv::Error::StsBadArg, function, QStringLiteral("Invalid cascade pointer"));
        return false;
    }
    if (!b->isBound()) {
        KX_HAAR_ERROR(error, cv::Error::StsNullPtr, function,
                      QStringLiteral("Hidden cascade has not been created.\nUse kxSetImagesForHaarClassifierCascade"));
        return false;
    }
    return true;
}

} // namespace

int kxRunHaarClassifierCascade(const HaarCascadeBinding *binding, cv::Point pt, int startStage, double minStdDev,
                               HaarError *error)
{
    if (!checkBinding(binding, error))
        return -1;
    const Binding &b = *binding;
    const cv::Mat &sum = b.sum();
    // Rectangles are rounded part by part and can end slightly beyond the rounded window; the
    // margin at the right and bottom leaves room for that.
    if (pt.x < 0 || pt.y < 0 || pt.x + b.realWindowSize().width() >= sum.cols - 2
        || pt.y + b.realWindowSize().height() >= sum.rows - 2)
        return -1;

    const int offset = pt.y * int(sum.step1()) + pt.x;
    const int sqOffset = pt.y * int(b.sqsum().step1()) + pt.x;
    const int *s = sum.ptr<int>() + offset;
    const int *n = b.normalisationCorners();
    const double *sq = b.sqsum().ptr<double>() + sqOffset;
    const int *sqn = b.squaredNormalisationCorners();
    const double mean = (s[n[0]] - s[n[1]] - s[n[2]] + s[n[3]]) * b.inverseWindowArea();
    const double variance = (sq[sqn[0]] - sq[sqn[1]] - sq[sqn[2]] + sq[sqn[3]]) * b.inverseWindowArea() - mean * mean;
    // Mean of squares minus square of the mean; rounding can push it just below zero in a flat
    // window, which then counts as zero deviation.
    const double sd = variance >= 0.0 ? std::sqrt(variance) : 0.0;
    if (sd < minStdDev)
        return -1;

    const HaarCascade &cascade = *b.cascade();
    // The tree walk starts at stage 0 whatever startStage says.
    if (cascade.isTree)
        return runTree(b, offset, sd);
    // A negative start means stage 0. A start at or past the active count runs no stage, and the
    // window is accepted.
    for (int i = std::max(startStage, 0); i < b.activeStageCount(); ++i) {
        const double stageValue = cascade.stumpBased ? stumpStageSum(b, i, offset, sd) : stageSum(b, i, offset, sd);
        if (stageValue < cascade.stages[size_t(i)].threshold)
            return -i;
    }
    return 1;
}
