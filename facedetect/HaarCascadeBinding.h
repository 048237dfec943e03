#pragma once

#include "HaarCascade.h"

#include <opencv2/core/mat.hpp>

#include <QSize>

#include <algorithm>
#include <vector>

// What a scan makes of a cascade for one image at one scale: every rectangle scaled and turned into
// four offsets into the integral image, every weight normalised by the window area, the corners of the
// normalisation window, and the number of stages to evaluate. A scan owns its bindings, so several scans
// may run at once over the same (immutable) cascade.
class HaarCascadeBinding
{
public:
    struct Rect
    {
        const int *base = nullptr; // the integral image the offsets point into (plain or tilted)
        int p0 = 0, p1 = 0, p2 = 0, p3 = 0; // corners for a window at (0, 0): p0 - p1 - p2 + p3
        float weight = 0.0f;
    };
    struct Node
    {
        Rect rect[3];
        bool hasThirdRect = false;
        float threshold = 0.0f;
        int left = 0;
        int right = 0;
    };
    struct Classifier
    {
        int firstNode = 0;
        int nodeCount = 0;
        const float *leaves = nullptr;
    };
    struct Stage
    {
        int firstClassifier = 0;
        int classifierCount = 0;
    };

    explicit HaarCascadeBinding(const HaarCascade *cascade);

    // Binds the cascade to the integral images of one image (sum: 32-bit signed, sqsum: 64-bit float,
    // tilted: 32-bit signed or empty when the cascade has no tilted features, all (rows + 1) x (cols + 1))
    // at the given scale, and makes every stage active again. Images of other types or sizes, or no tilted
    // image for a cascade that needs one, leave the binding unbound.
    void setImages(const cv::Mat &sum, const cv::Mat &sqsum, const cv::Mat &tilted, double scale);

    const HaarCascade *cascade() const { return m_cascade; }
    bool isBound() const { return m_bound; }
    QSize realWindowSize() const { return m_realWindowSize; }
    double inverseWindowArea() const { return m_invWindowArea; }

    // Stages evaluated: normally all of them; a two-pass scan lowers it for its first pass.
    int activeStageCount() const { return m_activeStageCount; }
    void setActiveStageCount(int count)
    {
        m_activeStageCount = m_cascade ? std::clamp(count, 0, m_cascade->stageCount()) : 0;
    }

    // Read by the evaluation.
    const cv::Mat &sum() const { return m_sum; }
    const cv::Mat &sqsum() const { return m_sqsum; }
    const int *normalisationCorners() const { return m_norm; }
    const int *squaredNormalisationCorners() const { return m_sqNorm; }
    const std::vector<Node> &nodes() const { return m_nodes; }
    const std::vector<Classifier> &classifiers() const { return m_classifiers; }
    const std::vector<Stage> &stages() const { return m_stages; }

private:
    bool imagesFit(const cv::Mat &sum, const cv::Mat &sqsum, const cv::Mat &tilted) const;
    void bindRect(Rect &out, const HaarFeatureRect &r, bool tilted, double scale, int step, const int *sumData,
                  const int *tiltedData) const;

    const HaarCascade *m_cascade = nullptr;
    bool m_bound = false;
    int m_activeStageCount = 0;
    QSize m_realWindowSize;
    double m_invWindowArea = 0.0;
    cv::Mat m_sum;
    cv::Mat m_sqsum;
    cv::Mat m_tilted;
    int m_norm[4] = {}; // element offsets into sum
    int m_sqNorm[4] = {}; // element offsets into sqsum
    std::vector<Node> m_nodes;
    std::vector<Classifier> m_classifiers;
    std::vector<Stage> m_stages;
};

// Sets a binding to the images and scale of a scan (the name the scan's steps use for it).
inline void kxSetImagesForHaarClassifierCascade(HaarCascadeBinding &binding, const cv::Mat &sum, const cv::Mat &sqsum,
                                                const cv::Mat &tilted, double scale)
{
    binding.setImages(sum, sqsum, tilted, scale);
}
