/*
 * Lays a prepared cascade out in flat arrays and ties it to the integral images of one image at
 * one scale. The constructor copies the structure once: a stage names a run of classifiers, a
 * classifier a run of nodes, while the leaf values stay in the cascade, which must therefore
 * outlive the binding unchanged. setImages then walks the cascade in the same order to fill in
 * rectangle corners and weights, and can be called again for another image or scale. Until it
 * succeeds the binding counts as unbound.
 */
#include "HaarCascadeBinding.h"

#include <cmath>

namespace {

// Half to even, as every rounding of the scan's geometry.
int roundEven(double v)
{
    // lrint follows the current rounding mode, by default half to even: 2.5 gives 2 and 3.5 gives
    // 4.
    return int(std::lrint(v));
}

} // namespace

bool HaarCascadeBinding::imagesFit(const cv::Mat &sum, const cv::Mat &sqsum, const cv::Mat &tilted) const
{
    // Equal type and size plus continuity give sum and tilted the same row step; setImages uses
    // the step of sum for both.
    const bool sumFits = sum.type() == CV_32SC1 && sum.isContinuous() && sum.rows >= 2 && sum.cols >= 2;
    const bool sqsumFits = sqsum.type() == CV_64FC1 && sqsum.isContinuous() && sqsum.size() == sum.size();
    const bool tiltedFits = tilted.empty()
        ? !m_cascade->hasTiltedFeatures
        : tilted.type() == CV_32SC1 && tilted.isContinuous() && tilted.size() == sum.size();
    return sumFits && sqsumFits && tiltedFits;
}

HaarCascadeBinding::HaarCascadeBinding(const HaarCascade *cascade)
    : m_cascade(cascade)
{
    if (!cascade)
        return;
    for (const HaarStage &stage : cascade->stages) {
        // The array size before the classifiers are added is the index of the stage's first one;
        // nodes are numbered the same way below.
        m_stages.push_back({int(m_classifiers.size()), int(stage.classifiers.size())});
        for (const HaarClassifier &c : stage.classifiers) {
            m_classifiers.push_back({int(m_nodes.size()), int(c.nodes.size()), c.leaves.data()});
            for (const HaarNode &n : c.nodes) {
                Node node;
                node.hasThirdRect = n.feature.hasThirdRect();
                node.threshold = n.threshold;
                node.left = n.left;
                node.right = n.right;
                m_nodes.push_back(node);
            }
        }
    }
    m_activeStageCount = cascade->stageCount();
}

void HaarCascadeBinding::bindRect(Rect &out, const HaarFeatureRect &r, bool tilted, double scale, int step,
                                  const int *sumData, const int *tiltedData) const
{
    // Position and size are rounded separately, so the right edge may differ from the rounded
    // trained edge: at scale 1.25, x = 3 and width 6 become 4 and 8, ending at 12, though 9 * 1.25
    // rounds to 11.
    const int x = roundEven(r.x * scale);
    const int y = roundEven(r.y * scale);
    const int w = roundEven(r.width * scale);
    const int h = roundEven(r.height * scale);
    if (!tilted) {
        out.base = sumData;
        out.p0 = y * step + x;
        out.p1 = y * step + x + w;
        out.p2 = (y + h) * step + x;
        out.p3 = (y + h) * step + x + w;
    } else {
        // Corners of a rectangle turned by 45 degrees in the tilted integral: top, right, left, bottom.
        out.base = tiltedData;
        out.p0 = y * step + x;
        out.p1 = (y + w) * step + x + w;
        out.p2 = (y + h) * step + x - h;
        out.p3 = (y + w + h) * step + x + w - h;
    }
}

void HaarCascadeBinding::setImages(const cv::Mat &sum, const cv::Mat &sqsum, const cv::Mat &tilted, double scale)
{
    // Cleared first, so a refused call also ends an earlier successful binding.
    m_bound = false;
    if (!m_cascade || !imagesFit(sum, sqsum, tilted))
        return; // an unbound cascade refuses every window
    // The nodes keep raw pointers into these images. Holding the matrices keeps reference-counted
    // pixel data alive for as long as the pointers are used.
    m_sum = sum;
    m_sqsum = sqsum;
    m_tilted = tilted;
    const QSize base = m_cascade->windowSize;
    m_realWindowSize = QSize(roundEven(base.width() * scale), roundEven(base.height() * scale));

    // The normalisation window leaves out a one-pixel (scaled) border of the window.
    const int inset = roundEven(scale);
    // A 20 by 20 window at scale 1.5 is 30 wide, with inset 2 and a normalisation width of 27,
    // which gives an inverse area of 1 / 729.
    const int normWidth = roundEven((base.width() - 2) * scale);
    const int normHeight = roundEven((base.height() - 2) * scale);
    m_invWindowArea = 1.0 / (normWidth * normHeight);
    const int step = int(sum.step1());
    const int sqStep = int(sqsum.step1());
    const int top = inset, bottom = inset + normHeight, left = inset, right = inset + normWidth;
    const int norm[4] = {top * step + left, top * step + right, bottom * step + left, bottom * step + right};
    const int sqNorm[4] = {top * sqStep + left, top * sqStep + right, bottom * sqStep + left, bottom * sqStep + right};
    std::copy(norm, norm + 4, m_norm);
    std::copy(sqNorm, sqNorm + 4, m_sqNorm);

    const int *sumData = sum.ptr<int>();
    const int *tiltedData = tilted.empty() ? nullptr : tilted.ptr<int>();
    size_t n = 0;
    for (const HaarStage &stage : m_cascade->stages) {
        for (const HaarClassifier &c : stage.classifiers) {
            for (const HaarNode &trained : c.nodes) {
                // Pairs nodes with features purely by order, so these loops must visit nodes
                // exactly as the constructor does.
                Node &node = m_nodes[n++];
                const HaarFeature &f = trained.feature;
                // A tilted rectangle covers twice w * h pixels, hence the half.
                const double correction = m_invWindowArea * (f.tilted ? 0.5 : 1.0);
                double area0 = 0.0;
                double sum0 = 0.0;
                for (int k = 0; k < f.rectCount; ++k) {
                    const HaarFeatureRect &r = f.rect[size_t(k)];
                    bindRect(node.rect[k], r, f.tilted, scale, step, sumData, tiltedData);
                    node.rect[k].weight = float(r.weight * correction);
                    const int w = roundEven(r.width * scale), h = roundEven(r.height * scale);
                    // The first rectangle's trained weight is replaced below, because rounding
                    // upsets the balance. Take 12x6 with weight -1 and 4x6 with weight 3 at scale
                    // 1.1: the areas become 91 and 28, so the first weight must be -84 / 91, about
                    // -0.92, before normalisation.
                    if (k == 0)
                        area0 = double(w * h);
                    else
                        sum0 += node.rect[k].weight * w * h;
                }
                // The first rectangle balances the others, so a flat window sums to zero.
                node.rect[0].weight = float(-sum0 / area0);
            }
        }
    }
    // Undoes a lower count left by an earlier pass.
    m_activeStageCount = m_cascade->stageCount();
    m_bound = true;
}
